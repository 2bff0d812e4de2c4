// Draws the expenses screen, its add sheet, options sheet and dialogs in
// both themes at 1280, 500 and 360 wide. The pictures go to
// QUORVANE_SHOTS_DIR when it is set.
#include "expenses_fixture.h"

#include "support/test_clock.h"
#include "widgets/style/theme.h"
#include "support/screen_looks.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

const QDateTime wednesday(QDate(2026, 3, 4), QTime(10, 0));

class ExpenseRenderTest : public ExpensesTest {
protected:
    // Theme::apply(false) is restored because the shots are drawn in both themes, so the next test
    // does not start in whichever theme was applied last.
    void TearDown() override
    {
        Theme::apply(false);
        ExpensesTest::TearDown();
    }

    void seedBook()
    {
        signInWith(QStringLiteral("owner"));
        // Four rows give a long description, a second category, a voided row and a category no
        // other row uses, with amounts from 999 up to 1250000.
        addExpense({.id = "power", .date = wednesday.addSecs(-3600), .amount = 1250000,
                    .description = QStringLiteral("Meralco bill for February, main branch and the back room")});
        addExpense({.id = "fuel", .date = wednesday.addSecs(-7200), .amount = 35000, .category = "deliveryFuel",
                    .description = QStringLiteral("Tricycle")});
        addExpense({.id = "void", .date = wednesday.addSecs(-9000), .amount = 50000, .category = "supplies",
                    .voided = true});
        addExpense({.id = "odd", .date = wednesday.addSecs(-10000), .amount = 999, .category = "lottery"});
    }

    ExpenseListScreen *screen() const { return qobject_cast<ExpenseListScreen *>(navigator->home()); }

    void shoot(const QString &name, const std::function<bool()> &open)
    {
        // Each look hosts a fresh screen at the look's width and a height of 800; open then brings
        // it to the state being drawn.
        renderScreenLooks(navigator, name, [&](const Look &look) { showExpenses(look.width, 800); }, open);
    }
};

TEST_F(ExpenseRenderTest, ListSheetsAndDialogs)
{
    ScopedClock clock(wednesday);
    seedBook();
    // The voided row is the one waited for before the list is drawn.
    shoot(QStringLiteral("expenses"), [&] { return waitUntil([&] { return row("void") != nullptr; }); });
    shoot(QStringLiteral("expense_add"), [&] {
        return driver().click(QStringLiteral("addExpenseFab"))
            && driver().inDialog(QStringLiteral("expenseSheet")) != nullptr;
    });
    shoot(QStringLiteral("expense_options"), [&] {
        if (!waitUntil([&] { return row("power") != nullptr; }))
            return false;
        // The actions sheet is opened through the screen itself rather than by a click on the row.
        screen()->openActions(QStringLiteral("power"));
        settle();
        return driver().shows(QStringLiteral("voidExpenseEntry"));
    });
    shoot(QStringLiteral("expense_void"), [&] {
        return waitUntil([&] { return row("power") != nullptr; }) && driver().click(row("power"))
            && driver().inDialog(QStringLiteral("voidReasonField")) != nullptr;
    });
    shoot(QStringLiteral("expense_delete"), [&] {
        // The delete dialog is asked for directly, without first waiting for the row.
        screen()->confirmDelete(QStringLiteral("power"));
        settle();
        return driver().inDialog(QStringLiteral("deleteForeverButton")) != nullptr;
    });
}

TEST_F(ExpenseRenderTest, EmptyPeriod)
{
    ScopedClock clock(wednesday);
    signInWith(QStringLiteral("owner"));
    shoot(QStringLiteral("expenses_empty"), [&] { return driver().shows(QStringLiteral("noExpenses")); });
}

} // namespace
