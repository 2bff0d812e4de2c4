#include "core/shifts/shift_figures.h"

#include "core/utils/amount_checks.h"
#include "core/utils/money_utils.h"

#include <algorithm>

namespace qv::shifts {

Reconciliation reconcile(qint64 openingCash, qint64 totalCashSales, qint64 actualCash)
{
    const qint64 expected = openingCash + totalCashSales;
    return Reconciliation{
        {reconciliationKey::totalCashSales, totalCashSales},
        {reconciliationKey::expectedCash, expected},
        {reconciliationKey::actualCash, actualCash},
        {reconciliationKey::difference, actualCash - expected},
    };
}

qint64 wholeSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    // Integer division drops the fraction (toward zero).
    return from.msecsTo(to) / 1000;
}

QString workedTimeText(std::chrono::seconds worked)
{
    // A total made while the clock stood behind a start is no time worked, never a negative one.
    const qint64 minutes = std::max<qint64>(0, worked.count()) / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> cashAmountOf(const QString &text)
{
    if (hasMinusSign(text))
        return std::nullopt;
    const std::optional<qint64> amount = MoneyUtils::tryParse(text);
    if (!amount || *amount < 0)
        return std::nullopt;
    return amount;
}

} // namespace qv::shifts
