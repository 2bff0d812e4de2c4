/*
 * A plain-text label that wraps and shows at most a set number of lines. The last allowed line
 * carries the rest of the text and is elided with an ellipsis. clampedLines does the layout, and
 * sizeHint, heightForWidth and paintEvent all go through it, so the measured height always matches
 * the painted lines.
 */
#include "widgets/clamped_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace qv::ui {

ClampedLabel::ClampedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent)
    , _maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize ClampedLabel::sizeHint() const
{
    // The height follows the current width, so it changes once the label has been laid out.
    return {QLabel::sizeHint().width(), heightForWidth(width())};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {1, fontMetrics().lineSpacing()};
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The height is the number of shown lines times the line spacing, plus the vertical margins.
    // For example, 3 lines at 18 pixels with no margins gives 54.
    return int(shownLines(width - margins.left() - margins.right()).size()) * fontMetrics().lineSpacing()
        + margins.top() + margins.bottom();
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect room = contentsRect();
    const int step = fontMetrics().lineSpacing();
    int y = room.top();
    for (const QString &line : shownLines(room.width())) {
        // Each line gets a row exactly one line-spacing high, matching the height that
        // heightForWidth reported.
        painter.drawText(QRect(room.left(), y, room.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}

QStringList ClampedLabel::shownLines(int width) const
{
    return clampedLines(text(), font(), width, _maxLines);
}

QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (text.isEmpty() || width <= 0)
        return {QString()};
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // WrapAtWordBoundaryOrAnywhere lets a word longer than the width break mid-word instead of
    // overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // At the last allowed line, the whole remaining text is squeezed into one elided line.
        // With maxLines 1 this happens on the first line, so the entire text is elided.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace qv::ui
