#pragma once

// The one writer of the audit trail. A write that leaves an audit line calls
// logActivity inside its own transaction (AppDatabase::syncedWrite), so the
// line commits or rolls back with the rows and queue items it speaks of.

#include "core/database/app_database.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv::db {

struct ActivityLine {
    QString action{};
    QString businessId{};
    QString employeeId{};
    std::optional<QString> relatedId{};
    // One of codes::relatedRecord.
    std::optional<QString> relatedRecord{};
    std::optional<QString> reason{};
    // The time of the write it records; the clock's now when left empty.
    QDateTime date{};
};

// Inserts the line in `tx`. Local only: never queued for the cloud.
void logActivity(Transaction &tx, const ActivityLine &line);

} // namespace qv::db
