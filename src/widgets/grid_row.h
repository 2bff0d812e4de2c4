#pragma once

#include "widgets/style/scales.h"

#include <QWidget>

namespace qv::ui {

// How the cards of a grid sit in a row: `columns` side by side, `spacing`
// apart. The row is `fixedHeight` high when that is set; otherwise its height
// follows the cells' width (`ratio` wide to one high, 0: the cards' own
// height), never lower than `minHeight`.
struct GridLook {
    int columns = 1;
    int spacing = space::medium;
    double ratio = 0;
    int minHeight = 0;
    int fixedHeight = 0;
};

// One row of a grid of cards, as `LazyList` builds it: the cells share the
// width equally, a missing card leaves its cell empty.
class GridRow : public QWidget {
public:
    explicit GridRow(const GridLook &look, QWidget *parent = nullptr);

    // Adds the next cell: `card` (made with this row as its parent), or an
    // empty cell as wide as a card when null.
    void addCell(QWidget *card);
    const GridLook &look() const { return _look; }
    // The height the row takes when it is `width` wide, before any layout
    // has placed it (a lazy list counts its screenful with it).
    int heightAt(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    GridLook _look;
};

} // namespace qv::ui
