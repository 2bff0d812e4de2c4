/*
 * Registers the branches table, synced and deleted softly, indexed by business.
 */
#include "core/database/tables/branches.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(Branch, BranchesCompanion, "branches", QV_BRANCHES_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_branches_business", {"business_id"})})
}
