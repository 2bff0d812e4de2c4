/*
 * Registers the sync_queue table's description, marked localOnly(), with an index on status.
 */
#include "core/database/tables/sync_queue.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(SyncQueueData, SyncQueueCompanion, "sync_queue", QV_SYNC_QUEUE_COLUMNS, localOnly(),
                     {indexOn("idx_sync_queue_status", {"status"})})
}
