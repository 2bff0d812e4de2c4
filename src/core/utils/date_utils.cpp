#include "core/utils/date_utils.h"

#include <QLocale>

namespace qv {

namespace {
const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString DateUtils::formatShort(const QDateTime &dateTime)
{
    return usEnglish().toString(dateTime.toLocalTime(), QStringLiteral("MM/dd/yyyy"));
}

QString DateUtils::formatShort(const QDate &date)
{
    return usEnglish().toString(date, QStringLiteral("MM/dd/yyyy"));
}

QString DateUtils::formatDateTime(const QDateTime &dateTime)
{
    // "AP" makes Qt count hours 1 to 12 and print AM or PM.
    return usEnglish().toString(dateTime.toLocalTime(), QStringLiteral("MMM dd, yyyy • hh:mm AP"));
}

} // namespace qv
