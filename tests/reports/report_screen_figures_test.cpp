// The report screen's arithmetic: periods and labels, shares and averages,
// the sales trend's buckets and the cash drawer.
#include "screens/reports/report_figures.h"

#include "core/constants/codes.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui::reports;

namespace {

// Builds a local date-time from a full year; hour and minute default to midnight.
QDateTime on(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// An order with only its creation time, total in centavos and type set; the type defaults to
// walkin.
db::Order orderOf(const QDateTime &createdAt, qint64 total, const QString &type = QStringLiteral("walkin"))
{
    db::Order order{};
    order.createdAt = createdAt;
    order.totalAmount = total;
    order.orderType = type;
    return order;
}

// A shift on 4 March 2026 from 8:00, clocked out at 17:00 only when closed; actual may be left
// unset for a shift never counted.
db::Shift shiftOf(qint64 opening, bool closed, std::optional<qint64> actual)
{
    db::Shift shift{};
    shift.clockIn = on(2026, 3, 4, 8);
    if (closed)
        shift.clockOut = on(2026, 3, 4, 17);
    shift.openingCash = opening;
    shift.actualCash = actual;
    return shift;
}

struct PeriodCase {
    const char *what;
    ReportTab tab;
    QDateTime selected;
    QDateTime start;
    QDateTime end;
    const char *label;
};

// Every period starts at midnight, and its end, the next period's first midnight, is excluded.
// Weeks start on Monday, so Sunday 8 March is in the week of 2 March, and 31 December 2026 is in
// the week of 28 December, which ends 4 January 2027. The detailed tab always spans 2000 to 2100
// with an empty label.
TEST(ReportPeriods, EachTabCoversItsDayWeekMonthOrEverything)
{
    const PeriodCase cases[] = {
        {"a day runs midnight to midnight", ReportTab::daily, on(2026, 3, 4, 14, 30), on(2026, 3, 4), on(2026, 3, 5),
         "03/04/2026"},
        {"a Sunday's week starts the Monday before", ReportTab::weekly, on(2026, 3, 8, 20), on(2026, 3, 2),
         on(2026, 3, 9), "Week of 03/02/2026"},
        {"a Monday's week starts that day", ReportTab::weekly, on(2026, 3, 2, 9), on(2026, 3, 2), on(2026, 3, 9),
         "Week of 03/02/2026"},
        {"a week may cross into the next year", ReportTab::weekly, on(2026, 12, 31), on(2026, 12, 28), on(2027, 1, 4),
         "Week of 12/28/2026"},
        {"December ends on 1 January", ReportTab::monthly, on(2026, 12, 15), on(2026, 12, 1), on(2027, 1, 1),
         "Month of December 2026"},
        {"a leap February", ReportTab::monthly, on(2028, 2, 29, 23), on(2028, 2, 1), on(2028, 3, 1),
         "Month of February 2028"},
        {"Detailed ignores the date", ReportTab::detailed, on(2026, 3, 4), on(2000, 1, 1), on(2100, 1, 1), ""},
    };
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ReportPeriod period = periodOf(c.tab, c.selected);
        EXPECT_EQ(period.start, c.start);
        EXPECT_EQ(period.end, c.end);
        EXPECT_EQ(periodLabel(c.tab, c.selected), QString::fromUtf8(c.label));
    }
}

// The share is cash over gross as a percentage, rounded half away from zero: 10050 of 30000 is
// 33.5 and shows 34. A gross of zero shows 0% whatever the cash, and cash above gross is not
// capped.
TEST(ReportShares, CashShareRoundsHalvesAwayFromZero)
{
    const struct {
        qint64 cash;
        qint64 gross;
        const char *text;
    } cases[] = {
        {10050, 30000, "34% of sales"}, // 33.5
        {10000, 30000, "33% of sales"}, // 33.33
        {0, 0, "0% of sales"},
        {5000, 0, "0% of sales"},
        {30000, 30000, "100% of sales"},
        {45000, 30000, "150% of sales"}, // cash of older orders collected today
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cashShareText(c.cash, c.gross), QString::fromUtf8(c.text));
    }
}

// The total is divided by the order count and rounded: 10001 / 2 = 5000.5 gives 5001, 20000 / 3 =
// 6666.67 gives 6667, and no orders give 0.
TEST(ReportShares, AverageCountsEveryOrderAndIsZeroWithoutOrders)
{
    EXPECT_EQ(averagePerOrder(0, 0), 0);
    EXPECT_EQ(averagePerOrder(30000, 4), 7500);
    EXPECT_EQ(averagePerOrder(10001, 2), 5001) << "5000.5 rounds up";
    EXPECT_EQ(averagePerOrder(20000, 3), 6667);
}

