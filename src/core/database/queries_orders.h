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

protected:
    OrderQueries() = default;
    ~OrderQueries() = default;

private:
    AppDatabase &database();
};

} // namespace qv::db
