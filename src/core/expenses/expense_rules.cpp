#include "core/expenses/expense_rules.h"

#include "core/constants/enums.h"
#include "core/utils/date_utils.h"
#include "core/utils/amount_checks.h"
#include "core/utils/money_utils.h"

namespace qv::expenses {

QDateTime periodStart(ExpensePeriod period, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0));
    switch (period) {
    case ExpensePeriod::today:
        return midnight;
    case ExpensePeriod::weekly:
        // Counted in whole days from today's midnight: dayOfWeek() is 1 on
        // Monday and 7 on Sunday.
        return QDateTime(local.date().addDays(-(local.date().dayOfWeek() - 1)), QTime(0, 0));
    case ExpensePeriod::monthly:
        return QDateTime(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0));
    }
    return midnight;
}

std::vector<db::Expense> inPeriod(const std::vector<db::Expense> &rows, ExpensePeriod period, const QDateTime &now)
{
    // The bound worked out once: a year's expenses are filtered as the list
    // opens, and local-time arithmetic per row is slow.
    const qint64 after = periodStart(period, now).addSecs(-1).toMSecsSinceEpoch();
    std::vector<db::Expense> shown;
    for (const db::Expense &row : rows) {
        if (row.expenseDate.isValid() && row.expenseDate.toMSecsSinceEpoch() > after)
            shown.push_back(row);
    }
    return shown;
}

qint64 totalOf(const std::vector<db::Expense> &rows)
{
    qint64 total = 0;
    for (const db::Expense &row : rows) {
        if (!row.isVoided)
            total += row.amount;
    }
    return total;
}

QString categoryLabel(const QString &code)
{
    return enumLabel(parseEnum<ExpenseCategory>(code));
}

QString expenseSubtitle(const db::Expense &expense)
{
    const QString dot = QStringLiteral(" \u2022 ");
    QString line = DateUtils::formatShort(expense.expenseDate) + dot + expense.paymentMethod.toUpper();
    if (expense.isVoided)
        line += dot + QStringLiteral("Voided");
    else if (expense.description && !expense.description->isEmpty())
        line += dot + *expense.description;
    return line;
}

} // namespace qv::expenses

namespace qv::expenses {

std::optional<QString> amountRefusal(const QString &text)
{
    // The parse drops a minus sign, so "-50" would be recorded as 50.
    if (hasMinusSign(text))
        return QStringLiteral("The amount cannot be negative.");
    const std::optional<qint64> amount = MoneyUtils::tryParse(text);
    if (!amount)
        return QStringLiteral("Enter a valid amount.");
    return amountRefusal(*amount);
}

std::optional<QString> amountRefusal(qint64 centavos)
{
    if (centavos <= 0)
        return QStringLiteral("The amount must be more than \u20B10.00.");
    return std::nullopt;
}

} // namespace qv::expenses
