/*
 * Turns a role, a stored status code and a balance into the order page's permissions, and walks
 * the fixed seven-step status list. The text overloads parse the stored codes and forward to the
 * enum versions, so both forms give the same answers. isOneOf treats a status that failed to parse
 * as matching nothing.
 */
#include "core/orders/order_rules.h"

#include <algorithm>

namespace qv::orders {

namespace {

bool isOneOf(std::optional<OrderStatus> status, std::initializer_list<OrderStatus> options)
{
    return status && std::find(options.begin(), options.end(), *status) != options.end();
}

} // namespace

OrderRights orderRights(UserRole role, std::optional<OrderStatus> status, qint64 balance)
{
    using S = OrderStatus;
    OrderRights r;
    r.manager = isAdministrator(role);
    // Only staff are limited here. A staff member on ready, completed, cancelled or an unknown
    // status gets false.
    r.mayUpdate = role != UserRole::staff || isOneOf(status, {S::received, S::sorting, S::washing, S::drying, S::folding});
    // A missing status is not cancelled, so an unknown-status order with a balance of 1 or more
    // may still take payment.
    r.mayTakePayment = balance >= 1 && status != S::cancelled;
    r.isFinal = isOneOf(status, {S::completed, S::cancelled});
    r.mayCancel = r.manager && !r.isFinal;
    r.completedUnpaid = status == S::completed && balance > 0;
    r.showUpdate = r.mayUpdate && !r.isFinal;
    r.showComplete = r.mayUpdate && !r.isFinal && status != S::ready;
    r.showNotify = isOneOf(status, {S::received, S::ready}) || balance > 0;
    r.showPayment = r.mayTakePayment;
    r.showCancel = r.mayCancel;
    return r;
}

OrderRights orderRights(const QString &role, const QString &status, qint64 balance)
{
    return orderRights(parseEnum<UserRole>(role), tryParseEnum<OrderStatus>(status), balance);
}

const QList<OrderStatus> &orderStatusSteps()
{
    using S = OrderStatus;
    static const QList<OrderStatus> steps{S::received, S::sorting, S::washing, S::drying,
                                          S::folding,  S::ready,   S::completed};
    return steps;
}

int orderStatusStep(QStringView status)
{
    const std::optional<OrderStatus> known = tryParseEnum<OrderStatus>(status);
    // Also -1 for a known status that is not a step, such as cancelled.
    return known ? int(orderStatusSteps().indexOf(*known)) : -1;
}

std::optional<OrderStatus> nextOrderStatus(std::optional<OrderStatus> status)
{
    const QList<OrderStatus> &steps = orderStatusSteps();
    const int i = status ? int(steps.indexOf(*status)) : -1;
    // A missing status and cancelled both give -1, so the next status is steps[0], received. At
    // completed, index 6, nothing follows.
    if (i >= int(steps.size()) - 1)
        return std::nullopt;
    return steps.at(i + 1);
}

std::optional<QString> nextOrderStatus(const QString &status)
{
    const std::optional<OrderStatus> next = nextOrderStatus(tryParseEnum<OrderStatus>(status));
    if (!next)
        return std::nullopt;
    return enumName(*next);
}

bool isFinalStatus(QStringView status)
{
    return isOneOf(tryParseEnum<OrderStatus>(status), {OrderStatus::completed, OrderStatus::cancelled});
}

bool hasOrderBranch(const QString &activeBranchId, const QString &assignedBranchId, bool anyLiveBranch)
{
    return !activeBranchId.isEmpty() || !assignedBranchId.isEmpty() || anyLiveBranch;
}

} // namespace qv::orders
