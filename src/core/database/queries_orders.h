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
