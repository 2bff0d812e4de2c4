/*
 * Describes the local-only shifts table, indexed by user then clock-in time.
 */
#include "core/database/tables/shifts.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(Shift, ShiftsCompanion, "shifts", QV_SHIFTS_COLUMNS, localOnly(),
                     {indexOn("idx_shifts_user_clock_in", {"user_id", "clock_in"})})
}
