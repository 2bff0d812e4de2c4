#include "core/utils/amount_checks.h"

#include <cmath>
#include <limits>

namespace qv {

bool hasMinusSign(const QString &text)
{
    return text.contains(QLatin1Char('-')) || text.contains(QChar(0x2212));
}

qint64 truncatedCentavos(double centavos)
{
    // 2^63 is exact in a double; every double below it converts exactly.
    constexpr double kEnd = 9223372036854775808.0;
    if (std::isnan(centavos))
        return 0;
    if (centavos >= kEnd)
        return std::numeric_limits<qint64>::max();
    if (centavos < -kEnd)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(centavos));
}

} // namespace qv
