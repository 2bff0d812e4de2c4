/*
 * Draws an indeterminate spinner: a round-capped arc whose length and angle come from a phase in
 * 0..1, painted by paintSpinnerArc. Spinner drives that phase with a looping animation that runs
 * only while the widget is shown, and it repaints on every animation step.
 */
#include "widgets/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qv::ui {

void paintSpinnerArc(QPainter &painter, const QRectF &rect, qreal strokeWidth, const QColor &color, qreal phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen width comes off each side, so the stroke stays inside rect instead of being
    // clipped at its edges.
    const qreal inset = strokeWidth / 2;
    const QRectF arcRect = rect.adjusted(inset, inset, -inset, -inset);
    // The arc grows and shrinks while it turns.
    const qreal span = 30 + 240 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    // The start angle makes two full turns per loop, and it is negative so the arc turns
    // clockwise. At phase 0.25 the start is -180° and the span is 150°; at phase 0.5 the span
    // peaks at 270°.
    const qreal start = -phase * 720;
    // drawArc takes sixteenths of a degree, so a 150° span is passed as 2400.
    painter.drawArc(arcRect, int(start * 16), int(span * 16));
    painter.restore();
}

Spinner::Spinner(QWidget *parent, int diameter, qreal strokeWidth, QColor color)
    : QWidget(parent)
    , _diameter(diameter)
    , _strokeWidth(strokeWidth)
    , _color(std::move(color))
    , _turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    // One loop from 0 to 1 takes 1400 ms, and a loop count of -1 repeats until stop().
    _turn->setDuration(1400);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor &color)
{
    _color = color;
    update();
}

QSize Spinner::sizeHint() const
{
    return {_diameter, _diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpinnerArc(painter, rect(), _strokeWidth, _color, _turn->currentValue().toReal());
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The animation is started here and stopped on hide, so a hidden spinner does not keep
    // repainting.
    _turn->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    _turn->stop();
    QWidget::hideEvent(event);
}

} // namespace qv::ui
