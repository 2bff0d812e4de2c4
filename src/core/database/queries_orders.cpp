// Named queries of orders, customers, branches and the sync queue.
#include "core/database/queries_orders.h"

#include "core/database/app_database.h"
#include "core/database/order_numbers.h"
#include "core/database/order_search.h"
#include "core/database/query_helpers.h"
#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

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
    options.orderBy.push_back(OrderTerm{QStringLiteral("CASE WHEN %1 IN ('%2', '%3') THEN 1 ELSE 0 END ASC")
                                            .arg(t.status.ref(), enumName(OrderStatus::completed),
                                                 enumName(OrderStatus::cancelled))});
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
    options.where = t.status.eq(QString(codes::syncStatus::pending));
    options.orderBy = {t.id.asc()}; // the order of queueing
    const auto rows = co_await db.select<SyncQueueData>(options);
    co_return rows;
}

QCoro::Task<> OrderQueries::clearSyncItem(qint64 id)
{
    AppDatabase &db = database();
    const Expr item = db.syncQueue().id.eq(id);
    const qint64 removed = co_await db.deleteWhere<SyncQueueData>(item);
    Q_UNUSED(removed);
}

} // namespace qv::db

// ---- The order list ----

namespace qv::db {

QString orderSortKey(OrderSort sort)
{
    switch (sort) {
    case OrderSort::dateAsc:
        return QStringLiteral("date_asc");
    case OrderSort::amountDesc:
        return QStringLiteral("amount_desc");
    case OrderSort::amountAsc:
        return QStringLiteral("amount_asc");
    case OrderSort::dateDesc:
        break;
    }
    return QStringLiteral("date_desc");
}

qint64 OrderTabCounts::of(OrderTab tab) const
{
    switch (tab) {
    case OrderTab::active:
        return active;
    case OrderTab::ready:
        return ready;
    case OrderTab::completed:
        return completed;
    case OrderTab::all:
        break;
    }
    return all;
}

namespace {

QString statusText(OrderStatus status) { return QLatin1Char('\'') + enumName(status) + QLatin1Char('\''); }

// The tab's condition on top of the branch's live orders, " AND ..." or nothing.
QString tabCondition(OrderTab tab, const QString &prefix = {})
{
    const QString status = prefix.isEmpty() ? QStringLiteral("status") : prefix + QStringLiteral(".status");
    switch (tab) {
    case OrderTab::active:
        return QStringLiteral(" AND ") + openStatusCondition(prefix);
    case OrderTab::ready:
        return QStringLiteral(" AND %1 = %2").arg(status, statusText(OrderStatus::ready));
    case OrderTab::completed:
        return QStringLiteral(" AND %1 = %2").arg(status, statusText(OrderStatus::completed));
    case OrderTab::all:
        break;
    }
    return {};
}

// The ORDER BY of the rest (everything but the groups), on the orders'
// columns or on the aliases of the candidates. Equal keys fall back to the
// order of storing, in the key's direction, so one index serves the whole sort.
QString restOrder(OrderSort sort, bool aliased)
{
    const QString created = aliased ? QStringLiteral("created") : QStringLiteral("created_at");
    const QString amount = aliased ? QStringLiteral("amount") : QStringLiteral("total_amount");
    const QString rid = aliased ? QStringLiteral("rid") : QStringLiteral("rowid");
    switch (sort) {
    case OrderSort::dateAsc:
        return QStringLiteral("%1 ASC, %2 ASC").arg(created, rid);
    case OrderSort::amountDesc:
        return QStringLiteral("%1 DESC, %2 DESC").arg(amount, rid);
    case OrderSort::amountAsc:
        return QStringLiteral("%1 ASC, %2 ASC").arg(amount, rid);
    case OrderSort::dateDesc:
        break;
    }
    return QStringLiteral("%1 DESC, %2 DESC").arg(created, rid);
}

// The branch's counts by tab; ?1 business, ?2 branch. All live orders are
// counted on the status index and the cancelled ones on its short range;
// the open orders, the ready ones and the open deliveries on the partial
// index of open orders (named: the planner would otherwise take the status
// index and read the whole branch). The completed are the rest.
QString countsSql()
{
    const QString statusIndex = QStringLiteral(
        "SELECT COUNT(*) AS n FROM orders INDEXED BY idx_orders_branch_status "
        "WHERE business_id = ?1 AND branch_id = ?2 AND is_deleted = 0");
    return QStringLiteral(
               "SELECT live.n, open.n, open.ready_n, live.n - open.n - cancelled.n, open.deliveries_n "
               "FROM (%1) AS live, (%1 AND status = %2) AS cancelled, "
               "(SELECT COUNT(*) AS n, COALESCE(SUM(status = %3), 0) AS ready_n, "
               "COALESCE(SUM(order_type = '%4'), 0) AS deliveries_n FROM orders INDEXED BY idx_orders_branch_open "
               "WHERE business_id = ?1 AND branch_id = ?2 AND %5) AS open")
        .arg(statusIndex, statusText(OrderStatus::cancelled), statusText(OrderStatus::ready),
             QLatin1String(codes::orderType::delivery), openOrdersCondition());
}

// The customers with two or more open orders in the tab, with the time of
// their newest; read through the partial index of open orders.
QString groupedCte(OrderTab tab)
{
    return QStringLiteral("grouped AS (SELECT customer_id, MAX(created_at) AS newest, COUNT(*) AS n FROM orders "
                          "INDEXED BY idx_orders_branch_open WHERE business_id = ?1 AND branch_id = ?2 AND %1%2 "
                          "GROUP BY customer_id HAVING COUNT(*) >= 2)")
        .arg(openOrdersCondition(), tabCondition(tab));
}

// One row: the number of entries of the tab, the page count and the page
// asked for (?4) lowered to the last one. ?3 is the tab's order count.
QString summarySql(OrderTab tab)
{
    return QStringLiteral(
               "WITH %1, "
               "entries AS (SELECT ?3 - (SELECT COALESCE(SUM(n), 0) FROM grouped) + (SELECT COUNT(*) FROM grouped) AS n) "
               "SELECT entries.n, MAX(1, (entries.n + %2 - 1) / %2), MIN(MAX(?4, 1), MAX(1, (entries.n + %2 - 1) / %2)) "
               "FROM entries")
        .arg(groupedCte(tab))
        .arg(kOrderListPageSize);
}

// The rest of the open tabs is read from the partial index of open orders
// (a few thousand rows, sorted), not by walking the branch in sort order
// past every finished order. The ready tab repeats the open condition so
// the index serves it.
bool readsOpenOrders(OrderTab tab) { return tab == OrderTab::active || tab == OrderTab::ready; }

QString restIndex(OrderTab tab)
{
    return readsOpenOrders(tab) ? QStringLiteral("INDEXED BY idx_orders_branch_open ") : QString();
}

QString restCondition(OrderTab tab)
{
    return tab == OrderTab::ready ? tabCondition(tab) + QStringLiteral(" AND ") + openStatusCondition() : tabCondition(tab);
}

// The entries of one page, each order under its entry's number, a group's
// orders oldest first. ?3 is the number of entries up to the page's end,
// ?4 the number before it.
//
// The merge of groups into the rest places group g before rest entry r
// exactly when g's newest order is later than every rest entry up to r.
// So each rest entry is keyed by the earliest creation among the rest up to
// it (never rising along the rest), each group by its newest order (never
// rising along the groups), and the entries run by key, latest first, the
// rest before a group of equal key. The first n entries come from the first
// n of each list, so neither is read further than the page's end.
QString pageSql(OrderTab tab, OrderSort sort)
{
    const QString orderColumns = Order::shape().prefixedColumns(QStringLiteral("o"));
    const QString open = openStatusCondition();
    return QStringLiteral(
               "WITH %1, "
               "rest AS (SELECT rid, created, ROW_NUMBER() OVER (ORDER BY %2) AS pos FROM ("
               "SELECT rowid AS rid, created_at AS created, total_amount AS amount FROM orders {rest_index}"
               "WHERE business_id = ?1 AND branch_id = ?2 AND is_deleted = 0%3 "
               "AND NOT (%4 AND customer_id IN (SELECT customer_id FROM grouped)) "
               "ORDER BY %5 LIMIT ?3)), "
               "keyed AS (SELECT rid, pos, MIN(created) OVER (ORDER BY pos ROWS UNBOUNDED PRECEDING) AS sort_key "
               "FROM rest), "
               "tops AS (SELECT customer_id, newest, ROW_NUMBER() OVER (ORDER BY newest DESC, customer_id) AS pos "
               "FROM (SELECT customer_id, newest FROM grouped ORDER BY newest DESC, customer_id LIMIT ?3)), "
               "page AS (SELECT ROW_NUMBER() OVER (ORDER BY sort_key DESC, kind, pos) AS entry, kind, rid, customer_id "
               "FROM (SELECT sort_key, 0 AS kind, pos, rid, NULL AS customer_id FROM keyed "
               "UNION ALL SELECT newest, 1, pos, NULL, customer_id FROM tops "
               "ORDER BY 1 DESC, 2, 3 LIMIT %6 OFFSET ?4)) "
               "SELECT p.entry AS entry, o.created_at AS member_created, o.rowid AS member_rid, %7 "
               "FROM page p JOIN orders o ON o.rowid = p.rid WHERE p.kind = 0 "
               "UNION ALL "
               "SELECT p.entry, o.created_at, o.rowid, %7 FROM page p JOIN orders o ON o.customer_id = p.customer_id "
               "WHERE p.kind = 1 AND o.business_id = ?1 AND o.branch_id = ?2 AND o.is_deleted = 0 AND %8%9 "
               "ORDER BY entry, member_created, member_rid")
        .arg(groupedCte(tab), restOrder(sort, true), restCondition(tab), open, restOrder(sort, false))
        .arg(kOrderListPageSize)
        .arg(orderColumns, openStatusCondition(QStringLiteral("o")), tabCondition(tab, QStringLiteral("o")))
        .replace(QLatin1String("{rest_index}"), restIndex(tab));
}

// The customers (?2, a JSON array of ids) a page shows, in a fixed order.
QString pageCustomersSql()
{
    return QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
                          "AND id IN (SELECT value FROM json_each(?2)) ORDER BY id");
}

QString jsonArrayOf(const QStringList &values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

OrderTabCounts countsFrom(const std::vector<SqlValue> &row)
{
    OrderTabCounts counts;
    counts.all = readInteger(row.at(0));
    counts.active = readInteger(row.at(1));
    counts.ready = readInteger(row.at(2));
    counts.completed = readInteger(row.at(3));
    counts.openDeliveries = readInteger(row.at(4));
    return counts;
}

// The counts of a branch, run once per change of the file however many
// readers ask (the tab counts and every page of the order list).
OrderTabCounts keptCounts(Connection &c, const QString &businessId, const QString &branchId)
{
    return countsFrom(c.runKept(countsSql(), {businessId, branchId}).rows.at(0));
}

Watched<OrderListPage> readOrderListPage(Connection &c, const OrderListRequest &request)
{
    Watched<OrderListPage> out;
    OrderListPage &page = out.value;
    page.counts = keptCounts(c, request.businessId, request.branchId);
    out.tables = c.tablesRead(countsSql());
    const std::vector<SqlValue> summaryParams{request.businessId, request.branchId, page.counts.of(request.tab),
                                              qint64(request.page)};
    const QString summary = summarySql(request.tab);
    out.tables.unite(c.tablesRead(summary));
    const QueryResult head = c.run(summary, summaryParams);
    const auto &row = head.rows.at(0);
    page.entryCount = readInteger(row.at(0));
    page.pageCount = int(readInteger(row.at(1)));
    page.page = int(readInteger(row.at(2)));
    if (page.entryCount == 0)
        return out;

    const QString entries = pageSql(request.tab, request.sort);
    out.tables.unite(c.tablesRead(entries));
    const std::vector<SqlValue> pageParams{request.businessId, request.branchId,
                                           qint64(page.page) * kOrderListPageSize,
                                           qint64(page.page - 1) * kOrderListPageSize};
    const QueryResult rows = c.run(entries, pageParams);
    const RowReader<Order> reader(rows.columns, QStringLiteral("o"));
    qint64 current = -1;
    for (const auto &values : rows.rows) {
        const qint64 entry = readInteger(values.at(0));
        if (entry != current) {
            page.entries.emplace_back();
            current = entry;
        }
        page.entries.back().orders.push_back(reader.read(values));
    }
    QStringList customerIds;
    for (const OrderListEntry &entry : page.entries) {
        for (const Order &order : entry.orders)
            customerIds.append(order.customerId);
    }
    customerIds.removeDuplicates();
    const QString customers = pageCustomersSql();
    out.tables.unite(c.tablesRead(customers));
    page.customers = readRows<Customer>(c.run(customers, {request.businessId, jsonArrayOf(customerIds)}));
    return out;
}

} // namespace

QCoro::Task<Watched<OrderListPage>> OrderQueries::orderListPage(OrderListRequest request)
{
    AppDatabase &db = database();
    // Both statements in one transaction: the counts and the page agree.
    auto body = [request = std::move(request)](Transaction &tx) { return readOrderListPage(tx.connection(), request); };
    auto read = db.transaction(std::move(body));
    auto page = co_await read;
    co_return page;
}

QCoro::Task<Watched<OrderTabCounts>> OrderQueries::orderTabCounts(QString businessId, QString branchId)
{
    AppDatabase &db = database();
    auto body = [businessId = std::move(businessId), branchId = std::move(branchId)](Transaction &tx) {
        Connection &c = tx.connection();
        return Watched<OrderTabCounts>{keptCounts(c, businessId, branchId), c.tablesRead(countsSql())};
    };
    auto read = db.transaction(std::move(body));
    auto counts = co_await read;
    co_return counts;
}

namespace {

// Above this many candidates the search walks the branch newest first
// instead: matches are then common enough that the walk meets its limit
// soon, while sorting every candidate would not be cheap.
constexpr qint64 kSearchCandidates = 2000;

// The search as a walk over the branch, newest first, testing every order.
// Order numbers and claim codes are ASCII, so SQLite's lower() serves;
// names and phones are lower-cased in full (qv_lower) as the query was.
QString searchWalkSql()
{
    return QStringLiteral(
        "SELECT * FROM orders WHERE business_id = ?1 AND branch_id = ?2 AND is_deleted = 0 "
        "AND (instr(lower(order_number), ?3) > 0 OR instr(lower(claim_number), ?3) > 0 "
        "OR customer_id IN (SELECT id FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
        "AND (instr(qv_lower(name), ?3) > 0 OR instr(qv_lower(phone), ?3) > 0))) "
        "ORDER BY created_at DESC, rowid DESC LIMIT ?4");
}

QString matchingCustomersSql()
{
    return QStringLiteral("SELECT json_group_array(id) FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
                          "AND (instr(qv_lower(name), ?2) > 0 OR instr(qv_lower(phone), ?2) > 0)");
}

// The orders the index names and the orders of the matching customers (?2,
// a JSON array of ids); ?1 is the MATCH text.
QString candidatesSql()
{
    return QStringLiteral("SELECT rowid FROM orders_search WHERE orders_search MATCH ?1 "
                          "UNION ALL SELECT rowid FROM orders WHERE customer_id IN (SELECT value FROM json_each(?2))");
}

QString candidateCountSql()
{
    return QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2)").arg(candidatesSql()).arg(kSearchCandidates + 1);
}

// The candidates checked as the walk checks every order: the index only
// narrows what is read. CROSS JOIN keeps the candidates first, each order
// read by its rowid; left to itself the planner walks the branch newest
// first and tests each order against them.
QString searchCandidatesSql()
{
    return QStringLiteral(
        "SELECT o.* FROM (SELECT rowid AS rid FROM orders_search WHERE orders_search MATCH ?5 "
        "UNION SELECT rowid FROM orders WHERE customer_id IN (SELECT value FROM json_each(?6))) AS c "
        "CROSS JOIN orders AS o ON o.rowid = c.rid "
        "WHERE o.business_id = ?1 AND o.branch_id = ?2 AND o.is_deleted = 0 "
        "AND (instr(lower(o.order_number), ?3) > 0 OR instr(lower(o.claim_number), ?3) > 0 "
        "OR o.customer_id IN (SELECT value FROM json_each(?6))) "
        "ORDER BY o.created_at DESC, o.rowid DESC LIMIT ?4");
}

Watched<std::vector<Order>> readOrderSearch(Connection &c, const QString &businessId, const QString &branchId,
                                            const QString &lowerQuery, qint64 limit)
{
    Watched<std::vector<Order>> out;
    const QString match = orderSearchMatch(lowerQuery);
    if (match.isEmpty()) {
        out.tables = c.tablesRead(searchWalkSql());
        out.value = readRows<Order>(c.run(searchWalkSql(), {businessId, branchId, lowerQuery, limit}));
        return out;
    }
    out.tables = c.tablesRead(matchingCustomersSql());
    const SqlValue customers = c.run(matchingCustomersSql(), {businessId, lowerQuery}).rows.at(0).at(0);
    const qint64 candidates = readInteger(c.run(candidateCountSql(), {match, customers}).rows.at(0).at(0));
    const QString sql = candidates > kSearchCandidates ? searchWalkSql() : searchCandidatesSql();
    out.tables.unite(c.tablesRead(sql));
    std::vector<SqlValue> params{businessId, branchId, lowerQuery, limit};
    if (candidates <= kSearchCandidates) {
        params.push_back(match);
        params.push_back(customers);
    }
    out.value = readRows<Order>(c.run(sql, params));
    return out;
}

} // namespace

