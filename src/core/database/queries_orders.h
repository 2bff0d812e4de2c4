#pragma once

// Named queries of orders, customers, branches and the sync queue.
// Operations of AppDatabase (it derives from this); adding a query of this
// domain touches this file and queries_orders.cpp only.
#include "core/database/statement.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/sync_queue.h"
#include "core/database/tables/users.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

namespace qv::db {

class AppDatabase;

template <typename T>
struct Watched;

// The order list's status tabs, in their order on screen.
enum class OrderTab { all, active, ready, completed };

// The order list's sort keys; stored and passed as "date_desc", "date_asc",
// "amount_desc" and "amount_asc".
enum class OrderSort { dateDesc, dateAsc, amountDesc, amountAsc };
QString orderSortKey(OrderSort sort);

inline constexpr int kOrderListPageSize = 15;

// A branch's orders that are not deleted, by tab.
struct OrderTabCounts {
    qint64 all = 0;
    qint64 active = 0;    // neither completed nor cancelled
    qint64 ready = 0;
    qint64 completed = 0;
    qint64 openDeliveries = 0; // delivery orders neither completed nor cancelled
    qint64 of(OrderTab tab) const;
    friend bool operator==(const OrderTabCounts &, const OrderTabCounts &) = default;
};

// One entry of the order list: a single order, or the open orders of one
// customer (two or more, oldest first) shown together.
struct OrderListEntry {
    std::vector<Order> orders;
    bool isGroup() const { return orders.size() > 1; }
    const Order &order() const { return orders.front(); }
    friend bool operator==(const OrderListEntry &, const OrderListEntry &) = default;
};

// One page of a branch's order list. Entries count a group once; `page` is
// the page asked for, lowered to the last page when there are fewer.
struct OrderListPage {
    OrderTabCounts counts;
    qint64 entryCount = 0;
    int page = 1;
    int pageCount = 1;
    std::vector<OrderListEntry> entries;
    // The customers of the page's orders that are not deleted (a card names
    // its customer), read with the page: a sale is not held up by a read of
    // every customer of the business.
    std::vector<Customer> customers;
    friend bool operator==(const OrderListPage &, const OrderListPage &) = default;
};

struct OrderListRequest {
    QString businessId;
    QString branchId;
    OrderTab tab = OrderTab::all;
    OrderSort sort = OrderSort::dateDesc;
    int page = 1;
};

// The rows in the order they were stored (rowid). Gives "the first row" of
// several matches a fixed meaning; a scan or an index on the filtered
// columns yields this order without a sort.
OrderTerm insertionOrder();

// The branches of the business that are not soft-deleted, in the given
// order (the order they were stored, unless told).
SelectOptions liveBranchesOf(const BranchesTable &table, const QString &businessId,
                             std::optional<OrderTerm> order = std::nullopt);

// The select of searchCustomers: customers of the business, not deleted,
// whose name or phone holds the query (lower-cased here), in stored order.
SelectOptions customerSearchOf(const CustomersTable &table, const QString &query, const QString &businessId);

// The select of findOrderByCode.
SelectOptions orderByCodeOf(const OrdersTable &table, const QString &code, const QString &businessId);

// What a scanned claim or customer QR code names.
struct ScanLookup {
    // The customer whose name the code holds; a name match wins over an
    // order match of the same text.
    std::optional<Customer> customer;
    // The order to open: that customer's current order, or the order with
    // that id, number or claim code. None when nothing matched, or when the
    // matched customer has no orders.
    std::optional<Order> order;
};

// The text of a scanned code without NUL characters, line feeds and
// carriage returns, trimmed.
QString cleanScannedText(const QString &raw);

class OrderQueries {
public:
    // The user with exactly this e-mail (case-sensitive), of any business.
    QCoro::Task<std::optional<User>> getUserByEmail(QString email);
    // A customer that is not soft-deleted.
    QCoro::Task<std::optional<Customer>> getCustomerById(QString id);
    // Customers of the business whose name or phone holds the query, in the
    // order they were stored. "%" and "_" in the query act as wildcards.
    QCoro::Task<std::vector<Customer>> searchCustomers(QString query, QString businessId);
    // An order by id, soft-deleted or not.
    QCoro::Task<std::optional<Order>> getOrderById(QString id);
    // The first order (in stored order) of the business, any branch, not
    // deleted, whose id is `code` exactly or whose order number or claim
    // code equals it ignoring letter case (A to Z).
    QCoro::Task<std::optional<Order>> findOrderByCode(QString code, QString businessId);
    // The customer's newest order that is neither completed nor cancelled,
    // else the newest of all; any branch, not deleted.
    QCoro::Task<std::optional<Order>> currentOrderOfCustomer(QString customerId);
    // The scan lookup for cleaned text: the business's first live customer
    // (in stored order) whose name, NULs removed, trimmed, equals the text
    // ignoring case, and that customer's current order; otherwise the order
    // findOrderByCode gives.
    QCoro::Task<ScanLookup> lookupScannedCode(QString cleaned, QString businessId);
    // "QV-<prefix>-yyyyMMdd-HHmmss" from the local time now; reads no table,
    // so two calls within one second give the same text.
    static QString generateOrderNumber(const QString &prefix);
    // Every queued change, oldest first.
    QCoro::Task<std::vector<SyncQueueData>> getPendingSyncItems();
    // Removes one queued change; an id no longer queued changes nothing.
    QCoro::Task<> clearSyncItem(qint64 id);

    // One page of the order list of a branch (orders of the business, not
    // deleted), worked out by the database without reading the branch whole:
    // the tab's orders; a customer's two or more open orders (neither
    // completed nor cancelled) form one group, the rest are sorted by the
    // key; each group stands before the first of the rest, from where the
    // previous entry stands, that was created strictly before the group's
    // newest order, so under "newest first" it stands where its newest order
    // would, after a single order of the same time. With the tables read.
    QCoro::Task<Watched<OrderListPage>> orderListPage(OrderListRequest request);
    // The tab counts of a branch, with the tables read.
    QCoro::Task<Watched<OrderTabCounts>> orderTabCounts(QString businessId, QString branchId);
    // The branch's orders (not deleted), newest first, whose order number or
    // claim code lower-cased, or whose customer's name or phone lower-cased
    // (customers of the business that are not deleted), holds `lowerQuery`
    // as given (not trimmed; "%" and "_" are plain characters). A query that
    // is a suffixed order number also lists the branch's orders of its
    // number family (numberFamilyOf: its base and every suffix of it). At
    // most `limit` rows; an empty query matches every order.
    QCoro::Task<Watched<std::vector<Order>>> searchBranchOrders(QString businessId, QString branchId,
                                                                QString lowerQuery, qint64 limit);

protected:
    OrderQueries() = default;
    ~OrderQueries() = default;

private:
    AppDatabase &database();
};

} // namespace qv::db
