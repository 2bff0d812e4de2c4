/*
 * A QLayout that wraps its items into rows. place() does both the measuring and the placing:
 * heightForWidth calls it with apply false and reads back the height, and setGeometry calls it
 * with apply true. Items whose isEmpty() is true are skipped everywhere. itemSize() is the one
 * source of an item's size, and it swaps in the fixed width when setItemWidth is set. Every setter
 * and every add or take calls invalidate(), so the enclosing layout asks for sizes again.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv::ui {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , _horizontal(horizontalSpacing)
    , _vertical(verticalSpacing)
{
    // Zero margins by default: items start at the widget's edge unless the caller sets margins.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setRowAlignment(Qt::Alignment alignment)
{
    _rowAlignment = alignment;
    invalidate();
}

void FlowLayout::setItemWidth(int width)
{
    _itemWidth = width;
    invalidate();
}

void FlowLayout::setPreferredWidth(int width)
{
    _preferredWidth = width;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    QLayoutItem *item = _items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Claims no extra space in either direction; the height comes through heightForWidth.
    return {};
}

int FlowLayout::heightForWidth(int width) const
{
    // A zero height is enough, because place() reads only the area's x, y and width.
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::itemSize(QLayoutItem *item) const
{
    const QSize hint = item->sizeHint();
    // Only the width is overridden; the height always comes from the hint.
    return _itemWidth > 0 ? QSize(_itemWidth, hint.height()) : hint;
}

// The largest item: the height a width gives comes from heightForWidth, so
// a narrow minimum does not hold the page open by a column of every item.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize least = item->minimumSize();
        // With an item width of 120 and items whose minimum heights are 30 and 40, this gives
        // 120×40.
        size = size.expandedTo(QSize(_itemWidth > 0 ? _itemWidth : least.width(), least.height()));
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The preferred width when set, otherwise the widest shown item.
    int width = _preferredWidth;
    if (width <= 0) {
        for (QLayoutItem *item : _items) {
            if (!item->isEmpty())
                width = std::max(width, itemSize(item).width());
        }
    }
    width += m.left() + m.right();
    // heightForWidth strips the margins and adds them back, so the hint's height already includes
    // them.
    return QSize(width, heightForWidth(width));
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // verticalSpacing() falls back to the horizontal gap when it is negative.
    const int gapX = horizontalSpacing();
    const int gapY = verticalSpacing();

    // Break the shown items into rows, then place each row.
    QList<QLayoutItem *> row;
    int rowWidth = 0;
    int y = area.y();
    bool any = false;
    const auto flush = [&] {
        if (row.isEmpty())
            return;
        // A row is as tall as its tallest item.
        int rowHeight = 0;
        for (QLayoutItem *item : row)
            rowHeight = std::max(rowHeight, itemSize(item).height());
        if (apply) {
            int x = area.x();
            if (_rowAlignment & Qt::AlignHCenter)
                x += (area.width() - rowWidth) / 2;
            for (QLayoutItem *item : row) {
                const QSize size = itemSize(item);
                // With a fixed item width, each item is stretched to the row's height; otherwise
                // it keeps its hint and sits at the row's top.
                item->setGeometry(QRect(QPoint(x, y), _itemWidth > 0 ? QSize(size.width(), rowHeight) : size));
                x += size.width() + gapX;
            }
        }
        y += rowHeight + gapY;
        any = true;
        row.clear();
        rowWidth = 0;
    };
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const int width = itemSize(item).width();
        // With a 300-wide area, an 8 px gap and 140-wide items, two items fit (288) and the third
        // starts a new row. An item wider than the area still gets a row of its own, because a
        // non-empty row is required before wrapping.
        if (!row.isEmpty() && rowWidth + gapX + width > area.width())
            flush();
        rowWidth += (row.isEmpty() ? 0 : gapX) + width;
        row.append(item);
    }
    flush();
    // Drops the gap added after the last row; with no shown items the used height is 0 and only
    // the margins count.
    const int used = any ? y - gapY - area.y() : 0;
    return used + m.top() + m.bottom();
}

} // namespace qv::ui
