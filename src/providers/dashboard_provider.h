#pragma once

#include "core/dashboard/dashboard_figures.h"
#include "core/state/container.h"

namespace qv {

// Today's figures of the active branch (DashboardStats,
// core/dashboard/dashboard_figures.h); the zero record while no branch is
// active. Re-runs by itself whenever orders, payments or stock items are
// written, here or by a pull. A failed read keeps the figures last shown
// (as the error's previous value) and goes to the debug log only.
extern const state::FutureProvider<DashboardStats> dashboardStatsProvider;

} // namespace qv
