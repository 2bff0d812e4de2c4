#pragma once

// What a signed-in person may do with an order, and the status one step
// on, as plain functions of the stored codes.

#include "core/constants/enums.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace qv::orders {

struct OrderRights {
    bool manager = false;        // owner or manager
    bool mayUpdate = false;      // staff only up to folding
    bool mayTakePayment = false; // something left to pay, not cancelled
    bool mayCancel = false;      // managers, on open orders
    bool isFinal = false;        // completed or cancelled
    bool completedUnpaid = false;

    // What the order page offers.
    bool showUpdate = false;
    bool showComplete = false; // not at ready: Update completes there
    bool showNotify = false;
    bool showPayment = false;
    bool showCancel = false;

    bool operator==(const OrderRights &) const = default;
};

// `status` is empty for a stored text that names no status: such an order
// is open, outside the workflow, and staff may not move it.
OrderRights orderRights(UserRole role, std::optional<OrderStatus> status, qint64 balance);
// From stored texts; an empty or unknown role counts as staff.
OrderRights orderRights(const QString &role, const QString &status, qint64 balance);

// The seven steps of the status workflow, in order.
const QList<OrderStatus> &orderStatusSteps();
// Where `status` stands in the workflow, or -1 outside it.
int orderStatusStep(QStringView status);

// The status one Update moves an order to: the next workflow step, or
// received for a status outside the workflow; none at completed.
std::optional<OrderStatus> nextOrderStatus(std::optional<OrderStatus> status);
std::optional<QString> nextOrderStatus(const QString &status);

// A completed or cancelled order: nothing more happens to it.
bool isFinalStatus(QStringView status);

// A new order (a quick repeat too) goes to the active branch, else the
// assigned one, else the business's first live branch. With none of them it
// is refused with this text: an order of no branch shows in no list.
inline const QString kNoOrderBranch = QStringLiteral("Please create or choose a branch first.");
// Whether a new order has a branch to go to.
bool hasOrderBranch(const QString &activeBranchId, const QString &assignedBranchId, bool anyLiveBranch);

} // namespace qv::orders
