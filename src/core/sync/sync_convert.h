#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace qv::sync {

using Json = nlohmann::ordered_json;

// "businessId" -> "business_id"; keys without capitals stay as they are.
QString snakeCase(const QString &key);
// "business_id" -> "businessId": each "_" before a lower-case letter goes.
QString camelCase(const QString &column);

// ISO-8601 text as the payloads carry it: a date, or date and time joined by
// "T" or a space, with or without milliseconds; no zone means local time.
std::optional<QDateTime> readIsoDateTime(const QString &text);

// A text that is a whole number ("1700000000000", "-5"), as milliseconds.
std::optional<qint64> wholeNumber(const Json &value);

// Local ISO-8601 text of an instant: date, "T", time with three digits of
// milliseconds, and no zone designator.
QString localIsoText(qint64 msecsSinceEpoch);

// Whether a payload key is one of codes::queueKey, kept on this computer.
bool isLocalQueueKey(const QString &key);

// A queued payload in the backend's form: "syncStatus", "rowid" and the
// local queue keys dropped,
// keys in snake case, and under every key whose old name ends in "at" or
// "date" (any case) a text read as ISO-8601 and sent as milliseconds since
// the epoch (null when it cannot be read); other values are copied.
Json sanitizeForSupabase(const Json &payload);

// How convertSupabaseToLocal writes the values of "_at" / "_date" columns.
enum class InboundDates {
    LocalText,   // local ISO text without zone
    EpochMillis, // the milliseconds as they came (exact in every zone)
};

// A backend row in the local JSON form: keys in camel case; under columns
// ending in "_at" or "_date" an integer, or a text that is a whole number,
// is milliseconds since the epoch and becomes the local ISO text (or stays
// milliseconds, see InboundDates); every other value is copied. Throws
// std::out_of_range for milliseconds no date can hold.
Json convertSupabaseToLocal(const Json &row, InboundDates dates = InboundDates::LocalText);
// The same, moving the values out of `row`; a row that throws is left whole.
Json convertSupabaseToLocal(Json &&row, InboundDates dates = InboundDates::LocalText);

} // namespace qv::sync
