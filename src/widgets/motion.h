#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractAnimation;
class QPropertyAnimation;

namespace qv::ui {

// Motion is decoration: every animated change sets the widgets' state at
// once and animates only what is drawn, so input and saves never wait on it.
// With motion off (the test harness turns it off) the final look shows at
// once and no animation is made.
bool motionEnabled();
void setMotionEnabled(bool enabled);

namespace motion {
constexpr int themeChangeMs = 200;
constexpr int stageFadeMs = 300;
constexpr int slideMs = 300;
constexpr int dialogInMs = 300;
} // namespace motion

// A still picture laid over a widget while it fades out (or, scaled, while
// it grows in). It takes no mouse input: clicks reach the live widgets under
// it, which already show their new state.
class MotionPicture : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    MotionPicture(const QPixmap &picture, QWidget *parent);

    qreal opacity() const { return _opacity; }
    void setOpacity(qreal opacity);
    qreal scale() const { return _scale; }
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _picture;
    qreal _opacity = 1.0;
    qreal _scale = 1.0;
};

// Lays a picture of `target` as it is now over it (as its child), runs
// `change`, then fades the picture out over `ms`. Without motion, or while `target` is not shown,
// only runs `change` and gives nothing. The animation is named `name` and
// deletes the picture when it ends.
QAbstractAnimation *fadeOut(QWidget *target, const std::function<void()> &change, int ms, const QString &name);

// Scales `target` (a dialog's card) in from 80 % on an overshooting curve
// while fading it in, over `ms`. The live card is there from the start,
// hidden under a picture of itself that takes no input.
QAbstractAnimation *popIn(QWidget *target, int ms, const QString &name);

// A part that slides open and shut: it holds `content` at its full height
// and shows as much of it as the slide has reached, so nothing inside is
// squeezed while it moves.
class SlideBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal reveal READ reveal WRITE setReveal)
public:
    SlideBox(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    bool isOpen() const { return _open; }
    // Opens or shuts; slides over `ms` when motion is on and the box shows.
    // The content is shown at once when opening and hidden when the slide
    // ends when shutting.
    void setOpen(bool open, int ms = motion::slideMs);
    // The running slide, if any.
    QAbstractAnimation *slide() const;

    qreal reveal() const { return _reveal; }
    void setReveal(qreal reveal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight(int width) const;
    void placeContent();

    QWidget *_content;
    QPointer<QPropertyAnimation> _slide;
    bool _open = true;
    qreal _reveal = 1.0;
};

} // namespace qv::ui
