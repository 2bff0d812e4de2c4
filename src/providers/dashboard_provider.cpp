#include "providers/dashboard_provider.h"

#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

db::SelectOptions lowStockQuery(db::AppDatabase *database, const QString &businessId, const QString &branchId)
{
    const auto &t = database->inventoryItems();
    db::Expr where = t.businessId.eq(businessId) && t.isDeleted.eq(false)
        && db::Expr::raw(t.currentQty.ref() + QStringLiteral(" <= ") + t.minStockLevel.ref());
    if (!branchId.isEmpty())
        where = std::move(where) && (t.branchId.isNull() || t.branchId.eq(branchId));
    db::SelectOptions options;
    options.where = std::move(where);
    options.orderBy.push_back(t.name.asc());
    return options;
}

} // namespace

const state::FutureProvider<DashboardStats> dashboardStatsProvider{
    "dashboardStatsProvider",
    [](state::Ref ref) -> QCoro::Task<DashboardStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        DashboardStats stats;
        if (businessId.isEmpty())
            co_return stats;
        const db::SelectOptions query = lowStockQuery(database, businessId, branchId);
        stats.lowStockItems = co_await database->select<db::InventoryItem>(query);
        co_return stats;
    }};

} // namespace qv
