#pragma once

// The writes of the order domain. Each function runs inside one open
// transaction on the database thread: the rows, the audit line and the
// queue items of one operation commit together or not at all. Nothing here
// touches the UI; the caller gathers its inputs on the UI thread first.

#include "core/database/tables/orders.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qv::db {

class Transaction;

// A refused operation; its message is shown to staff as it is.
class OrderError : public std::runtime_error {
public:
    explicit OrderError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// One weighed-laundry line of a new order.
struct ItemLine {
    QString category;
    double weight = 0;
    qint64 pricePerKg = 0;
    qint64 subtotal = 0;
    bool operator==(const ItemLine &) const = default;
};

// One service line of a new order.
struct ServiceLine {
    QString name;
    qint64 price = 0;
    QString pricingType;
    qint64 quantity = 0;
    qint64 subtotal = 0;
    bool operator==(const ServiceLine &) const = default;
};

// One add-on line; sold from stock when it names an inventory item.
struct AddOnLine {
    QString name;
    qint64 price = 0;
    qint64 qty = 0;
    std::optional<QString> inventoryItemId;
    bool operator==(const AddOnLine &) const = default;
};

// "paid" once nothing remains to pay, "unpaid" while nothing is paid,
// "partial" in between.
QString paymentStatusFor(qint64 total, qint64 paid);

// What the first payment of a new order comes to: at most the total.
struct FirstPayment {
    qint64 paid = 0;
    qint64 balance = 0;
    QString paymentStatus;
    bool operator==(const FirstPayment &) const = default;
};
FirstPayment firstPayment(qint64 paidAmount, qint64 totalAmount);

// "QV-<prefix>-yyyyMMdd-HHmmss" in local time; the form printed on stubs.
QString orderNumberAt(const QString &prefix, const QDateTime &when);

// Centavos as pesos with two decimals, no separator or sign: 150050 -> "1500.50".
QString pesosText(qint64 centavos);

// A claim code that no order holds, compared ignoring letter case, since
// the pickup lookup ignores it too.
QString uniqueClaimCode(Transaction &tx);

// The number for an order made at `when`; when another order has it
// already (same prefix, same second), the next second's, and so on.
QString nextFreeOrderNumber(Transaction &tx, const QString &prefix, const QDateTime &when);

// The number an order from another computer is stored under here: its own
// when no order holds it, else that number with the first free suffix
// "-2", "-3", ... Deleted orders hold their numbers too, so a deletion never
// renumbers anything. Two computers number orders on their own, so the
// same second can reach both; the suffix keeps the printed number a prefix
// of the stored one, so a search by it lists both orders.
QString freeOrderNumberFor(Transaction &tx, const QString &number);

// Where a new order belongs when the caller names no branch: the active
// branch, else the assigned one, else the business's first live branch.
// With none of them the write throws OrderError(orders::kNoOrderBranch)
// before writing anything.
struct BranchChoice {
    QString activeBranchId;
    QString assignedBranchId;
};

// Everything order creation writes, gathered before the transaction.
struct NewOrder {
    QString businessId;
    BranchChoice branch;
    // A customer the user picked from the suggestions; may be stale.
    std::optional<QString> pickedCustomerId;
    QString customerName;
    QString phone;
    QString address;
    QString orderType;
    QString priority;
    QString employeeId;
    QString paymentMethod;
    std::optional<QString> deliveryAddress;
    std::optional<QString> specialInstructions;
    std::optional<QString> conditionNotes;
    std::optional<QDateTime> estimatedCompletionDate;
    qint64 deliveryFee = 0;
    qint64 totalAmount = 0;
    qint64 paidAmount = 0;
    std::vector<ItemLine> items;
    std::vector<ServiceLine> services;
    std::vector<AddOnLine> addOns;
};

// Writes a new order with its lines, stock movements, first payment,
// customer and audit line, and queues every written row (the order last).
// Returns the order's id.
QString writeNewOrder(Transaction &tx, const NewOrder &order);

// Status change; the first change to "completed" stamps the release date.
void writeStatusChange(Transaction &tx, const QString &orderId, const QString &newStatus, const QString &businessId,
                       const QString &employeeId);
// Cancels and puts stock-linked add-ons back; refused for a completed or an
// already cancelled order.
void writeCancel(Transaction &tx, const QString &orderId, const QString &businessId, const QString &employeeId,
                 const QString &reason);
// Soft delete; puts stock back unless the order was cancelled.
void writeDelete(Transaction &tx, const QString &orderId, const QString &businessId, const QString &employeeId);
void writeReleaseDate(Transaction &tx, const QString &orderId, const QDateTime &releaseDate, const QString &businessId,
                      const QString &employeeId);
// A new unpaid order for the same customer with the same items and
// services; returns its id.
QString writeRepeatOrder(Transaction &tx, const Order &old, const QString &businessId, const QString &employeeId,
                         const BranchChoice &branch);

// Records a payment of at most what remains of the total, recomputes the
// order's figures from all its payments and queues both rows. Returns the
// amount recorded; 0 when nothing remained to pay (nothing written).
qint64 writePayment(Transaction &tx, qint64 amount, const QString &businessId, const QString &method,
                    const QString &orderId, const QDateTime &paymentDate, const QString &recorderId);

// Payments are only ever added, so an order row that says less was paid than
// its payments in the cloud add up to is a stale copy from another computer
// that changed the order at the same time. Raises its figures to the
// payments the cloud holds (those marked synced here) and queues only those
// figures of the order (the rest of this copy may be as stale); false when
// nothing needed changing or the order is not here.
bool raisePaidToPayments(Transaction &tx, const QString &orderId);

} // namespace qv::db
