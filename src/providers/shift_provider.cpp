/*
 * Keeps the signed-in person's open shift in a state notifier and works out their worked time per
 * day, week and month. The notifier receives the business and the user when it is made and starts
 * reading the open shift at once. startShift checks the active branch, clocks in and reads the
 * shift back. endShift sums cash payments since clock-in, reconciles them, clocks out and reads
 * back. After each await, a QPointer guards against the notifier having been destroyed.
 */
#include "providers/shift_provider.h"

#include "core/database/branch_writes.h"
#include "core/database/app_database.h"
#include "core/expenses/expense_rules.h"
#include "core/utils/clock.h"

#include <algorithm>
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

#include <stdexcept>

namespace qv {

QString shiftUserId(const AuthState &auth)
{
    // When there is a backend account, its id wins over the local user id.
    return auth.currentUser ? auth.currentUser->id : auth.localUserId;
}

namespace {

ShiftState stateOf(std::optional<db::Shift> shift)
{
    ShiftState next;
    // hasActiveShift is derived from the optional itself, so the two cannot disagree.
    next.hasActiveShift = shift.has_value();
    next.activeShift = std::move(shift);
    return next;
}

} // namespace

ShiftNotifier::ShiftNotifier(db::AppDatabase *database, QString businessId, QString userId, state::Ref ref)
    : _database(database)
    , _businessId(std::move(businessId))
    , _userId(std::move(userId))
    , _ref(std::move(ref))
{
    // Not awaited: until the read finishes, the state stays at its default, with no open shift.
    loadAtStart();
}

QCoro::Task<> ShiftNotifier::loadAtStart()
{
    // Nobody waits for this first read; a failure leaves no open shift shown.
    try {
        auto loading = loadActiveShift();
        co_await std::move(loading);
    } catch (const std::exception &failure) {
        qWarning("Could not read the open shift: %s", failure.what());
    }
}

QCoro::Task<> ShiftNotifier::loadActiveShift()
{
    // With no business or user, no read is made and the state is left unchanged.
    if (_businessId.isEmpty() || _userId.isEmpty())
        co_return;
    // Lets the code check after the await whether the notifier still exists before it sets the
    // state.
    QPointer<ShiftNotifier> self(this);
    auto reading = _database->getActiveShift(_businessId, _userId);
    std::optional<db::Shift> shift = co_await std::move(reading);
    if (self)
        self->setState(stateOf(std::move(shift)));
}

QCoro::Task<> ShiftNotifier::startShift(qint64 openingCash)
{
    if (_businessId.isEmpty() || _userId.isEmpty())
        throw std::runtime_error("No signed-in user. Please log in again.");
    QPointer<ShiftNotifier> self(this);
    const QString branchId = _ref.read(activeBranchProvider).activeBranchId;
    // The branch check runs in its own transaction before the clock-in. A failure thrown by it
    // ends startShift before clockIn is called.
    auto check = [branchId](db::Transaction &tx) {
        db::requireLiveBranch(tx, branchId);
        return true;
    };
    auto checking = _database->transaction(std::move(check));
    co_await std::move(checking);
    // If the notifier was destroyed meanwhile, its members must not be used, so the method stops
    // here.
    if (!self)
        co_return;
    auto opening = _database->clockIn(_businessId, _userId, openingCash);
    co_await std::move(opening);
    if (!self)
        co_return;
    auto loading = loadActiveShift();
    co_await std::move(loading);
}

QCoro::Task<shifts::Reconciliation> ShiftNotifier::endShift(qint64 actualCash, QString notes)
{
    // Checked against the current state. Before the first read finishes, the state holds no open
    // shift, so this throws.
    if (!state().activeShift)
        throw std::runtime_error("No open shift to close.");
    const db::Shift shift = *state().activeShift;
    // The same moment ends both the cash sum and the duration, so the two agree.
    const QDateTime closedAt = Clock::now();
    const QString branchId = _ref.read(activeBranchProvider).activeBranchId;
    // An empty active branch becomes no branch, so the sum covers every branch.
    const std::optional<QString> branch = branchId.isEmpty() ? std::nullopt : std::optional<QString>(branchId);
    QPointer<ShiftNotifier> self(this);
    // Kept in a local, so the calls after the await go through the database pointer and not
    // through this.
    db::AppDatabase *database = _database;

    auto summing = database->cashTakenBetween(_businessId, branch, shift.clockIn, closedAt);
    const qint64 cashSales = co_await std::move(summing);
    shifts::Reconciliation result = shifts::reconcile(shift.openingCash, cashSales, actualCash);

    // The notes go in as typed: an empty text stays empty, not NULL.
    auto closing = database->clockOut(shift.id, actualCash, result.value(shifts::reconciliationKey::expectedCash),
                                      std::optional<QString>(notes), shifts::wholeSecondsBetween(shift.clockIn, closedAt));
    co_await std::move(closing);
    // The reload runs only if the notifier survived the awaits; the reconciliation is returned
    // either way.
    if (self) {
        auto loading = self->loadActiveShift();
        co_await std::move(loading);
    }
    co_return result;
}

const state::NotifierProvider<ShiftNotifier> shiftProvider{
    "shiftProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const AuthState auth = ref.watch(authProvider);
        // Because the auth state is watched, any change of it makes a new notifier with the new
        // business and user.
        return std::make_unique<ShiftNotifier>(database, auth.businessId, shiftUserId(auth), ref);
    },
    state::Lifetime::KeepAlive};

