#include "core/database/tables/orders.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(Order, OrdersCompanion, "orders", QV_ORDERS_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_orders_business_branch_created", {"business_id", "branch_id", "created_at"}),
                      indexOn("idx_orders_business_created", {"business_id", "created_at"}),
                      indexOn("idx_orders_customer", {"customer_id"}),
                      lowerCaseIndexOn("idx_orders_order_number_lower", "order_number"),
                      lowerCaseIndexOn("idx_orders_claim_number_lower", "claim_number")})
}
