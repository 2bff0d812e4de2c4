/*
 * Paints two small charts. FillBar draws a pill-shaped track and fills it from the left in
 * proportion to a fraction clamped to 0..1, which it also exposes as the "fraction" property.
 * TrendChart draws one bar per bucket in a 120-pixel band, scaled with reports::trendScale and
 * reports::barHeight, and colours the bucket chosen by reports::bestBucket differently. Each
 * bucket's label is drawn in a row beneath its bar. Every setter stores its value and repaints.
 */
#include "screens/reports/report_charts.h"

#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv::ui {

namespace {

// Height of the band the bars stand in; each bar's bottom is at this line.
constexpr int kBarRow = 120;
constexpr qreal kBarGap = 1.5;
// Height of the label row under the bars, below a tiny gap.
constexpr int kLabelRow = 18;

} // namespace

FillBar::FillBar(double fraction, int height, QWidget *parent)
    : QWidget(parent)
    , _fraction(std::clamp(fraction, 0.0, 1.0))
    , _fill(QColor::fromRgba(colors::teal))
    , _track(QColor::fromRgba(colors::grey200))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Kept as a property so it can be read from outside the widget.
    setProperty("fraction", _fraction);
}

void FillBar::setFraction(double fraction)
{
    // The value is clamped before comparing, so 1.4 after 1.0 leaves the bar alone with no
    // repaint.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == _fraction)
        return;
    _fraction = fraction;
    setProperty("fraction", _fraction);
    update();
}

void FillBar::setFillColor(const QColor &color)
{
    _fill = color;
    update();
}

void FillBar::setTrackColor(const QColor &color)
{
    _track = color;
    update();
}

void FillBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF whole = rect();
    // Half the height as the radius makes both ends fully round.
    const qreal round = whole.height() / 2;
    painter.setBrush(_track);
    painter.drawRoundedRect(whole, round, round);
    if (_fraction <= 0)
        return;
    QRectF filled = whole;
    // Width follows the fraction: a 200-wide bar at 0.25 fills 50.
    filled.setWidth(whole.width() * _fraction);
    // Clipped to the track, so a short fill keeps the rounded left end.
    QPainterPath clip;
    clip.addRoundedRect(whole, round, round);
    painter.setClipPath(clip);
    painter.setBrush(_fill);
    painter.drawRoundedRect(filled, round, round);
}

TrendChart::TrendChart(std::vector<reports::TrendBucket> buckets, QWidget *parent)
    : QWidget(parent)
    , _buckets(std::move(buckets))
    , _best(reports::bestBucket(_buckets))
    , _bar(QColor::fromRgba(colors::teal))
    , _bestColor(QColor::fromRgba(colors::orange))
    , _label(QColor::fromRgba(colors::grey))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed to the bars' band plus the label row: 120, a tiny gap, then 18.
    setFixedHeight(kBarRow + space::tiny + kLabelRow);
}

void TrendChart::setBuckets(std::vector<reports::TrendBucket> buckets)
{
    _buckets = std::move(buckets);
    _best = reports::bestBucket(_buckets);
    update();
}

void TrendChart::setBarColor(const QColor &color)
{
    _bar = color;
    update();
}

void TrendChart::setBestColor(const QColor &color)
{
    _bestColor = color;
    update();
}

void TrendChart::setLabelColor(const QColor &color)
{
    _label = color;
    update();
}

QSize TrendChart::sizeHint() const
{
    return {320, kBarRow + space::tiny + kLabelRow};
}

QSize TrendChart::minimumSizeHint() const
{
    return {120, kBarRow + space::tiny + kLabelRow};
}

std::vector<QRectF> TrendChart::barRects() const
{
    std::vector<QRectF> rects;
    if (_buckets.empty())
        return rects;
    const double scale = reports::trendScale(_buckets);
    // Each bucket gets an equal slot: 320 wide with 8 buckets gives 40 each, a bar 37 wide
    // starting at 40*i + 1.5.
    const qreal slot = qreal(width()) / qreal(_buckets.size());
    for (std::size_t i = 0; i < _buckets.size(); ++i) {
        const qreal h = reports::barHeight(_buckets[i].value, scale);
        // At least one pixel wide, even when the slot is narrower than the gaps.
        const qreal w = std::max<qreal>(1, slot - 2 * kBarGap);
        rects.emplace_back(slot * qreal(i) + kBarGap, kBarRow - h, w, h);
    }
    return rects;
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_buckets.empty()) {
        painter.setPen(_label);
        painter.setFont(textFont(TextRole::small));
        painter.drawText(QRectF(0, 0, width(), kBarRow), Qt::AlignCenter, QStringLiteral("No data"));
        return;
    }
    const std::vector<QRectF> rects = barRects();
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Only the best bucket, if there is one, takes the highlight colour.
        painter.setBrush(_best && std::size_t(*_best) == i ? _bestColor : _bar);
        // The corner radius is at most 3, and at most half the width, so a thin bar stays a bar.
        const qreal round = std::min<qreal>(3, rects[i].width() / 2);
        painter.drawRoundedRect(rects[i], round, round);
    }
    painter.setPen(_label);
    painter.setFont(textFont(TextRole::small));
    const qreal slot = qreal(width()) / qreal(_buckets.size());
    const QRectF labels(0, kBarRow + space::tiny, width(), kLabelRow);
    for (std::size_t i = 0; i < _buckets.size(); ++i) {
        // Empty labels are skipped, so only chosen buckets are labelled.
        if (_buckets[i].label.isEmpty())
            continue;
        // Wide enough for two digits even where the slot is narrow.
        const qreal centre = slot * (qreal(i) + 0.5);
        const QRectF box(centre - 12, labels.top(), 24, labels.height());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, _buckets[i].label);
    }
}

} // namespace qv::ui
