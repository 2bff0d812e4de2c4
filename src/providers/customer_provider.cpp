/*
 * Gives read-only views of the signed-in business's customers and their orders, and a notifier
 * that writes customers. Each view watches the database holder, and most also watch the business
 * id. A change of database or sign-in therefore rebuilds them, and their watched selects read
 * again after writes to their tables. customerIdsOf builds the sorted, duplicate-free id list that
 * customersOfProvider takes as its key, so one list of orders maps to one family entry.
 * CustomerNotifier hands each write to SyncedWriteNotifier::write as a transaction body, and the
 * watched reads then pick up the result without being invalidated.
 */
#include "providers/customer_provider.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/customer_writes.h"
#include "core/database/query_helpers.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <algorithm>

namespace qv {

// Watching the business id rebuilds the list on a business switch or sign-out as well as on a
// change of database.
const state::FutureProvider<std::vector<db::Customer>> customerListProvider{
    "customerListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const auto &t = database->customers();
        db::SelectOptions query;
        // Soft-deleted customers are filtered here rather than removed, so a customer deleted
        // through deleteCustomer leaves the list on the next read.
        query.where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        query.orderBy.push_back(t.createdAt.desc());
        // watchSelect registers the rebuild on the query's table before the read is awaited, so
        // later writes start a fresh build of this holder.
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
        // Ids that belong to another business, are soft-deleted or are missing give no row, so the
        // result can be shorter than `ids`. With no orderBy, callers must match rows by id rather
        // than by position.
        query.where = t.id.isIn(ids) && t.isDeleted.eq(false) && t.businessId.eq(businessId);
        auto read = state::watchSelect<db::Customer>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

// Sorting comes before std::unique because unique drops only adjacent repeats. For orders of
// customers b, a, b the list goes [b, a, b], then [a, b, b], then [a, b].
QStringList customerIdsOf(const std::vector<db::Order> &orders)
{
    QStringList ids;
    // Reserves the worst case, where every order has a different customer.
    ids.reserve(qsizetype(orders.size()));
    for (const db::Order &order : orders)
        ids.append(order.customerId);
    ids.sort();
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Filters only by id and deletion, not by business, and does not watch the business id, so a
// sign-in change alone does not rebuild an entry.
const state::FutureProviderFamily<std::optional<db::Customer>, QString> customerByIdProvider{
    "customerByIdProvider", [](state::Ref ref, QString customerId) -> QCoro::Task<std::optional<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const auto &t = database->customers();
        db::SelectOptions query;
        query.where = t.id.eq(customerId) && t.isDeleted.eq(false);
        // watchSelectFirst yields an empty optional when no row matches, and that is how a missing
        // or soft-deleted customer shows.
        auto read = state::watchSelectFirst<db::Customer>(ref, database, query);
        const auto row = co_await read;
        co_return row;
    }};

// Has no business filter, and open means any status whose stored text is neither completed's nor
// cancelled's enum name.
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

// Unlike the open-orders view it keeps every status and limits rows to the business.
const state::FutureProviderFamily<std::vector<db::Order>, QString> customerOrdersProvider{
    "customerOrdersProvider", [](state::Ref ref, QString customerId) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const auto &t = database->orders();
        db::SelectOptions query;
        query.where = t.customerId.eq(customerId) && t.isDeleted.eq(false) && t.businessId.eq(businessId);
        query.orderBy.push_back(t.createdAt.desc());
        auto read = state::watchSelect<db::Order>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProvider<QHash<QString, qint64>> customerUnpaidProvider{
    "customerUnpaidProvider", [](state::Ref ref) -> QCoro::Task<QHash<QString, qint64>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        // Watching the active branch re-runs the sums when the user switches branch.
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // With no active branch the provider returns before building any SQL or registering a
        // table watch.
        if (branchId.isEmpty())
            co_return QHash<QString, qint64>{};
        // Balances are whole centavos, so "above 0" is "at least a centavo";
        // the condition repeats the unpaid index's own, so the sum reads the
        // index and no row.
        const QString sql = QStringLiteral("SELECT customer_id, SUM(balance) FROM orders INDEXED BY "
                                           "idx_orders_branch_unpaid WHERE business_id = ?1 AND branch_id = ?2 AND %1 "
                                           "GROUP BY customer_id")
                                .arg(db::unpaidOrdersCondition());
        // The two values bind in order to ?1 (business) and ?2 (branch); the unpaid condition is
        // spliced into the text by arg.
        auto read = state::watchCustomSelect(ref, database, sql, {businessId, branchId});
        const db::QueryResult result = co_await read;
        QHash<QString, qint64> owed;
        // GROUP BY gives one row per customer, so insert never overwrites a key. Column 1 is the
        // SUM; for example, balances of 150 and 250 for one customer give 400.
        for (const auto &row : result.rows)
            owed.insert(db::readText(row.at(0)), db::readInteger(row.at(1)));
        co_return owed;
    }};

using Idle = state::AsyncValue<std::monostate>;

CustomerNotifier::CustomerNotifier(db::AppDatabase *database)
    : SyncedWriteNotifier(database)
{
}

// The body captures the strings by value, so they stay valid for as long as write runs it, after
// this frame has suspended.
QCoro::Task<db::Customer> CustomerNotifier::addCustomer(QString businessId, QString name, QString phone,
                                                         QString address)
{
    auto body = [=](db::Transaction &tx) { return db::writeNewCustomer(tx, businessId, name, phone, address); };
    // The created row comes back from write as the coroutine's result.
    auto written = write<db::Customer>(std::move(body));
    db::Customer row = co_await written;
    co_return row;
}

QCoro::Task<> CustomerNotifier::updateCustomer(QString id, QString name, std::optional<QString> phone,
                                               std::optional<QString> address, std::optional<CustomerValues> opened)
{
    // The new values are packed before capture; `opened`, if given, goes along so
    // writeCustomerUpdate can limit what it queues to the fields that differ from it.
    const CustomerValues values{name, phone, address};
    auto body = [=](db::Transaction &tx) { return db::writeCustomerUpdate(tx, id, values, opened); };
    auto written = write<db::Customer>(std::move(body));
    co_await written;
}

QCoro::Task<> CustomerNotifier::deleteCustomer(QString id)
{
    auto body = [=](db::Transaction &tx) { return db::writeCustomerSoftDelete(tx, id); };
    // A soft delete still goes through write<db::Customer>, so the change is queued like the other
    // writes.
    auto written = write<db::Customer>(std::move(body));
    co_await written;
}

// KeepAlive keeps the notifier and its write state between screens. Watching databaseProvider
// builds a new notifier if the database holder is replaced.
const state::NotifierProvider<CustomerNotifier> customerNotifierProvider{
    "customerNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<CustomerNotifier>(database);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
