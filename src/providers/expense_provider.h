#pragma once

#include "core/database/queries_expenses.h"
#include "core/database/tables/expenses.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QDateTime>
#include <QString>
#include <QCoro/QCoroTask>

#include <variant>
#include <vector>

namespace qv {

struct AuthState;

// The signed-in business's expenses that are not deleted, newest expense
// date first; while a branch is active only that branch's rows (rows of no
// branch are then left out). Voided rows stay. Re-read whenever expenses are
// written; disposed when nothing watches it.
extern const state::FutureProvider<std::vector<db::Expense>> expenseListProvider;

// What the expenses screen lists: the rows of expenseListProvider dated from
// the start of each period on, with their total, one entry per
// expenses::ExpensePeriod in its order. Read together on the database's
// thread, each period's start taken at each read; re-read whenever expenses
// are written and a moment after midnight; disposed when nothing watches it.
extern const state::FutureProvider<std::vector<db::ExpensePeriodRows>> expensePeriodsProvider;

// The person an expense write names: the backend account, or in an offline
// session the local user.
QString expenseUserId(const AuthState &auth);

namespace db {
class AppDatabase;
} // namespace db

// Records, voids and deletes expenses; each write, its audit line and its
// queue item commit together. Its state: done (data), recording (loading)
// or the failure of the last record (error). Every operation throws its
// failure; the screen shows it.
class ExpenseNotifier : public SyncedWriteNotifier {
public:
    ExpenseNotifier(db::AppDatabase *database, state::Ref ref);

    // Records an expense in the active branch (else the member's, else the
    // business's first branch, else none); refuses an amount of zero or less.
    QCoro::Task<db::Expense> addExpense(qint64 amount, QString businessId, QString category, QString description,
                                        QString recordedBy, QDateTime expenseDate, QString paymentMethod);
    // Marks the expense voided with the reason; the state is left as it is.
    QCoro::Task<> voidExpense(QString id, QString businessId, QString reason, QString employeeId);
    // Marks the expense deleted; the state is left as it is.
    QCoro::Task<> deleteExpense(QString id, QString businessId, QString employeeId);

private:
    state::Ref _ref;
};

extern const state::NotifierProvider<ExpenseNotifier> expenseNotifierProvider;

} // namespace qv
