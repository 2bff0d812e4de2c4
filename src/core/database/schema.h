#pragma once

#include "core/database/table_description.h"

#include <vector>

namespace qv::db {

// The version a file has once opened by this program.
constexpr int kSchemaVersion = 24;

// Every table, in create order: the create step walks this list.
const std::vector<const TableDescription *> &schemaTables();

} // namespace qv::db