namespace {

QCoro::Task<std::chrono::seconds> closedWorkSince(db::AppDatabase *database, QString businessId, QString userId,
                                                  QDateTime from, QDateTime now)
{
    auto reading = database->getShiftsForPeriod(businessId, userId, from, now);
    const std::vector<db::Shift> shifts = co_await std::move(reading);
    // Sums the stored durationSeconds of each shift the period read returns.
    qint64 seconds = 0;
    for (const db::Shift &shift : shifts)
        seconds += shift.durationSeconds;
    co_return std::chrono::seconds(seconds);
}

} // namespace

const state::FutureProvider<ShiftStats> shiftStatsProvider{
    "shiftStatsProvider", [](state::Ref ref) -> QCoro::Task<ShiftStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const AuthState auth = ref.watch(authProvider);
        const QString userId = shiftUserId(auth);
        const QString businessId = auth.businessId;
        ShiftStats stats;
        // With either id missing, every figure stays zero and the database is not touched.
        if (userId.isEmpty() || businessId.isEmpty())
            co_return stats;
        const QDateTime now = Clock::now();
        // The same period starts as the expense book's.
        using expenses::ExpensePeriod;
        // Three reads in turn, each from its own period start up to the same now.
        auto today = closedWorkSince(database, businessId, userId, expenses::periodStart(ExpensePeriod::today, now), now);
        stats.todayWorked = co_await std::move(today);
        auto week = closedWorkSince(database, businessId, userId, expenses::periodStart(ExpensePeriod::weekly, now), now);
        stats.weekWorked = co_await std::move(week);
        auto month = closedWorkSince(database, businessId, userId, expenses::periodStart(ExpensePeriod::monthly, now), now);
        stats.monthWorked = co_await std::move(month);
        auto reading = database->getActiveShift(businessId, userId);
        const std::optional<db::Shift> open = co_await std::move(reading);
        // The open shift's running time goes into all three figures. For example, a clock-in 90
        // minutes ago adds 5400 seconds to each.
        if (open) {
            // A clock set back puts the start ahead of now: the shift has run no time yet.
            const std::chrono::seconds running(std::max<qint64>(0, shifts::wholeSecondsBetween(open->clockIn, now)));
            stats.todayWorked += running;
            stats.weekWorked += running;
            stats.monthWorked += running;
        }
        co_return stats;
    }};

} // namespace qv
