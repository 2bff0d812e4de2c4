#pragma once

#include "core/state/container.h"

namespace qv {

// How many records the signed-in business keeps, over all its branches.
struct RecordCounts {
    qint64 customers = 0; // not deleted
    qint64 orders = 0;    // not deleted
    qint64 services = 0;  // active
    qint64 items = 0;     // inventory items not deleted

    bool operator==(const RecordCounts &) const = default;
};

// The counts, read when built; the More menu invalidates it to read again.
// All 0 without a business.
extern const state::FutureProvider<RecordCounts> recordCountsProvider;

} // namespace qv
