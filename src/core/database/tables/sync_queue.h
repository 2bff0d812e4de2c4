#pragma once

#include "core/database/record.h"

namespace qv::db {

// Local writes waiting to be pushed to the backend. The key is SQLite's own
// and, with AUTOINCREMENT, never reused: a higher id is always a later insert.
#define QV_SYNC_QUEUE_COLUMNS(X)                                                          \
    X(id, "id", Integer, NotNull, autoIncrement(), "PRIMARY KEY AUTOINCREMENT")           \
    X(recordId, "record_id", Text, NotNull, none(), "")                                   \
    X(targetTable, "target_table", Text, NotNull, none(), "")                             \
    X(operation, "operation", Text, NotNull, none(), "")                                  \
    X(payload, "payload", Text, NotNull, none(), "")                                      \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                              \
    X(retryCount, "retry_count", Integer, NotNull, literal(0), "")                        \
    X(lastError, "last_error", Text, Null, none(), "")                                    \
    X(status, "status", Text, NotNull, literal(codes::syncStatus::pending), "")

struct SyncQueueData;

struct SyncQueueCompanion {
    QV_COMPANION_MEMBERS(SyncQueueCompanion, SyncQueueData, QV_SYNC_QUEUE_COLUMNS, false)

    // The insert form: the four values every queued change gives.
    static SyncQueueCompanion insert(QString operation, QString payload, QString recordId, QString targetTable)
    {
        SyncQueueCompanion c;
        c.operation = std::move(operation);
        c.payload = std::move(payload);
        c.recordId = std::move(recordId);
        c.targetTable = std::move(targetTable);
        return c;
    }
};

struct SyncQueueData {
    QV_ROW_MEMBERS(SyncQueueData, SyncQueueCompanion, QV_SYNC_QUEUE_COLUMNS)
};

QV_DECLARE_TABLE(SyncQueueTable, SyncQueueData, QV_SYNC_QUEUE_COLUMNS)

} // namespace qv::db
