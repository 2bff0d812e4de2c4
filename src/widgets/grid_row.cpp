/*
 * Lays out one row of equal-width cells. Its height is fixed, follows the cell width by a ratio,
 * or comes from its contents. heightAt() computes that height, and resizeEvent applies it as the
 * minimum height after each resize.
 */
#include "widgets/grid_row.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace qv::ui {

GridRow::GridRow(const GridLook &look, QWidget *parent)
    : QWidget(parent)
    , _look(look)
{
    // Clamps the column count to at least 1, so heightAt never divides by zero.
    _look.columns = std::max(_look.columns, 1);
    setObjectName(QStringLiteral("gridRow"));
    if (_look.fixedHeight > 0)
        setFixedHeight(_look.fixedHeight);
    else
        setMinimumHeight(_look.minHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(_look.spacing);
}

void GridRow::addCell(QWidget *card)
{
    // Cells take no width from their content, so every one is as wide as
    // the others, an empty one too.
    QWidget *cell = card ? card : new QWidget(this);
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // The cast relies on the QHBoxLayout set in the constructor; stretch 1 gives every cell an
    // equal share.
    static_cast<QHBoxLayout *>(layout())->addWidget(cell, 1);
}

int GridRow::heightAt(int width) const
{
    if (_look.fixedHeight > 0)
        return _look.fixedHeight;
    if (_look.ratio <= 0)
        return std::max(_look.minHeight, sizeHint().height());
    // A 620-wide row with 3 columns 10 apart gives cells of (620 − 20) / 3 = 200. With a ratio of
    // 1.6 that makes a height of 125, unless minHeight is larger.
    const int cell = (width - (_look.columns - 1) * _look.spacing) / _look.columns;
    return std::max(_look.minHeight, int(cell / _look.ratio));
}

void GridRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fixed-height rows and rows sized by their contents already have their height.
    if (_look.fixedHeight > 0 || _look.ratio <= 0)
        return;
    const int height = heightAt(width());
    // Sets the minimum only when it changes, so a same-size resize asks for no new layout.
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

} // namespace qv::ui