QCoro::Task<Watched<std::vector<Order>>> OrderQueries::searchBranchOrders(QString businessId, QString branchId,
                                                                          QString lowerQuery, qint64 limit)
{
    AppDatabase &db = database();
    auto body = [=](Transaction &tx) { return readOrderSearch(tx.connection(), businessId, branchId, lowerQuery, limit); };
    auto read = db.transaction(std::move(body));
    Watched<std::vector<Order>> found = co_await read;
    // A suffixed number names no one order for sure: the suffix was given on
    // arrival, and the same order may carry another one on the computer
    // that shows it. Its whole family is listed with the matches.
    static const QRegularExpression suffixed(QStringLiteral("-\\d+$"));
    if (!suffixed.match(lowerQuery).hasMatch())
        co_return found;
    auto numbered = numberFamilyOf(db, lowerQuery, businessId);
    NumberFamily family = co_await std::move(numbered);
    if (family.base.size() == lowerQuery.size())
        co_return found;  // the number itself: its family holds it, and matched already
    QSet<QString> listed;
    for (const Order &order : found.value)
        listed.insert(order.id);
    // Newest first, as the matches; the family comes in stored order.
    std::reverse(family.live.begin(), family.live.end());
    for (Order &order : family.live) {
        if (order.branchId == branchId && !listed.contains(order.id))
            found.value.push_back(std::move(order));
    }
    std::stable_sort(found.value.begin(), found.value.end(),
                     [](const Order &a, const Order &b) { return a.createdAt > b.createdAt; });
    if (qint64(found.value.size()) > limit)
        found.value.erase(found.value.begin() + std::max<qint64>(limit, 0), found.value.end());
    co_return found;
}

} // namespace qv::db
