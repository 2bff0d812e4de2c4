#pragma once

#include "core/database/app_database.h"
#include "core/state/container.h"
// The backend holders, for the files that reach every shared holder here.
#include "providers/supabase_provider.h"

namespace qv {

// The one database object over the lazily opened connection: making it
// touches no file; the first query opens (or creates, or upgrades) it.
// Lives as long as the container.
extern const state::Provider<db::AppDatabase *> databaseProvider;

} // namespace qv
