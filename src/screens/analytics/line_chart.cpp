/*
 * Draws a line chart and lets the user pan and zoom it. Free functions in chart map values to
 * canvas points and keep a View (scale and offset) within bounds; LineChartPainter draws grid,
 * filled area, line, dots and labels onto a canvas of any size. LineChartView holds a painter and
 * a View, applies the View as a painter transform before painting, and turns Ctrl and wheel,
 * drags, pinches and double clicks into new Views through zoomed, panned and clamped. Every View
 * the widget keeps passes through clamped, including after a resize.
 */
#include "screens/analytics/line_chart.h"

#include "widgets/fonts.h"
#include "widgets/style/palette.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace chart {

// Never returns 0, so points can divide by it: {0, 0} gives 1, {3, 8} gives 8.
double scaleMax(const std::vector<double> &values)
{
    if (values.empty())
        return 1;
    const double largest = *std::max_element(values.begin(), values.end());
    return largest == 0 ? 1 : largest;
}

std::vector<double> gridYs(double height)
{
    std::vector<double> ys;
    for (int i = 0; i < gridLines; ++i)
        ys.push_back(edge + (height - 2 * edge) / (gridLines - 1) * i);
    return ys;
}

std::vector<QPointF> points(const std::vector<double> &values, const QSizeF &size)
{
    std::vector<QPointF> out;
    const double m = scaleMax(values);
    const double span = size.height() - 2 * edge;
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Example: width 300 and four values put x at 0, 100, 200 and 300; the n == 1 case avoids
        // dividing by zero.
        const double x = n == 1 ? size.width() / 2 : size.width() / double(n - 1) * double(i);
        // The value's share of m rises from the bottom grid line: height 250, m 8 and value 4 give
        // 20 + 210 - 105 = 125, the middle line.
        out.emplace_back(x, edge + span - values[i] / m * span);
    }
    return out;
}

namespace {

// The offsets that keep a chart of `scaled` length placed for a view of
// `length`: covering it when larger, inside it when smaller.
double clampedOffset(double offset, double scaled, double length)
{
    // Example: length 300 and scaled 600 give slack -300, so the offset stays in -300..0 and the
    // chart covers the view; scaled 150 gives slack 150, offset 0..150, so it stays inside.
    const double slack = length - scaled;
    return std::clamp(offset, std::min(0.0, slack), std::max(0.0, slack));
}

} // namespace

View clamped(View view, const QSizeF &size)
{
    // A NaN scale would pass through std::clamp unchanged, so a non-finite scale is reset before
    // clamping.
    if (!std::isfinite(view.scale))
        view.scale = 1;
    view.scale = std::clamp(view.scale, minScale, maxScale);
    view.offset.setX(clampedOffset(view.offset.x(), size.width() * view.scale, size.width()));
    view.offset.setY(clampedOffset(view.offset.y(), size.height() * view.scale, size.height()));
    return view;
}

View zoomed(const View &view, double factor, const QPointF &anchor, const QSizeF &size)
{
    const double scale = std::clamp(view.scale * factor, minScale, maxScale);
    // The chart point under the anchor stays under it.
    const QPointF under = (anchor - view.offset) / view.scale;
    // Example: scale 1, offset (0, 0), factor 2, anchor (100, 50): under is (100, 50) and the new
    // offset (-100, -50), so that chart point lands at -100 + 200 = 100, still under the anchor.
    return clamped({scale, anchor - under * scale}, size);
}

View panned(const View &view, const QPointF &delta, const QSizeF &size)
{
    // The delta is in view pixels and moves the offset directly, not scaled by the zoom.
    return clamped({view.scale, view.offset + delta}, size);
}

} // namespace chart

void LineChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPen grid(colors::withAlpha(colors::grey, 0.1), 0.5);
    painter.setPen(grid);
    for (double y : chart::gridYs(h))
        painter.drawLine(QPointF(0, y), QPointF(w, y));

    const std::vector<QPointF> pts = chart::points(values, size);
    if (!pts.empty()) {
        // The area runs from the bottom under the first point, through every point, down under the
        // last and closes; it is filled before the line is stroked so the line stays on top.
        QPainterPath area(QPointF(pts.front().x(), h));
        for (const QPointF &p : pts)
            area.lineTo(p);
        area.lineTo(pts.back().x(), h);
        area.closeSubpath();
        painter.fillPath(area, fillColor);

        QPainterPath line(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i)
            line.lineTo(pts[i]);
        QPen stroke(lineColor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(line, stroke);
    }

    // Labels at a fixed size whatever the system's text size.
    QFont font = Fonts::sub(9);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Every point gets a dot; the pen is cleared first because the previous label left a grey pen
    // that would outline the dot.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(lineColor);
        painter.drawEllipse(pts[i], 3.5, 3.5);
        // Missing or empty labels draw nothing; labels are centred on the point's x with their top
        // 12 above the canvas bottom.
        const QString label = i < std::size_t(labels.size()) ? labels[qsizetype(i)] : QString();
        if (label.isEmpty())
            continue;
        painter.setPen(QColor::fromRgba(colors::grey600));
        const double textWidth = metrics.horizontalAdvance(label);
        painter.drawText(QPointF(pts[i].x() - textWidth / 2, h - 12 + metrics.ascent()), label);
    }
    painter.restore();
}

LineChartView::LineChartView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lineChart"));
    // Touch is accepted so pinches can arrive as native gestures, handled in event.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to move, Ctrl and the wheel to zoom, double-click to reset"));
}

void LineChartView::setChart(LineChartPainter chart)
{
    _chart = std::move(chart);
    update();
}

void LineChartView::setView(const chart::View &view)
{
    // Clamped against the widget's current size, so callers can pass any View, including the
    // default one.
    _view = chart::clamped(view, size());
    update();
}

void LineChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The clip keeps a zoomed chart from drawing outside the widget. Offset is applied before
    // scale, so the offset is in view pixels, matching the arithmetic in zoomed.
    painter.setClipRect(rect());
    painter.translate(_view.offset);
    painter.scale(_view.scale, _view.scale);
    // The end points' labels are centred on the canvas edges: a margin at
    // each side keeps them whole.
    const double inset = std::min(16.0, width() / 10.0);
    // Example: width 300 gives an inset of 16 and a canvas 268 wide; width 100 gives 10 and 80.
    painter.translate(inset, 0);
    _chart.paint(painter, QSizeF(width() - 2 * inset, height()));
}

void LineChartView::wheelEvent(QWheelEvent *event)
{
    // A plain wheel scrolls the page.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A standard wheel notch reports 120, so each notch zooms by 1.2: two notches back give -2
    // steps and a factor of 1 / 1.44.
    const double steps = event->angleDelta().y() / 120.0;
    setView(chart::zoomed(_view, std::pow(1.2, steps), event->position(), QSizeF(size())));
    event->accept();
}

void LineChartView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class and start no drag.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _dragging = true;
    _dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void LineChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return QWidget::mouseMoveEvent(event);
    const QPointF at = event->position();
    // The delta is measured from the last move, and _dragFrom then advances, so each move adds
    // only its own distance.
    setView(chart::panned(_view, at - _dragFrom, QSizeF(size())));
    _dragFrom = at;
}

void LineChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button's release ends a drag.
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    QWidget::mouseReleaseEvent(event);
}

void LineChartView::mouseDoubleClickEvent(QMouseEvent *)
{
    // The default View is scale 1 at offset (0, 0), the unmoved chart.
    setView({});
}

bool LineChartView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const QPointF at = mapFromGlobal(gesture->globalPosition());
            // The gesture's value is the change in scale, so 1 + value is the factor; its global
            // position is mapped into the widget to anchor the zoom.
            setView(chart::zoomed(_view, 1 + gesture->value(), at, QSizeF(size())));
            return true;
        }
    }
    return QWidget::event(event);
}

void LineChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bounds of the offset depend on the size, so the stored View is re-clamped after every
    // resize.
    _view = chart::clamped(_view, size());
}

} // namespace qv::ui
