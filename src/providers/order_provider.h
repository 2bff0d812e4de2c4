#pragma once

#include "core/database/app_database.h"
#include "core/database/order_writes.h"
#include "core/state/container.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace qv {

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

// Shared when copied: the holder hands the same list to every listener.
using OrderList = QList<db::Order>;

// The active branch's orders, newest first, and every write to an order.
// Each write commits its rows, its audit line and its queue items together,
// then refreshes the dashboard figures and reloads the list. Writes throw on
// failure and then have written nothing.
class OrderListNotifier : public state::StateNotifier<state::AsyncValue<OrderList>> {
public:
    // Loads at once and again whenever the active branch changes.
    OrderListNotifier(db::AppDatabase *database, SyncEngine *syncEngine, state::Ref ref);

    // Never throws: a failure becomes the state.
    QCoro::Task<> loadOrders();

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
    static void afterWrite(state::ProviderContainer *container, const QPointer<OrderListNotifier> &self);
    template <typename F>
    QCoro::Task<> write(F body);

    db::AppDatabase *_database;
    SyncEngine *_syncEngine;
    state::Ref _ref;
    state::ProviderContainer *_container;
};

extern const state::NotifierProvider<OrderListNotifier> orderListProvider;

} // namespace qv
