#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The signed-in business's customers that are not deleted, newest first.
// Disposed when nothing watches it; re-read whenever customers are written.
extern const state::FutureProvider<std::vector<db::Customer>> customerListProvider;

// The signed-in business's customers among `ids` that are not deleted, in
// no set order: what a list of orders needs to name their customers, without
// reading every customer. Pass the ids sorted and once each (customerIdsOf),
// so one list of orders is one key. Re-read whenever customers are written;
// dropped when nothing watches it.
extern const state::FutureProviderFamily<std::vector<db::Customer>, QStringList> customersOfProvider;
// The customer ids of `orders`, sorted, each once: a key of customersOfProvider.
QStringList customerIdsOf(const std::vector<db::Order> &orders);

// One customer by id; none when missing or soft-deleted. Follows every write
// to customers; dropped when nothing watches it.
extern const state::FutureProviderFamily<std::optional<db::Customer>, QString> customerByIdProvider;

// A customer's orders of every branch that are neither completed, cancelled
// nor deleted, newest first. Follows every write to orders.
extern const state::FutureProviderFamily<std::vector<db::Order>, QString> customerOpenOrdersProvider;

} // namespace qv
