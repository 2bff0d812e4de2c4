#include "core/database/queries_reports.h"

#include "core/database/app_database.h"

namespace qv::db {

namespace {

// ?1 business, ?2 start, ?3 end, ?4 branch.
QString periodPaymentsCondition()
{
    return QStringLiteral("business_id = ?1 AND payment_date >= ?2 AND payment_date < ?3");
}

QString listedOrdersCondition(const DetailedReportRequest &request)
{
    QString condition = QStringLiteral("business_id = ?1 AND is_deleted = 0 AND ");
    condition += request.byPaymentDate
                     ? QStringLiteral("id IN (SELECT order_id FROM payments WHERE %1)").arg(periodPaymentsCondition())
                     : QStringLiteral("created_at >= ?2 AND created_at < ?3");
    if (!request.branchId.isEmpty())
        condition += QStringLiteral(" AND branch_id = ?4");
    return condition;
}

QString linesOfListedSql(const QString &table, const QString &listed)
{
    return QStringLiteral("SELECT * FROM %1 WHERE business_id = ?1 AND order_id IN (SELECT id FROM orders WHERE %2) "
                          "ORDER BY rowid")
        .arg(table, listed);
}

template <RowRecord Row>
std::vector<Row> readInto(Connection &c, const QString &sql, const std::vector<SqlValue> &params,
                          QSet<QString> &tables)
{
    tables.unite(c.tablesRead(sql));
    return readRows<Row>(c.run(sql, params));
}

} // namespace

QCoro::Task<Watched<DetailedReportRows>> detailedReportRows(AppDatabase &database, DetailedReportRequest request)
{
    auto body = [request = std::move(request)](Transaction &tx) {
        Connection &c = tx.connection();
        std::vector<SqlValue> params{request.businessId, toSql(request.start), toSql(request.end)};
        if (!request.branchId.isEmpty())
            params.emplace_back(request.branchId);
        Watched<DetailedReportRows> read;
        if (request.byPaymentDate) {
            const QString paid =
                QStringLiteral("SELECT 1 FROM payments WHERE %1 LIMIT 1").arg(periodPaymentsCondition());
            read.tables.unite(c.tablesRead(paid));
            const std::vector<SqlValue> periodParams(params.begin(), params.begin() + 3);
            if (c.run(paid, periodParams).rows.empty())
                return read;
        }
        const QString listed = listedOrdersCondition(request);
        DetailedReportRows &rows = read.value;
        rows.orders = readInto<Order>(
            c, QStringLiteral("SELECT * FROM orders WHERE %1 ORDER BY created_at DESC, rowid DESC").arg(listed), params,
            read.tables);
        if (rows.orders.empty())
            return read;
        rows.customers = readInto<Customer>(
            c,
            QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
                           "AND id IN (SELECT customer_id FROM orders WHERE %1) ORDER BY rowid")
                .arg(listed),
            params, read.tables);
        rows.items = readInto<OrderItem>(c, linesOfListedSql(QStringLiteral("order_items"), listed), params, read.tables);
        rows.services =
            readInto<OrderService>(c, linesOfListedSql(QStringLiteral("order_services"), listed), params, read.tables);
        rows.addOns =
            readInto<OrderAddOn>(c, linesOfListedSql(QStringLiteral("order_add_ons"), listed), params, read.tables);
        rows.payments = readInto<Payment>(c, linesOfListedSql(QStringLiteral("payments"), listed), params, read.tables);
        return read;
    };
    auto read = database.transaction(std::move(body));
    auto rows = co_await read;
    co_return rows;
}

} // namespace qv::db
