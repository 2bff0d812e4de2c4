/*
 * Turns left-button mouse input on a list card into tap, long-press and swipe signals. A press
 * starts a single-shot timer; if it fires while still pressed and not swiping, longPressed is
 * emitted. Moving more than kSwipeStart px leftwards, when swipes are enabled and no long press
 * fired, stops the timer and starts a swipe that shifts the body left by the distance travelled.
 * Release springs the body back and emits swiped if it went past a quarter of the width; otherwise
 * a release inside the card without a long press emits tapped.
 */
#include "widgets/swipe_card.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace qv::ui {

namespace {

constexpr int kLongPressMs = 500;
// How far the pointer goes towards the start before a press becomes a swipe.
constexpr int kSwipeStart = 12;

} // namespace

SwipeCard::SwipeCard(int markInset, QWidget *parent)
    : QFrame(parent)
    , _body(new QFrame(this))
    , _swipeMark(new QLabel(this))
    , _pressTimer(new QTimer(this))
    , _markInset(markInset)
{
    _swipeMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _swipeMark->hide();
    _pressTimer->setSingleShot(true);
    _pressTimer->setInterval(kLongPressMs);
    connect(_pressTimer, &QTimer::timeout, this, [this] {
        if (!_pressed || _swiping)
            return;
        _longPressed = true;
        Q_EMIT longPressed();
    });
}

void SwipeCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeBody();
}

void SwipeCard::placeBody()
{
    // The body moves left by the offset; the mark is right-aligned in a box ending _markInset px
    // before the right edge.
    _body->setGeometry(-_swipeOffset, 0, width(), height());
    _swipeMark->setGeometry(0, 0, width() - _markInset, height());
}

void SwipeCard::setSwiping(bool swiping)
{
    _swiping = swiping;
    setProperty("swiping", swiping);
    // Re-polishing makes style rules matched on the swiping property take effect at once.
    style()->unpolish(this);
    style()->polish(this);
    _swipeMark->setVisible(swiping);
}

void SwipeCard::mousePressEvent(QMouseEvent *event)
{
    if (!_pressable || event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    _pressed = true;
    _longPressed = false;
    _pressAt = event->position().toPoint();
    _pressTimer->start();
}

void SwipeCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    const int dx = _pressAt.x() - event->position().toPoint().x();
    if (!_swiping && _swipeEnabled && !_longPressed && dx > kSwipeStart) {
        _pressTimer->stop();
        setSwiping(true);
    }
    if (_swiping) {
        // For a width of 300, a 400 px drag gives 300, and dragging back right past the press
        // point gives 0.
        _swipeOffset = std::clamp(dx, 0, width());
        placeBody();
    }
}

void SwipeCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_pressed)
        return QFrame::mouseReleaseEvent(event);
    _pressed = false;
    _pressTimer->stop();
    if (_swiping) {
        // For a width of 300, the offset must exceed 75 for the swipe to count.
        const bool far = _swipeOffset > width() / 4;
        _swipeOffset = 0;
        setSwiping(false);
        placeBody();
        if (far)
            Q_EMIT swiped();
        return;
    }
    // A release with the pointer dragged off the card cancels the tap.
    if (_longPressed || !rect().contains(event->position().toPoint()))
        return;
    Q_EMIT tapped();
}

void SwipeCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (_swipeEnabled) {
        event->accept();
        Q_EMIT swiped();
    }
}

} // namespace qv::ui
