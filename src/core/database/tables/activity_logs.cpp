/*
 * Registers the local-only activity_logs table, indexed by business and date.
 */
#include "core/database/tables/activity_logs.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(ActivityLog, ActivityLogsCompanion, "activity_logs", QV_ACTIVITY_LOGS_COLUMNS,
                     localOnly(), {indexOn("idx_activity_logs_business_date", {"business_id", "date"})})
}
