#include "core/database/tables/inventory.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(InventoryItem, InventoryItemsCompanion, "inventory_items", QV_INVENTORY_ITEMS_COLUMNS)
QV_DEFINE_TABLE_SPEC(InventoryMovement, InventoryMovementsCompanion, "inventory_movements", QV_INVENTORY_MOVEMENTS_COLUMNS)
}
