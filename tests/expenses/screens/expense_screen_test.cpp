// The expense list holder and screen: which rows a branch sees, what each
// period lists and adds up, and the record, void and delete paths with
// their failures.
#include "expenses_fixture.h"

#include "core/utils/clock.h"
#include "providers/rebuild_on_new_day.h"
#include "support/test_clock.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/modal_overlay.h"

#include <QComboBox>
#include <QTabBar>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Builds a March 2026 timestamp from a day and optional clock parts; the defaults give midnight,
// so at(2) is Monday 2 March at 00:00:00, the first instant of that week.
QDateTime at(int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, min, s));
}

// Wednesday 4 March 2026, mid-morning; the week began on Monday the 2nd.
const QDateTime wednesday = at(4, 10, 0);

class ExpenseScreenTest : public ExpensesTest {
protected:
    // Returns an empty string when the row is not listed or has no child of that name. An
    // ElidedLabel is tried first and read through fullText(); any other QLabel gives its text().
    QString rowText(const QString &expenseId, const QString &name) const
    {
        ExpenseRow *r = row(expenseId);
        if (!r)
            return {};
        if (auto *elided = r->findChild<ElidedLabel *>(name))
            return elided->fullText();
        auto *label = r->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    // A missing row or label reads as false, the same as an unstruck label, so a false result
    // alone does not prove the label exists.
    bool struckThrough(const QString &expenseId, const QString &name) const
    {
        ExpenseRow *r = row(expenseId);
        auto *label = r ? r->findChild<QLabel *>(name) : nullptr;
        return label && label->font().strikeOut();
    }

    // The period week: one row per boundary around Wednesday's periods.
    void seedWeek()
    {
        // With the clock at Wednesday 10:00, today starts on the 4th at 00:00 and holds this row
        // and voidedToday. Amounts are in hundredths, so 50000 shows as ₱500.00.
        addExpense({.id = "today", .date = at(4, 9, 0), .amount = 50000});
        addExpense({.id = "voidedToday", .date = at(4, 8, 0), .amount = 30000, .voided = true});
        // One second before today's start, so it falls in the week but not in today.
        addExpense({.id = "lastSecondOfYesterday", .date = at(3, 23, 59, 59), .amount = 20000});
        // Exactly at the week's start, so the weekly period must include its own first instant.
        addExpense({.id = "monday", .date = at(2), .amount = 10000});
        // The last second before Monday but still in March, so only the monthly period lists it.
        // February's row is outside every period.
        addExpense({.id = "sunday", .date = at(1, 23, 59, 59), .amount = 5000});
        addExpense({.id = "february", .date = QDateTime(QDate(2026, 2, 27), QTime(12, 0)), .amount = 1000});
    }
};

TEST_F(ExpenseScreenTest, TheListFollowsTheBusinessAndTheActiveBranch)
{
    // The 2 gives two branches, which are then read back from branchIds.
    signInWith(QStringLiteral("owner"), 2);
    const QString a = branchIds[0];
    const QString b = branchIds[1];
    addExpense({.id = "ofA", .date = at(3), .branch = a});
    addExpense({.id = "ofB", .date = at(4), .branch = b});
    addExpense({.id = "ofNone", .date = at(2), .branch = QString()});
    addExpense({.id = "deleted", .date = at(4), .branch = a, .deleted = true});
    addExpense({.id = "otherShop", .date = at(4), .branch = a, .business = QStringLiteral("biz-elsewhere")});

    // Newest first by date: ofB on the 4th, ofA on the 3rd, ofNone on the 2nd. The deleted row and
    // the row of another business never appear.
    EXPECT_EQ(listedIds(), (QStringList{"ofB", "ofA", "ofNone"})) << "no branch active: the whole business, newest first";
    container->notifier(activeBranchProvider)->setActiveBranch(a);
    EXPECT_EQ(listedIds(), QStringList{"ofA"}) << "rows of no branch and of another branch are left out";
    container->notifier(activeBranchProvider)->setActiveBranch(QString());
    EXPECT_EQ(listedIds(), (QStringList{"ofB", "ofA", "ofNone"}));
}

TEST_F(ExpenseScreenTest, EachPeriodListsFromItsStartAndTotalsTheRowsNotVoided)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("owner"));
    seedWeek();
    ExpenseListScreen *screen = showExpenses();
    struct Case {
        const char *name;
        expenses::ExpensePeriod period;
        QStringList ids;
        QString total;
    };
    // Voided rows are listed but not added up: today is 50000 = ₱500.00, the week adds 20000 +
    // 10000 = ₱800.00, and the month adds Sunday's 5000 = ₱850.00.
    const Case cases[] = {
        {"today", expenses::ExpensePeriod::today, {"today", "voidedToday"}, QStringLiteral("\u20B1500.00")},
        {"weekly",
         expenses::ExpensePeriod::weekly,
         {"today", "voidedToday", "lastSecondOfYesterday", "monday"},
         QStringLiteral("\u20B1800.00")},
        {"monthly",
         expenses::ExpensePeriod::monthly,
         {"today", "voidedToday", "lastSecondOfYesterday", "monday", "sunday"},
         QStringLiteral("\u20B1850.00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTabBar *tabs = screen->tabBar();
        // Clicks the tab at index int(period), so this relies on the enum's values matching the
        // tab order.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(c.period)).center());
        EXPECT_EQ(screen->period(), c.period);
        // The list reloads after the tab changes, so the test waits for the new rows; asserting
        // here stops the total from being compared against the previous period's rows.
        ASSERT_TRUE(waitUntil([&] { return screen->shownExpenseIds() == c.ids; }));
        EXPECT_EQ(screen->totalText(), c.total);
        // The same total is read both from the screen's accessor and from the widget named
        // expenseTotal.
        EXPECT_EQ(driver().textOf(QStringLiteral("expenseTotal")), c.total);
    }

    ASSERT_TRUE(waitUntil([&] { return row("voidedToday") != nullptr; }));
    // A voided row ends its subtitle with " • Voided" and strikes through its category and amount.
    // A live row stays plain.
    EXPECT_TRUE(rowText("voidedToday", "expenseSubtitle").endsWith(QStringLiteral(" \u2022 Voided")));
    EXPECT_TRUE(struckThrough("voidedToday", "expenseCategory"));
    EXPECT_TRUE(struckThrough("voidedToday", "expenseAmount"));
    EXPECT_FALSE(struckThrough("today", "expenseCategory"));
}

// The screen left open overnight on a computer that slept: woken on
// Thursday morning with the midnight timer hours off, the date check moves
// the periods to the new day.
TEST_F(ExpenseScreenTest, ThePeriodsMoveToTheNewDayAfterASleepWithNoTimerDue)
{
    // Starts at 18:00 Wednesday and shortens the date-check interval to 20 ms, so the test sees a
    // day change without waiting for a real poll.
    ScopedClock clock(at(4, 18, 0));
    signInWith(QStringLiteral("owner"));
    useDayCheckInterval(*container, std::chrono::milliseconds(20));
    seedWeek();
    ExpenseListScreen *screen = showExpenses();
    ASSERT_TRUE(waitUntil([&] { return screen->shownExpenseIds() == QStringList({"today", "voidedToday"}); }));

    // Jumps straight to Thursday 07:00 with no midnight tick. The day check alone must move today
    // forward, which empties it.
    clock.set(at(5, 7, 0));
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noExpenses")); }));
    EXPECT_TRUE(screen->shownExpenseIds().isEmpty());
    QTabBar *tabs = screen->tabBar();
    // Thursday is still in the week that began Monday the 2nd, so the weekly tab lists the same
    // four rows as on Wednesday.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(expenses::ExpensePeriod::weekly)).center());
    EXPECT_TRUE(waitUntil([&] {
        return screen->shownExpenseIds() == QStringList({"today", "voidedToday", "lastSecondOfYesterday", "monday"});
    }));
}

TEST_F(ExpenseScreenTest, AnEmptyPeriodShowsTheEmptyViewWithTheAddButtonForManagers)
{
    ScopedClock clock(wednesday);
    struct Case {
        const char *role;
        bool manages;
    };
    // Only owner and manager may manage expenses. The cashier must see neither add button, and a
    // tap on a row must open nothing.
    for (const Case c : {Case{"owner", true}, Case{"manager", true}, Case{"cashier", false}}) {
        SCOPED_TRACE(c.role);
        signInWith(QString::fromLatin1(c.role));
        // Each sign-in adds its shop's one branch at the end.
        addExpense({.id = QStringLiteral("old-%1").arg(c.role), .date = at(3, 23, 59, 59), .branch = branchIds.back()});
        ExpenseListScreen *screen = showExpenses();
        ASSERT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noExpenses")); }))
            << "yesterday's last second is not today";
        EXPECT_TRUE(screen->shownExpenseIds().isEmpty());
        EXPECT_EQ(driver().shows(QStringLiteral("addNewExpenseButton")), c.manages);
        EXPECT_EQ(driver().shows(QStringLiteral("addExpenseFab")), c.manages);

        screen->setPeriod(expenses::ExpensePeriod::weekly);
        ASSERT_TRUE(waitUntil([&] { return row(QStringLiteral("old-%1").arg(c.role)) != nullptr; }));
        // A row does nothing for someone who may not manage.
        ASSERT_TRUE(ScreenDriver::click(row(QStringLiteral("old-%1").arg(c.role))));
        EXPECT_EQ(driver().dialog() != nullptr, c.manages);
        // Clean-up between roles: dismiss any open dialog, then destroy the navigator and its
        // screen. Settling before and after lets pending events and deletions run, so the next
        // role starts with no screen left over.
        if (auto *overlay = ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        settle();
        navigator.reset();
        settle();
    }
}

TEST_F(ExpenseScreenTest, ATapVoidsWithTheReasonAsTypedAndTheTotalDropsIt)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("owner"));
    addExpense({.id = "rent", .date = at(4, 9, 0), .amount = 50000, .category = "rent"});
    addExpense({.id = "water", .date = at(4, 8, 0), .amount = 70000, .category = "water"});
    ExpenseListScreen *screen = showExpenses();
    ASSERT_TRUE(waitUntil([&] { return row("rent") != nullptr; }));
    // Two live rows: 50000 + 70000 = ₱1,200.00.
    EXPECT_EQ(screen->totalText(), QStringLiteral("\u20B11,200.00"));

    ASSERT_TRUE(ScreenDriver::click(row("rent")));
    ASSERT_NE(driver().inDialog(QStringLiteral("voidReasonField")), nullptr);
    // The void dialog opens with "Wrong entry" already in the reason field.
    EXPECT_EQ(driver().inDialog<AppInput>(QStringLiteral("voidReasonField"))->text(), "Wrong entry");
    ASSERT_TRUE(driver().type(QStringLiteral("voidReasonField"), QStringLiteral("  Typed twice  ")));
    ASSERT_TRUE(driver().click(QStringLiteral("voidConfirmButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Expense voided")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    EXPECT_EQ(driver().dialog(), nullptr);

    const auto stored = storedExpense("rent");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isVoided);
    // The typed reason is stored trimmed: "  Typed twice  " becomes "Typed twice".
    EXPECT_EQ(stored->voidReason, std::optional<QString>("Typed twice"));
    // Only the voided 50000 leaves the total, giving ₱700.00, while both rows stay listed.
    ASSERT_TRUE(waitUntil([&] { return screen->totalText() == QStringLiteral("\u20B1700.00"); }));
    EXPECT_EQ(screen->shownExpenseIds(), (QStringList{"rent", "water"})) << "a voided row stays listed";

    // An offline session names its local user.
    const auto lines = await(database().customSelect(
        QStringLiteral("SELECT action, employee_id FROM activity_logs WHERE related_id = 'rent'")));
    // A void writes exactly one activity line, whose action names the expense id and whose
    // employee is the signed-in local user.
    ASSERT_EQ(lines.rows.size(), 1u);
    EXPECT_EQ(db::readText(lines.rows[0][0]), "Voided expense #rent");
    EXPECT_EQ(db::readText(lines.rows[0][1]), userId);
    EXPECT_FALSE(userId.isEmpty());

    // A voided row: a tap does nothing, and its options only delete.
    ASSERT_TRUE(waitUntil([&] { return row("rent") && row("rent")->property("voided").toBool(); }));
    ASSERT_TRUE(ScreenDriver::click(row("rent")));
    EXPECT_EQ(driver().dialog(), nullptr);
    screen->openActions(QStringLiteral("rent"));
    settle();
    // The options menu of a voided row offers delete only, with no void entry.
    EXPECT_FALSE(driver().shows(QStringLiteral("voidExpenseEntry")));
    EXPECT_TRUE(driver().shows(QStringLiteral("deleteExpenseEntry")));
}

TEST_F(ExpenseScreenTest, DeletingFromTheOptionsRemovesTheRow)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("manager"));
    addExpense({.id = "rent", .date = at(4, 9, 0), .amount = 50000});
    addExpense({.id = "water", .date = at(4, 8, 0), .amount = 70000});
    ExpenseListScreen *screen = showExpenses(500);
    ASSERT_TRUE(waitUntil([&] { return row("rent") != nullptr; }));

    screen->openActions(QStringLiteral("rent"));
    settle();
    // A live row's options offer void as well as delete.
    EXPECT_TRUE(driver().shows(QStringLiteral("voidExpenseEntry")));
    // Deleting takes two clicks: the options entry opens a confirmation, and deleteForeverButton
    // confirms it.
    ASSERT_TRUE(driver().click(QStringLiteral("deleteExpenseEntry")));
    ASSERT_NE(driver().inDialog(QStringLiteral("deleteForeverButton")), nullptr);
    ASSERT_TRUE(driver().click(QStringLiteral("deleteForeverButton")));
    ASSERT_TRUE(waitUntil([&] { return screen->shownExpenseIds() == QStringList{"water"}; }));
    EXPECT_EQ(screen->totalText(), QStringLiteral("\u20B1700.00"));
    // The deleted row is still stored, flagged isDeleted, yet it is no longer listed or counted in
    // the total.
    const auto stored = storedExpense("rent");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isDeleted);
}

