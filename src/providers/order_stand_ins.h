#pragma once

// Temporary: the order and dashboard holders the main frame and the More
// menu watch, until the order holders land under these names.

#include "core/database/app_database.h"
#include "core/state/container.h"

#include <vector>

namespace qv {

// The orders of the signed-in business (live, in the active branch when one
// is chosen), newest first; anew after every write to the orders table.
extern const state::FutureProvider<std::vector<db::Order>> orderListProvider;
// Live orders with a balance left that are not cancelled.
extern const state::FutureProvider<std::vector<db::Order>> unpaidOrdersProvider;
// Live delivery orders that are neither completed nor cancelled.
extern const state::FutureProvider<std::vector<db::Order>> deliveryOrdersProvider;

// The figures of the home content.
struct DashboardStats {
    std::vector<db::InventoryItem> lowStockItems;
};
extern const state::FutureProvider<DashboardStats> dashboardStatsProvider;

} // namespace qv
