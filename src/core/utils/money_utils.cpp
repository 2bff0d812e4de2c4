#include "core/utils/money_utils.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace qv {

QString MoneyUtils::format(qint64 centavos)
{
    // Integer arithmetic keeps large amounts exact; the digits match the
    // "#,##0.00" pattern of the en_US number format.
    const bool negative = centavos < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(centavos) : quint64(centavos);
    const quint64 pesos = magnitude / 100;
    const quint64 cents = magnitude % 100;

    const QString digits = QString::number(pesos);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return QStringLiteral("₱") + (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char('.')
        + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> MoneyUtils::tryParse(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    }
    if (kept.isEmpty() || kept == QLatin1String("."))
        return 0;
    if (kept.count(QLatin1Char('.')) > 1)
        return std::nullopt;

    bool ok = false;
    const double value = QLocale::c().toDouble(kept, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The product is taken in double arithmetic, so 1.005 gives 100 (its
    // product lies just below 100.5) and 0.015 gives 2.
    const double scaled = std::round(value * 100.0);
    if (scaled >= 9.2e18)
        return std::nullopt;
    return qint64(scaled);
}

qint64 MoneyUtils::parse(const QString &text)
{
    return tryParse(text).value_or(0);
}

} // namespace qv