TEST_F(ExpenseScreenTest, FailedVoidAndDeleteShowInRed)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("owner"));
    addExpense({.id = "rent", .date = at(4, 9, 0), .amount = 50000});
    ExpenseListScreen *screen = showExpenses();
    ASSERT_TRUE(waitUntil([&] { return row("rent") != nullptr; }));
    // Every later expense write fails, so both the void path and the delete path take their error
    // branches.
    refuseExpenseUpdates();

    ASSERT_TRUE(ScreenDriver::click(row("rent")));
    ASSERT_TRUE(driver().click(QStringLiteral("voidConfirmButton")));
    // The snack begins with a fixed prefix followed by the error text, so only its start is
    // matched.
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to void expense: ")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // On failure the void dialog stays open with its reason, so the user can retry or cancel.
    EXPECT_NE(driver().inDialog(QStringLiteral("voidReasonField")), nullptr) << "the dialog stays open";
    ASSERT_TRUE(driver().click(QStringLiteral("voidCancelButton")));

    // Opens the delete confirmation directly, without going through the options menu.
    screen->confirmDelete(QStringLiteral("rent"));
    settle();
    ASSERT_TRUE(driver().click(QStringLiteral("deleteForeverButton")));
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to delete expense: ")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    EXPECT_EQ(screen->shownExpenseIds(), QStringList{"rent"});
    const auto stored = storedExpense("rent");
    ASSERT_TRUE(stored);
    // Neither failed write changed the stored row.
    EXPECT_FALSE(stored->isVoided);
    EXPECT_FALSE(stored->isDeleted);
    const auto lines = await(database().customSelect(
        QStringLiteral("SELECT COUNT(*) FROM activity_logs WHERE related_id = 'rent'")));
    // No activity line is written for a failed void or delete.
    EXPECT_EQ(db::readInteger(lines.rows.at(0).at(0)), 0) << "no audit line for a write that failed";
}

