// The shift notifier and the worked-time figures: which payments a close
// counts as cash taken, what it stores and gives back, who it belongs to
// across sign-ins, and how worked time adds up per period.
#include "shifts/shifts_fixture.h"

#include "core/utils/clock.h"

using namespace qv;
using namespace qv::test;

namespace {

namespace key = shifts::reconciliationKey;

// Needs no members of its own; every test uses the shared fixture's helpers.
class ShiftStateTest : public ShiftsTest {};

// The window runs from clock-in to close and includes both ends. Only the exact lowercase method
// "cash" counts.
TEST_F(ShiftStateTest, TheCloseCountsCashPaidFromClockInToTheCloseBothIncluded)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(2, 8));
    // Each case is its own shift on its own day, 08:00 to 16:00.
    const struct {
        const char *what;
        int hour, minute, second;
        const char *method;
        bool counts;
    } cases[] = {
        {"paid exactly at the clock-in", 8, 0, 0, "cash", true},
        {"paid exactly at the close", 16, 0, 0, "cash", true},
        {"paid mid-shift", 12, 30, 0, "cash", true},
        {"paid a second before the clock-in", 7, 59, 59, "cash", false},
        {"paid a second after the close", 16, 0, 1, "cash", false},
        {"paid by GCash", 12, 0, 0, "gcash", false},
        {"paid by Maya", 12, 0, 0, "maya", false},
        {"a method spelt otherwise", 12, 0, 0, "Cash", false},
    };
    // The day is raised before each case, so the first case runs on the 3rd and each later shift's
    // window leaves out earlier payments.
    int day = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++day;
        // The payment is written before the shift opens; the close still counts it, because it
        // looks at payment times, not at when the row was written.
        pay(700, QString::fromLatin1(c.method), at(day, c.hour, c.minute, c.second));
        startAt(at(day, 8), 1000, clock);
        const shifts::Reconciliation result = endAt(at(day, 16), 1000, clock);
        EXPECT_EQ(result.value(key::totalCashSales), c.counts ? 700 : 0);
        // Expected cash is the opening 1000 plus any counted sales: 1700 or 1000.
        EXPECT_EQ(result.value(key::expectedCash), c.counts ? 1700 : 1000);
    }
}

TEST_F(ShiftStateTest, TheExampleCloseGivesFourFiguresAndStoresTheOutcome)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(4, 8));
    startAt(at(4, 8, 0, 0), 500, clock);
    pay(250, cash(), at(4, 9));
    pay(150, cash(), at(4, 11));
    // The close falls 0.9 s into a second: the duration drops the fraction.
    const QDateTime close = at(4, 16, 30, 15).addMSecs(900);
    const QString notes = QStringLiteral("  drawer short, counted twice  ");
    const shifts::Reconciliation result = endAt(close, 850, clock, notes);

    // Opening 500 plus sales of 400 gives 900 expected. Counted 850 minus expected 900 gives a
    // difference of -50, so a shortage is negative.
    EXPECT_EQ(result, (shifts::Reconciliation{{"totalCashSales", 400},
                                              {"expectedCash", 900},
                                              {"actualCash", 850},
                                              {"difference", -50}}));
    const std::vector<db::Shift> stored = storedShifts();
    ASSERT_EQ(stored.size(), 1u);
    const db::Shift &shift = stored.front();
    ASSERT_TRUE(shift.clockOut);
    // Compared in whole seconds, so the stored close leaves out the 900 ms.
    EXPECT_EQ(shift.clockOut->toSecsSinceEpoch(), at(4, 16, 30, 15).toSecsSinceEpoch()) << "stamped by the write";
    EXPECT_EQ(shift.durationSeconds, 8 * 3600 + 30 * 60 + 15);
    EXPECT_EQ(shift.openingCash, 500);
    EXPECT_EQ(shift.expectedCash, 900);
    EXPECT_EQ(shift.actualCash, std::optional<qint64>(850));
    EXPECT_EQ(shift.notes, std::optional<QString>(notes)) << "stored as typed, not trimmed";
    EXPECT_FALSE(shiftState().hasActiveShift);
    EXPECT_FALSE(shiftState().activeShift);
}

// An empty note is stored as a present, empty string and not as a missing value.
TEST_F(ShiftStateTest, EmptyNotesStayEmptyRatherThanMissing)
{
    signInWith(QStringLiteral("staff"));
    ScopedClock clock(at(4, 8));
    startAt(at(4, 8), 0, clock);
    endAt(at(4, 9), 0, clock, QString(""));
    const std::vector<db::Shift> stored = storedShifts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().notes, std::optional<QString>(QString("")));
}

