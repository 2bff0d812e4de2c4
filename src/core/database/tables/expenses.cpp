/*
 * Registers the expenses table, synced and deleted softly, indexed by business, branch and expense
 * date.
 */
#include "core/database/tables/expenses.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(Expense, ExpensesCompanion, "expenses", QV_EXPENSES_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_expenses_business_branch_date", {"business_id", "branch_id", "expense_date"})})
}
