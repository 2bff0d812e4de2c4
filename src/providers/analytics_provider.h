#pragma once

#include "core/state/container.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace qv {

namespace analytics {

// Names with a figure, in the order shown (an ordered map).
using NamedFigures = std::vector<std::pair<QString, qint64>>;

// One branch's counted orders of all time, as the analytics compare them.
// Not the branch gate's month figures (branch_stats_provider.h).
struct BranchSales {
    QString branchId;
    QString branchName;
    qint64 totalSales = 0; // centavos
    qint64 orderCount = 0;

    bool operator==(const BranchSales &) const = default;
};

// The local-time marks of one reading of the clock, as epoch seconds. An
// order counts for a period when it was created at or after the period's
// start, with no upper bound.
struct TimeMarks {
    qint64 dayStart = 0;
    qint64 weekStart = 0;     // Monday 00:00
    qint64 monthStart = 0;
    qint64 sixMonthStart = 0; // the 1st of the month five months back
    int monthLength = 0;
    // Where each bucket of the current period begins, one more than there are
    // buckets: today's hours, this week's days, this month's days, the six
    // months. A time past the last mark is placed by its calendar fields.
    std::vector<qint64> hourStarts;
    std::vector<qint64> weekDayStarts;
    std::vector<qint64> monthDayStarts;
    std::vector<qint64> monthStarts;
    QStringList monthKeys; // "MMM" of the six months, oldest first
};

TimeMarks timeMarksAt(const QDateTime &now);

// The sales of today, this week and this month, split by hour, weekday and
// day of the month. Amounts in centavos.
struct PeriodSales {
    std::vector<qint64> weeklySales;
    std::vector<qint64> hourlySales;
    std::vector<qint64> dailySales;
    qint64 todaySales = 0;
    qint64 weekSales = 0;
    qint64 monthSales = 0;

    bool operator==(const PeriodSales &) const = default;
};

PeriodSales emptyPeriodSales(const TimeMarks &marks);
// Adds one counted order created at `createdAt` (epoch seconds).
void countSale(const TimeMarks &marks, qint64 createdAt, qint64 amount, PeriodSales &sales);

// The six months, oldest first, each at 0.
NamedFigures emptyMonthlySales(const TimeMarks &marks);
// Adds an order to its month's entry when its month name is one of the keys.
void countMonth(const TimeMarks &marks, qint64 createdAt, qint64 amount, NamedFigures &months);

// The five largest figures, largest first; equal figures keep the order of
// `tally`, the order in which their names were first met.
NamedFigures topFive(NamedFigures tally);

} // namespace analytics

// The figures of the whole business, whatever branch is active.
struct AnalyticsData {
    std::vector<qint64> weeklySales;  // Monday first
    QStringList weekDayLabels;        // "Mon" … "Sun"
    qint64 todaySales = 0;
    qint64 weekSales = 0;
    qint64 monthSales = 0;
    analytics::NamedFigures topProducts; // add-on quantity
    analytics::NamedFigures topServices; // service lines
    analytics::NamedFigures monthlySales; // six months, oldest first
    std::vector<QColor> branchColors;
    std::vector<qint64> hourlySales;
    std::vector<qint64> dailySales;
    std::vector<analytics::BranchSales> branchStats; // live branches, database order

    bool operator==(const AnalyticsData &) const = default;
};

// The figures of one branch.
struct BranchAnalyticsData {
    std::vector<qint64> weeklySales;
    std::vector<qint64> hourlySales;
    std::vector<qint64> dailySales;
    qint64 todaySales = 0;
    qint64 weekSales = 0;
    qint64 monthSales = 0;
    qint64 orderCount = 0; // of all time
    analytics::NamedFigures topProducts;
    analytics::NamedFigures topServices;

    bool operator==(const BranchAnalyticsData &) const = default;
};

// Read once when first watched (no table is followed: figures written while
// the screen is open show at its next opening), and again when the business
// or the database changes. The empty record without a business.
extern const state::FutureProvider<AnalyticsData> analyticsProvider;
// The same figures for one branch, keyed by its id.
extern const state::FutureProviderFamily<BranchAnalyticsData, QString> branchAnalyticsProvider;

} // namespace qv
