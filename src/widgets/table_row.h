#pragma once

#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

namespace qv::ui {

// The colour of a cell's text, from the applied theme.
enum class CellTone { text, hint, green, orange, redAccent, onPrimary };

// One fixed-width cell of a table row.
struct TableCell {
    QString text;
    int width = 0;
    QFont font;
    CellTone tone = CellTone::text;
    // An amount: one line, against the right edge. Other texts wrap at
    // words and take two lines at most, the last ended with an ellipsis.
    bool rightAligned = false;
};

// The cells of a row drawn side by side, each with a thin divider on its
// right and at its bottom and its text inside a small padding.
class TableCells {
public:
    // `reservedLines`: the room every cell keeps whatever it holds (so the
    // row's height never depends on its texts); 0 fits the texts shown.
    TableCells(std::vector<TableCell> cells, int reservedLines);

    const std::vector<TableCell> &cells() const { return _cells; }
    QStringList texts() const;
    // The lines cell `index` shows.
    QStringList shownLines(int index) const { return linesOf(std::size_t(index)); }
    // The width of every cell and the height of the tallest.
    QSize size() const { return _size; }
    void paint(QPainter &painter, int height) const;

private:
    // A cell's lines at its width, worked out once (widths and fonts never change).
    const QStringList &linesOf(std::size_t index) const;

    QSize measure() const;

    std::vector<TableCell> _cells;
    int _reservedLines;
    mutable std::vector<QStringList> _lines;
    QSize _size;
};

// A table row that opens something: one button painting its cells, its
// background and hover from the style rules of its object name.
class TableRowButton : public QPushButton {
    Q_OBJECT
public:
    TableRowButton(std::vector<TableCell> cells, int reservedLines, QWidget *parent = nullptr);

    // Every cell's text, in order, and the lines one of them shows.
    QStringList texts() const { return _cells.texts(); }
    QStringList shownLines(int cell) const { return _cells.shownLines(cell); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TableCells _cells;
};

// A table row that only shows (a header, the totals).
class TableRowFrame : public QFrame {
    Q_OBJECT
public:
    TableRowFrame(std::vector<TableCell> cells, int reservedLines, QWidget *parent = nullptr);

    QStringList texts() const { return _cells.texts(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TableCells _cells;
};

} // namespace qv::ui
