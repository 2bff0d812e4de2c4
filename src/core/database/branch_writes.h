#pragma once

// The writes of the branch screen. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): the row and
// its queue item commit together or not at all.

#include "core/database/app_database.h"

#include <QString>

#include <stdexcept>

namespace qv::db {

// A branch write that was refused or found no row; its message is shown as
// it is.
class BranchError : public std::runtime_error {
public:
    explicit BranchError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A new branch of the business with the name and address trimmed (an empty
// address is stored as the empty text), queued as "CREATE".
Branch writeNewBranch(Transaction &tx, const QString &businessId, const QString &name, const QString &address);

// Writes the trimmed name and address, the time and the pending mark of the
// business's branch with this id, and queues the row as read back
// ("UPDATE"). Throws when the business has no such branch, having written
// nothing.
Branch writeBranchUpdate(Transaction &tx, const QString &businessId, const QString &id, const QString &name,
                         const QString &address);

// Marks the business's branch deleted and pending, its update time
// unchanged, and queues `shown` (the branch as the screen showed it) with
// those two marks ("DELETE"). The row stays, and so do its orders. Throws
// when the business has no such branch, having written nothing.
Branch writeBranchSoftDelete(Transaction &tx, const QString &businessId, const Branch &shown);

} // namespace qv::db
