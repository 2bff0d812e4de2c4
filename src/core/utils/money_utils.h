#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace qv {

// Amounts are whole centavos (1 peso = 100 centavos), shown with "₱".
class MoneyUtils {
public:
    // "₱" + amount / 100 as "#,##0.00" in en_US style: 123456 -> "₱1,234.56",
    // -150 -> "₱-1.50". Exact for every 64-bit amount.
    static QString format(qint64 centavos);

    // Typed text to centavos. Keeps only the ASCII digits and points (so a
    // minus sign is lost), reads the rest as a decimal number, times 100,
    // rounded half away from zero. An empty text or a lone point gives 0.
    // A text that is still no number (two or more points, or too large)
    // also gives 0, so screens that re-price on every keystroke keep working.
    static qint64 parse(const QString &text);

    // Like parse, but says when the text is no number instead of giving 0.
    static std::optional<qint64> tryParse(const QString &text);
};

} // namespace qv
