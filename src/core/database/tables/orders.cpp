#include "core/database/tables/orders.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(Order, OrdersCompanion, "orders", QV_ORDERS_COLUMNS)
}
