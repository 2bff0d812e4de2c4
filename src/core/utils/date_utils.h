#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qv {

// Display formats for dates, always in en_US (English month names, AM/PM)
// whatever the system locale, and always in local time.
class DateUtils {
public:
    // "MM/dd/yyyy", for example "03/07/2026".
    static QString formatShort(const QDateTime &dateTime);
    static QString formatShort(const QDate &date);
    // "MMM dd, yyyy • hh:mm a", for example "Mar 07, 2026 • 03:05 PM".
    static QString formatDateTime(const QDateTime &dateTime);
};

} // namespace qv