TEST_F(ShiftStateTest, OnlyThisBusinessAndTheActiveBranchCount)
{
    // The owner's business has two branches, here and there.
    signInWith(QStringLiteral("owner"), 2);
    const QString here = branchIds[0];
    const QString there = branchIds[1];
    ScopedClock clock(at(4, 8));
    pay(100, cash(), at(4, 9), here);
    pay(200, cash(), at(4, 9), there);
    // Another business's order and payment, synced into this database.
    pay(400, cash(), at(4, 9), QStringLiteral("their-branch"), QStringLiteral("biz-elsewhere"));

    const struct {
        const char *what;
        QString activeBranch;
        qint64 cashSales;
    } cases[] = {
        {"the branch active at the close", here, 100},
        {"the other branch active", there, 200},
        {"no branch active: the whole business", QString(), 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens and closes a fresh shift from 08:00 to 10:00, and all three payments at
        // 09:00 fall inside it.
        startAt(at(4, 8), 0, clock);
        // The branch is set after the shift opens, so the branch active at the close decides. An
        // empty branch counts both branches, 100 + 200 = 300, but never the other business's 400.
        container->notifier(activeBranchProvider)->setActiveBranch(c.activeBranch);
        EXPECT_EQ(endAt(at(4, 10), 0, clock).value(key::totalCashSales), c.cashSales);
    }
}

TEST_F(ShiftStateTest, NothingIsReadOrWrittenWithoutAnOpenShiftOrASignedInUser)
{
    signInWith(QStringLiteral("cashier"));
    // Ending with no open shift throws, and writes nothing.
    EXPECT_THROW(await(shifts().endShift(850, QStringLiteral("x"))), std::exception);
    EXPECT_TRUE(storedShifts().empty());

    // Signed out: the notifier has nobody to open a shift for.
    await(auth().logout());
    ASSERT_TRUE(waitUntil([&] { return shifts().userId().isEmpty(); }));
    // After sign-out the notifier's user is empty, so starting fails with this message and stores
    // no row.
    EXPECT_EQ(failureText(shifts().startShift(500)), "No signed-in user. Please log in again.");
    EXPECT_TRUE(storedShifts().empty());
}

TEST_F(ShiftStateTest, AnOpenShiftSurvivesSignOutAndComesBackWithItsPerson)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(4, 8));
    ShiftNotifier *first = &shifts();
    EXPECT_EQ(first->userId(), userId);
    EXPECT_EQ(first->businessId(), business);
    startAt(at(4, 8), 500, clock);

    await(auth().logout());
    // Signing out only hides the shift; it is not closed, since the same row with opening cash 500
    // comes back on the next sign-in.
    ASSERT_TRUE(waitUntil([&] { return !shiftState().hasActiveShift; })) << "nobody signed in: no shift shown";

    EXPECT_TRUE(await(auth().loginOffline(userId, QStringLiteral("4321"))));
    ASSERT_TRUE(waitUntil([&] { return shiftState().hasActiveShift; })) << "signed in again: the shift is read back";
    EXPECT_EQ(shifts().userId(), userId);
    EXPECT_EQ(shiftState().activeShift->openingCash, 500);
}

TEST_F(ShiftStateTest, WorkedTimeCountsClosedShiftsByClockInAndAnOpenShiftUpToNow)
{
    // Wednesday 4 March 2026; the week began on Monday the 2nd.
    const struct {
        const char *what;
        QDateTime clockIn;
        std::optional<QDateTime> clockOut;
        QDateTime now;
        // A closed shift counts whole to the periods holding its clock-in, and an open one counts
        // up to now.
        qint64 today, week, month; // in hours
    } cases[] = {
        {"open since 22:00 yesterday, now 02:00", at(3, 22), std::nullopt, at(4, 2), 4, 4, 4},
        {"closed at 06:00 after starting yesterday", at(3, 22), at(4, 6), at(4, 12), 0, 8, 8},
        {"the same on a Monday", at(1, 22), at(2, 6), at(2, 12), 0, 0, 8},
        {"the same on the 1st", QDateTime(QDate(2026, 2, 28), QTime(22, 0)), at(1, 6), at(1, 12), 0, 8, 0},
        {"clocked in at midnight today", at(4, 0), at(4, 3), at(4, 12), 3, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        signInWith(QStringLiteral("staff"));
        ScopedClock clock(c.now);
        addShift(c.clockIn, c.clockOut);
        // Waits for the figures to settle after the shift row is written.
        const ShiftStats stats = settledValue(shiftStatsProvider);
        EXPECT_EQ(stats.todayWorked, std::chrono::hours(c.today));
        EXPECT_EQ(stats.weekWorked, std::chrono::hours(c.week));
        EXPECT_EQ(stats.monthWorked, std::chrono::hours(c.month));
    }

    await(auth().logout());
    // With nobody signed in the figures equal a default-constructed value.
    EXPECT_EQ(settledValue(shiftStatsProvider), ShiftStats{}) << "nobody signed in";
}

} // namespace
