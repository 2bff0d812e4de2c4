#pragma once

// The writes of the branch screen. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): the row and
// its queue item commit together or not at all.

#include "core/branches/branch_rules.h"
#include "core/database/app_database.h"

#include <QString>

#include <optional>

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
// business's branch with this id, and queues what it wrote ("UPDATE").
// Given what the form opened with, only a text that differs from it is
// written and queued, so another computer's change of the other stands;
// when neither differs, nothing is written. Throws when the business has no
// such branch, having written nothing.
Branch writeBranchUpdate(Transaction &tx, const QString &businessId, const QString &id, const QString &name,
                         const QString &address, const std::optional<branches::BranchTexts> &opened = std::nullopt);

// Marks the business's branch deleted and pending, its update time
// unchanged, and queues `shown` (the branch as the screen showed it) with
// those two marks ("DELETE"). The row stays, and so do its orders. Throws
// when the business has no such branch, having written nothing.
Branch writeBranchSoftDelete(Transaction &tx, const QString &businessId, const Branch &shown);

// The text of a write refused because its branch was deleted.
inline const QString kBranchDeleted = QStringLiteral("This branch has been deleted. Please choose another branch.");

// Whether the local row of this branch is there and marked deleted. A branch
// not here (yet) is not deleted: its row may still be on its way.
bool isDeletedBranch(Transaction &tx, const QString &branchId);

// Throws kBranchDeleted when a new order, expense or shift would go into a
// deleted branch (each id that is not empty is checked); rows queued or
// pulled are written elsewhere and never pass here. A payment is not
// checked: it is owed on an order that exists, whatever its branch.
void requireLiveBranch(Transaction &tx, const QString &branchId, const QString &otherBranchId = {});

} // namespace qv::db
