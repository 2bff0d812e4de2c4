// The shift screen: starting and closing a shift from its fields, the
// summary of a close, the worked time and the refusals.
#include "shifts/shifts_fixture.h"

#include "widgets/common_widgets.h"
#include "widgets/modal_overlay.h"
#include "widgets/style/palette.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Adds screen-driving helpers on top of the shift fixture; each test hosts its own screen.
class ShiftScreenTest : public ShiftsTest {
protected:
    // The colours under test come from the theme's style rules.
    void SetUp() override
    {
        ShiftsTest::SetUp();
        // The light theme is applied after the base setup so the style rules set the label colours
        // that dialogColour reads and compares with colors::red and colors::green.
        Theme::apply(false);
    }

    // Hosts a fresh screen at the given width and 800 high, then waits for the spinner to go so
    // the shift state has loaded before any field is read.
    ShiftScreen *showShifts(int width = 1280)
    {
        auto *screen = host(new ShiftScreen(*container), width, 800);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return screen;
    }

    bool shows(const QString &name) const { return driver().shows(name); }
    QString textOf(const QString &name) const { return driver().textOf(name); }
    QString dialogText(const QString &name) const
    {
        // An empty string comes back when no open dialog holds the widget, so a missing summary
        // fails the comparison instead of dereferencing null.
        QWidget *w = driver().inDialog(name);
        return w ? ScreenDriver::textOf(w) : QString();
    }
    // The colour the label's text is drawn in, as its style gives it.
    QRgb dialogColour(const QString &name) const
    {
        QWidget *w = driver().inDialog(name);
        if (!w)
            return 0;
        // The style's rules reach the palette only once the widget is polished; reading the
        // palette before that could give the default colour.
        w->ensurePolished();
        return w->palette().color(QPalette::WindowText).rgba();
    }
};

TEST_F(ShiftScreenTest, StartingStoresTheOpeningCashAndShowsTheOpenShift)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(4, 8, 5));
    showShifts();
    EXPECT_TRUE(shows("startShiftCard"));
    EXPECT_FALSE(shows("activeShiftCard"));

    // The thousands separator is accepted and the amount is stored in hundredths: "1,500.50"
    // becomes 150050.
    ASSERT_TRUE(driver().type("openingCashField", "1,500.50"));
    ASSERT_TRUE(driver().click("startShiftButton"));
    ASSERT_TRUE(waitUntil([&] { return shows("activeShiftCard"); }));
    EXPECT_FALSE(shows("startShiftCard"));
    const std::vector<db::Shift> stored = storedShifts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().openingCash, 150050);
    // The clock stands at 08:05, so the start time reads "8:05 AM".
    EXPECT_EQ(textOf("startedAtValue"), "8:05 AM");
    EXPECT_EQ(textOf("openingCashValue"), "₱1,500.50");
    EXPECT_EQ(find<AppInput>("openingCashField")->text(), "") << "cleared after a start";
    // The notes field starts out holding the default note the close would use.
    EXPECT_EQ(textOf("notesField"), "End of shift");
}

TEST_F(ShiftScreenTest, ClosingShowsTheSummaryAndLeavesTheNotesForTheNextClose)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(4, 8));
    // Opening cash 500 plus cash payments of 250 and 150 gives sales of 400 and expected cash of
    // 900, shown as ₱4.00 and ₱9.00.
    startAt(at(4, 8), 500, clock);
    pay(250, cash(), at(4, 9));
    pay(150, cash(), at(4, 11));
    clock.set(at(4, 16));
    showShifts();
    ASSERT_TRUE(shows("activeShiftCard"));

    // 8.50 is 850 against an expected 900, so the difference is -50: shown as ₱0.50 and coloured
    // red.
    ASSERT_TRUE(driver().type("countedCashField", "8.50"));
    ASSERT_TRUE(driver().type("notesField", "Counted twice"));
    ASSERT_TRUE(driver().click("endShiftButton"));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog("shiftDoneButton") != nullptr; }));
    EXPECT_EQ(dialogText("cashSalesValue"), "₱4.00");
    EXPECT_EQ(dialogText("expectedCashValue"), "₱9.00");
    EXPECT_EQ(dialogText("countedCashValue"), "₱8.50");
    EXPECT_EQ(dialogText("differenceValue"), "₱0.50") << "a shortage shows without its sign";
    EXPECT_EQ(dialogColour("differenceValue"), colors::red);

    // A tap on the backdrop leaves it open; "Done" closes it.
    QTest::mouseClick(ModalOverlay::current(navigator.get()), Qt::LeftButton, {}, QPoint(2, 2));
    // Lets the click be handled before checking that the dialog is still there.
    settle();
    EXPECT_TRUE(driver().inDialog("shiftDoneButton"));
    ASSERT_TRUE(driver().click("shiftDoneButton"));
    EXPECT_FALSE(driver().dialog());

    EXPECT_TRUE(shows("startShiftCard"));
    EXPECT_EQ(find<AppInput>("countedCashField")->text(), "") << "cleared after a close";
    // Only the counted cash is cleared; the typed note stays in the field and is also what was
    // stored.
    EXPECT_EQ(find<AppInput>("notesField")->text(), "Counted twice") << "kept for the next close";
    EXPECT_EQ(storedShifts().front().notes, std::optional<QString>("Counted twice"));
}

