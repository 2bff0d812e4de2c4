#pragma once

#include "core/database/sql_value.h"
#include "core/state/container.h"
// The backend holders, for the files that reach every shared holder here.
#include "providers/supabase_provider.h"

namespace qv {

namespace db {
class AppDatabase;
}

// The one database object over the lazily opened connection: making it
// touches no file; the first query opens (or creates, or upgrades) it.
// Lives as long as the container.
extern const state::Provider<db::AppDatabase *> databaseProvider;

// Why this computer's shop data file cannot be used (another program's
// file, or a damaged one), once the database found out; none while it can.
extern const state::Provider<std::optional<db::UnusableFile>> dataFileProblemProvider;

// Makes `container` use `database` (which must outlive it) instead of one
// over the data folder's file: a second program context in one process
// keeps its own file this way. Call before the holder is first read.
void useDatabase(state::ProviderContainer &container, db::AppDatabase &database);

} // namespace qv
