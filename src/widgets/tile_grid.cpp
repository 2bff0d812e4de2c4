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

QSize TileGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize TileGrid::minimumSizeHint() const
{
    return QSize(0, heightForWidth(std::max(1, width())));
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    const int wanted = heightForWidth(width());
    if (wanted != height())
        updateGeometry();
}

void TileGrid::place()
{
    const int columns = std::max(1, _columns(width()));
    const int cellWidth = std::max(0, (width() - (columns - 1) * _spacing) / columns);
    const int cellHeight = _cellHeight(cellWidth);
    for (int i = 0; i < int(_tiles.size()); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        _tiles[std::size_t(i)]->setGeometry(column * (cellWidth + _spacing), row * (cellHeight + _spacing), cellWidth,
                                            cellHeight);
    }
}

} // namespace qv::ui
