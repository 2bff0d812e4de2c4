#pragma once

// The writes of the expense book. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): the row, its
// audit line and its queue item commit together or not at all.

#include "core/database/app_database.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace qv::db {

// An expense write that was refused or found no row; its message is shown
// as it is.
class ExpenseError : public std::runtime_error {
public:
    explicit ExpenseError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

struct NewExpense {
    QString businessId{};
    qint64 amount = 0;
    QString category{};
    QString description{};
    QString recordedBy{};
    QDateTime expenseDate{};
    QString paymentMethod{};
    // The branch of this computer, else the member's assigned branch; when
    // both are empty the business's first live branch, else none.
    QString activeBranchId{};
    QString assignedBranchId{};
};

// Inserts the expense as pending, writes "Recorded expense for <category
// code>" and queues the row ("CREATE"). Refuses an amount of zero or less.
Expense writeNewExpense(Transaction &tx, const NewExpense &expense);

// Marks the expense voided with its reason, writes "Voided expense #<id>"
// with the reason and queues the row ("UPDATE"). Throws, having written
// nothing, when no row has the id.
Expense writeExpenseVoid(Transaction &tx, const QString &id, const QString &businessId, const QString &reason,
                         const QString &employeeId);

// Marks the expense deleted (the row stays), writes "Deleted expense #<id>"
// and queues the row ("DELETE"). Throws, having written nothing, when no row
// has the id.
Expense writeExpenseDelete(Transaction &tx, const QString &id, const QString &businessId, const QString &employeeId);

} // namespace qv::db
