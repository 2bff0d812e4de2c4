#include "core/database/tables/expenses.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(Expense, ExpensesCompanion, "expenses", QV_EXPENSES_COLUMNS)
}
