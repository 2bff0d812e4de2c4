#include "core/database/tables/order_lines.h"

namespace qv::db {
// The three line tables go with their order: a delete on orders wakes their watchers.
QV_DEFINE_TABLE_DESCRIPTION(OrderItem, OrderItemsCompanion, "order_items", QV_ORDER_ITEMS_COLUMNS, syncedChildOf("orders"),
                     {indexOn("idx_order_items_order", {"order_id"})}, QStringLiteral("orders"))
// A name's lines in stored order: the most availed services, and the
// analytics tallies looking for a name's first counted line.
QV_DEFINE_TABLE_DESCRIPTION(OrderService, OrderServicesCompanion, "order_services", QV_ORDER_SERVICES_COLUMNS,
                     syncedChildOf("orders"),
                     {indexOn("idx_order_services_order", {"order_id"}),
                      indexOn("idx_order_services_business_name", {"business_id", "service_name"})},
                     QStringLiteral("orders"))
QV_DEFINE_TABLE_DESCRIPTION(OrderAddOn, OrderAddOnsCompanion, "order_add_ons", QV_ORDER_ADD_ONS_COLUMNS,
                     syncedChildOf("orders"),
                     {indexOn("idx_order_add_ons_order", {"order_id"}),
                      indexOn("idx_order_add_ons_business_name", {"business_id", "product_name"})},
                     QStringLiteral("orders"))
// Payments belong to their order for the sync, but a deleted order leaves them
// in place, so their watchers are not woken by it. The reports read a
// period's payments by date.
QV_DEFINE_TABLE_DESCRIPTION(Payment, PaymentsCompanion, "payments", QV_PAYMENTS_COLUMNS, syncedChildOf("orders"),
                     {indexOn("idx_payments_order", {"order_id"}),
                      indexOn("idx_payments_business_date", {"business_id", "payment_date"})})
}
