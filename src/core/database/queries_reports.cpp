/*
 * Builds the detailed report's pages and totals as SQL over the orders table and its line tables.
 * Rows and totals share one listing condition from listingOf, whose first three parameters are
 * always business, start and end, so every subquery can name them as ?1, ?2 and ?3. Pages are
 * keyset-paged, newest created first by created_at then rowid; each read asks for one extra row so
 * it can hand back the cursor of the next page. The customers and lines of a page are then fetched
 * by passing the page's ids as one JSON array. Each public function runs its reads in a single
 * database transaction and gathers every table it read into the Watched result.
 */
#include "core/database/queries_reports.h"

#include "core/database/app_database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv::db {

namespace {

// The listed orders' condition and its parameters, numbered as they are added.
struct Listing {
    QString where;
    std::vector<SqlValue> params;

    // Appends the value and returns its placeholder, numbered by its position; for example, the
    // fourth value added gives "?4".
    QString param(SqlValue value)
    {
        params.push_back(std::move(value));
        return QStringLiteral("?%1").arg(params.size());
    }
};

// ?1 business, ?2 start, ?3 end.
QString periodPaymentsCondition()
{
    return QStringLiteral("business_id = ?1 AND payment_date >= ?2 AND payment_date < ?3");
}

Listing listingOf(const DetailedReportRequest &request)
{
    Listing listing;
    // These three calls must stay first and in this order, because the literal SQL below and in
    // periodPaymentsCondition names them ?1, ?2 and ?3.
    listing.param(request.businessId);
    listing.param(toSql(request.start));
    listing.param(toSql(request.end));
    listing.where = QStringLiteral("business_id = ?1 AND is_deleted = 0 AND ");
    // Payments are looked up by their order: the listing stops at a page's
    // end instead of gathering every payment of the period first.
    listing.where += request.byPaymentDate
                         ? QStringLiteral("EXISTS (SELECT 1 FROM payments AS dated INDEXED BY idx_payments_order "
                                          "WHERE dated.order_id = orders.id AND dated.business_id = ?1 "
                                          "AND dated.payment_date >= ?2 AND dated.payment_date < ?3)")
                         : QStringLiteral("created_at >= ?2 AND created_at < ?3");
    // An empty branchId lists every branch and adds no parameter. With both branch and method set,
    // the branch becomes ?4 and the method ?5.
    if (!request.branchId.isEmpty())
        listing.where += QStringLiteral(" AND branch_id = ") + listing.param(request.branchId);
    // The method match ignores the period, so it accepts a payment of that method from any date.
    if (request.method)
        listing.where += QStringLiteral(" AND EXISTS (SELECT 1 FROM payments AS paid INDEXED BY idx_payments_order "
                                        "WHERE paid.order_id = orders.id "
                                        "AND paid.business_id = ?1 AND paid.method = %1)")
                             .arg(listing.param(*request.method));
    return listing;
}

QString jsonArrayOf(const QStringList &values)
{
    // Compact JSON that json_each reads back, so any number of ids binds as a single parameter; an
    // empty list gives "[]".
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The rows of `table` that belong to the orders of a page (?2, a JSON array
// of ids), in stored order. Looked up by order: left to itself the planner
// walks the business's index, every line of the business.
QString linesOfPageSql(const QString &table)
{
    // The table name fills both the FROM clause and the index name, so every table passed here
    // needs an index named idx_<table>_order.
    return QStringLiteral("SELECT * FROM %1 INDEXED BY idx_%1_order WHERE business_id = ?1 "
                          "AND order_id IN (SELECT value FROM json_each(?2)) ORDER BY rowid")
        .arg(table);
}

Statement readOf(const QString &sql, std::vector<SqlValue> params)
{
    Statement statement;
    statement.sql = sql;
    statement.params = std::move(params);
    return statement;
}

template <RowRecord Row>
std::vector<Row> readInto(Connection &c, const QString &sql, const std::vector<SqlValue> &params,
                          QSet<QString> &tables)
{
    // The tables are recorded before the query runs, so they are part of the result even when no
    // row comes back.
    tables.unite(c.tablesRead(sql));
    return selectRows<Row>(c, readOf(sql, params));
}

// By payment date: whether the business has a payment in the period at all.
bool anyPaidIn(Connection &c, const DetailedReportRequest &request, QSet<QString> &tables)
{
    // Listing by creation date needs no payment check.
    if (!request.byPaymentDate)
        return true;
    const QString paid = QStringLiteral("SELECT 1 FROM payments WHERE %1 LIMIT 1").arg(periodPaymentsCondition());
    tables.unite(c.tablesRead(paid));
    return !c.run(paid, {request.businessId, toSql(request.start), toSql(request.end)}).rows.empty();
}

DetailedReportTotals readTotals(Connection &c, const Listing &listing, QSet<QString> &tables)
{
    // COUNT always yields exactly one row, which makes rows.at(0) valid. COALESCE turns the sums
    // of an empty listing into 0.
    const QString sql = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(total_amount), 0), COALESCE(SUM(amount_paid), 0), "
                                       "COALESCE(SUM(balance), 0) FROM orders WHERE %1")
                            .arg(listing.where);
    tables.unite(c.tablesRead(sql));
    const QueryResult result = c.run(sql, listing.params);
    const auto &row = result.rows.at(0);
    return {readInteger(row.at(0)), readInteger(row.at(1)), readInteger(row.at(2)), readInteger(row.at(3))};
}

// The page's orders in listing order; one more than a page is read to know
// whether another follows.
void readOrders(Connection &c, Listing listing, const std::optional<DetailedReportCursor> &after, int pageRows,
                Watched<DetailedReportRows> &read)
{
    // The listing is taken by value, so the cursor's parameters extend this copy and leave the
    // caller's listing unchanged.
    QString where = listing.where;
    if (after) {
        // Keeps only the rows after the cursor in (created_at DESC, rowid DESC) order. With a
        // cursor of (100, 7), it keeps rows created before 100, and rows created at 100 whose
        // rowid is below 7. The placeholder is bound once and used twice.
        const QString at = listing.param(after->createdAt);
        where += QStringLiteral(" AND created_at <= %1 AND (created_at < %1 OR rowid < %2)")
                     .arg(at, listing.param(after->rowid));
    }
    // rowid comes first as listed_rowid so that cursor.value(0) reads it; the * columns that
    // follow are read as the Order.
    const QString sql = QStringLiteral("SELECT rowid AS listed_rowid, * FROM orders WHERE %1 "
                                       "ORDER BY created_at DESC, rowid DESC LIMIT %2")
                            .arg(where, listing.param(qint64(pageRows) + 1));
    read.tables.unite(c.tablesRead(sql));
    DetailedReportRows &rows = read.value;
    std::vector<qint64> rowids;
    std::optional<RowReader<Order>> reader;
    c.forEachRow(readOf(sql, listing.params), [&](const RowCursor &cursor) {
        // The reader is built once, from the first row's column layout, and reused for every later
        // row.
        if (!reader)
            reader.emplace(cursor.columns());
        rows.orders.push_back(reader->read(cursor));
        rowids.push_back(readInteger(cursor.value(0)));
    });
    // If the extra row came back, it is dropped and the cursor is taken from the last kept row.
    // With pageRows 50 and 51 rows read, row 51 is popped and the cursor is row 50, at index 49 in
    // both vectors. Otherwise next stays empty, which marks the last page.
    if (int(rows.orders.size()) > pageRows) {
        rows.orders.pop_back();
        rows.next = DetailedReportCursor{toEpochSeconds(rows.orders.back().createdAt), rowids.at(std::size_t(pageRows) - 1)};
    }
}

} // namespace

