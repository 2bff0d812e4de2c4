#pragma once

#include "core/database/tables/branches.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace qv {

// One branch's orders of the current calendar month.
struct BranchStat {
    QString branchId;
    qint64 revenue = 0;   // centavos: every order's total, cancelled ones included
    int totalOrders = 0;
    int activeOrders = 0; // neither completed nor cancelled
    int doneOrders = 0;   // completed

    bool operator==(const BranchStat &) const = default;
};

// The calendar month holding `now`, as [first day 00:00, first day of the
// next month 00:00) in local time.
std::pair<QDateTime, QDateTime> monthAround(const QDateTime &now);

// The figures per branch, in branch order; orders of no branch or of a
// branch not in the list count nowhere.
std::vector<BranchStat> branchStats(const std::vector<db::Branch> &branches, const std::vector<db::Order> &orders);

// This month's figures of every live branch of the signed-in business, in
// the order of branchListProvider; anew when the sign-in state, the branch
// list or the orders table changes. Empty without a business.
extern const state::FutureProvider<std::vector<BranchStat>> branchStatsProvider;

} // namespace qv
