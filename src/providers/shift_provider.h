#pragma once

#include "core/database/tables/shifts.h"
#include "core/shifts/shift_figures.h"
#include "core/state/container.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace qv {

namespace db {
class AppDatabase;
} // namespace db
struct AuthState;

// The signed-in person's open shift, if any.
struct ShiftState {
    bool hasActiveShift = false;
    std::optional<db::Shift> activeShift;

    friend bool operator==(const ShiftState &, const ShiftState &) = default;
};

// How long the signed-in person worked today, this week (from Monday) and
// this month, an open shift counted up to the moment it was worked out.
struct ShiftStats {
    std::chrono::seconds todayWorked{0};
    std::chrono::seconds weekWorked{0};
    std::chrono::seconds monthWorked{0};

    friend bool operator==(const ShiftStats &, const ShiftStats &) = default;
};

// Whose shifts these are: the backend account, or in an offline session the
// local user; empty when nobody is signed in.
QString shiftUserId(const AuthState &auth);

// Opens and closes the shifts of one person in one business; both are fixed
// for its life (a new sign-in makes a new notifier). Shifts stay on this
// computer: nothing is queued for the cloud.
class ShiftNotifier : public state::StateNotifier<ShiftState> {
public:
    // Starts reading the person's open shift at once.
    ShiftNotifier(db::AppDatabase *database, QString businessId, QString userId, state::Ref ref);

    const QString &businessId() const { return _businessId; }
    const QString &userId() const { return _userId; }

    // Opens a shift with the cash counted into the drawer. Throws when nobody
    // or no business is signed in, and any failure of the write.
    QCoro::Task<> startShift(qint64 openingCash);

    // Closes the open shift with the counted cash and the notes as typed, and
    // gives the reconciliation. The cash sales are the business's cash
    // payments dated from the clock-in to the close (both included) on orders
    // of the branch active at the close, or of every branch when none is.
    // Throws before reading anything when no shift is open.
    QCoro::Task<shifts::Reconciliation> endShift(qint64 actualCash, QString notes);

private:
    QCoro::Task<> loadActiveShift();
    QCoro::Task<> loadAtStart();

    db::AppDatabase *_database;
    QString _businessId;
    QString _userId;
    state::Ref _ref;
};

// The signed-in person's shift notifier, made anew on every change of the
// sign-in state; kept for the container's life. An open shift is read back
// from the database, so it survives a sign-out and a restart.
extern const state::NotifierProvider<ShiftNotifier> shiftProvider;

// The signed-in person's worked time, worked out once each time a screen
// starts watching it (no refresh while watched); all zero when nobody or no
// business is signed in. A closed shift counts in a period by its clock-in.
extern const state::FutureProvider<ShiftStats> shiftStatsProvider;

} // namespace qv
