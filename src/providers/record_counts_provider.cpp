#include "providers/record_counts_provider.h"

#include "core/database/app_database.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {
db::SelectOptions where(db::Expr condition)
{
    db::SelectOptions options;
    options.where = std::move(condition);
    return options;
}
} // namespace

const state::FutureProvider<RecordCounts> recordCountsProvider{
    "recordCountsProvider", [](state::Ref ref) -> QCoro::Task<RecordCounts> {
        db::AppDatabase *database = ref.read(databaseProvider);
        const QString businessId = ref.read(authProvider).businessId;
        RecordCounts counts;
        const auto &customers = database->customers();
        const db::SelectOptions customerQuery =
            where(customers.businessId.eq(businessId) && customers.isDeleted.eq(false));
        const std::vector<db::Customer> customersRows = co_await database->select<db::Customer>(customerQuery);
        counts.customers = qint64(customersRows.size());
        const auto &orders = database->orders();
        const db::SelectOptions orderQuery = where(orders.businessId.eq(businessId) && orders.isDeleted.eq(false));
        const std::vector<db::Order> ordersRows = co_await database->select<db::Order>(orderQuery);
        counts.orders = qint64(ordersRows.size());
        const auto &services = database->shopServices();
        const db::SelectOptions serviceQuery =
            where(services.businessId.eq(businessId) && services.isActive.eq(true));
        const std::vector<db::ShopService> servicesRows = co_await database->select<db::ShopService>(serviceQuery);
        counts.services = qint64(servicesRows.size());
        const auto &items = database->inventoryItems();
        const db::SelectOptions itemQuery = where(items.businessId.eq(businessId) && items.isDeleted.eq(false));
        const std::vector<db::InventoryItem> itemsRows = co_await database->select<db::InventoryItem>(itemQuery);
        counts.items = qint64(itemsRows.size());
        co_return counts;
    }};

} // namespace qv
