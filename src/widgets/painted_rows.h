#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace qv::ui {

// One row of a PaintedRows: a text on the left, wrapped at words, and a
// value on the right on one line.
struct PaintedRow {
    QString label;
    QString value;
    friend bool operator==(const PaintedRow &, const PaintedRow &) = default;
};

// A long list of label and value rows drawn by one widget, a thin divider
// between rows, as a column of word-wrapped label pairs would show them.
// Its height follows its width (every row whole, the page scrolls them);
// only the rows in the damaged part are painted, and a width's row heights
// are worked out once, so a list of thousands neither builds widgets nor
// lays out text per row on every layout pass. The colours of the value and
// the divider come from the style rules (qproperty-valueColor,
// qproperty-dividerColor); the label takes the palette's text colour.
class PaintedRows : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor valueColor READ valueColor WRITE setValueColor)
    Q_PROPERTY(QColor dividerColor READ dividerColor WRITE setDividerColor)
public:
    // `padding`: the room above and below each row's text; `gap`: between
    // the label and the value.
    PaintedRows(QFont labelFont, QFont valueFont, int padding, int gap, QWidget *parent = nullptr);

    void setRows(std::vector<PaintedRow> rows);
    const std::vector<PaintedRow> &rows() const { return _rows; }
    // Each row's rectangle at the present width, in this widget's coordinates.
    QRect rowRect(int index) const;
    // The lines the label of row `index` takes at the present width.
    int labelLines(int index) const;

    QColor valueColor() const { return _valueColor; }
    void setValueColor(const QColor &color);
    QColor dividerColor() const { return _dividerColor; }
    void setDividerColor(const QColor &color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The top of every row, and the bottom of the last, at `width`.
    struct Layout {
        int width = -1;
        std::vector<int> tops;
    };
    const Layout &layoutAt(int width) const;
    int rowHeight(const PaintedRow &row, int width) const;
    int labelWidth(const PaintedRow &row, int width) const;
    void forget();
    void measureLines();

    QFont _labelFont;
    QFont _valueFont;
    int _padding;
    int _gap;
    int _labelLine = 0;
    int _valueLine = 0;
    std::vector<PaintedRow> _rows;
    // The widths asked last (a scroll area asks with and without its bar).
    mutable Layout _layouts[2];
    mutable int _nextLayout = 0;
    QColor _valueColor;
    QColor _dividerColor;
};

} // namespace qv::ui
