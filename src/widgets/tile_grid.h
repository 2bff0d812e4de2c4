#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace qv::ui {

// The column grid of the menus: lays its tiles out in rows of equal cells;
// the number of columns and the cell height follow the available width, and
// so does its height (heightForWidth), also before its first layout.
//
//   auto *grid = new TileGrid([](int width) { return width >= 600 ? 3 : 2; },
//                             [](int) { return 120; }, space::medium);
//   grid->addTile(tile);
class TileGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;
    using CellHeight = std::function<int(int cellWidth)>;
    TileGrid(Columns columns, CellHeight cellHeight, int spacing, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    const std::vector<QWidget *> &tiles() const { return _tiles; }
    int columnCount() const { return _columns(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool laidOut() const;
    void place();

    Columns _columns;
    CellHeight _cellHeight;
    int _spacing;
    std::vector<QWidget *> _tiles;
    mutable int _minimumHeight = 0; // the minimum last given to a layout
};

} // namespace qv::ui
