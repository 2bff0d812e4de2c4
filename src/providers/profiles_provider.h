#pragma once

#include "core/database/tables/users.h"
#include "core/state/container.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The people of the offline shop whose PIN sign-in is due.
struct OfflineProfiles {
    // The business's users that have a PIN, in the order they were stored.
    std::vector<db::User> profiles;
    // The business's owner, with or without a PIN; the first one stored.
    std::optional<db::User> owner;
};

// The profiles of the signed-in (or PIN-due) business, read again when the
// users table is written; empty without a business.
extern const state::FutureProvider<OfflineProfiles> offlineProfilesProvider;

// Whether this computer already holds a shop that works offline, that is a
// user with a PIN of any business. Start-up then opens the PIN sign-in, and
// a second first-run setup would leave one of the two shops unreachable.
extern const state::FutureProvider<bool> offlineShopExistsProvider;

// The profile whose PIN was last sent for checking. The PIN screen built
// after a failed check (the spinner stands in for it meanwhile) selects it
// again.
extern const state::StateProvider<QString> lastPinProfileProvider;

} // namespace qv
