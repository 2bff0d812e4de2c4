/*
 * Reads one branch's dashboard figures from the local database inside a single transaction. These
 * are today's sales and order count, the orders waiting at each stage, today's collections by
 * payment method, and the items at or below their minimum stock. The SQL texts have stored enum
 * names quoted in as literals and run on the transaction's connection. The set of tables they read
 * is returned with the figures. Any failure inside the read zeroes the figures and is kept in the
 * result instead of being thrown.
 */
#include "core/dashboard/dashboard_figures.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/inventory/stock_rules.h"

#include <cmath>

namespace qv {

namespace {

QString quoted(OrderStatus status)
{
    // The stored names contain no quote marks, so wrapping them in single quotes gives SQL string
    // literals without any escaping.
    return QLatin1Char('\'') + enumName(status) + QLatin1Char('\'');
}

QString quoted(PaymentMethod method)
{
    return QLatin1Char('\'') + enumName(method) + QLatin1Char('\'');
}

// ?1 business, ?2 branch, ?3 today's midnight (epoch seconds). Today's rows
// come from the created-at index, the stage counts from the status index.
QString ordersSql()
{
    // The numbered parameters ?1 and ?2 are reused in both subqueries through this one shared
    // filter.
    const QString live = QStringLiteral("business_id = ?1 AND branch_id = ?2 AND is_deleted = 0");
    // Cancelled orders still count in today's n but add nothing to sales. SUM over a comparison
    // counts the matching rows, and COALESCE turns the NULL of an empty set into 0. Each subquery
    // yields one row, so their cross join yields exactly one.
    return QStringLiteral(
               "SELECT today.sales, today.n, stages.received, stages.processing, stages.ready FROM "
               "(SELECT COALESCE(SUM(CASE WHEN status <> %2 THEN total_amount END), 0) AS sales, COUNT(*) AS n "
               "FROM orders WHERE %1 AND created_at >= ?3) AS today, "
               "(SELECT COALESCE(SUM(status = %3), 0) AS received, COALESCE(SUM(status IN (%4, %5, %6, %7)), 0) "
               "AS processing, COALESCE(SUM(status = %8), 0) AS ready FROM orders INDEXED BY idx_orders_branch_status "
               "WHERE %1 AND status IN (%3, %4, %5, %6, %7, %8)) AS stages")
        .arg(live, quoted(OrderStatus::cancelled), quoted(OrderStatus::received), quoted(OrderStatus::sorting),
             quoted(OrderStatus::washing), quoted(OrderStatus::drying), quoted(OrderStatus::folding),
             quoted(OrderStatus::ready));
}

// ?1 business, ?2 branch, ?3 today's midnight (epoch seconds), ?4 the moment
// plus one second (epoch milliseconds: dates are stored in whole seconds).
// Today's payments first, each then looked up in its order by key: walking
// the branch's orders through the payments' order index reads every payment
// the branch ever had, while a payment-date index, when there is one, serves
// this form as it stands.
QString paymentsSql()
{
    // payment_date is in seconds, so it is scaled to milliseconds to compare with ?4. With now at
    // 10 500 ms, ?4 is 11 500, so a payment stored at second 11 still counts. The EXISTS check
    // drops payments whose order is deleted or belongs to another branch.
    return QStringLiteral(
               "SELECT COALESCE(SUM(CASE WHEN p.method = %1 THEN p.amount END), 0), "
               "COALESCE(SUM(CASE WHEN p.method = %2 THEN p.amount END), 0), "
               "COALESCE(SUM(CASE WHEN p.method = %3 THEN p.amount END), 0), "
               "COALESCE(SUM(p.amount), 0), COUNT(*) FROM payments AS p "
               "WHERE p.business_id = ?1 AND p.payment_date >= ?3 AND p.payment_date * 1000 < ?4 "
               "AND EXISTS (SELECT 1 FROM orders AS o WHERE o.id = p.order_id AND o.business_id = ?1 "
               "AND o.branch_id = ?2 AND o.is_deleted = 0)")
        .arg(quoted(PaymentMethod::cash), quoted(PaymentMethod::gcash), quoted(PaymentMethod::maya));
}

db::SelectOptions lowStockQuery(const db::InventoryItemsTable &t, const QString &businessId, const QString &branchId)
{
    db::SelectOptions options;
    // A quantity or level that is not a number compares as NULL and is left out.
    options.where = t.businessId.eq(businessId) && t.branchId.eq(branchId) && t.isDeleted.eq(false)
                    && db::Expr::raw(t.currentQty.ref() + QStringLiteral(" <= ") + t.minStockLevel.ref());
    options.orderBy.push_back(t.name.asc());
    return options;
}

} // namespace

QCoro::Task<DashboardRead> readDashboardStats(db::AppDatabase &database, QString businessId, QString branchId,
                                              QDateTime now)
{
    // With no branch, default figures come back without opening a transaction.
    if (branchId.isEmpty())
        co_return DashboardRead{};
    const QDateTime local = now.toLocalTime();
    // Local midnight of today, in epoch seconds to match the stored created_at and payment_date.
    const qint64 midnight = db::toEpochSeconds(QDateTime(local.date(), QTime(0, 0)));
    const qint64 until = now.toMSecsSinceEpoch() + 1000;
    // The stock statement is built before the body runs. The body captures copies of the ids,
    // bounds and statement, and reaches the database only through the transaction's connection.
    const db::Statement stock = db::selectStatement(db::InventoryItem::shape(),
                                                    lowStockQuery(database.inventoryItems(), businessId, branchId));
    auto body = [businessId, branchId, midnight, until, stock](db::Transaction &tx) {
        db::Connection &c = tx.connection();
        DashboardRead out;
        try {
            const QString orders = ordersSql();
            const QString payments = paymentsSql();
            // The tables all three statements read are gathered before any of them runs, so they
            // are set even when a later query fails.
            out.tables = c.tablesRead(orders);
            out.tables.unite(c.tablesRead(payments));
            out.tables.unite(c.tablesRead(stock.sql));
            DashboardStats &s = out.stats;
            const db::QueryResult counts = c.run(orders, {businessId, branchId, midnight});
            // Both aggregate queries have no grouping and so always return exactly one row, which
            // makes row 0 always present.
            const auto &row = counts.rows.at(0);
            s.todaySales = db::readInteger(row.at(0));
            s.todayOrders = db::readInteger(row.at(1));
            s.receivedOrders = db::readInteger(row.at(2));
            s.processingOrders = db::readInteger(row.at(3));
            s.readyOrders = db::readInteger(row.at(4));
            const db::QueryResult paid = c.run(payments, {businessId, branchId, midnight, until});
            const auto &sums = paid.rows.at(0);
            s.cashCollected = db::readInteger(sums.at(0));
            s.gcashCollected = db::readInteger(sums.at(1));
            s.mayaCollected = db::readInteger(sums.at(2));
            s.totalCollected = db::readInteger(sums.at(3));
            s.paymentsCount = db::readInteger(sums.at(4));
            // The low-stock items come back as full rows, read through the prebuilt statement and
            // ordered by name.
            s.lowStockItems = db::selectRows<db::InventoryItem>(c, stock);
        } catch (...) {
            out.stats = {};
            out.failure = std::current_exception();
        }
        return out;
    };
    // The result is awaited and returned as it is, including any failure the body caught.
    auto read = database.transaction(std::move(body));
    DashboardRead result = co_await read;
    co_return result;
}

QString stockQuantityText(double quantity)
{
    return inventory::stockText(quantity);
}

QString lowStockListText(const std::vector<db::InventoryItem> &items)
{
    QStringList parts;
    for (const db::InventoryItem &item : items)
        parts << QStringLiteral("%1 (%2 %3)").arg(item.name, stockQuantityText(item.currentQty), item.unit);
    return parts.join(QStringLiteral(", "));
}

} // namespace qv
