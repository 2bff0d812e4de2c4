#include "widgets/popup_menu.h"

#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace qv::ui {

namespace {

// The start of a span `length` long placed at `wanted`, moved inside
// [low, high) as far as it fits; a span longer than the room starts at `low`.
int keptInside(int wanted, int length, int low, int high)
{
    return std::max(low, std::min(wanted, high - length));
}

} // namespace

QPoint menuPositionInWindow(const QWidget *anchor, const QSize &size)
{
    const QWidget *window = anchor->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    int x = at.left();
    if (x + size.width() > room.left() + room.width())
        x = at.left() + at.width() - size.width();
    int y = at.top() + at.height();
    if (y + size.height() > room.top() + room.height() && at.top() - size.height() >= room.top())
        y = at.top() - size.height();
    return {keptInside(x, size.width(), room.left(), room.left() + room.width()),
            keptInside(y, size.height(), room.top(), room.top() + room.height())};
}

void popupInWindow(QMenu *menu, const QWidget *anchor)
{
    menu->ensurePolished();
    menu->popup(menuPositionInWindow(anchor, menu->sizeHint()));
}

} // namespace qv::ui
