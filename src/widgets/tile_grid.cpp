#include "widgets/tile_grid.h"

#include <algorithm>

namespace qv::ui {

TileGrid::TileGrid(Columns columns, CellHeight cellHeight, int spacing, QWidget *parent)
    : QWidget(parent)
    , _columns(std::move(columns))
    , _cellHeight(std::move(cellHeight))
    , _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    _tiles.push_back(tile);
    tile->show();
    place();
    updateGeometry();
}

int TileGrid::heightForWidth(int width) const
{
    if (_tiles.empty())
        return 0;
    const int columns = std::max(1, _columns(width));
    const int cellWidth = (width - (columns - 1) * _spacing) / columns;
    const int rows = (int(_tiles.size()) + columns - 1) / columns;
    return rows * _cellHeight(cellWidth) + (rows - 1) * _spacing;
}

// Until a layout has given the grid its width, width() is a default that
// says nothing of the page: the height of a grid that narrow would hold the
// page open far below its last tile. The layout asks heightForWidth for the
// real width instead.
bool TileGrid::laidOut() const
{
    return testAttribute(Qt::WA_Resized) && width() > 0;
}

QSize TileGrid::sizeHint() const
{
    const int w = laidOut() ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize TileGrid::minimumSizeHint() const
{
    _minimumHeight = laidOut() ? heightForWidth(width()) : 0;
    return QSize(0, _minimumHeight);
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    // The minimum follows the width: a layout keeps the one it was given
    // until told, so a widened page would stay as tall as the narrow one.
    const int wanted = heightForWidth(width());
    if (wanted != height() || wanted != _minimumHeight)
        updateGeometry();
}

void TileGrid::place()
{
    const int columns = std::max(1, _columns(width()));
    // What the gaps leave is shared out to the pixel, so the last column
    // ends where the grid ends, in line with full-width rows around it.
    const int free = std::max(0, width() - (columns - 1) * _spacing);
    const int cellHeight = _cellHeight(free / columns);
    for (int i = 0; i < int(_tiles.size()); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const int left = column * free / columns;
        const int right = (column + 1) * free / columns;
        _tiles[std::size_t(i)]->setGeometry(left + column * _spacing, row * (cellHeight + _spacing), right - left,
                                            cellHeight);
    }
}

} // namespace qv::ui