QCoro::Task<Watched<DetailedReportRows>> detailedReportRows(AppDatabase &database, DetailedReportRequest request,
                                                            std::optional<DetailedReportCursor> after, int pageRows)
{
    auto body = [request = std::move(request), after, pageRows](Transaction &tx) {
        Connection &c = tx.connection();
        Watched<DetailedReportRows> read;
        // Only the first page runs the payment check; a page that has a cursor skips it.
        if (!after && !anyPaidIn(c, request, read.tables))
            return read;
        const Listing listing = listingOf(request);
        DetailedReportRows &rows = read.value;
        // Raising pageRows to at least 1 keeps the rowids.at(pageRows - 1) index valid and makes
        // every page move forward.
        readOrders(c, listing, after, std::max(pageRows, 1), read);
        // An empty page reads no customers and no lines.
        if (rows.orders.empty())
            return read;
        QStringList orderIds;
        QStringList customerIds;
        for (const Order &order : rows.orders) {
            orderIds << order.id;
            customerIds << order.customerId;
        }
        // A customer with several orders on the page is looked up once.
        customerIds.removeDuplicates();
        const std::vector<SqlValue> ofOrders{request.businessId, jsonArrayOf(orderIds)};
        // Deleted customers are left out, so an order can name a customer that is not in this
        // list.
        rows.customers = readInto<Customer>(
            c,
            QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
                           "AND id IN (SELECT value FROM json_each(?2)) ORDER BY rowid"),
            {request.businessId, jsonArrayOf(customerIds)}, read.tables);
        rows.items = readInto<OrderItem>(c, linesOfPageSql(QStringLiteral("order_items")), ofOrders, read.tables);
        rows.services = readInto<OrderService>(c, linesOfPageSql(QStringLiteral("order_services")), ofOrders, read.tables);
        rows.addOns = readInto<OrderAddOn>(c, linesOfPageSql(QStringLiteral("order_add_ons")), ofOrders, read.tables);
        rows.payments = readInto<Payment>(c, linesOfPageSql(QStringLiteral("payments")), ofOrders, read.tables);
        return read;
    };
    auto read = database.transaction(std::move(body));
    auto rows = co_await read;
    co_return rows;
}

QCoro::Task<Watched<DetailedReportTotals>> detailedReportTotals(AppDatabase &database, DetailedReportRequest request)
{
    auto body = [request = std::move(request)](Transaction &tx) {
        Connection &c = tx.connection();
        Watched<DetailedReportTotals> read;
        // By payment date with no payment in the period, the totals stay at their default of all
        // zeros.
        if (anyPaidIn(c, request, read.tables))
            read.value = readTotals(c, listingOf(request), read.tables);
        return read;
    };
    auto read = database.transaction(std::move(body));
    auto totals = co_await read;
    co_return totals;
}

} // namespace qv::db
