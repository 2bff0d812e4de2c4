/*
 * Serves the signed-in business's order list, its unpaid and open delivery subsets, and low-stock
 * dashboard figures. businessOrders does the one watched read: it subscribes to the database's
 * table-update signal, so any write that touches the orders table builds the provider again. The
 * unpaid and delivery providers each await businessOrders and filter its rows in memory. The
 * dashboard reads inventory items instead and keeps those at or below their minimum stock level.
 */
#include "providers/order_stand_ins.h"

#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

// Filter for tablesUpdated: other tables' writes leave the orders readers alone.
bool touchesOrders(const QSet<QString> &tables)
{
    return tables.contains(QStringLiteral("orders"));
}

// Builds options with only a where clause, with no ordering or limit, so rows come in whatever
// order the database returns them.
db::SelectOptions ordersWhere(db::Expr where)
{
    db::SelectOptions options;
    options.where = std::move(where);
    return options;
}

QCoro::Task<std::vector<db::Order>> businessOrders(state::Ref ref)
{
    db::AppDatabase *database = ref.watch(databaseProvider);
    const QString businessId = watchBusinessId(ref);
    const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
    if (businessId.isEmpty())
        co_return std::vector<db::Order>{};
    // Subscribed only after the empty-business return, so without a business no rebuild on table
    // writes is set up.
    ref.rebuildOn(database, &db::AppDatabase::tablesUpdated, touchesOrders);
    const auto &orders = database->orders();
    // Soft-deleted orders are left out here, so neither filtered list below ever holds one.
    db::Expr where = orders.businessId.eq(businessId) && orders.isDeleted.eq(false);
    if (!branchId.isEmpty())
        where = where && orders.branchId.eq(branchId);
    const db::SelectOptions options = ordersWhere(where);
    auto rows = co_await database->select<db::Order>(options);
    co_return rows;
}

} // namespace

const state::FutureProvider<std::vector<db::Order>> orderListProvider{
    "orderListProvider", [](state::Ref ref) { return businessOrders(ref); }};

const state::FutureProvider<std::vector<db::Order>> unpaidOrdersProvider{
    "unpaidOrdersProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        // Each filtered provider awaits its own businessOrders read rather than sharing
        // orderListProvider's result.
        std::vector<db::Order> all = co_await businessOrders(ref);
        std::vector<db::Order> unpaid;
        for (db::Order &order : all) {
            // A zero or negative balance drops the order, and a cancelled order with 50 left is
            // also dropped; a completed order with a balance stays.
            if (order.balance > 0 && order.status != QLatin1String("cancelled"))
                unpaid.push_back(std::move(order));
        }
        co_return unpaid;
    }};

const state::FutureProvider<std::vector<db::Order>> deliveryOrdersProvider{
    "deliveryOrdersProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        std::vector<db::Order> all = co_await businessOrders(ref);
        std::vector<db::Order> open;
        for (db::Order &order : all) {
            // Status is compared by its literal text, so any other status, including an unknown
            // one, counts as open.
            if (order.orderType == QLatin1String("delivery") && order.status != QLatin1String("completed")
                && order.status != QLatin1String("cancelled"))
                open.push_back(std::move(order));
        }
        co_return open;
    }};

const state::FutureProvider<DashboardStats> dashboardStatsProvider{
    "dashboardStatsProvider", [](state::Ref ref) -> QCoro::Task<DashboardStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        DashboardStats stats;
        if (businessId.isEmpty())
            co_return stats;
        const auto &items = database->inventoryItems();
        const db::SelectOptions options = ordersWhere(items.businessId.eq(businessId) && items.isDeleted.eq(false));
        const std::vector<db::InventoryItem> rows = co_await database->select<db::InventoryItem>(options);
        for (const db::InventoryItem &item : rows) {
            // Equal counts as low: an item with quantity 5 and minimum 5 is listed.
            if (item.currentQty <= item.minStockLevel)
                stats.lowStockItems.push_back(item);
        }
        co_return stats;
    }};

} // namespace qv
