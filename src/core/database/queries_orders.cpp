// Named queries of orders, customers, branches and the sync queue.
#include "core/database/queries_orders.h"

#include "core/database/app_database.h"
#include "core/database/query_helpers.h"
#include "core/utils/clock.h"

namespace qv::db {

using detail::inTableOrder;
using detail::ordered;

AppDatabase &OrderQueries::database() { return static_cast<AppDatabase &>(*this); }

OrderTerm insertionOrder() { return OrderTerm{QStringLiteral("rowid ASC")}; }

SelectOptions liveBranchesOf(const BranchesTable &t, const QString &businessId, std::optional<OrderTerm> order)
{
    return ordered(t.businessId.eq(businessId) && t.isDeleted.eq(false), order ? *order : insertionOrder());
}

QCoro::Task<std::optional<User>> OrderQueries::getUserByEmail(QString email)
{
    AppDatabase &db = database();
    const SelectOptions options = inTableOrder(db.users().email.eq(email));
    const auto row = co_await db.selectFirst<User>(options);
    co_return row;
}

QCoro::Task<std::optional<Customer>> OrderQueries::getCustomerById(QString id)
{
    AppDatabase &db = database();
    const auto &t = db.customers();
    const SelectOptions options = inTableOrder(t.id.eq(id) && t.isDeleted.eq(false));
    const auto row = co_await db.selectFirst<Customer>(options);
    co_return row;
}

QCoro::Task<std::vector<Customer>> OrderQueries::searchCustomers(QString query, QString businessId)
{
    AppDatabase &db = database();
    // The query is lower-cased here with full Unicode mapping. SQLite's LIKE
    // folds only A to Z, exactly as lower() on the columns would, without the
    // cost of lower-casing every row. Bound, never spliced: a typed "%" or "_"
    // is a wildcard, nothing more.
    const QString pattern = QLatin1Char('%') + query.toLower() + QLatin1Char('%');
    const auto &t = db.customers();
    const Expr matches = Expr::raw(QStringLiteral("%1 LIKE ? OR %2 LIKE ?").arg(t.name.ref(), t.phone.ref()),
                                   {pattern, pattern});
    const SelectOptions options = inTableOrder(matches && t.isDeleted.eq(false) && t.businessId.eq(businessId));
    const auto rows = co_await db.select<Customer>(options);
    co_return rows;
}

QCoro::Task<std::optional<Order>> OrderQueries::getOrderById(QString id)
{
    AppDatabase &db = database();
    const SelectOptions options = inTableOrder(db.orders().id.eq(id));
    const auto row = co_await db.selectFirst<Order>(options);
    co_return row;
}

QString OrderQueries::generateOrderNumber(const QString &prefix)
{
    // Read once, so the date and the time belong to the same instant.
    const QDateTime now = qv::Clock::now().toLocalTime();
    return QStringLiteral("QV-") + prefix + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QCoro::Task<std::vector<SyncQueueData>> OrderQueries::getPendingSyncItems()
{
    AppDatabase &db = database();
    const auto &t = db.syncQueue();
    SelectOptions options;
    options.where = t.status.eq(QStringLiteral("pending"));
    options.orderBy = {t.id.asc()}; // the order of queueing
    const auto rows = co_await db.select<SyncQueueData>(options);
    co_return rows;
}

QCoro::Task<> OrderQueries::clearSyncItem(qint64 id)
{
    AppDatabase &db = database();
    const qint64 removed = co_await db.deleteWhere<SyncQueueData>(db.syncQueue().id.eq(id));
    Q_UNUSED(removed);
}

} // namespace qv::db
