#pragma once

// Named queries of the expense book.
#include "core/database/tables/expenses.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <vector>

namespace qv::db {

class AppDatabase;
template <typename T>
struct Watched;

// The expenses of a period as its list shows them, and their total.
struct ExpensePeriodRows {
    // Where the period began when it was read.
    QDateTime start;
    // Newest expense date first; voided rows included.
    std::vector<Expense> rows;
    // The sum of the amounts of the rows that are not voided.
    qint64 total = 0;

    bool operator==(const ExpensePeriodRows &) const = default;
};

// For each of `starts`, the business's expenses that are not deleted, dated
// from that start on (one dated exactly at it counts; a later date always
// does), newest first, with their total; of `branchId` alone when it is not
// empty (rows of no branch then left out). One read, from the earliest start
// on, in one transaction with the tables it reads.
QCoro::Task<Watched<std::vector<ExpensePeriodRows>>> expensesSince(AppDatabase &database, QString businessId,
                                                                   QString branchId, std::vector<QDateTime> starts);

} // namespace qv::db
