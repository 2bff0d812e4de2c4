// Named queries of the expense book.
#include "core/database/queries_expenses.h"

#include "core/database/app_database.h"
#include "core/expenses/expense_rules.h"

#include <algorithm>

namespace qv::db {

namespace {

// ?1 business, ?2 branch (empty: every branch), ?3 the last second before
// the earliest start (epoch seconds). Both forms keep to the business,
// branch and date index.
QString expensesSinceSql(bool oneBranch)
{
    // Without a branch, branchId is empty and ?2 = '' holds, so every branch is kept while the
    // same three parameters are bound.
    return oneBranch ? QStringLiteral("SELECT * FROM expenses WHERE business_id = ?1 AND branch_id = ?2 "
                                      "AND expense_date > ?3 AND is_deleted = 0 ORDER BY expense_date DESC")
                     : QStringLiteral("SELECT * FROM expenses WHERE business_id = ?1 AND ?2 = '' "
                                      "AND expense_date > ?3 AND is_deleted = 0 ORDER BY expense_date DESC");
}

Watched<std::vector<ExpensePeriodRows>> readExpensesSince(Connection &c, const QString &businessId,
                                                          const QString &branchId, const std::vector<QDateTime> &starts)
{
    Watched<std::vector<ExpensePeriodRows>> read;
    // No starts: an empty value and no watched tables, and no query runs.
    if (starts.empty())
        return read;
    const QString sql = expensesSinceSql(!branchId.isEmpty());
    read.tables = c.tablesRead(sql);
    // One query covers every period. It reads from the earliest start, and each period is a prefix
    // of these rows.
    const qint64 earliest = toEpochSeconds(*std::min_element(starts.begin(), starts.end()));
    // ?3 is one second before the earliest start, so expense_date > ?3 keeps rows dated exactly at
    // it; a start at second 1000 binds 999.
    const std::vector<SqlValue> params{businessId, branchId, earliest - 1};
    const std::vector<Expense> rows = readRows<Expense>(c.run(sql, params));
    // Newest first, so each period's rows are the first ones, down to its start.
    for (const QDateTime &start : starts) {
        ExpensePeriodRows period;
        period.start = start;
        // The prefix ends at the first row dated at or before start - 1. A row dated exactly at
        // start stays in; with no such row the period takes every row read.
        const qint64 after = toEpochSeconds(start) - 1;
        const auto end = std::find_if(rows.begin(), rows.end(),
                                      [after](const Expense &e) { return toEpochSeconds(e.expenseDate) <= after; });
        period.rows.assign(rows.begin(), end);
        // The total is left to the expense rules, which skip voided rows that the list still
        // shows.
        period.total = expenses::totalOf(period.rows);
        read.value.push_back(std::move(period));
    }
    return read;
}

} // namespace

QCoro::Task<Watched<std::vector<ExpensePeriodRows>>> expensesSince(AppDatabase &database, QString businessId,
                                                                   QString branchId, std::vector<QDateTime> starts)
{
    // The body owns moved copies of its inputs and reads through the transaction's connection, so
    // the tables it reports and the rows come from one transaction.
    auto body = [businessId = std::move(businessId), branchId = std::move(branchId),
                 starts = std::move(starts)](Transaction &tx) {
        return readExpensesSince(tx.connection(), businessId, branchId, starts);
    };
    auto read = database.transaction(std::move(body));
    auto periods = co_await read;
    co_return periods;
}

} // namespace qv::db
