// The line chart's geometry, its pan and zoom bounds, the trend labels and
// the bar lengths, as plain functions; and one chart drawn to a picture.
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/line_chart.h"
#include "support/screen_harness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using namespace qv;
using namespace qv::ui;

namespace {

// One canvas for the geometry tests: the outer grid lines lie at y = 20 and y = height - 20, here
// 230.
const QSizeF canvas(600, 250);

// Pulls out the y coordinates so a whole series can be compared exactly.
std::vector<double> ysOf(const std::vector<QPointF> &points)
{
    std::vector<double> ys;
    for (const QPointF &p : points)
        ys.push_back(p.y());
    return ys;
}

// y = 20 + (h - 40) * (1 - v / max). For {4, 2, 0}, max is 4, so 2 lands at 20 + 210 / 2 = 125.
// With all zeros, scaleMax is 1, so every point sits on the bottom line and no coordinate is
// infinite or NaN.
TEST(LineChartGeometry, PointsBetweenTheOuterGridLines)
{
    const double h = canvas.height();
    const struct {
        const char *what;
        std::vector<double> values;
        std::vector<double> ys;
    } cases[] = {
        {"all zeros lie on the bottom line", {0, 0, 0, 0}, {h - 20, h - 20, h - 20, h - 20}},
        {"a lone non-zero value reaches the top line", {0, 0, 7, 0}, {h - 20, h - 20, 20, h - 20}},
        {"half the largest lies half way", {4, 2, 0}, {20, 20 + (h - 40) / 2, h - 20}},
        {"one value", {5}, {20}},
        {"one zero", {0}, {h - 20}},
        {"none", {}, {}},
    };
    for (const auto &c : cases) {
        const std::vector<QPointF> points = chart::points(c.values, canvas);
        EXPECT_EQ(ysOf(points), c.ys) << c.what;
        for (const QPointF &p : points)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << c.what;
    }
}

// Points are spaced width / (n - 1) apart. Seven values give 600 / 6 = 100, with the first at 0
// and the last at 600. A single value sits in the middle, at 300.
TEST(LineChartGeometry, FirstPointAtTheLeftEdgeLastAtTheRight)
{
    const std::vector<QPointF> week = chart::points({1, 2, 3, 4, 5, 6, 7}, canvas);
    EXPECT_DOUBLE_EQ(week.front().x(), 0);
    EXPECT_DOUBLE_EQ(week[1].x(), 100);
    EXPECT_DOUBLE_EQ(week.back().x(), 600);
    EXPECT_DOUBLE_EQ(chart::points({3}, canvas).front().x(), 300);
}

// Five lines run from 20 to 250 - 20 in steps of (250 - 40) / 4 = 52.5. scaleMax is the largest
// value, or 1 when the values are empty or all zero.
TEST(LineChartGeometry, FiveGridLinesFromTwentyToTwentyAboveTheBottom)
{
    EXPECT_EQ(chart::gridYs(250), (std::vector<double>{20, 72.5, 125, 177.5, 230}));
    EXPECT_EQ(chart::scaleMax({0, 0}), 1);
    EXPECT_EQ(chart::scaleMax({}), 1);
    EXPECT_EQ(chart::scaleMax({2, 9, 4}), 9);
}

// zoomed multiplies the scale by the factor and clamps it to [0.5, 4]. The chart point under the
// anchor keeps its screen position. Zooming out from scale 4 at offset (-600, -375): under = (800
// / 4, 500 / 4) = (200, 125), the new scale is 2, and the offset becomes (200 - 400, 125 - 250) =
// (-200, -125).
TEST(LineChartView, ZoomStaysBetweenHalfAndFourAndThePictureInView)
{
    const QSizeF view(400, 250);
    const QPointF middle(200, 125);
    const struct {
        const char *what;
        chart::View from;
        double factor;
        double scale;
    } zooms[] = {
        {"in past the largest", {}, 10, 4},
        {"out past the smallest", {}, 0.01, 0.5},
        {"in a little", {}, 2, 2},
        {"back out from four", {4, {-600, -375}}, 0.5, 2},
    };
    for (const auto &z : zooms) {
        const chart::View v = chart::zoomed(z.from, z.factor, middle, view);
        EXPECT_DOUBLE_EQ(v.scale, z.scale) << z.what;
        // The point under the anchor stays there while the bounds allow.
        const QPointF under = (middle - z.from.offset) / z.from.scale;
        EXPECT_NEAR((v.offset + under * v.scale - middle).manhattanLength(), 0, 1e-9) << z.what;
    }

    const struct {
        const char *what;
        chart::View view;
        chart::View kept;
    } bounds[] = {
        {"a larger chart covers the view", {2, {50, 10}}, {2, {0, 0}}},
        {"nor leaves a gap at the far side", {2, {-900, -900}}, {2, {-400, -250}}},
        {"a smaller chart stays inside", {0.5, {-30, 300}}, {0.5, {0, 125}}},
        {"a scale out of bounds is brought in", {9, {0, 0}}, {4, {0, 0}}},
    };
    // At scale 2 the chart is 800 by 500 against a 400 by 250 view, so the offset must stay in
    // [-400, 0] by [-250, 0]. At 0.5 it is 200 by 125 and must stay in [0, 200] by [0, 125], so
    // -30 becomes 0 and 300 becomes 125.
    for (const auto &b : bounds)
        EXPECT_EQ(chart::clamped(b.view, view), b.kept) << b.what;
    // At scale 1 the chart is exactly the view's size, so the only allowed offset is zero and any
    // pan is undone.
    EXPECT_EQ(chart::panned({1, {}}, {40, -40}, view), (chart::View{1, {0, 0}}));
}

// Labels not shown are empty strings. Day lists keep one label per day, with every fifth day
// labelled from day 1.
TEST(TrendLabels, EveryThirdHourAndEveryFifthDay)
{
    const QStringList hours = analytics_view::hourLabels(24);
    QStringList shown;
    for (const QString &label : hours)
        if (!label.isEmpty())
            shown << label;
    EXPECT_EQ(shown, (QStringList{"0h", "3h", "6h", "9h", "12h", "15h", "18h", "21h"}));

    const struct {
        int days;
        QStringList shown;
    } months[] = {
        {28, {"1", "6", "11", "16", "21", "26"}},
        {30, {"1", "6", "11", "16", "21", "26"}},
        {31, {"1", "6", "11", "16", "21", "26", "31"}},
    };
    for (const auto &m : months) {
        const QStringList labels = analytics_view::dayLabels(m.days);
        ASSERT_EQ(labels.size(), m.days);
        QStringList days;
        for (const QString &label : labels)
            if (!label.isEmpty())
                days << label;
        EXPECT_EQ(days, m.shown) << m.days;
    }
}

// barFraction is value / max clamped to [0, 1]: 250 of 100 gives 1, and a max of 0 gives 0.
// barScale is the largest value, but never below 1.
TEST(AnalyticsBars, LengthIsTheShareOfTheScaleCutAtTheTrack)
{
    const struct {
        qint64 value;
        qint64 max;
        double fraction;
    } cases[] = {{50, 100, 0.5}, {100, 100, 1}, {250, 100, 1}, {0, 100, 0}, {5, 0, 0}, {3, 1, 1}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(analytics_view::barFraction(c.value, c.max), c.fraction) << c.value << "/" << c.max;
    EXPECT_EQ(analytics_view::barScale({}), 1);
    EXPECT_EQ(analytics_view::barScale({0, 0}), 1);
    EXPECT_EQ(analytics_view::barScale({3, 8, 1}), 8);
}

// Draws a chart to a picture (saved to QUORVANE_SHOTS_DIR): the line meets
// the top grid line at its largest value, and the area is filled under it.
TEST(LineChartPicture, DrawsLineDotsAreaAndLabels)
{
    // The peak, 1200, is at index 2, which is x = 2 * 600 / 6 = 200. Because it is the largest
    // value, it sits on the top grid line at y = 20. The fill colour is the line colour at alpha
    // 38.
    LineChartPainter chart{{0, 300, 1200, 800, 0, 450, 600},
                           {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
                           QColor(0x4A, 0x90, 0xD9),
                           QColor(0x4A, 0x90, 0xD9, 38)};
    QImage image(600, 250, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own scope so painting ends before the picture is saved and its
        // pixels are read.
        QPainter painter(&image);
        chart.paint(painter, QSizeF(image.size()));
    }
    qv::test::saveShot(image, QStringLiteral("analytics_line_chart"));
    // The dot of the largest value (index 2, x = 200) sits on y = 20.
    EXPECT_EQ(QColor(image.pixel(200, 20)).rgb(), chart.lineColor.rgb());
    // Under the line the area is tinted; above the peak it stays white.
    EXPECT_NE(image.pixel(200, 200), qRgb(255, 255, 255));
    // y = 5 lies above the top grid line, where nothing is drawn.
    EXPECT_EQ(image.pixel(200, 5), qRgb(255, 255, 255));
}

} // namespace
