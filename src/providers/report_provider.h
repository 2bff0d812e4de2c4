#pragma once

#include "core/state/container.h"

#include <QDateTime>
#include <QHashFunctions>

namespace qv {

// One report period: [start, end) in local time.
struct ReportPeriod {
    QDateTime start; // included
    QDateTime end;   // excluded

    // Same instants and the same kind of zone (QDateTime's == compares instants only).
    bool operator==(const ReportPeriod &other) const
    {
        return start == other.start && end == other.end && start.timeSpec() == other.start.timeSpec()
               && end.timeSpec() == other.end.timeSpec();
    }
};
inline size_t qHash(const ReportPeriod &key, size_t seed = 0)
{
    return seed ^ qHash(key.start) ^ qHash(key.end);
}

// The figures of one period, amounts in centavos.
struct DailyReportData {
    qint64 grossSales = 0;     // totals of the period's orders that are not cancelled
    qint64 orderCount = 0;     // the period's orders, cancelled ones included
    qint64 totalCollected = 0; // the period's payments, all methods
    qint64 cashCollected = 0;
    qint64 gcashCollected = 0;
    qint64 mayaCollected = 0;
    qint64 otherCollected = 0;
    qint64 totalExpenses = 0;  // neither voided nor deleted
    qint64 netProfit = 0;      // grossSales - totalExpenses
    qint64 receivables = 0;    // open balances of every date, cancelled orders left out
    qint64 completedCount = 0;
    qint64 pendingCount = 0;   // neither completed nor cancelled
    qint64 cancelledCount = 0;

    bool operator==(const DailyReportData &) const = default;
};

// The figures of a period for the signed-in business, or for the active
// branch when one is active; the zero record without a business. Recomputed
// on every write to orders, payments and expenses while watched; a period
// nothing watches is dropped and computed afresh when watched again. A later
// recalculation that fails keeps the figures shown before.
extern const state::FutureProviderFamily<DailyReportData, ReportPeriod> dailyReportProvider;

} // namespace qv
