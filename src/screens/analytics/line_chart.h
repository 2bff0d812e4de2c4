#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

namespace qv::ui {

// The line chart's drawing: grid, the area under the line, the line, then
// each point's dot and label, on a canvas of the given size.
struct LineChartPainter {
    std::vector<double> values;
    QStringList labels; // as long as values; an empty text draws no label
    QColor lineColor;
    QColor fillColor;

    void paint(QPainter &painter, const QSizeF &size) const;
};

namespace chart {

inline constexpr double edge = 20; // between the canvas edge and the outer grid lines
inline constexpr int gridLines = 5;

// The largest value, or 1 when it is 0 (or there is none).
double scaleMax(const std::vector<double> &values);
// The grid lines' heights, top first: 20 to h - 20.
std::vector<double> gridYs(double height);
// Where each value is drawn: the first at the left edge, the last at the
// right, the largest on the top grid line and 0 on the bottom one. A lone
// value stands in the middle.
std::vector<QPointF> points(const std::vector<double> &values, const QSizeF &size);

// How the chart sits in its view: its scale (0.5 to 4) and where its
// top-left corner lies.
struct View {
    double scale = 1;
    QPointF offset;

    bool operator==(const View &) const = default;
};

inline constexpr double minScale = 0.5;
inline constexpr double maxScale = 4;

// The scale kept within its bounds and the chart kept in the view: a chart
// larger than the view covers it, a smaller one stays inside it.
View clamped(View view, const QSizeF &size);
// Scaled by `factor` around `anchor` (a point of the view), then clamped.
View zoomed(const View &view, double factor, const QPointF &anchor, const QSizeF &size);
// Moved by `delta`, then clamped.
View panned(const View &view, const QPointF &delta, const QSizeF &size);

} // namespace chart

// A LineChartPainter in a view that pans (drag) and zooms (Ctrl and the
// wheel, or a pinch); a double click puts it back.
class LineChartView : public QWidget {
    Q_OBJECT
public:
    explicit LineChartView(QWidget *parent = nullptr);

    void setChart(LineChartPainter chart);
    const LineChartPainter &chart() const { return _chart; }
    chart::View view() const { return _view; }
    void setView(const chart::View &view);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LineChartPainter _chart;
    chart::View _view;
    QPointF _dragFrom;
    bool _dragging = false;
};

} // namespace qv::ui
