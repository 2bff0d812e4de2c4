#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QTimer;

namespace qv::ui {

// A card of a list that answers a tap, a long press and a swipe from its end
// edge towards the start. While swiped, its body slides off a mark laid
// under it and the card carries the style property swiping; let go past a
// quarter of its width, it emits swiped. It is never dismissed: it springs
// back either way. With a mouse, the right button stands in for the swipe.
// The card keeps no state of its own; its owner reacts to the signals.
class SwipeCard : public QFrame {
    Q_OBJECT
public:
    // `markInset`: the room between the mark and the card's end edge.
    explicit SwipeCard(int markInset, QWidget *parent = nullptr);

    // Tap and long press; on unless turned off (then the card lets the
    // press through).
    void setPressable(bool pressable) { _pressable = pressable; }
    // The swipe and the right button; off unless asked for.
    void setSwipeEnabled(bool enabled) { _swipeEnabled = enabled; }

Q_SIGNALS:
    void tapped();
    void longPressed();
    void swiped();

protected:
    // What the card shows: its content goes in the body, the mark (a
    // picture, aligned by the subclass) shows while the card is swiped.
    QFrame *body() const { return _body; }
    QLabel *swipeMark() const { return _swipeMark; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBody();
    void setSwiping(bool swiping);

    QFrame *_body;
    QLabel *_swipeMark;
    QTimer *_pressTimer;
    QPoint _pressAt;
    int _markInset;
    int _swipeOffset = 0;
    bool _pressable = true;
    bool _swipeEnabled = false;
    bool _pressed = false;
    bool _longPressed = false;
    bool _swiping = false;
};

} // namespace qv::ui
