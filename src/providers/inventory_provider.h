#pragma once

#include "core/database/tables/inventory.h"
#include "core/state/container.h"

#include <vector>

namespace qv {

// The signed-in business's inventory items that are not deleted; while a
// branch is active, only that branch's own items (items kept for all
// branches are then left out). In the database's order. Disposed when
// nothing watches it; re-read whenever the inventory is written.
extern const state::FutureProvider<std::vector<db::InventoryItem>> inventoryListProvider;

} // namespace qv
