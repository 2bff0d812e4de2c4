#pragma once

#include "core/state/container.h"

#include <QDateTime>

#include <chrono>

namespace qv {

// How often a holder of today's figures looks whether the local date has
// moved on. A timer counts only the time the computer is awake, so after a
// night asleep or a change of the clock the midnight timer is hours off;
// this check finds the new day within the interval.
inline constexpr std::chrono::milliseconds kDayCheckInterval{60'000};

// The interval of that check (kDayCheckInterval); tests shorten it, since
// moving the program's clock does not move a timer's wait. Read when a
// holder's build starts its check.
extern const state::Provider<std::chrono::milliseconds> dayCheckIntervalProvider;
void useDayCheckInterval(state::ProviderContainer &container, std::chrono::milliseconds interval);

// For a holder whose figures run up to the day read at `now`: it runs again,
// as it does after a write to a table it reads, once the local date differs
// from that day. It looks at the next local midnight, every
// dayCheckIntervalProvider and when the program becomes active, and only for
// as long as this build of the holder lives.
void rebuildOnNewDay(const state::Ref &ref, const QDateTime &now);

} // namespace qv
