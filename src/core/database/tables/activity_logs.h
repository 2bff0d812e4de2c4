/*
 * Declares the activity_logs table from its column list, along with an insert form, a row type and
 * a table type. Each line names the employee who acted through a reference to users. It may also
 * point at a related record and id, with a reason. The date defaults to the database clock and the
 * id to a uuid.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The audit trail, written only through db::logActivity (activity_log.h),
// inside the transaction of the write a line records. Local only: never
// queued for the cloud.
#define QV_ACTIVITY_LOGS_COLUMNS(X)                                                 \
    X(id, "id", Text, NotNull, uuid(), "")                                          \
    X(businessId, "business_id", Text, NotNull, none(), "")                         \
    X(employeeId, "employee_id", Text, NotNull, none(), "REFERENCES users (id)")    \
    X(action, "action", Text, NotNull, none(), "")                                  \
    X(relatedRecord, "related_record", Text, Null, none(), "")                      \
    X(relatedId, "related_id", Text, Null, none(), "")                              \
    X(date, "date", DateTime, NotNull, now(), "")                                   \
    X(reason, "reason", Text, Null, none(), "")                                     \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

// Declared ahead so that the companion, defined first, can name the row type.
struct ActivityLog;

struct ActivityLogsCompanion {
    QV_COMPANION_MEMBERS(ActivityLogsCompanion, ActivityLog, QV_ACTIVITY_LOGS_COLUMNS, true)

    static ActivityLogsCompanion insert(QString businessId, QString employeeId, QString action)
    {
        // These three columns are the only ones that are neither nullable nor defaulted. The id,
        // date and sync status fall back to their defaults.
        ActivityLogsCompanion c;
        c.businessId = std::move(businessId);
        c.employeeId = std::move(employeeId);
        c.action = std::move(action);
        return c;
    }
};

struct ActivityLog {
    QV_ROW_MEMBERS(ActivityLog, ActivityLogsCompanion, QV_ACTIVITY_LOGS_COLUMNS)
};

QV_DECLARE_TABLE(ActivityLogsTable, ActivityLog, QV_ACTIVITY_LOGS_COLUMNS)

} // namespace qv::db
