/*
 * Serves single orders, their lines and payments, and the active branch's unpaid and open delivery
 * orders as providers over the app database. Most reads go through the watched-query helpers, so a
 * write to the table read builds the provider again. The unpaid list and its summary share one SQL
 * text from unpaidSql, so the count and total always describe the same rows as the list. The
 * delivery list is a plain custom select and builds again only when the database, sign-in or
 * active branch it watches changes, or when it is invalidated.
 */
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
    // Watching the database provider builds this read again if the database itself is replaced.
    db::AppDatabase *database = ref.watch(databaseProvider);
    // The column is named by text rather than through a table object, so the one template serves
    // every row type whose table has an order_id column.
    const db::SelectOptions query = db::detail::inTableOrder(db::Col(QStringLiteral("order_id")).eq(orderId));
    auto read = state::watchSelect<Row>(ref, database, query);
    auto rows = co_await read;
    co_return rows;
}

// The active branch's unpaid orders read through their partial index, named
// so the planner cannot take the branch's date index and read every order.
QString unpaidSql(const QString &select)
{
    // %1 is the selected columns and %2 the shared unpaid condition; ?1 and ?2 are bound to the
    // business and branch ids by the caller. SQLite refuses to prepare a statement whose INDEXED
    // BY index is missing rather than falling back to a scan.
    return QStringLiteral("SELECT %1 FROM orders INDEXED BY idx_orders_branch_unpaid "
                          "WHERE business_id = ?1 AND branch_id = ?2 AND %2")
        .arg(select, db::unpaidOrdersCondition());
}

// The open delivery orders through the partial index of open orders, which
// holds a few thousand rows of a branch of years.
QString deliverySql(bool ofBranch)
{
    // The multi-argument arg fills %1, %2 and %3 in one pass, so a % in the condition text is not
    // substituted again. With a branch, %1 adds the ?2 clause, and the caller must then bind
    // exactly two values. rowid DESC puts the later-stored of two orders with the same created_at
    // first.
    return QStringLiteral("SELECT * FROM orders INDEXED BY idx_orders_branch_open WHERE business_id = ?1%1 AND %2 "
                          "AND order_type = '%3' ORDER BY created_at DESC, rowid DESC")
        .arg(ofBranch ? QStringLiteral(" AND branch_id = ?2") : QString(), db::openOrdersCondition(),
             QLatin1String(codes::orderType::delivery));
}

} // namespace

const state::FutureProviderFamily<std::optional<db::Order>, QString> orderDetailProvider{
    "orderDetailProvider",
    [](state::Ref ref, QString orderId) -> QCoro::Task<std::optional<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // No deletion filter here, so a soft-deleted order is still found by its id.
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

// Kept only while watched, unlike the order detail, which has KeepAlive.
const state::FutureProvider<std::vector<db::Order>> unpaidOrdersProvider{
    "unpaidOrdersProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // Returned before any query is set up, so with no branch this build watches the database,
        // business and branch but no table.
        if (branchId.isEmpty())
            co_return std::vector<db::Order>{};
        // The ordering is appended outside unpaidSql because the summary query shares that text
        // and needs no order.
        const QString sql = unpaidSql(QStringLiteral("*")) + QStringLiteral(" ORDER BY created_at DESC, rowid DESC");
        auto read = state::watchCustomSelect(ref, database, sql, {businessId, branchId});
        const db::QueryResult result = co_await read;
        co_return db::readRows<db::Order>(result);
    }};

const state::FutureProvider<UnpaidSummary> unpaidSummaryProvider{
    "unpaidSummaryProvider",
    [](state::Ref ref) -> QCoro::Task<UnpaidSummary> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (branchId.isEmpty())
            co_return UnpaidSummary{};
        const QString sql = unpaidSql(QStringLiteral("COUNT(*), COALESCE(SUM(balance), 0)"));
        auto read = state::watchCustomSelect(ref, database, sql, {businessId, branchId});
        const db::QueryResult result = co_await read;
        // An aggregate without GROUP BY always yields one row, even when no order matches;
        // COALESCE makes the total 0 then. Balances of 300 and 200 give count 2, total 500.
        const auto &row = result.rows.at(0);
        co_return UnpaidSummary{db::readInteger(row.at(0)), db::readInteger(row.at(1))};
    }};

const state::FutureProvider<std::vector<db::Order>> deliveryOrdersProvider{
    "deliveryOrdersProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // Reads the business from the sign-in state directly, not through watchBusinessId as the
        // unpaid readers do.
        const QString businessId = ref.watch(authProvider).businessId;
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // Only a missing business empties the list; a missing branch widens it to every branch of
        // the business.
        if (businessId.isEmpty())
            co_return std::vector<db::Order>{};
        std::vector<db::SqlValue> params{businessId};
        if (!branchId.isEmpty())
            params.emplace_back(branchId);
        // customSelect is not a watched query, so a write to the orders table does not build this
        // list again.
        auto read = database->customSelect(deliverySql(!branchId.isEmpty()), std::move(params));
        const db::QueryResult result = co_await read;
        co_return db::readRows<db::Order>(result);
    }};

} // namespace qv