TEST_F(ExpenseScreenTest, TheAddSheetRefusesNoAmountAndRecordsInTheActiveBranch)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("owner"));
    ExpenseListScreen *screen = showExpenses(500);
    ASSERT_TRUE(driver().click(QStringLiteral("addExpenseFab")));
    ASSERT_NE(driver().inDialog(QStringLiteral("expenseSheet")), nullptr);
    // The add sheet opens with category Other, method Cash, and today's date shown as "Mar 04,
    // 2026".
    EXPECT_EQ(driver().inDialog<QComboBox>(QStringLiteral("expenseCategoryField"))->currentText(), "Other");
    EXPECT_EQ(driver().inDialog<QComboBox>(QStringLiteral("expenseMethodField"))->currentText(), "Cash");
    EXPECT_EQ(driver().textOf(QStringLiteral("expenseDateBox")), "Mar 04, 2026");

    // An empty amount does nothing; no number and zero are refused in red.
    ASSERT_TRUE(driver().click(QStringLiteral("expenseSaveButton")));
    EXPECT_NE(driver().inDialog(QStringLiteral("expenseSheet")), nullptr);
    EXPECT_TRUE(driver().snack().isEmpty());
    for (const QString &text : {QStringLiteral("0"), QStringLiteral("1.2.3")}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(driver().type(QStringLiteral("expenseAmountField"), text));
        ASSERT_TRUE(driver().click(QStringLiteral("expenseSaveButton")));
        EXPECT_EQ(driver().snackKind(), SnackKind::error);
        EXPECT_NE(driver().inDialog(QStringLiteral("expenseSheet")), nullptr);
    }
    // An empty list confirms that none of the refused saves wrote a row.
    EXPECT_EQ(settledValue(expenseListProvider).size(), 0u);

    // 12.345 is stored in hundredths rounded to 1235, so the total shows ₱12.35. The blank
    // description is stored as an empty string rather than left unset.
    ASSERT_TRUE(driver().type(QStringLiteral("expenseAmountField"), QStringLiteral("12.345")));
    ASSERT_TRUE(driver().type(QStringLiteral("expenseDescriptionField"), QStringLiteral("   ")));
    auto *category = driver().inDialog<QComboBox>(QStringLiteral("expenseCategoryField"));
    // Options are picked by their shown text, and the stored values are the keys deliveryFuel and
    // bankTransfer.
    category->setCurrentIndex(category->findText(QStringLiteral("Delivery Fuel")));
    auto *method = driver().inDialog<QComboBox>(QStringLiteral("expenseMethodField"));
    method->setCurrentIndex(method->findText(QStringLiteral("Bank Transfer")));
    ASSERT_TRUE(driver().click(QStringLiteral("expenseSaveButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Expense recorded")));
    EXPECT_EQ(driver().snackKind(), SnackKind::success);
    EXPECT_EQ(driver().inDialog(QStringLiteral("expenseSheet")), nullptr);

    const auto rows = settledValue(expenseListProvider);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amount, 1235);
    EXPECT_EQ(rows[0].description, std::optional<QString>(QString()));
    EXPECT_EQ(rows[0].category, "deliveryFuel");
    EXPECT_EQ(rows[0].paymentMethod, "bankTransfer");
    // The expense date is the frozen clock's full timestamp, Wednesday at 10:00, not just the day.
    EXPECT_EQ(rows[0].expenseDate, wednesday);
    // The row is recorded in the session's first branch, branchIds.front(), and by the local user.
    EXPECT_EQ(rows[0].branchId, std::optional<QString>(branchIds.front()));
    EXPECT_EQ(rows[0].recordedBy, userId) << "an offline session records its local user";
    ASSERT_TRUE(waitUntil([&] { return row(rows[0].id) != nullptr; }));
    // The row shows the category's display name, not its stored key.
    EXPECT_EQ(rowText(rows[0].id, "expenseCategory"), "Delivery Fuel");
    // " •  " would mean a separator followed by an empty part; its absence shows that a blank
    // description adds no separator to the subtitle.
    EXPECT_FALSE(rowText(rows[0].id, "expenseSubtitle").contains(QStringLiteral(" \u2022  ")))
        << "a blank description adds nothing";
    EXPECT_EQ(screen->totalText(), QStringLiteral("\u20B112.35"));
}

} // namespace