// Collected over gross as a percentage: 15000 of 30000 is 50, 45000 of 30000 is held at 100, and
// zero gross counts as fully collected.
TEST(ReportShares, CollectionRateIsFullWithoutSalesAndCappedAtAHundred)
{
    EXPECT_DOUBLE_EQ(collectionRate(0, 0), 100);
    EXPECT_DOUBLE_EQ(collectionRate(15000, 30000), 50);
    EXPECT_DOUBLE_EQ(collectionRate(45000, 30000), 100);
    EXPECT_DOUBLE_EQ(collectionRate(0, 30000), 0);
}

// Each count is divided by the largest: for 2, 4 and 1 the largest is 4, giving 0.5, 1 and 0.25;
// all zeros stay zero.
TEST(ReportShares, StatusMixBarsAreRelativeToTheLargestCount)
{
    EXPECT_EQ(mixFractions({0, 0, 0}), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(mixFractions({2, 4, 1}), (std::vector<double>{0.5, 1, 0.25}));
}

// A day has 24 hour buckets labelled every sixth hour, and a week has 7 labelled by weekday
// initial. A month has one bucket per day, labelled every fifth day from 1, so 31 appears only in
// a 31-day month.
TEST(ReportTrend, BucketsByHourDayOfWeekAndDayOfMonth)
{
    const struct {
        const char *what;
        ReportTab tab;
        QDateTime selected;
        std::size_t count;
        QStringList labelled; // the labels that are not blank, in order
    } cases[] = {
        {"hours", ReportTab::daily, on(2026, 3, 4), 24, {"0", "6", "12", "18"}},
        {"weekdays", ReportTab::weekly, on(2026, 3, 4), 7, {"M", "T", "W", "T", "F", "S", "S"}},
        {"a 31-day month", ReportTab::monthly, on(2026, 3, 4), 31, {"1", "6", "11", "16", "21", "26", "31"}},
        {"a leap February", ReportTab::monthly, on(2028, 2, 10), 29, {"1", "6", "11", "16", "21", "26"}},
        {"a plain February", ReportTab::monthly, on(2026, 2, 10), 28, {"1", "6", "11", "16", "21", "26"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TrendBucket> buckets = trendBuckets(c.tab, periodOf(c.tab, c.selected), {});
        EXPECT_EQ(buckets.size(), c.count);
        QStringList labels;
        for (const TrendBucket &b : buckets)
            if (!b.label.isEmpty())
                labels << b.label;
        EXPECT_EQ(labels, c.labelled);
    }
}

// Bucket values are in pesos. Hour 14 holds 150025 + 1000 = 151025 centavos, shown as 1510.25, and
// hour 9 adds the 2025 order's 8000 to 500 for 85. Week and month buckets match day and month
// only: 4 March, a Wednesday, is week index 2 and month index 3, at 1515.25. The 2025 order's 6
// March is week index 4 and month index 5, at 80.
TEST(ReportTrend, OrdersFallIntoTheirHourOrTheirDayAndMonthOfAnyYear)
{
    const std::vector<db::Order> orders{
        orderOf(on(2026, 3, 4, 14, 5), 150025),
        orderOf(on(2026, 3, 4, 14, 55), 1000),
        orderOf(on(2026, 3, 4, 9), 500),
        orderOf(on(2025, 3, 6, 9), 8000), // another year, same day and month
    };
    const std::vector<TrendBucket> hours = trendBuckets(ReportTab::daily, periodOf(ReportTab::daily, on(2026, 3, 4)),
                                                        orders);
    EXPECT_DOUBLE_EQ(hours[14].value, 1510.25);
    EXPECT_DOUBLE_EQ(hours[9].value, 85.0) << "hours do not look at the date";
    const std::vector<TrendBucket> week = trendBuckets(ReportTab::weekly, periodOf(ReportTab::weekly, on(2026, 3, 4)),
                                                       orders);
    EXPECT_DOUBLE_EQ(week[2].value, 1515.25);
    EXPECT_DOUBLE_EQ(week[4].value, 80.0);
    const std::vector<TrendBucket> month =
        trendBuckets(ReportTab::monthly, periodOf(ReportTab::monthly, on(2026, 3, 4)), orders);
    EXPECT_DOUBLE_EQ(month[3].value, 1515.25);
    EXPECT_DOUBLE_EQ(month[5].value, 80.0);
}

// No best bucket is reported when every value is zero, with no orders or only orders of 0. A tie
// goes to the earlier bucket, the footer amount has no thousands separator, and a weekly bucket is
// named Day with its index plus one.
TEST(ReportTrend, BestBucketAndFooter)
{
    const ReportPeriod day = periodOf(ReportTab::daily, on(2026, 3, 4));
    const ReportPeriod week = periodOf(ReportTab::weekly, on(2026, 3, 4));
    const struct {
        const char *what;
        ReportTab tab;
        ReportPeriod period;
        std::vector<db::Order> orders;
        std::optional<int> best;
        const char *footer;
    } cases[] = {
        {"no orders", ReportTab::daily, day, {}, std::nullopt, "No sales in range"},
        {"orders of nothing", ReportTab::daily, day, {orderOf(on(2026, 3, 4, 9), 0)}, std::nullopt,
         "No sales in range"},
        {"no thousands separator", ReportTab::daily, day, {orderOf(on(2026, 3, 4, 14), 150025)}, 14,
         "Best: 14:00 · ₱1500.25"},
        {"a tie goes to the earlier hour", ReportTab::daily, day,
         {orderOf(on(2026, 3, 4, 15), 5000), orderOf(on(2026, 3, 4, 9), 5000)}, 9, "Best: 9:00 · ₱50.00"},
        {"days count from 1", ReportTab::weekly, week, {orderOf(on(2026, 3, 4, 9), 8000)}, 2, "Best: Day 3 · ₱80.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TrendBucket> buckets = trendBuckets(c.tab, c.period, c.orders);
        EXPECT_EQ(bestBucket(buckets), c.best);
        EXPECT_EQ(trendFooter(c.tab, buckets), QString::fromUtf8(c.footer));
    }
}

// A bar is 120 times value over scale, kept between 2 and 120: 250 of 500 gives 60, and 0.001 of
// 500 is raised to 2. An empty day's scale is 1, so its zero bars stay at the floor of 2.
TEST(ReportTrend, BarHeightsStayWithinTwoAndAHundredTwenty)
{
    const struct {
        double value;
        double scale;
        double height;
    } cases[] = {{0, 1, 2}, {0.001, 500, 2}, {250, 500, 60}, {500, 500, 120}, {0.5, 1, 60}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(barHeight(c.value, c.scale), c.height) << c.value << " of " << c.scale;
    EXPECT_DOUBLE_EQ(trendScale(trendBuckets(ReportTab::daily, periodOf(ReportTab::daily, on(2026, 3, 4)), {})), 1)
        << "a day without sales scales to 1, so every bar is 2 high";
}

// Walk-in and pickup orders are counted and summed together as pickup, 1000 + 2000 = 3000 over two
// orders; delivery is kept apart.
TEST(ReportTrend, WalkInAndPickupBothCountAsPickup)
{
    const TypeSplit split = splitByType({
        orderOf(on(2026, 3, 4, 9), 1000, QStringLiteral("walkin")),
        orderOf(on(2026, 3, 4, 9), 2000, QStringLiteral("pickup")),
        orderOf(on(2026, 3, 4, 9), 4000, QString(codes::orderType::delivery)),
    });
    EXPECT_EQ(split.pickupCount, 2);
    EXPECT_EQ(split.pickupAmount, 3000);
    EXPECT_EQ(split.deliveryCount, 1);
    EXPECT_EQ(split.deliveryAmount, 4000);
}

// Opening adds every shift's opening cash, open ones included: 100000 + 50000 = 150000. Expected
// is opening plus cash collected minus cash expenses: 150000 + 20000 - 5000 = 165000. Actual adds
// only closed shifts' counts, so the open shift's 99900 is ignored and a shift never counted adds
// 0. Difference is the size of the gap either way, 10000 both short and over.
TEST(ReportDrawer, OpenShiftsOpenTheDrawerButCountNothingInIt)
{
    const struct {
        const char *what;
        std::vector<db::Shift> shifts;
        qint64 collected;
        qint64 cashExpenses;
        CashDrawer drawer;
    } cases[] = {
        {"an open shift with a count left from nowhere",
         {shiftOf(100000, true, 150000), shiftOf(50000, false, 99900)},
         20000,
         5000,
         {150000, 20000, 5000, 165000, 150000, 15000}},
        {"a closed shift never counted", {shiftOf(100000, true, std::nullopt)}, 0, 0, {100000, 0, 0, 100000, 0, 100000}},
        {"short by a hundred", {shiftOf(100000, true, 100000)}, 10000, 0, {100000, 10000, 0, 110000, 100000, 10000}},
        {"over by a hundred", {shiftOf(100000, true, 120000)}, 10000, 0, {100000, 10000, 0, 110000, 120000, 10000}},
        {"exact", {shiftOf(100000, true, 105000)}, 10000, 5000, {100000, 10000, 5000, 105000, 105000, 0}},
        {"no shifts", {}, 10000, 0, {0, 10000, 0, 10000, 0, 10000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CashDrawer drawer = cashDrawer(c.shifts, c.collected, c.cashExpenses);
        EXPECT_EQ(drawer.opening, c.drawer.opening);
        EXPECT_EQ(drawer.cashCollected, c.drawer.cashCollected);
        EXPECT_EQ(drawer.cashExpenses, c.drawer.cashExpenses);
        EXPECT_EQ(drawer.expected, c.drawer.expected);
        EXPECT_EQ(drawer.actual, c.drawer.actual);
        EXPECT_EQ(drawer.difference, c.drawer.difference);
    }
}

} // namespace
