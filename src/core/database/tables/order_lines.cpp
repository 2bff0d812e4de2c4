#include "core/database/tables/order_lines.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(OrderItem, OrderItemsCompanion, "order_items", QV_ORDER_ITEMS_COLUMNS)
QV_DEFINE_TABLE_SPEC(OrderService, OrderServicesCompanion, "order_services", QV_ORDER_SERVICES_COLUMNS)
QV_DEFINE_TABLE_SPEC(OrderAddOn, OrderAddOnsCompanion, "order_add_ons", QV_ORDER_ADD_ONS_COLUMNS)
QV_DEFINE_TABLE_SPEC(Payment, PaymentsCompanion, "payments", QV_PAYMENTS_COLUMNS)
}