TEST_F(ShiftScreenTest, TheDifferenceIsGreenOnlyWhenTheDrawerIsRight)
{
    signInWith(QStringLiteral("cashier"));
    ShiftScreen *screen = showShifts();
    const struct {
        qint64 counted;
        const char *shown;
        QRgb colour;
    } cases[] = {
        {900 - 1050, "₱10.50", colors::red},
        {900, "₱0.00", colors::green},
        {900 + 200, "₱2.00", colors::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        // The summary is shown straight from figures with no shift open; closing it with Done at
        // the end of each pass leaves the next pass reading a new dialog.
        screen->showSummary(shifts::reconcile(500, 400, c.counted));
        settle();
        EXPECT_EQ(dialogText("differenceValue"), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialogColour("differenceValue"), c.colour);
        ASSERT_TRUE(driver().click("shiftDoneButton"));
    }
}

TEST_F(ShiftScreenTest, RefusalsKeepWhatWasTyped)
{
    // Nobody signed in: starting fails and the amount stays for another try.
    start(newClient());
    // Waits for the new client to come up with nobody signed in before the screen is hosted.
    settled();
    showShifts();
    ASSERT_TRUE(driver().type("openingCashField", "500"));
    ASSERT_TRUE(driver().click("startShiftButton"));
    EXPECT_TRUE(driver().waitForSnack("Failed to start shift: No signed-in user. Please log in again."));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // The refusal leaves the typed amount in the field.
    EXPECT_EQ(find<AppInput>("openingCashField")->text(), "500");
    EXPECT_TRUE(storedShifts().empty());

    // A minus sign opens nothing: the parse would drop it and count 500.
    signInWith(QStringLiteral("cashier"));
    showShifts();
    for (const char *typed : {"-500", "500-", " -1.00"}) {
        SCOPED_TRACE(typed);
        // Each pass types over the previous text, and nothing is stored after any of them.
        ASSERT_TRUE(driver().type("openingCashField", QString::fromUtf8(typed)));
        ASSERT_TRUE(driver().click("startShiftButton"));
        EXPECT_TRUE(driver().waitForSnack("Please enter a valid opening cash amount."));
        EXPECT_TRUE(storedShifts().empty());
    }

    // A blank, unreadable or negative count closes nothing.
    ScopedClock clock(at(4, 8));
    startAt(at(4, 8), 500, clock);
    showShifts();
    // A blank field, one with two decimal points and both placements of a minus sign all get the
    // same message.
    for (const char *typed : {"", "1.2.3", "-500", "500-"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(driver().type("countedCashField", typed));
        ASSERT_TRUE(driver().click("endShiftButton"));
        EXPECT_TRUE(driver().waitForSnack("Please enter the counted cash amount."));
        EXPECT_FALSE(driver().dialog());
        EXPECT_TRUE(shiftState().hasActiveShift);
        // The typed text stays for a correction and the shift stays open, so a refused close loses
        // nothing.
        EXPECT_EQ(find<AppInput>("countedCashField")->text(), typed);
    }
}

TEST_F(ShiftScreenTest, WorkedTimeShowsTodayThisWeekAndThisMonth)
{
    signInWith(QStringLiteral("staff"));
    ScopedClock clock(at(4, 2));
    // The clock stands at 02:00 on Wednesday the 4th, and Monday the 2nd begins the week.
    addShift(at(2, 8), at(2, 10, 5));      // Monday: 2 h 5 min
    addShift(at(3, 22));                   // open since 22:00 yesterday: 4 h by now
    addShift(QDateTime(QDate(2026, 2, 27), QTime(8, 0)), QDateTime(QDate(2026, 2, 28), QTime(9, 3))); // last month
    showShifts();
    // The open shift counts all of its 4 hours to today, even though it began yesterday.
    EXPECT_EQ(textOf("todayWorked"), "04:00");
    // The week adds Monday's 2 h 5 min to the open shift's 4 h; the month excludes the February
    // shift, so it shows the same 06:05.
    EXPECT_EQ(textOf("weekWorked"), "06:05");
    EXPECT_EQ(textOf("monthWorked"), "06:05");
}

} // namespace
