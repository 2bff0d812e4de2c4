#include "providers/order_read_providers.h"

#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/database/query_helpers.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

// The rows of one order's lines (or payments), in the order they were stored.
template <typename Row>
QCoro::Task<std::vector<Row>> linesOf(state::Ref ref, QString orderId)
{
    db::AppDatabase *database = ref.watch(databaseProvider);
    const db::SelectOptions query = db::detail::inTableOrder(db::Col(QStringLiteral("order_id")).eq(orderId));
    auto read = state::watchSelect<Row>(ref, database, query);
    auto rows = co_await read;
    co_return rows;
}

db::SelectOptions unpaidQuery(db::AppDatabase *database, const QString &businessId, const QString &branchId)
{
    const auto &t = database->orders();
    db::SelectOptions options;
    options.where = t.balance.gt(qint64(0)) && t.status.ne(enumName(OrderStatus::cancelled)) && t.isDeleted.eq(false)
        && t.businessId.eq(businessId) && t.branchId.eq(branchId);
    options.orderBy.push_back(t.createdAt.desc());
    return options;
}

db::SelectOptions deliveryQuery(db::AppDatabase *database, const QString &businessId, const QString &branchId)
{
    const auto &t = database->orders();
    db::Expr where = t.businessId.eq(businessId) && t.orderType.eq(QString(codes::orderType::delivery)) && t.isDeleted.eq(false)
        && t.status.ne(enumName(OrderStatus::completed)) && t.status.ne(enumName(OrderStatus::cancelled));
    if (!branchId.isEmpty())
        where = std::move(where) && t.branchId.eq(branchId);
    db::SelectOptions options;
    options.where = std::move(where);
    options.orderBy.push_back(t.createdAt.desc());
    return options;
}

} // namespace

const state::FutureProviderFamily<std::optional<db::Order>, QString> orderDetailProvider{
    "orderDetailProvider",
    [](state::Ref ref, QString orderId) -> QCoro::Task<std::optional<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const db::SelectOptions query = db::detail::inTableOrder(database->orders().id.eq(orderId));
        auto read = state::watchSelectFirst<db::Order>(ref, database, query);
        const auto row = co_await read;
        co_return row;
    },
    state::Lifetime::KeepAlive};

const state::FutureProviderFamily<std::vector<db::OrderItem>, QString> orderItemsProvider{
    "orderItemsProvider",
    [](state::Ref ref, QString orderId) { return linesOf<db::OrderItem>(std::move(ref), std::move(orderId)); }};

const state::FutureProviderFamily<std::vector<db::OrderService>, QString> orderServicesProvider{
    "orderServicesProvider", [](state::Ref ref, QString orderId) {
        return linesOf<db::OrderService>(std::move(ref), std::move(orderId));
    }};

const state::FutureProviderFamily<std::vector<db::OrderAddOn>, QString> orderAddOnsProvider{
    "orderAddOnsProvider", [](state::Ref ref, QString orderId) {
        return linesOf<db::OrderAddOn>(std::move(ref), std::move(orderId));
    }};

const state::FutureProviderFamily<std::vector<db::Payment>, QString> orderPaymentsProvider{
    "orderPaymentsProvider",
    [](state::Ref ref, QString orderId) { return linesOf<db::Payment>(std::move(ref), std::move(orderId)); }};

const state::FutureProvider<std::vector<db::Order>> unpaidOrdersProvider{
    "unpaidOrdersProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (branchId.isEmpty())
            co_return std::vector<db::Order>{};
        const db::SelectOptions query = unpaidQuery(database, businessId, branchId);
        auto read = state::watchSelect<db::Order>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProvider<std::vector<db::Order>> deliveryOrdersProvider{
    "deliveryOrdersProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = ref.watch(authProvider).businessId;
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (businessId.isEmpty())
            co_return std::vector<db::Order>{};
        const db::SelectOptions query = deliveryQuery(database, businessId, branchId);
        auto rows = co_await database->select<db::Order>(query);
        co_return rows;
    }};

} // namespace qv
