#pragma once

// The figures of a shift: the reconciliation at its close and how worked
// time is written.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace qv::shifts {

// The keys of a reconciliation, all amounts in centavos.
namespace reconciliationKey {
inline const QString totalCashSales = QStringLiteral("totalCashSales");
inline const QString expectedCash = QStringLiteral("expectedCash");
inline const QString actualCash = QStringLiteral("actualCash");
inline const QString difference = QStringLiteral("difference");
} // namespace reconciliationKey

// What a close gives back: exactly the four keys above.
using Reconciliation = QMap<QString, qint64>;

// The drawer should hold the opening cash plus the cash taken; the
// difference is what was counted less that (negative when cash is missing).
Reconciliation reconcile(qint64 openingCash, qint64 totalCashSales, qint64 actualCash);

// The whole seconds from `from` to `to`, the fraction dropped.
qint64 wholeSecondsBetween(const QDateTime &from, const QDateTime &to);

// Worked time as "HH:mm": whole hours with at least two digits (they go on
// past 24), then the minutes of the hour.
QString workedTimeText(std::chrono::seconds worked);

// Cash typed to open a shift or counted to close one, in centavos (a blank
// text is 0); none for a text that is no amount or one with a minus sign
// (the money parse drops the sign, so "-500" would count as 500).
std::optional<qint64> cashAmountOf(const QString &text);

} // namespace qv::shifts
