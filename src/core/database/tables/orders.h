#pragma once

#include "core/database/record.h"

namespace qv::db {

// One row per laundry order. Order and claim numbers are unique over the whole
// table, soft-deleted rows and other businesses included.
#define QV_ORDERS_COLUMNS(X)                                                                  \
    X(id, "id", Text, NotNull, uuid(), "")                                                    \
    X(businessId, "business_id", Text, NotNull, none(), "")                                   \
    X(branchId, "branch_id", Text, Null, none(), "")                                          \
    X(orderNumber, "order_number", Text, NotNull, none(), "UNIQUE")                           \
    X(claimNumber, "claim_number", Text, NotNull, none(), "UNIQUE")                           \
    X(customerId, "customer_id", Text, NotNull, none(), "REFERENCES customers (id)")          \
    X(orderType, "order_type", Text, NotNull, literal(codes::orderType::walkin), "")          \
    X(status, "status", Text, NotNull, literal(enumName(OrderStatus::received)), "")          \
    X(priority, "priority", Text, NotNull, literal(codes::priority::normal), "")              \
    X(totalAmount, "total_amount", Integer, NotNull, literal(0), "")                          \
    X(amountPaid, "amount_paid", Integer, NotNull, literal(0), "")                            \
    X(balance, "balance", Integer, NotNull, literal(0), "")                                   \
    X(paymentStatus, "payment_status", Text, NotNull, literal(codes::paymentStatus::unpaid), "") \
    X(deliveryAddress, "delivery_address", Text, Null, none(), "")                            \
    X(deliveryFee, "delivery_fee", Integer, NotNull, literal(0), "")                          \
    X(estimatedCompletionDate, "estimated_completion_date", DateTime, Null, none(), "")       \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                                  \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                                  \
    X(releaseDate, "release_date", DateTime, Null, none(), "")                                \
    X(createdBy, "created_by", Text, NotNull, none(), "REFERENCES users (id)")                \
    X(createdDeviceId, "created_device_id", Text, Null, none(), "")                           \
    X(specialInstructions, "special_instructions", Text, Null, none(), "")                    \
    X(conditionNotes, "condition_notes", Text, Null, none(), "")                              \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")      \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

struct Order;

// Built value by value; orders have no insert form.
struct OrdersCompanion {
    QV_COMPANION_MEMBERS(OrdersCompanion, Order, QV_ORDERS_COLUMNS, true)
};

struct Order {
    QV_ROW_MEMBERS(Order, OrdersCompanion, QV_ORDERS_COLUMNS)
};

QV_DECLARE_TABLE(OrdersTable, Order, QV_ORDERS_COLUMNS)

// "is_deleted = 0 AND status NOT IN ('completed', 'cancelled')": the orders
// still in the shop's hands, the rows of the partial index on open orders.
QString openOrdersCondition();
// "status NOT IN ('completed', 'cancelled')", with the column under `prefix`.
QString openStatusCondition(const QString &prefix = {});
// "is_deleted = 0 AND balance > 0 AND status <> 'cancelled'": the orders
// with something left to pay, the condition of the partial index the
// unpaid list and its count read.
QString unpaidOrdersCondition();
// "(is_deleted <> 0 OR status = 'cancelled')": the few orders that count in
// no sales figure, with the columns under `prefix` (an alias, or `old` and
// `new` in a trigger).
QString uncountedOrdersCondition(const QString &prefix = {});

} // namespace qv::db
