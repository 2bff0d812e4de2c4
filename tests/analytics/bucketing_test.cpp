// The time buckets and rankings of the analytics, without a database.
#include "providers/analytics_provider.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace qv;
using namespace qv::analytics;

namespace {

// Builds the stamp in local time, so every bucket below follows the machine's own calendar; the
// tests pass it on as seconds via toSecsSinceEpoch.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

// Where one sale of 100 lands: each index -1 when it is in no entry.
struct SaleCase {
    // Only a description of the case; the test names are the case index (see the name generator at
    // the end of the suite).
    const char *what;
    QDateTime now;
    QDateTime created;
    int hour;    // in hourlySales (and todaySales)
    int weekDay; // in weeklySales (and weekSales)
    int day;     // in dailySales
    bool month;  // in monthSales
};

class SaleBuckets : public testing::TestWithParam<SaleCase> {};

// Actual and expected both start from emptyPeriodSales for the same marks, so only the entries the
// case names may hold 100. The whole struct is compared, so a stray 100 in any other bucket fails
// the case.
TEST_P(SaleBuckets, LandWhereTheCalendarSays)
{
    const SaleCase &c = GetParam();
    // The marks are fixed from the case's now; countSale gets the sale as seconds, not as a
    // QDateTime.
    const TimeMarks marks = timeMarksAt(c.now);
    PeriodSales sales = emptyPeriodSales(marks);
    countSale(marks, c.created.toSecsSinceEpoch(), 100, sales);

    PeriodSales expected = emptyPeriodSales(marks);
    if (c.hour >= 0) {
        expected.hourlySales[std::size_t(c.hour)] = 100;
        expected.todaySales = 100;
    }
    if (c.weekDay >= 0) {
        expected.weeklySales[std::size_t(c.weekDay)] = 100;
        expected.weekSales = 100;
    }
    if (c.day >= 0)
        expected.dailySales[std::size_t(c.day)] = 100;
    if (c.month)
        expected.monthSales = 100;
    EXPECT_EQ(sales, expected);
}

// Wednesday 4 March 2026, 10:00, unless the case says otherwise.
const QDateTime wednesday = at(2026, 3, 4, 10);

// Indexes are zero-based: on Wednesday 4 March, weekDay 2 is Wednesday (Monday is 0) and day 3 is
// the 4th. A stamp after now still lands by its own hour, weekday and day number: 5 March 09:00
// gives 9, 3, 4. Sunday 1 March seen from Monday 2 March falls before the week's start. A day
// number past the month's length (30 March seen from February) is left out of dailySales, yet
// monthSales still adds it.
INSTANTIATE_TEST_SUITE_P(
    Analytics, SaleBuckets,
    testing::Values(
        SaleCase{"midnight today counts today", wednesday, at(2026, 3, 4), 0, 2, 3, true},
        SaleCase{"the last second of yesterday counts this week", wednesday, at(2026, 3, 3, 23, 59, 59), -1, 1, 2,
                 true},
        SaleCase{"on a Monday yesterday is last week, still this month", at(2026, 3, 2, 10), at(2026, 3, 1, 23, 59, 59),
                 -1, -1, 0, true},
        SaleCase{"yesterday of last month counts this week only", at(2026, 4, 1, 10), at(2026, 3, 31, 23, 59, 59), -1,
                 1, -1, false},
        SaleCase{"the week before counts nowhere but the month", wednesday, at(2026, 3, 1, 12), -1, -1, 0, true},
        SaleCase{"last month counts nowhere", wednesday, at(2026, 2, 28, 23, 59, 59), -1, -1, -1, false},
        SaleCase{"stamped tomorrow counts today, this week, this month", wednesday, at(2026, 3, 5, 9), 9, 3, 4, true},
        SaleCase{"a day past February's length adds to the month only", at(2026, 2, 27, 10), at(2026, 3, 30, 8), 8, 0,
                 -1, true},
        SaleCase{"a later month's early day lands on that day number", at(2026, 2, 27, 10), at(2026, 3, 2, 8), 8, 0, 1,
                 true},
        SaleCase{"the last hour of today", wednesday, at(2026, 3, 4, 23, 59, 59), 23, 2, 3, true}),
    [](const testing::TestParamInfo<SaleCase> &info) { return std::to_string(info.index); });

// The daily series has one entry per day of now's month: 28 in February 2026, 29 in leap-year
// February 2028, 30 in April, 31 in December.
TEST(AnalyticsMarks, MonthLengthSizesTheDailySeries)
{
    const struct {
        QDateTime now;
        std::size_t days;
    } cases[] = {{at(2026, 2, 10), 28}, {at(2028, 2, 10), 29}, {at(2026, 4, 30), 30}, {at(2026, 12, 31, 23), 31}};
    for (const auto &c : cases)
        EXPECT_EQ(emptyPeriodSales(timeMarksAt(c.now)).dailySales.size(), c.days) << c.now.toString().toStdString();
}

// The six keys end with now's month and wrap across the year. From January 2027 they run August to
// January, and no key carries a year.
TEST(AnalyticsMonths, KeysAreTheSixMonthsOldestFirstWithoutTheYear)
{
    const struct {
        QDateTime now;
        QStringList keys;
    } cases[] = {
        {at(2027, 1, 15), {"Aug", "Sep", "Oct", "Nov", "Dec", "Jan"}},
        {at(2026, 6, 1), {"Jan", "Feb", "Mar", "Apr", "May", "Jun"}},
        {at(2026, 2, 28, 23, 59, 59), {"Sep", "Oct", "Nov", "Dec", "Jan", "Feb"}},
    };
    for (const auto &c : cases) {
        const NamedFigures months = emptyMonthlySales(timeMarksAt(c.now));
        QStringList keys;
        for (const auto &[key, value] : months) {
            keys << key;
            EXPECT_EQ(value, 0);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

// countMonth matches on the month name alone. 31 July 2026 is older than the oldest key, so
// nothing moves. February 2027 is not a key. August 2027 adds to "Aug" because the key has no
// year.
TEST(AnalyticsMonths, OrdersLandOnTheirMonthsName)
{
    const TimeMarks marks = timeMarksAt(at(2027, 1, 15));
    const struct {
        QDateTime created;
        QString key; // empty: skipped
    } cases[] = {
        {at(2026, 8, 1), "Aug"},
        {at(2026, 7, 31, 23, 59, 59), {}},
        {at(2027, 1, 31, 23), "Jan"},
        {at(2027, 2, 3), {}},   // next month: not a key
        {at(2027, 8, 3), "Aug"}, // a key without its year
    };
    for (const auto &c : cases) {
        NamedFigures months = emptyMonthlySales(marks);
        countMonth(marks, c.created.toSecsSinceEpoch(), 5, months);
        for (const auto &[key, value] : months)
            EXPECT_EQ(value, key == c.key ? 5 : 0) << c.created.toString().toStdString() << " " << key.toStdString();
    }
}

// topFive keeps at most five entries, largest value first, and ties keep the order in which they
// were met. An empty tally gives an empty list.
TEST(AnalyticsRanking, LargestFirstTiesInTheOrderMet)
{
    const struct {
        const char *what;
        NamedFigures tally;
        NamedFigures top;
    } cases[] = {
        {"six ties keep the first five met",
         {{"F", 2}, {"A", 2}, {"E", 2}, {"B", 2}, {"D", 2}, {"C", 2}},
         {{"F", 2}, {"A", 2}, {"E", 2}, {"B", 2}, {"D", 2}}},
        {"larger ones move up, ties stay in order",
         {{"Wash", 1}, {"Dry", 4}, {"Fold", 1}, {"Iron", 4}},
         {{"Dry", 4}, {"Iron", 4}, {"Wash", 1}, {"Fold", 1}}},
        {"a late large one still makes the list",
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 9}},
         {{"f", 9}, {"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}},
        {"nothing", {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(topFive(c.tally), c.top) << c.what;
}

} // namespace
