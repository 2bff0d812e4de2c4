#pragma once

#include "core/state/container.h"

#include <QDateTime>

namespace qv {

// For a holder whose figures run up to the day read at `now`: it runs again
// a moment after the next local midnight, as it does after a write to a
// table it reads, so what it shows moves to the new day by itself.
void rebuildAtMidnight(const state::Ref &ref, const QDateTime &now);

} // namespace qv
