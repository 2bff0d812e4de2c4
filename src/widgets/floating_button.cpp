/*
 * Places a page's floating button in the page's bottom-right corner and a frame's round button,
 * keeping the two apart. placeFloatingButton turns the floor into a distance from the bottom and
 * stores it, with the right inset, on a RoundButtonWatch child of the button. place() then
 * computes the spot. The watch filters the round button's move, show and hide events and calls
 * place() again with the stored values. The round button is found by object name among the
 * window's descendants.
 */
#include "widgets/floating_button.h"

#include "widgets/style/scales.h"
#include "widgets/window_widths.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace qv::ui {

namespace {

QWidget *roundButtonOf(const QWidget *page, const QWidget *button)
{
    // Returns the first widget carrying the round button's object name that is not the button
    // itself, or nullptr when there is none.
    const auto rounds = page->window()->findChildren<QWidget *>(QString::fromLatin1(roundButton::objectName));
    for (QWidget *round : rounds) {
        if (round != button)
            return round;
    }
    return nullptr;
}

void place(QWidget *button, int floorFromBottom, int right);

// Follows the frame's round button: the frame places it after the page
// has laid itself out, so the page's button moves again when it moves.
class RoundButtonWatch : public QObject {
public:
    RoundButtonWatch(QWidget *button, QWidget *round)
        : QObject(button)
        , _button(button)
        , _round(round)
    {
        setObjectName(QStringLiteral("roundButtonWatch"));
        round->installEventFilter(this);
    }

    QWidget *round() const { return _round; }
    // Rewritten on every placeFloatingButton call, so a later move of the round button reuses the
    // newest insets.
    int floorFromBottom = 0;
    int right = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _round && _button
            && (event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::Hide))
            place(_button, floorFromBottom, right);
        // Returns false so the round button still gets every event.
        return false;
    }

private:
    QPointer<QWidget> _button;
    QPointer<QWidget> _round;
};

void place(QWidget *button, int floorFromBottom, int right)
{
    QWidget *page = button->parentWidget();
    if (!page)
        return;
    button->adjustSize();
    // With a 400-wide page, right 16 and a 56-wide button, x is 328. The bottom sits
    // floorFromBottom plus space::regular above the page's bottom.
    QRect spot(page->width() - right - button->width(), page->height() - floorFromBottom - space::regular - button->height(),
               button->width(), button->height());
    QWidget *round = roundButtonOf(page, button);
    if (round && round->isVisible()) {
        const QWidget *window = page->window();
        // The round button's top-left is mapped through the window into page coordinates, because
        // it need not be a child of the page.
        const QRect covered(page->mapFrom(window, round->mapTo(window, QPoint(0, 0))), round->size());
        // The covered area is grown by space::small on each side, so near misses also count. The
        // button then keeps its x and moves up until its bottom is space::regular above the round
        // button.
        if (spot.intersects(covered.adjusted(-space::small, -space::small, space::small, space::small)))
            spot.moveBottom(covered.top() - space::regular);
    }
    button->move(spot.topLeft());
    button->raise();
}

} // namespace

void placeFloatingButton(QWidget *button, int floor, int right)
{
    QWidget *page = button ? button->parentWidget() : nullptr;
    if (!page)
        return;
    // The floor is a y in the page: a 600-high page with floor 500 gives 100 from the bottom, and
    // a negative floor gives 0. The value is computed from the page's height at this call.
    const int floorFromBottom = floor < 0 ? 0 : page->height() - floor;
    if (right < 0)
        right = space::regular;
    if (QWidget *round = roundButtonOf(page, button)) {
        // Found by its name: it has no meta-object of its own to be cast by.
        auto *watch = static_cast<RoundButtonWatch *>(
            button->findChild<QObject *>(QStringLiteral("roundButtonWatch"), Qt::FindDirectChildrenOnly));
        // When the round button was replaced, the old watch is deleted, which removes its filter,
        // and a new watch follows the current one.
        if (watch && watch->round() != round) {
            delete watch;
            watch = nullptr;
        }
        if (!watch)
            watch = new RoundButtonWatch(button, round);
        watch->floorFromBottom = floorFromBottom;
        watch->right = right;
    }
    place(button, floorFromBottom, right);
}

void placeRoundButton(QWidget *button, int barTop)
{
    QWidget *frame = button ? button->parentWidget() : nullptr;
    if (!frame)
        return;
    const QSize size = button->size();
    if (barTop < 0)
        button->move(frame->width() - size.width() - roundButton::margin,
                     frame->height() - size.height() - roundButton::margin);
    else
        button->move((frame->width() - size.width()) / 2, barTop - size.height() / 2);
    button->raise();
}

} // namespace qv::ui
