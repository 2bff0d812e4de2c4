#pragma once

#include "core/database/app_database.h"
#include "core/state/container.h"

#include <vector>

namespace qv {

// The home dashboard's figures for the active branch. So far only what the
// main frame tests: the stock items at or below their minimum.
struct DashboardStats {
    std::vector<db::InventoryItem> lowStockItems;

    bool operator==(const DashboardStats &) const = default;
};

// Computed at its next read after an order or payment write (or an inbound
// change) invalidates it. The live stock items of the signed-in business,
// of the active branch or of no branch, at or below their minimum stock.
extern const state::FutureProvider<DashboardStats> dashboardStatsProvider;

} // namespace qv
