/*
 * Registers both stock tables. Items are synced, deleted softly and indexed by business and
 * branch. Movements are synced without a soft delete flag and are indexed by item and by business
 * and date.
 */
#include "core/database/tables/inventory.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(InventoryItem, InventoryItemsCompanion, "inventory_items", QV_INVENTORY_ITEMS_COLUMNS,
                     syncedSoftDelete(), {indexOn("idx_inventory_items_business_branch", {"business_id", "branch_id"})})
QV_DEFINE_TABLE_DESCRIPTION(InventoryMovement, InventoryMovementsCompanion, "inventory_movements",
                     QV_INVENTORY_MOVEMENTS_COLUMNS, synced(),
                     {indexOn("idx_inventory_movements_item", {"inventory_id"}),
                      indexOn("idx_inventory_movements_business_date", {"business_id", "date"})})
}
