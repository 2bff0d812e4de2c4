#pragma once

#include "core/dashboard/dashboard_figures.h"
#include "core/state/container.h"

namespace qv {

// Today's figures of the active branch (DashboardStats,
// core/dashboard/dashboard_figures.h); the zero record while no branch is
// active. Re-runs by itself whenever orders, payments or stock items are
// written, here or by a pull, and at midnight; never invalidated by hand.
// A failed read keeps the figures last shown
// (as the error's previous value) and goes to the debug log only.
extern const state::FutureProvider<DashboardStats> dashboardStatsProvider;

// The holder's value as it may be shown: a value kept through a change of
// database, business or branch (while the new figures load, or when their
// first read fails) is dropped, so the figures under a branch's name are
// always that branch's. Within one branch a failed read keeps the figures.
state::AsyncValue<DashboardStats> shownDashboardStats(state::ProviderContainer &container);

} // namespace qv
