#include "core/database/tables/activity_logs.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(ActivityLog, ActivityLogsCompanion, "activity_logs", QV_ACTIVITY_LOGS_COLUMNS)
}
