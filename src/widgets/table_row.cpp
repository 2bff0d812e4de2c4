/*
 * Paints a table row's cells itself instead of using a child widget per cell. TableCells measures
 * once at construction: the width is the sum of cell widths, and the height is that of the tallest
 * cell, counting its line spacing times either the reserved line count or its wrapped lines, plus
 * padding and a 1 px divider. linesOf wraps lazily and caches the result per cell in _lines.
 * TableRowButton and TableRowFrame hold the same cells at a fixed size, paint their own styled
 * look first and the cells over it, and use the non-empty texts joined by commas as their
 * accessible name.
 */
#include "widgets/table_row.h"

#include "widgets/clamped_label.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qv::ui {

namespace {

// hint and onPrimary follow the theme, the three swatches are the same in both themes, and text
// (or any other value) falls back to onSurface.
QColor toneColor(CellTone tone, const ThemeColors &c)
{
    switch (tone) {
    case CellTone::hint:
        return c.hint;
    case CellTone::green:
        return QColor::fromRgba(colors::green);
    case CellTone::orange:
        return QColor::fromRgba(colors::orange);
    case CellTone::redAccent:
        return QColor::fromRgba(colors::redAccent);
    case CellTone::onPrimary:
        return c.onPrimary;
    case CellTone::text:
        break;
    }
    return c.onSurface;
}

// The room of a cell's text: inside its padding, left of its right divider
// and above its bottom one.
QRect textRoom(int x, int width, int height)
{
    // A 100 px cell gives a room 99 - 2 * space::small wide, starting space::small in; the 1 px is
    // the divider. linesOf passes a height of 0 because it uses only the width.
    return {x + space::small, space::small, width - 1 - 2 * space::small, height - 1 - 2 * space::small};
}

QString accessibleText(const QStringList &texts)
{
    QStringList shown;
    for (const QString &text : texts)
        if (!text.isEmpty())
            shown << text;
    return shown.join(QStringLiteral(", "));
}

} // namespace

TableCells::TableCells(std::vector<TableCell> cells, int reservedLines)
    : _cells(std::move(cells))
    , _reservedLines(std::max(reservedLines, 0))
    , _lines(_cells.size())
    , _size(measure())
{
}

QStringList TableCells::texts() const
{
    QStringList texts;
    for (const TableCell &cell : _cells)
        texts << cell.text;
    return texts;
}

const QStringList &TableCells::linesOf(std::size_t index) const
{
    // An empty list counts as not computed yet, so a cell whose wrap gives no lines is wrapped
    // again on each call.
    QStringList &lines = _lines[index];
    if (lines.isEmpty()) {
        const TableCell &cell = _cells[index];
        // Right-aligned cells stay one unwrapped line; the others go through clampedLines at the
        // room's width with a limit of 2.
        lines = cell.rightAligned ? QStringList{cell.text}
                                  : clampedLines(cell.text, cell.font, textRoom(0, cell.width, 0).width(), 2);
    }
    return lines;
}

QSize TableCells::measure() const
{
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        const TableCell &cell = _cells[i];
        width += cell.width;
        // A reserved count gives every cell the same height whatever its text: 2 lines at 20 px
        // spacing take 40 + 2 * space::small + 1.
        const int lines = _reservedLines > 0 ? _reservedLines : int(linesOf(i).size());
        height = std::max(height, lines * QFontMetrics(cell.font).lineSpacing() + 2 * space::small + 1);
    }
    return {width, height};
}

void TableCells::paint(QPainter &painter, int height) const
{
    // The colours are read at each paint, so a repaint after a theme switch uses the new theme.
    const ThemeColors colors = themeColors(Theme::appliedDark());
    int x = 0;
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        const TableCell &cell = _cells[i];
        // Clipping is turned off so the dividers are not cut by the previous cell's text clip.
        painter.setClipping(false);
        painter.fillRect(QRect(x + cell.width - 1, 0, 1, height), colors.divider);
        // Across the corner too, as a styled frame's two borders draw it.
        painter.fillRect(QRect(x, height - 1, cell.width, 1), colors.divider);
        const QRect room = textRoom(x, cell.width, height);
        // x moves on before the skip below, so the following cells keep their place and empty
        // cells still get their dividers.
        x += cell.width;
        if (cell.text.isEmpty() || room.width() <= 0)
            continue;
        painter.setClipRect(room);
        painter.setFont(cell.font);
        painter.setPen(toneColor(cell.tone, colors));
        if (cell.rightAligned) {
            // Right-aligned text sits at the top right, and the clip cuts anything wider than the
            // room.
            painter.drawText(room, Qt::AlignRight | Qt::AlignTop, cell.text);
            continue;
        }
        const int step = QFontMetrics(cell.font).lineSpacing();
        int y = room.top();
        for (const QString &line : linesOf(i)) {
            // Each line gets one line-spacing band, and the clip cuts bands past the room's
            // bottom.
            painter.drawText(QRect(room.left(), y, room.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += step;
        }
    }
    painter.setClipping(false);
}

TableRowButton::TableRowButton(std::vector<TableCell> cells, int reservedLines, QWidget *parent)
    : QPushButton(parent)
    , _cells(std::move(cells), reservedLines)
{
    // The size is fixed to the measured size, which sizeHint also returns, so layouts cannot
    // stretch the cells.
    setFixedSize(_cells.size());
    setAccessibleName(accessibleText(_cells.texts()));
}

QSize TableRowButton::sizeHint() const { return _cells.size(); }

void TableRowButton::paintEvent(QPaintEvent *event)
{
    // The button's own look (background, hover, focus) from the style rules.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    _cells.paint(painter, height());
}

TableRowFrame::TableRowFrame(std::vector<TableCell> cells, int reservedLines, QWidget *parent)
    : QFrame(parent)
    , _cells(std::move(cells), reservedLines)
{
    setFixedSize(_cells.size());
    setAccessibleName(accessibleText(_cells.texts()));
}

QSize TableRowFrame::sizeHint() const { return _cells.size(); }

void TableRowFrame::paintEvent(QPaintEvent *event)
{
    // The frame's styled look is painted first, then the cells are drawn over it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    _cells.paint(painter, height());
}

} // namespace qv::ui
