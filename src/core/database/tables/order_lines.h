/*
 * Declares the four order-child tables: weighed laundry items, priced services, sold add-ons and
 * payments. Each table is one X-macro column list, expanded into a companion record, a row record
 * and a table declaration; the descriptions in order_lines.cpp expand the same list again. All
 * four carry business_id and order_id besides their own id, and a sync_status that starts pending.
 * Rows name their companion and companions name their row, so all four row types are
 * forward-declared before the companions.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// What an order is made of and what was paid for it. The line tables name
// their order with ON DELETE CASCADE, payments without; references are not
// enforced on the connection, so nothing cascades in practice.

#define QV_ORDER_ITEMS_COLUMNS(X)                                                             \
    X(id, "id", Text, NotNull, uuid(), "")                                                    \
    X(businessId, "business_id", Text, NotNull, none(), "")                                   \
    X(orderId, "order_id", Text, NotNull, none(), "REFERENCES orders (id) ON DELETE CASCADE") \
    X(category, "category", Text, NotNull, none(), "")                                        \
    X(weight, "weight", Real, NotNull, literal(0.0), "")                                      \
    X(pricePerKg, "price_per_kg", Integer, NotNull, literal(0), "")                           \
    X(subtotal, "subtotal", Integer, NotNull, literal(0), "")                                 \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

// Service lines: quantity starts at 1 and pricing_type at the fixed code. Subtotal is a stored
// column that defaults to 0, and nothing in the schema ties it to price times quantity.
#define QV_ORDER_SERVICES_COLUMNS(X)                                                          \
    X(id, "id", Text, NotNull, uuid(), "")                                                    \
    X(businessId, "business_id", Text, NotNull, none(), "")                                   \
    X(orderId, "order_id", Text, NotNull, none(), "REFERENCES orders (id) ON DELETE CASCADE") \
    X(serviceName, "service_name", Text, NotNull, none(), "")                                 \
    X(price, "price", Integer, NotNull, literal(0), "")                                       \
    X(pricingType, "pricing_type", Text, NotNull, literal(codes::pricingType::fixed), "")     \
    X(quantity, "quantity", Integer, NotNull, literal(1), "")                                 \
    X(subtotal, "subtotal", Integer, NotNull, literal(0), "")                                 \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

// Add-on lines: inventory_item_id may be null and references inventory_items, which the registry
// lists before order_add_ons. inventory_linked is a separate flag that defaults to false, and no
// constraint makes the flag and the id agree.
#define QV_ORDER_ADD_ONS_COLUMNS(X)                                                           \
    X(id, "id", Text, NotNull, uuid(), "")                                                    \
    X(businessId, "business_id", Text, NotNull, none(), "")                                   \
    X(orderId, "order_id", Text, NotNull, none(), "REFERENCES orders (id) ON DELETE CASCADE") \
    X(productName, "product_name", Text, NotNull, none(), "")                                 \
    X(quantity, "quantity", Integer, NotNull, literal(1), "")                                 \
    X(unitPrice, "unit_price", Integer, NotNull, literal(0), "")                              \
    X(totalPrice, "total_price", Integer, NotNull, literal(0), "")                            \
    X(inventoryLinked, "inventory_linked", Boolean, NotNull, literal(false), "")              \
    X(inventoryItemId, "inventory_item_id", Text, Null, none(), "REFERENCES inventory_items (id)") \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

// Payments: amount is NOT NULL with no default, so every insert must supply it. Method falls back
// to the cash enum name, payment_date falls back to the current time, and recorded_by must name a
// user.
#define QV_PAYMENTS_COLUMNS(X)                                                                \
    X(id, "id", Text, NotNull, uuid(), "")                                                    \
    X(businessId, "business_id", Text, NotNull, none(), "")                                   \
    X(orderId, "order_id", Text, NotNull, none(), "REFERENCES orders (id)")                   \
    X(amount, "amount", Integer, NotNull, none(), "")                                         \
    X(method, "method", Text, NotNull, literal(enumName(PaymentMethod::cash)), "")            \
    X(referenceNumber, "reference_number", Text, Null, none(), "")                            \
    X(paymentDate, "payment_date", DateTime, NotNull, now(), "")                              \
    X(recordedBy, "recorded_by", Text, NotNull, none(), "REFERENCES users (id)")              \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

struct OrderItem;
struct OrderService;
struct OrderAddOn;
struct Payment;

// The three line tables have no insert form: writers build them value by value.
struct OrderItemsCompanion {
    QV_COMPANION_MEMBERS(OrderItemsCompanion, OrderItem, QV_ORDER_ITEMS_COLUMNS, true)
};
struct OrderServicesCompanion {
    QV_COMPANION_MEMBERS(OrderServicesCompanion, OrderService, QV_ORDER_SERVICES_COLUMNS, true)
};
struct OrderAddOnsCompanion {
    QV_COMPANION_MEMBERS(OrderAddOnsCompanion, OrderAddOn, QV_ORDER_ADD_ONS_COLUMNS, true)
};

struct PaymentsCompanion {
    QV_COMPANION_MEMBERS(PaymentsCompanion, Payment, QV_PAYMENTS_COLUMNS, true)

    // The insert form: the columns required at insert as plain values.
    static PaymentsCompanion insert(QString businessId, QString orderId, qint64 amount, QString recordedBy)
    {
        // Sets exactly the four NOT NULL columns without a default: business, order, amount and
        // recorder. The id, method, payment_date and sync_status are left unset for their column
        // defaults, and reference_number stays null. Example: insert(b, o, 500, u) gives a cash
        // payment of 500 dated now.
        PaymentsCompanion c;
        c.businessId = std::move(businessId);
        c.orderId = std::move(orderId);
        c.amount = amount;
        c.recordedBy = std::move(recordedBy);
        return c;
    }
};

// Row records, each tied to its companion and built from the same column list, so the two cannot
// drift apart.
struct OrderItem {
    QV_ROW_MEMBERS(OrderItem, OrderItemsCompanion, QV_ORDER_ITEMS_COLUMNS)
};
struct OrderService {
    QV_ROW_MEMBERS(OrderService, OrderServicesCompanion, QV_ORDER_SERVICES_COLUMNS)
};
struct OrderAddOn {
    QV_ROW_MEMBERS(OrderAddOn, OrderAddOnsCompanion, QV_ORDER_ADD_ONS_COLUMNS)
};
struct Payment {
    QV_ROW_MEMBERS(Payment, PaymentsCompanion, QV_PAYMENTS_COLUMNS)
};

// Table declarations from the same column lists; their sync modes and indexes are given in
// order_lines.cpp.
QV_DECLARE_TABLE(OrderItemsTable, OrderItem, QV_ORDER_ITEMS_COLUMNS)
QV_DECLARE_TABLE(OrderServicesTable, OrderService, QV_ORDER_SERVICES_COLUMNS)
QV_DECLARE_TABLE(OrderAddOnsTable, OrderAddOn, QV_ORDER_ADD_ONS_COLUMNS)
QV_DECLARE_TABLE(PaymentsTable, Payment, QV_PAYMENTS_COLUMNS)

} // namespace qv::db
