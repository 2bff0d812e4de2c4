#pragma once

#include "core/database/tables/orders.h"
#include "core/database/tables/shifts.h"
#include "providers/report_provider.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The report screen's arithmetic, apart from its widgets: periods, shares,
// trend buckets and the cash drawer.
namespace qv::ui::reports {

enum class ReportTab { daily = 0, weekly = 1, monthly = 2, detailed = 3 };

// The period of `tab` around `selected`: its day, its week from Monday, its
// month, or the whole range of the Detailed tab.
ReportPeriod periodOf(ReportTab tab, const QDateTime &selected);
// "03/04/2026", "Week of 03/02/2026", "Month of March 2026"; empty for Detailed.
QString periodLabel(ReportTab tab, const QDateTime &selected);

// The nearest whole number, halves away from zero.
qint64 roundHalfAway(double value);

// "34% of sales"; "0% of sales" below one centavo of sales.
QString cashShareText(qint64 cashCollected, qint64 grossSales);
// The average order in centavos, cancelled orders counted; 0 without orders.
qint64 averagePerOrder(qint64 grossSales, qint64 orderCount);
// Collected over sales as 0..100; 100 with no sales.
double collectionRate(qint64 totalCollected, qint64 grossSales);
// Each count over the largest of them (raised to 1), as 0..1.
std::vector<double> mixFractions(const std::vector<qint64> &counts);

struct TrendBucket {
    QString label; // blank for most buckets
    QDateTime day; // the bucket's day (weekly and monthly) or hour start (daily)
    double value = 0; // pesos
};

// The period's buckets with the chart orders summed in: 24 hours, 7 days, or
// one per day of the month. Weekly and monthly days match on day and month.
std::vector<TrendBucket> trendBuckets(ReportTab tab, const ReportPeriod &period, const std::vector<db::Order> &orders);
// The first bucket with the highest value above 0, if any.
std::optional<int> bestBucket(const std::vector<TrendBucket> &buckets);
// A bar's height in pixels: value over the largest value (raised to 1), times
// 120, kept within 2..120.
double barHeight(double value, double scale);
double trendScale(const std::vector<TrendBucket> &buckets);
// "Best: 14:00 · ₱1500.25", "Best: Day 3 · ₱80.00" or "No sales in range".
QString trendFooter(ReportTab tab, const std::vector<TrendBucket> &buckets);

struct TypeSplit {
    qint64 pickupCount = 0;
    qint64 pickupAmount = 0;
    qint64 deliveryCount = 0;
    qint64 deliveryAmount = 0;
};
// Delivery orders against every other type (walk-in and pickup).
TypeSplit splitByType(const std::vector<db::Order> &orders);

struct CashDrawer {
    qint64 opening = 0;
    qint64 cashCollected = 0;
    qint64 cashExpenses = 0;
    qint64 expected = 0;
    qint64 actual = 0;
    qint64 difference = 0; // without its sign
};
// Opening cash of every shift; actual cash only of closed ones; cash
// expenses already picked by their method.
CashDrawer cashDrawer(const std::vector<db::Shift> &shifts, qint64 cashCollected, qint64 cashExpenses);

} // namespace qv::ui::reports
