/*
 * Builds per-branch figures for the current month. monthAround gives the local month's bounds, the
 * provider reads the business's undeleted orders created in that range, then waits for the live
 * branch list, and branchStats tallies the orders under each listed branch. The provider yields
 * nothing without a business, and nothing if it was disposed while the orders were being read.
 */
#include "providers/branch_stats_provider.h"

#include "core/constants/enums.h"
#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

std::pair<QDateTime, QDateTime> monthAround(const QDateTime &now)
{
    // The month is taken in local time: a moment on the 15th gives 00:00 on the 1st through 00:00
    // on the 1st of the next month, exclusive, and addMonths carries December into January of the
    // next year.
    const QDate today = now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    return {QDateTime(first, QTime(0, 0), Qt::LocalTime), QDateTime(first.addMonths(1), QTime(0, 0), Qt::LocalTime)};
}

std::vector<BranchStat> branchStats(const std::vector<db::Branch> &branches, const std::vector<db::Order> &orders)
{
    std::vector<BranchStat> stats;
    stats.reserve(branches.size());
    for (const db::Branch &branch : branches) {
        BranchStat stat;
        stat.branchId = branch.id;
        for (const db::Order &order : orders) {
            // Every listed branch gets a stat, in list order, zeros included; orders with no
            // branch, or with a branch not in the list, count nowhere.
            if (order.branchId.value_or(QString()) != branch.id)
                continue;
            // Revenue and the total include cancelled orders; only the done and active counts
            // leave them out.
            stat.revenue += order.totalAmount;
            ++stat.totalOrders;
            // Completed orders count as done, cancelled ones as neither done nor active, and any
            // other status as active.
            if (order.status == enumName(OrderStatus::completed))
                ++stat.doneOrders;
            else if (order.status != enumName(OrderStatus::cancelled))
                ++stat.activeOrders;
        }
        stats.push_back(stat);
    }
    return stats;
}

namespace {

db::SelectOptions monthOrders(const db::OrdersTable &orders, const QString &businessId,
                              const std::pair<QDateTime, QDateTime> &month)
{
    db::SelectOptions options;
    // A half-open range on the creation time; cancelled orders are not filtered out here.
    options.where = orders.businessId.eq(businessId) && orders.createdAt.ge(month.first)
                    && orders.createdAt.lt(month.second) && orders.isDeleted.eq(false);
    return options;
}

} // namespace

const state::FutureProvider<std::vector<BranchStat>> branchStatsProvider{
    "branchStatsProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<BranchStat>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return std::vector<BranchStat>{};
        const std::pair<QDateTime, QDateTime> month = monthAround(Clock::now());
        const db::SelectOptions query = monthOrders(database->orders(), businessId, month);
        auto read = state::watchSelect<db::Order>(ref, database, query);
        const std::vector<db::Order> orders = co_await read;
        // If the provider was disposed during the read, it returns empty without watching the
        // branch list.
        if (!ref.mounted())
            co_return std::vector<BranchStat>{};
        // Waits for the branch list after the orders, then pairs each branch with every order, so
        // the work grows with branches times orders.
        const std::vector<db::Branch> branches = co_await ref.watchFuture(branchListProvider);
        co_return branchStats(branches, orders);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
