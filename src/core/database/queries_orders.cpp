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

SelectOptions customerSearchOf(const CustomersTable &t, const QString &query, const QString &businessId)
{
    // The query is lower-cased here with full Unicode mapping. SQLite's LIKE
    // folds only A to Z, exactly as lower() on the columns would, without the
    // cost of lower-casing every row. Bound, never spliced: a typed "%" or "_"
    // is a wildcard, nothing more.
    const QString pattern = QLatin1Char('%') + query.toLower() + QLatin1Char('%');
    const Expr matches = Expr::raw(QStringLiteral("%1 LIKE ? OR %2 LIKE ?").arg(t.name.ref(), t.phone.ref()),
                                   {pattern, pattern});
    return inTableOrder(matches && t.isDeleted.eq(false) && t.businessId.eq(businessId));
}

QCoro::Task<std::vector<Customer>> OrderQueries::searchCustomers(QString query, QString businessId)
{
    AppDatabase &db = database();
    const SelectOptions options = customerSearchOf(db.customers(), query, businessId);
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

QString cleanScannedText(const QString &raw)
{
    QString text = raw;
    text.remove(QChar(0));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text.trimmed();
}

// Both sides through SQLite's lower(), so the expression indexes on
// lower(order_number) and lower(claim_number) serve the comparison. The
// unary plus on rowid keeps the planner from walking the whole table in
// rowid order in the hope of an early match.
SelectOptions orderByCodeOf(const OrdersTable &t, const QString &code, const QString &businessId)
{
    const Expr matches = Expr::raw(QStringLiteral("%1 = ? OR lower(%2) = lower(?) OR lower(%3) = lower(?)")
                                       .arg(t.id.ref(), t.orderNumber.ref(), t.claimNumber.ref()),
                                   {code, code, code});
    SelectOptions options;
    // Unary plus: the business's own index would walk every order it has.
    const Expr ofBusiness = Expr::raw(QStringLiteral("+%1 = ?").arg(t.businessId.ref()), {businessId});
    options.where = matches && ofBusiness && t.isDeleted.eq(false);
    options.orderBy.push_back(OrderTerm{QStringLiteral("+rowid ASC")});
    options.limit = 1;
    return options;
}

namespace {

SelectOptions currentOrderOf(const OrdersTable &t, const QString &customerId)
{
    SelectOptions options;
    options.where = t.customerId.eq(customerId) && t.isDeleted.eq(false);
    // Open orders first, each group newest first; the later stored wins a tie.
    options.orderBy.push_back(OrderTerm{QStringLiteral("CASE WHEN %1 IN ('completed', 'cancelled') THEN 1 ELSE 0 END ASC")
                                            .arg(t.status.ref())});
    options.orderBy.push_back(t.createdAt.desc());
    options.orderBy.push_back(OrderTerm{QStringLiteral("rowid DESC")});
    options.limit = 1;
    return options;
}

QString customerNamesSql(const CustomersTable &t)
{
    return QStringLiteral("SELECT %1, %2 FROM customers WHERE %3 = ? AND %4 = 0 ORDER BY rowid")
        .arg(t.id.ref(), t.name.ref(), t.businessId.ref(), t.isDeleted.ref());
}

} // namespace

QCoro::Task<std::optional<Order>> OrderQueries::findOrderByCode(QString code, QString businessId)
{
    AppDatabase &db = database();
    const SelectOptions options = orderByCodeOf(db.orders(), code, businessId);
    const auto row = co_await db.selectFirst<Order>(options);
    co_return row;
}

QCoro::Task<std::optional<Order>> OrderQueries::currentOrderOfCustomer(QString customerId)
{
    AppDatabase &db = database();
    const SelectOptions options = currentOrderOf(db.orders(), customerId);
    const auto row = co_await db.selectFirst<Order>(options);
    co_return row;
}

QCoro::Task<ScanLookup> OrderQueries::lookupScannedCode(QString cleaned, QString businessId)
{
    AppDatabase &db = database();
    ScanLookup found;
    if (cleaned.isEmpty())
        co_return found;
    const QString wanted = cleaned.toLower();
    // Only ids and names are read: a shop has thousands of customers and
    // the comparison needs full Unicode case folding, which SQLite lacks.
    auto names = db.customSelect(customerNamesSql(db.customers()), {businessId});
    const QueryResult rows = co_await std::move(names);
    QString customerId;
    for (const auto &row : rows.rows) {
        QString name = readText(row[1]);
        name.remove(QChar(0));
        if (name.trimmed().toLower() == wanted) {
            customerId = readText(row[0]);
            break;
        }
    }
    if (!customerId.isEmpty()) {
        auto readCustomer = getCustomerById(customerId);
        found.customer = co_await std::move(readCustomer);
    }
    if (found.customer) {
        auto readOrder = currentOrderOfCustomer(customerId);
        found.order = co_await std::move(readOrder);
        co_return found;
    }
    auto readOrder = findOrderByCode(cleaned, businessId);
    found.order = co_await std::move(readOrder);
    co_return found;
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
