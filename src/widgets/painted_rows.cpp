/*
 * Paints label and value rows in one widget and caches the row tops for each width in two slots.
 * setRows and font or style changes clear the slots, layoutAt refills one when it is asked for,
 * and heightForWidth, rowRect and paintEvent all read those same tops. Row heights come from
 * rowHeight, which skips laying out a label that fits on one line.
 */
#include "widgets/painted_rows.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace qv::ui {

namespace {

// A bound of 1<<20 pixels, so the measuring rectangle never clips the text it measures.
constexpr int kTallText = 1 << 20;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

PaintedRows::PaintedRows(QFont labelFont, QFont valueFont, int padding, int gap, QWidget *parent)
    : QWidget(parent)
    , _labelFont(std::move(labelFont))
    , _valueFont(std::move(valueFont))
    , _padding(padding)
    , _gap(gap)
    , _valueColor(palette().color(QPalette::WindowText))
    , _dividerColor(palette().color(QPalette::Mid))
{
    measureLines();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaintedRows::setRows(std::vector<PaintedRow> rows)
{
    // Equal rows keep the cached layouts and ask for no new geometry.
    if (rows == _rows)
        return;
    _rows = std::move(rows);
    forget();
    updateGeometry();
    update();
}

// One line's height as a label measures it (a little more than the font's).
void PaintedRows::measureLines()
{
    // Measures "Xg" with the same flags used to paint, so one line's height includes the parts
    // above and below the baseline.
    const auto line = [](const QFont &font) {
        return QFontMetrics(font).boundingRect(QRect(0, 0, kTallText, kTallText), kTextFlags, QStringLiteral("Xg")).height();
    };
    _labelLine = line(_labelFont);
    _valueLine = line(_valueFont);
}

void PaintedRows::forget()
{
    // A width of -1 never matches, because layoutAt is always asked for a width of at least 1.
    for (Layout &layout : _layouts)
        layout = Layout{};
}

void PaintedRows::setValueColor(const QColor &color)
{
    _valueColor = color;
    update();
}

void PaintedRows::setDividerColor(const QColor &color)
{
    _dividerColor = color;
    update();
}

int PaintedRows::labelWidth(const PaintedRow &row, int width) const
{
    // The label gets the width minus the value's one-line advance and the gap, never less than 1:
    // width 300, value 60, gap 8 gives 232.
    const int value = row.value.isEmpty() ? 0 : QFontMetrics(_valueFont).horizontalAdvance(row.value) + _gap;
    return std::max(1, width - value);
}

int PaintedRows::rowHeight(const PaintedRow &row, int width) const
{
    const QFontMetrics labels(_labelFont);
    const int room = labelWidth(row, width);
    // Most rows take one line: measured without laying out their text.
    const int text = labels.horizontalAdvance(row.label) <= room
                         ? _labelLine
                         : labels.boundingRect(QRect(0, 0, room, kTallText), kTextFlags, row.label).height();
    // Takes the taller of label and value, plus padding above and below: label 20, value 18,
    // padding 6 gives 32.
    return std::max(text, _valueLine) + 2 * _padding;
}

const PaintedRows::Layout &PaintedRows::layoutAt(int width) const
{
    for (const Layout &layout : _layouts) {
        if (layout.width == width)
            return layout;
    }
    // On a miss the two slots are overwritten in turn, so the last two distinct widths stay
    // cached.
    Layout &layout = _layouts[_nextLayout];
    _nextLayout = (_nextLayout + 1) % 2;
    layout.width = width;
    layout.tops.clear();
    layout.tops.reserve(_rows.size() + 1);
    int y = 0;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        layout.tops.push_back(y);
        // A divider of one pixel between rows.
        y += rowHeight(_rows[i], width) + (i + 1 < _rows.size() ? 1 : 0);
    }
    // The extra last entry is the total height. Dividers fall only between rows, so three rows of
    // 32 give tops 0, 33, 66, 98.
    layout.tops.push_back(y);
    return layout;
}

int PaintedRows::heightForWidth(int width) const
{
    return layoutAt(std::max(width, 1)).tops.back();
}

QSize PaintedRows::sizeHint() const
{
    // The width hint is always 320; the height follows the present width, or 320 before the widget
    // has one.
    const int width = this->width() > 0 ? this->width() : 320;
    return {320, heightForWidth(width)};
}

QSize PaintedRows::minimumSizeHint() const { return {80, 0}; }

QRect PaintedRows::rowRect(int index) const
{
    if (index < 0 || std::size_t(index) >= _rows.size())
        return {};
    const Layout &layout = layoutAt(std::max(width(), 1));
    const int top = layout.tops[std::size_t(index)];
    // The bottom leaves out the divider pixel, except on the last row.
    const int bottom = layout.tops[std::size_t(index) + 1] - (std::size_t(index) + 1 < _rows.size() ? 1 : 0);
    return {0, top, width(), bottom - top};
}

int PaintedRows::labelLines(int index) const
{
    if (index < 0 || std::size_t(index) >= _rows.size())
        return 0;
    const PaintedRow &row = _rows[std::size_t(index)];
    const QFontMetrics labels(_labelFont);
    const int height =
        labels.boundingRect(QRect(0, 0, labelWidth(row, std::max(width(), 1)), kTallText), kTextFlags, row.label)
            .height();
    // Rounds the wrapped height to whole line spacings: a height of 41, font height 16 and spacing
    // 20 give (41+8)/20 = 2.
    return std::max(1, (height + labels.height() / 2) / labels.lineSpacing());
}

void PaintedRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width may need other tops, which layoutAt works out when painting asks.
    update();
}

void PaintedRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Drops the cached tops and asks the layout for a new height.
        forget();
        updateGeometry();
    }
}

void PaintedRows::paintEvent(QPaintEvent *event)
{
    if (_rows.empty())
        return;
    const Layout &layout = layoutAt(std::max(width(), 1));
    const QRect damaged = event->rect();
    // The first row that reaches into the damaged part.
    const auto first = std::upper_bound(layout.tops.begin(), layout.tops.end() - 1, damaged.top());
    std::size_t index = std::size_t(std::max<std::ptrdiff_t>(0, (first - layout.tops.begin()) - 1));
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    // Stops at the first row that starts below the damaged part.
    for (; index < _rows.size() && layout.tops[index] <= damaged.bottom(); ++index) {
        const PaintedRow &row = _rows[index];
        const int top = layout.tops[index];
        const bool last = index + 1 == _rows.size();
        const int bottom = layout.tops[index + 1] - (last ? 0 : 1);
        // The label wraps within labelWidth, and the value is right-aligned across the whole
        // padded row.
        const QRect inner(0, top + _padding, width(), bottom - top - 2 * _padding);
        painter.setFont(_labelFont);
        painter.setPen(text);
        painter.drawText(QRect(inner.left(), inner.top(), labelWidth(row, width()), inner.height()), kTextFlags,
                         row.label);
        if (!row.value.isEmpty()) {
            painter.setFont(_valueFont);
            painter.setPen(_valueColor);
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, row.value);
        }
        // Fills the pixel row that layoutAt set aside below each row but the last.
        if (!last)
            painter.fillRect(QRect(0, bottom, width(), 1), _dividerColor);
    }
}

} // namespace qv::ui
