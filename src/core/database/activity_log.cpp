/*
 * Builds one audit row from an ActivityLine and inserts it in the caller's transaction.
 */
#include "core/database/activity_log.h"

#include "core/utils/clock.h"

namespace qv::db {

void logActivity(Transaction &tx, const ActivityLine &line)
{
    auto row = ActivityLogsCompanion::insert(line.businessId, line.employeeId, line.action);
    // Each line gets a fresh random id.
    row.id = Ids::uuidV4();
    row.relatedId = line.relatedId;
    row.relatedRecord = line.relatedRecord;
    row.reason = line.reason;
    row.date = line.date.isValid() ? line.date : Clock::now();
    tx.insert(row);
}

} // namespace qv::db
