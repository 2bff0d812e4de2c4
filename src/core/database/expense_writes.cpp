/*
 * Expense-book writes: a create, a void and a soft delete. Each one inserts or updates the row,
 * then adds an activity line, then queues the sync item, all on the same Transaction. A refused
 * amount or a missing row throws ExpenseError. The helpers turn an update that changed no row, or
 * a queued row that is absent, into that error.
 */
#include "core/database/expense_writes.h"

#include "core/constants/codes.h"
#include "core/database/activity_log.h"
#include "core/expenses/expense_rules.h"
#include "core/utils/clock.h"

namespace qv::db {

namespace op = codes::syncOperation;

namespace {

// Every expense audit line names the expense as its related record; only voids pass a reason.
ActivityLine expenseLine(QString action, QString businessId, QString employeeId, QString expenseId,
                         std::optional<QString> reason = std::nullopt)
{
    return {.action = std::move(action),
            .businessId = std::move(businessId),
            .employeeId = std::move(employeeId),
            .relatedId = std::move(expenseId),
            .relatedRecord = QString(codes::relatedRecord::expense),
            .reason = std::move(reason)};
}

// Picks the branch in a fixed order: this computer's active branch, then the member's assigned
// branch, then the business's first branch not marked deleted. It returns nullopt when the
// business has none, which leaves the expense without a branch.
std::optional<QString> branchFor(Transaction &tx, const NewExpense &expense)
{
    if (!expense.activeBranchId.isEmpty())
        return expense.activeBranchId;
    if (!expense.assignedBranchId.isEmpty())
        return expense.assignedBranchId;
    // The first live branch in the table's own order.
    SelectOptions query;
    query.where = Col(QStringLiteral("business_id")).eq(expense.businessId) && Col(QStringLiteral("is_deleted")).eq(false);
    const std::optional<Branch> first = tx.selectFirst<Branch>(query);
    if (first)
        return first->id;
    return std::nullopt;
}

// Updates the one row with `id`; none changed means no such expense.
void requireChanged(Transaction &tx, const ExpensesCompanion &changes, const QString &id)
{
    // update returns the number of rows changed, so zero means the id matched nothing.
    if (tx.update(changes, Col(QStringLiteral("id")).eq(id)) == 0)
        throw ExpenseError(QStringLiteral("Expense not found."));
}

// Queues the stored row under `operation` and returns it; an absent row throws.
Expense queued(Transaction &tx, QLatin1String operation, const QString &id)
{
    std::optional<Expense> row = tx.queueRow<Expense>(operation, id);
    if (!row)
        throw ExpenseError(QStringLiteral("Expense not found."));
    return *row;
}

} // namespace

Expense writeNewExpense(Transaction &tx, const NewExpense &expense)
{
    // The amount rule runs before anything is inserted, so a refused amount leaves no row, line or
    // queue item.
    if (const auto refusal = expenses::amountRefusal(expense.amount))
        throw ExpenseError(*refusal);
    auto row = ExpensesCompanion::insert(expense.businessId, expense.amount, expense.category, expense.recordedBy);
    const QString id = Ids::uuidV4();
    row.id = id;
    row.branchId = branchFor(tx, expense);
    row.description = std::optional<QString>(expense.description);
    row.expenseDate = expense.expenseDate;
    row.paymentMethod = expense.paymentMethod;
    row.syncStatus = QString(codes::syncStatus::pending);
    tx.insert(row);
    logActivity(tx, expenseLine(QStringLiteral("Recorded expense for ") + expense.category, expense.businessId,
                                expense.recordedBy, id));
    // Queued after the insert and the activity line, so the queued row is the one just stored.
    return queued(tx, op::create, id);
}

Expense writeExpenseVoid(Transaction &tx, const QString &id, const QString &businessId, const QString &reason,
                         const QString &employeeId)
{
    ExpensesCompanion changes;
    changes.isVoided = true;
    changes.voidReason = std::optional<QString>(reason);
    changes.syncStatus = QString(codes::syncStatus::pending);
    requireChanged(tx, changes, id);
    logActivity(tx, expenseLine(QStringLiteral("Voided expense #") + id, businessId, employeeId, id, reason));
    // Only the void travels: another computer's change of the rest stands.
    std::optional<Expense> row = tx.queueChanges(changes, id);
    if (!row)
        throw ExpenseError(QStringLiteral("Expense not found."));
    return *row;
}

Expense writeExpenseDelete(Transaction &tx, const QString &id, const QString &businessId, const QString &employeeId)
{
    ExpensesCompanion changes;
    changes.isDeleted = true;
    changes.syncStatus = QString(codes::syncStatus::pending);
    // The row is updated before its activity line is written, so a missing id throws before any
    // line exists.
    requireChanged(tx, changes, id);
    logActivity(tx, expenseLine(QStringLiteral("Deleted expense #") + id, businessId, employeeId, id));
    return queued(tx, op::remove, id);
}

} // namespace qv::db
