#pragma once

#include "core/database/sql_value.h"

namespace qv::db {

// Another connection held the file past the busy timeout (SQLITE_BUSY or
// SQLITE_LOCKED, any extended code).
bool fileWasBusy(const SqliteException &failure);

} // namespace qv::db
