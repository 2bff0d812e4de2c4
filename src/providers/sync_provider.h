#pragma once

#include "core/state/container.h"

#include <QString>

namespace qv {

class SyncEngine;
struct SyncOptions;

// The one sync engine over the database and the backend client, for the
// life of the container. It reads the sign-in state of this container. The
// rows it stores are announced as every write is, so the holders that watch
// their tables follow a pull by themselves; none is refreshed by name.
extern const state::Provider<SyncEngine *> syncEngineProvider;
// The engine's timings: the defaults; tests put shorter ones in its place.
extern const state::Provider<SyncOptions> syncOptionsProvider;

// Starts pushing the queued local changes without waiting for it; a failed
// push leaves them queued for the next one.
void pushPendingInBackground(state::ProviderContainer &container);

} // namespace qv
