#pragma once

#include "core/database/order_writes.h"
#include "core/database/queries_orders.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace qv {

namespace db {
class AppDatabase;
}

class SyncEngine;

// The arguments of OrderListNotifier::createOrder. Lines are maps:
//   items:    "category" (text), "weight" (kg), "pricePerKg", "subtotal" (centavos)
//   services: "name", "price", "pricingType", "quantity", "subtotal"
//   addOns:   "name", "price", "qty", "inventoryItemId" (text, absent or null)
struct CreateOrderArgs {
    QList<QVariantMap> addOns;
    // Given to a newly made customer only.
    QString address;
    QString businessId;
    std::optional<QString> conditionNotes;
    QString customerName;
    std::optional<QString> deliveryAddress;
    qint64 deliveryFee = 0;
    QString employeeId;
    QDateTime estimatedCompletionDate;
    QList<QVariantMap> items;
    // walkin, pickup or delivery
    QString orderType;
    qint64 paidAmount = 0;
    // cash, gcash or maya
    QString paymentMethod;
    // Given to a newly made customer only.
    QString phone;
    // normal, express or urgent
    QString priority;
    QList<QVariantMap> services;
    std::optional<QString> specialInstructions;
    qint64 totalAmount = 0;
    // The customer the user picked from the suggestions; without one, the
    // customer whose name is the typed one (any case), else a new customer.
    std::optional<QString> customerId;
};

// The typed lines of the maps above; a missing number reads as 0.
std::vector<db::ItemLine> itemLinesFrom(const QList<QVariantMap> &maps);
std::vector<db::ServiceLine> serviceLinesFrom(const QList<QVariantMap> &maps);
std::vector<db::AddOnLine> addOnLinesFrom(const QList<QVariantMap> &maps);

// Every write to an order. Each write commits its rows, its audit line and
// its queue items together, then refreshes the dashboard figures. Writes
// throw on failure and then have written nothing. The lists of orders are
// the holders below: they follow every write to the orders table by
// themselves, whoever makes it. The state counts the writes this notifier
// has committed.
class OrderListNotifier : public SyncedWriteNotifierOf<quint64> {
public:
    OrderListNotifier(db::AppDatabase *database, SyncEngine *syncEngine, state::Ref ref);

    // Returns the new order's id.
    QCoro::Task<QString> createOrder(CreateOrderArgs args);
    QCoro::Task<> updateStatus(QString orderId, QString newStatus, QString businessId, QString employeeId);
    // Refused with "Cannot cancel a completed order." and for an order that
    // is cancelled already.
    QCoro::Task<> cancelOrder(QString orderId, QString businessId, QString employeeId, QString reason);
    QCoro::Task<> deleteOrder(QString orderId, QString businessId, QString employeeId);
    QCoro::Task<> updateReleaseDate(QString orderId, QDateTime releaseDate, QString businessId, QString employeeId);
    // A new unpaid order of the same customer, items and services, in this
    // computer's branch; no add-ons, no stock moved.
    QCoro::Task<> createQuickRepeatOrder(db::Order order, QString businessId, QString employeeId);
    // A claim code no order holds (in any letter case) at the moment of the check.
    QCoro::Task<QString> generateUniqueClaimCode();

private:
    db::BranchChoice branchChoice() const;
    // The common end of every write.
    static void afterWrite(const QPointer<OrderListNotifier> &self);
    // A synced write, counted once it committed.
    template <typename F>
    QCoro::Task<> counted(F body);

    SyncEngine *_syncEngine;
    state::Ref _ref;
    state::ProviderContainer *_container;
};

extern const state::NotifierProvider<OrderListNotifier> orderListProvider;

// Why a new order or a quick repeat cannot be taken now: no branch is active
// or assigned and the business has no live branch. Nothing while the branch
// list is still on its way: the write itself refuses then.
std::optional<QString> newOrderBranchRefusal(state::ProviderContainer &container);
// The same, once the branch list has come (nothing should it fail).
QCoro::Task<std::optional<QString>> settledNewOrderBranchRefusal(state::ProviderContainer &container);

// What the order list shows: a tab, a sort key and a page (from 1).
struct OrderListQuery {
    db::OrderTab tab = db::OrderTab::all;
    db::OrderSort sort = db::OrderSort::dateDesc;
    int page = 1;
    friend bool operator==(const OrderListQuery &, const OrderListQuery &) = default;
};
size_t qHash(const OrderListQuery &query, size_t seed = 0);

// One page of the active branch's order list (orders of the signed-in
// business that are not deleted) with its tab counts; see
// db::OrderQueries::orderListPage. Empty with no active branch. Follows
// every write to the orders table; dropped when nothing watches it.
extern const state::FutureProviderFamily<db::OrderListPage, OrderListQuery> orderListPageProvider;

// The tab counts of the active branch and its open deliveries; zero with no
// active branch. Follows every write to the orders table.
extern const state::FutureProvider<db::OrderTabCounts> orderTabCountsProvider;

// The order search: the lower-cased query as typed and how many results to read.
struct OrderSearchQuery {
    QString lowerQuery;
    qint64 limit = 50;
    friend bool operator==(const OrderSearchQuery &, const OrderSearchQuery &) = default;
};
size_t qHash(const OrderSearchQuery &query, size_t seed = 0);

// The active branch's orders that match the search, newest first (see
// db::OrderQueries::searchBranchOrders); empty with no active branch.
// Follows every write to orders and customers.
extern const state::FutureProviderFamily<std::vector<db::Order>, OrderSearchQuery> orderSearchProvider;

} // namespace qv
