/*
 * Holds the branch screen's writes (create, update of name and address, soft delete) and the check
 * that refuses new work in a deleted branch. Update and soft delete first look the row up by id
 * and business id together through requireBranch, so a branch of another business counts as not
 * found and nothing is written. Each write stores the row and its sync queue item through the
 * caller's transaction, so both commit or neither does.
 */
#include "core/database/branch_writes.h"

#include "core/constants/codes.h"
#include "core/utils/clock.h"

namespace qv::db {

namespace op = codes::syncOperation;

namespace {

// Matching on both columns makes an id that belongs to another business look missing.
Expr branchOf(const QString &businessId, const QString &id)
{
    return Col(QStringLiteral("id")).eq(id) && Col(QStringLiteral("business_id")).eq(businessId);
}

Branch requireBranch(Transaction &tx, const QString &businessId, const QString &id)
{
    SelectOptions query;
    query.where = branchOf(businessId, id);
    std::optional<Branch> row = tx.selectFirst<Branch>(query);
    if (!row)
        throw BranchError(QStringLiteral("Branch not found."));
    return *row;
}

} // namespace

Branch writeNewBranch(Transaction &tx, const QString &businessId, const QString &name, const QString &address)
{
    if (businessId.isEmpty())
        throw BranchError(QStringLiteral("No business is signed in."));
    const QDateTime now = Clock::now();
    auto row = BranchesCompanion::insert(businessId, name.trimmed());
    row.id = Ids::uuidV4();
    row.address = std::optional<QString>(address.trimmed());
    row.createdAt = now;
    row.updatedAt = now;
    return tx.insertSynced(row, op::create);
}

Branch writeBranchUpdate(Transaction &tx, const QString &businessId, const QString &id, const QString &name,
                         const QString &address, const std::optional<branches::BranchTexts> &opened)
{
    const Branch current = requireBranch(tx, businessId, id);
    BranchesCompanion changes;
    // With no opened texts both fields are written; otherwise, e.g. opened name "Main" and typed "
    // Main ", the trimmed texts match and the name is left out.
    if (!opened || name.trimmed() != opened->name.trimmed())
        changes.name = name.trimmed();
    if (!opened || address.trimmed() != opened->address.trimmed())
        changes.address = std::optional<QString>(address.trimmed());
    // Nothing differs, so the stored row comes back with its time, mark and queue untouched.
    if (changes.toColumns().empty())
        return current;
    changes.updatedAt = Clock::now();
    changes.syncStatus = QString(codes::syncStatus::pending);
    std::optional<Branch> stored = tx.updateSynced(changes, id, op::update);
    if (!stored)
        throw BranchError(QStringLiteral("Branch not found."));
    return *stored;
}

Branch writeBranchSoftDelete(Transaction &tx, const QString &businessId, const Branch &shown)
{
    requireBranch(tx, businessId, shown.id);
    BranchesCompanion changes;
    changes.syncStatus = QString(codes::syncStatus::pending);
    changes.isDeleted = true;
    // Matching by id alone is enough here because requireBranch has already tied the id to this
    // business.
    tx.update(changes, Col(QStringLiteral("id")).eq(shown.id));
    // The branch as the card showed it, with only the two marks changed: its
    // update time stays what it was.
    const Branch marked = shown.copyWith(changes);
    tx.queueSync(op::remove, marked.toJson(), shown.id, Branch::shape().sqlName);
    return marked;
}

bool isDeletedBranch(Transaction &tx, const QString &branchId)
{
    if (branchId.isEmpty())
        return false;
    SelectOptions query;
    query.where = Col(QStringLiteral("id")).eq(branchId);
    const std::optional<Branch> row = tx.selectFirst<Branch>(query);
    // A missing row gives false, as does an empty id above.
    return row && row->isDeleted;
}

void requireLiveBranch(Transaction &tx, const QString &branchId, const QString &otherBranchId)
{
    // The second id defaults to empty, which isDeletedBranch treats as not deleted.
    if (isDeletedBranch(tx, branchId) || isDeletedBranch(tx, otherBranchId))
        throw BranchError(kBranchDeleted);
}

} // namespace qv::db
