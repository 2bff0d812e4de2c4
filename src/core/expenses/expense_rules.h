#pragma once

// The periods of the expense book and the rules its screen draws from rows.

#include "core/database/tables/expenses.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv::expenses {

enum class ExpensePeriod { today, weekly, monthly };

// Where a period begins, in local time: today's midnight; the Monday of this
// week at midnight (Monday is day 1, Sunday day 7); the 1st of the month.
QDateTime periodStart(ExpensePeriod period, const QDateTime &now);

// The rows of `rows` that count for the period, in their order. An expense
// counts from one second before the start on, with no end: a row dated
// exactly at the start counts, and so does a later one.
std::vector<db::Expense> inPeriod(const std::vector<db::Expense> &rows, ExpensePeriod period, const QDateTime &now);

// The sum of the amounts of the rows that are not voided.
qint64 totalOf(const std::vector<db::Expense> &rows);

// The label of a stored category; a code of no category shows "Other".
QString categoryLabel(const QString &code);

// The line under a row's category: short date, " • ", the payment method in
// capitals, then " • Voided", or " • " and the description when there is one.
QString expenseSubtitle(const db::Expense &expense);

} // namespace qv::expenses

namespace qv::expenses {

// Why a typed amount cannot be recorded, or nothing: a text that is no
// number, or an amount of ₱0.00 or less.
std::optional<QString> amountRefusal(const QString &text);
// The same rule over an amount in centavos.
std::optional<QString> amountRefusal(qint64 centavos);

} // namespace qv::expenses
