#pragma once

#include "core/state/container.h"

#include <QString>
#include <QStringList>

namespace qv {

class SyncEngine;

// The one sync engine over the database and the backend client, for the
// life of the container. It reads the sign-in state of this container, and
// the holders that show a table it changed are refreshed here.
extern const state::Provider<SyncEngine *> syncEngineProvider;

// Starts pushing the queued local changes without waiting for it; a failed
// push leaves them queued for the next one.
void pushPendingInBackground(state::ProviderContainer &container);

// Refreshes the holders that show `table` ("all": every list holder, in a
// fixed order; "shop_services" and unknown names: none).
void invalidateSyncedHolders(state::ProviderContainer &container, const QString &table);

// The names of the holders refreshed for `table`, in order (for tests).
QStringList syncedHolderNames(const QString &table);

} // namespace qv
