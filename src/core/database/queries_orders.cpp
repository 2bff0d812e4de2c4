// Table accessors and shared queries of orders, customers, branches and the
// sync queue.
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"

#include "core/utils/clock.h"

namespace qv::db {

using detail::inTableOrder;
using detail::lazyTable;

const CustomersTable &AppDatabase::customers() { return lazyTable(_customers, this); }
const OrdersTable &AppDatabase::orders() { return lazyTable(_orders, this); }
const OrderItemsTable &AppDatabase::orderItems() { return lazyTable(_orderItems, this); }
const OrderServicesTable &AppDatabase::orderServices() { return lazyTable(_orderServices, this); }
const OrderAddOnsTable &AppDatabase::orderAddOns() { return lazyTable(_orderAddOns, this); }
const PaymentsTable &AppDatabase::payments() { return lazyTable(_payments, this); }
const BranchesTable &AppDatabase::branches() { return lazyTable(_branches, this); }
const SyncQueueTable &AppDatabase::syncQueue() { return lazyTable(_syncQueue, this); }

QCoro::Task<std::optional<User>> AppDatabase::getUserByEmail(QString email)
{
    const SelectOptions options = inTableOrder(users().email.eq(email));
    const auto row = co_await selectFirst<User>(options);
    co_return row;
}

QCoro::Task<std::optional<Customer>> AppDatabase::getCustomerById(QString id)
{
    const auto &t = customers();
    const SelectOptions options = inTableOrder(t.id.eq(id) && t.isDeleted.eq(false));
    const auto row = co_await selectFirst<Customer>(options);
    co_return row;
}

QCoro::Task<std::vector<Customer>> AppDatabase::searchCustomers(QString query, QString businessId)
{
    // The query is lower-cased here with full Unicode mapping. SQLite's LIKE
    // folds only A to Z, exactly as lower() on the columns would, without the
    // cost of lower-casing every row. Bound, never spliced: a typed "%" or "_"
    // is a wildcard, nothing more.
    const QString pattern = QLatin1Char('%') + query.toLower() + QLatin1Char('%');
    const auto &t = customers();
    const Expr matches = Expr::raw(QStringLiteral("%1 LIKE ? OR %2 LIKE ?").arg(t.name.ref(), t.phone.ref()),
                                   {pattern, pattern});
    const SelectOptions options = inTableOrder(matches && t.isDeleted.eq(false) && t.businessId.eq(businessId));
    const auto rows = co_await select<Customer>(options);
    co_return rows;
}

QCoro::Task<std::optional<Order>> AppDatabase::getOrderById(QString id)
{
    const SelectOptions options = inTableOrder(orders().id.eq(id));
    const auto row = co_await selectFirst<Order>(options);
    co_return row;
}

QString AppDatabase::generateOrderNumber(const QString &prefix)
{
    // Read once, so the date and the time belong to the same instant.
    const QDateTime now = qv::Clock::now().toLocalTime();
    return QStringLiteral("QV-") + prefix + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QCoro::Task<std::vector<SyncQueueData>> AppDatabase::getPendingSyncItems()
{
    const auto &t = syncQueue();
    SelectOptions options;
    options.where = t.status.eq(QStringLiteral("pending"));
    options.orderBy = {t.id.asc()}; // the order of queueing
    const auto rows = co_await select<SyncQueueData>(options);
    co_return rows;
}

QCoro::Task<> AppDatabase::clearSyncItem(qint64 id)
{
    const qint64 removed = co_await deleteWhere<SyncQueueData>(syncQueue().id.eq(id));
    Q_UNUSED(removed);
}

} // namespace qv::db
