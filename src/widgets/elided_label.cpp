#include "widgets/elided_label.h"

#include "widgets/plain_tool_tip.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace qv::ui {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The tooltip waits for the label's first size (a resize comes before
    // it is shown): measured now, the text would be measured twice.
}

void ElidedLabel::setFullText(const QString &text, const QString &keptEnd)
{
    _keptEnd = text.endsWith(keptEnd) ? keptEnd : QString();
    setText(text);
    updateToolTip();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A kept end and the ellipsis before it.
    const int least = _keptEnd.isEmpty() ? 0 : fontMetrics().horizontalAdvance(QChar(0x2026) + _keptEnd) + 2;
    return {least, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + 2 + m.left() + m.right(), QLabel::sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

QString ElidedLabel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    if (_keptEnd.isEmpty() || !text().endsWith(_keptEnd) || metrics.horizontalAdvance(text()) <= room)
        return metrics.elidedText(text(), Qt::ElideRight, room);
    // The start gives way, even when it would fit beside the end but for
    // the pixel the two measured apart lose.
    const QString start = text().chopped(_keptEnd.size());
    const int spare = std::min(room - metrics.horizontalAdvance(_keptEnd), metrics.horizontalAdvance(start) - 1);
    QString cut = metrics.elidedText(start, Qt::ElideRight, spare);
    if (!cut.endsWith(QChar(0x2026)))
        cut = QChar(0x2026);
    return cut + _keptEnd;
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    const bool cut = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
    setToolTip(cut ? plainToolTip(text()) : QString());
}

} // namespace qv::ui
