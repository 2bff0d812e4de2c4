#include "providers/customer_provider.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <algorithm>

namespace qv {

const state::FutureProvider<std::vector<db::Customer>> customerListProvider{
    "customerListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const auto &t = database->customers();
        db::SelectOptions query;
        query.where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        query.orderBy.push_back(t.createdAt.desc());
        auto read = state::watchSelect<db::Customer>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProviderFamily<std::vector<db::Customer>, QStringList> customersOfProvider{
    "customersOfProvider", [](state::Ref ref, QStringList ids) -> QCoro::Task<std::vector<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const auto &t = database->customers();
        db::SelectOptions query;
        query.where = t.id.isIn(ids) && t.isDeleted.eq(false) && t.businessId.eq(businessId);
        auto read = state::watchSelect<db::Customer>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

QStringList customerIdsOf(const std::vector<db::Order> &orders)
{
    QStringList ids;
    ids.reserve(qsizetype(orders.size()));
    for (const db::Order &order : orders)
        ids.append(order.customerId);
    ids.sort();
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

const state::FutureProviderFamily<std::optional<db::Customer>, QString> customerByIdProvider{
    "customerByIdProvider", [](state::Ref ref, QString customerId) -> QCoro::Task<std::optional<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const auto &t = database->customers();
        db::SelectOptions query;
        query.where = t.id.eq(customerId) && t.isDeleted.eq(false);
        auto read = state::watchSelectFirst<db::Customer>(ref, database, query);
        const auto row = co_await read;
        co_return row;
    }};

const state::FutureProviderFamily<std::vector<db::Order>, QString> customerOpenOrdersProvider{
    "customerOpenOrdersProvider", [](state::Ref ref, QString customerId) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const auto &t = database->orders();
        db::SelectOptions query;
        query.where = t.customerId.eq(customerId) && t.isDeleted.eq(false)
            && t.status.ne(enumName(OrderStatus::completed)) && t.status.ne(enumName(OrderStatus::cancelled));
        query.orderBy.push_back(t.createdAt.desc());
        auto read = state::watchSelect<db::Order>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

} // namespace qv
