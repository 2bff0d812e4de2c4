#pragma once

// Keys of a queued payload that never leave this computer: the push reads
// them and sends the change without them.

#include <QLatin1String>

namespace qv::codes::queueKey {

// The order status a change replaced: the cloud takes it only over that one.
inline constexpr QLatin1String fromStatus{"fromStatus"};
// Order statuses over which the change does not apply (a list).
inline constexpr QLatin1String unlessStatus{"unlessStatus"};
// True: the change does not apply to a row deleted in the cloud.
inline constexpr QLatin1String unlessDeleted{"unlessDeleted"};
// True: the change does not apply to a row whose release date is set in
// the cloud (a completion's own date never goes over one set elsewhere).
inline constexpr QLatin1String unlessReleased{"unlessReleased"};
// A token naming the stock movements that follow the change and wait for
// the cloud to take it; each of them carries it under `afterChange`.
inline constexpr QLatin1String stockBack{"stockBack"};
inline constexpr QLatin1String afterChange{"afterChange"};

} // namespace qv::codes::queueKey
