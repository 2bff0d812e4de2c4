/*
 * Reads the signed-in business's expenses for the list and for the period totals, and records,
 * voids and deletes them through SyncedWriteNotifier's write. Both readers watch the database, the
 * business id and the active branch, so a change to any of them reads again. The list follows its
 * query's tables. The periods reader registers the tables its read reports, plus a rebuild for the
 * next day. ExpenseNotifier reads the active branch only when an expense is recorded, and each
 * write body runs inside one transaction.
 */
#include "providers/expense_provider.h"

#include "core/database/branch_writes.h"
#include "core/database/app_database.h"
#include "core/database/expense_writes.h"
#include "core/expenses/expense_rules.h"
#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/rebuild_on_new_day.h"

#include <QPointer>

namespace qv {

namespace {

// Where each period begins at `now`, in the periods' order.
std::vector<QDateTime> periodStarts(const QDateTime &now)
{
    // The order here must match expenses::ExpensePeriod, because the reader returns its entries in
    // the order of these starts.
    return {expenses::periodStart(expenses::ExpensePeriod::today, now),
            expenses::periodStart(expenses::ExpensePeriod::weekly, now),
            expenses::periodStart(expenses::ExpensePeriod::monthly, now)};
}

} // namespace

const state::FutureProvider<std::vector<db::Expense>> expenseListProvider{
    "expenseListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Expense>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        const auto &t = database->expenses();
        db::Expr where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        // Only a non-empty branch id narrows the query: with no active branch, every row of the
        // business is listed, including rows of no branch.
        if (!branchId.isEmpty())
            where = where && t.branchId.eq(branchId);
        db::SelectOptions query;
        query.where = where;
        query.orderBy.push_back(t.expenseDate.desc());
        // watchSelect ties this reader to the query's tables, so writes to expenses make it read
        // again.
        auto read = state::watchSelect<db::Expense>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProvider<std::vector<db::ExpensePeriodRows>> expensePeriodsProvider{
    "expensePeriodsProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::ExpensePeriodRows>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // One instant serves both the period starts and the next-day rebuild, so the two agree on
        // which day it is.
        const QDateTime now = Clock::now();
        auto read = db::expensesSince(*database, businessId, branchId, periodStarts(now));
        db::Watched<std::vector<db::ExpensePeriodRows>> periods = co_await read;
        // If the provider was disposed while the read ran, it returns here without registering
        // table watches or a midnight rebuild on a dead ref.
        if (!ref.mounted())
            co_return std::vector<db::ExpensePeriodRows>{};
        state::rebuildOnTables(ref, database, std::move(periods.tables));
        rebuildOnNewDay(ref, now);
        co_return std::move(periods.value);
    }};

QString expenseUserId(const AuthState &auth)
{
    // The backend account wins when one is signed in; otherwise the local user's id is used.
    return auth.currentUser ? auth.currentUser->id : auth.localUserId;
}

using Idle = state::AsyncValue<std::monostate>;

ExpenseNotifier::ExpenseNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifier(database)
    , _ref(std::move(ref))
{
}

QCoro::Task<db::Expense> ExpenseNotifier::addExpense(qint64 amount, QString businessId, QString category,
                                                      QString description, QString recordedBy, QDateTime expenseDate,
                                                      QString paymentMethod)
{
    // The branch is read, not watched: it is taken once, when the expense is recorded, and a later
    // branch switch does not rebuild this notifier.
    const ActiveBranchState branch = _ref.read(activeBranchProvider);
    db::NewExpense expense{
        .businessId = businessId,
        .amount = amount,
        .category = category,
        .description = description,
        .recordedBy = recordedBy,
        .expenseDate = expenseDate,
        .paymentMethod = paymentMethod,
        .activeBranchId = branch.activeBranchId,
        .assignedBranchId = branch.assignedBranchId,
    };
    auto body = [expense](db::Transaction &tx) {
        // The branch check runs in the same transaction as the insert, so both see the same
        // database state and commit or fail together.
        db::requireLiveBranch(tx, expense.activeBranchId, expense.assignedBranchId);
        return db::writeNewExpense(tx, expense);
    };
    auto writing = write<db::Expense>(std::move(body));
    db::Expense row = co_await writing;
    co_return row;
}

QCoro::Task<> ExpenseNotifier::voidExpense(QString id, QString businessId, QString reason, QString employeeId)
{
    auto body = [=](db::Transaction &tx) { return db::writeExpenseVoid(tx, id, businessId, reason, employeeId); };
    auto committed = write<void>(std::move(body), WriteProgress::kept);
    co_await committed;
}

QCoro::Task<> ExpenseNotifier::deleteExpense(QString id, QString businessId, QString employeeId)
{
    auto body = [=](db::Transaction &tx) { return db::writeExpenseDelete(tx, id, businessId, employeeId); };
    auto committed = write<void>(std::move(body), WriteProgress::kept);
    co_await committed;
}

const state::NotifierProvider<ExpenseNotifier> expenseNotifierProvider{
    "expenseNotifierProvider",
    [](state::Ref ref) {
        // Watching the database makes a new database yield a new notifier; KeepAlive keeps the
        // notifier while no screen watches it.
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<ExpenseNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
