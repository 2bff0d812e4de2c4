#pragma once

#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// One order by id, soft-deleted or not; none when there is no such order.
// Follows every write to the orders table; kept once made.
extern const state::FutureProviderFamily<std::optional<db::Order>, QString> orderDetailProvider;

// The lines and payments of one order in stored order, following every
// write to their table; dropped when nothing watches them.
extern const state::FutureProviderFamily<std::vector<db::OrderItem>, QString> orderItemsProvider;
extern const state::FutureProviderFamily<std::vector<db::OrderService>, QString> orderServicesProvider;
extern const state::FutureProviderFamily<std::vector<db::OrderAddOn>, QString> orderAddOnsProvider;
extern const state::FutureProviderFamily<std::vector<db::Payment>, QString> orderPaymentsProvider;

// The active branch's orders with something left to pay, completed ones
// included, cancelled and deleted ones left out, newest first; empty with
// no active branch. Follows every write to the orders table.
extern const state::FutureProvider<std::vector<db::Order>> unpaidOrdersProvider;

// How many orders that list holds and what is left to pay on them, counted
// from an index: what the frame's badge and home figures need, without the
// rows. Follows every write to the orders table.
struct UnpaidSummary {
    qint64 count = 0;
    qint64 total = 0;
    friend bool operator==(const UnpaidSummary &, const UnpaidSummary &) = default;
};
extern const state::FutureProvider<UnpaidSummary> unpaidSummaryProvider;

// The open delivery orders (neither completed nor cancelled, not deleted)
// of the active branch, or of every branch when none is active, newest
// first. Read once per build: invalidate it to read again.
extern const state::FutureProvider<std::vector<db::Order>> deliveryOrdersProvider;

} // namespace qv
