#pragma once

#include "screens/reports/report_figures.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

namespace qv::ui {

// A rounded bar filled from the left to `fraction` (0..1). Its colours come
// from the reports style rules (qproperty-fillColor, qproperty-trackColor).
class FillBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor)
public:
    FillBar(double fraction, int height, QWidget *parent = nullptr);

    double fraction() const { return _fraction; }
    void setFraction(double fraction);
    QColor fillColor() const { return _fill; }
    void setFillColor(const QColor &color);
    QColor trackColor() const { return _track; }
    void setTrackColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
    QColor _fill;
    QColor _track;
};

// The sales trend's bars, 120 pixels high, growing from the bottom, the best
// bucket in amber, the bucket labels under them; "No data" with no bucket.
class TrendChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor)
    Q_PROPERTY(QColor bestColor READ bestColor WRITE setBestColor)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor)
public:
    explicit TrendChart(std::vector<reports::TrendBucket> buckets, QWidget *parent = nullptr);

    const std::vector<reports::TrendBucket> &buckets() const { return _buckets; }
    void setBuckets(std::vector<reports::TrendBucket> buckets);
    std::optional<int> best() const { return _best; }
    // Each bar's rectangle, in this widget's coordinates.
    std::vector<QRectF> barRects() const;

    QColor barColor() const { return _bar; }
    void setBarColor(const QColor &color);
    QColor bestColor() const { return _bestColor; }
    void setBestColor(const QColor &color);
    QColor labelColor() const { return _label; }
    void setLabelColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<reports::TrendBucket> _buckets;
    std::optional<int> _best;
    QColor _bar;
    QColor _bestColor;
    QColor _label;
};

} // namespace qv::ui
