/*
 * Seeds expense rows straight into the database for the signed-in business and reads them back,
 * either by id or through the expense list provider. ExpenseSeed holds one row's values, with
 * defaults for whatever a test leaves out. addExpense fills an insert from a seed and awaits the
 * write, so the row exists before the next step. showExpenses hosts the list screen and waits for
 * its spinner to go; after that, row finds a shown row widget by expense id.
 */
#pragma once

#include "customers/customers_fixture.h"

#include "providers/expense_provider.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_sheet.h"

namespace qv::test {

using ui::ExpenseListScreen;

// One expense row as a test seeds it.
struct ExpenseSeed {
    QString id;
    QDateTime date;
    qint64 amount = 10000;
    QString category = QStringLiteral("electricity");
    std::optional<QString> branch{}; // the first branch when unset
    std::optional<QString> description{};
    bool voided = false;
    bool deleted = false;
    QString business{}; // the signed-in business when empty
};

// A signed-in shop whose expenses are written straight to the database.
class ExpensesTest : public CustomersTest {
protected:
    QString addExpense(const ExpenseSeed &seed)
    {
        auto row = db::ExpensesCompanion::insert(seed.business.isEmpty() ? business : seed.business, seed.amount,
                                                 seed.category, userId);
        row.id = seed.id;
        // There are three cases. An unset branch takes the first of branchIds, so at least one
        // branch must exist. A branch set to an empty string stores no branch. Any other string is
        // stored as given.
        row.branchId = seed.branch ? (seed.branch->isEmpty() ? std::optional<QString>() : seed.branch)
                                   : std::optional<QString>(branchIds.front());
        row.expenseDate = seed.date;
        row.description = seed.description;
        row.isVoided = seed.voided;
        row.isDeleted = seed.deleted;
        // The seed's own id is returned, not one read back from the insert.
        await(database().insertReturning(row));
        return seed.id;
    }

    std::optional<db::Expense> storedExpense(const QString &id)
    {
        db::SelectOptions query;
        query.where = database().expenses().id.eq(id);
        auto rows = await(database().select<db::Expense>(query));
        return rows.empty() ? std::nullopt : std::optional<db::Expense>(rows.front());
    }

    QStringList listedIds()
    {
        QStringList ids;
        for (const db::Expense &row : settledValue(expenseListProvider))
            ids << row.id;
        return ids;
    }

    // Refuses every update of the expenses table from now on.
    void refuseExpenseUpdates()
    {
        // Being BEFORE UPDATE, the trigger leaves addExpense's inserts working. Its name is fixed,
        // so a second call on the same database fails to create it again.
        await(database().customSelect(QStringLiteral(
            "CREATE TRIGGER refuse_expense_updates BEFORE UPDATE ON expenses BEGIN SELECT RAISE(ABORT, 'disk is full'); "
            "END")));
    }

    ExpenseListScreen *showExpenses(int width = 1280, int height = 800)
    {
        auto *screen = host(new ExpenseListScreen(*container), width, height);
        // EXPECT_TRUE only records a failure, so the screen is returned even if the spinner never
        // cleared.
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return screen;
    }

    // The row of an expense, once built and shown.
    ui::ExpenseRow *row(const QString &expenseId) const
    {
        for (auto *r : navigator->findChildren<ui::ExpenseRow *>())
            if (r->expenseId() == expenseId && r->isVisible())
                return r;
        return nullptr;
    }
};

} // namespace qv::test
