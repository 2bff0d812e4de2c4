#pragma once

#include "core/database/tables/customers.h"
#include "core/state/container.h"

#include <vector>

namespace qv {

// The signed-in business's customers that are not deleted, newest first.
// Disposed when nothing watches it; re-read whenever customers are written.
extern const state::FutureProvider<std::vector<db::Customer>> customerListProvider;

} // namespace qv
