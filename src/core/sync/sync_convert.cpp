/*
 * Converts rows between the local JSON form and the backend's. Outbound payloads lose their
 * local-only keys, get snake-case keys, and have date texts turned into epoch milliseconds.
 * Inbound rows get camel-case keys, and their whole-number millisecond dates are range-checked and
 * then written as local text or kept as milliseconds. The text helpers serve both directions. The
 * moving overload of convertSupabaseToLocal checks every date column before anything is moved, so
 * a throw leaves the caller's row whole.
 */
#include "core/sync/sync_convert.h"

#include "core/constants/queue_keys.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace qv::sync {

bool isLocalQueueKey(const QString &key)
{
    namespace k = codes::queueKey;
    // sanitizeForSupabase drops any key matched here, so these keys never reach the backend.
    return key == k::fromStatus || key == k::unlessStatus || key == k::unlessDeleted || key == k::unlessReleased
        || key == k::stockBack || key == k::afterChange;
}

QString snakeCase(const QString &key)
{
    QString out;
    // Each capital adds one "_": "orderNumber" becomes "order_number". The reserve covers four
    // capitals without regrowth. A leading capital gives a leading underscore ("Id" becomes
    // "_id").
    out.reserve(key.size() + 4);
    for (const QChar c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

QString camelCase(const QString &column)
{
    QString out;
    out.reserve(column.size());
    for (qsizetype i = 0; i < column.size(); ++i) {
        const QChar c = column.at(i);
        // Only "_" before an ASCII lower-case letter is removed. "created_at" becomes "createdAt",
        // while "a__b" becomes "a_B" and "_1" stays as it is.
        if (c == QLatin1Char('_') && i + 1 < column.size() && column.at(i + 1) >= QLatin1Char('a')
            && column.at(i + 1) <= QLatin1Char('z')) {
            out += column.at(i + 1).toUpper();
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QDateTime> readIsoDateTime(const QString &input)
{
    QString text = input.trimmed();
    // Index 10 follows the ten-character date, so a space between date and time becomes the "T"
    // that Qt's ISO parser needs.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // Exactly ten characters is a bare date, read as local midnight.
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::LocalTime);
        return std::nullopt;
    }
    // A zone suffix, when present, is honoured; without one Qt takes local time.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (!value.is_string())
        return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    // Texts over 19 characters are refused before parsing. A 19-digit text above the qint64
    // maximum still fails through toLongLong's flag.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    size_t i = (text[0] == '-') ? 1 : 0;
    // A lone "-" has no digits. The loop below refuses "+5", " 5" and "1.0".
    if (i == text.size())
        return std::nullopt;
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = QByteArray::fromStdString(text).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString localIsoText(qint64 msecsSinceEpoch)
{
    // "T" is not a format letter, so it is written literally; no zone is appended.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json sanitizeForSupabase(const Json &payload)
{
    Json out = Json::object();
    // A non-object payload yields an empty object rather than a failure.
    if (!payload.is_object())
        return out;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key == QLatin1String("syncStatus") || key == QLatin1String("rowid") || isLocalQueueKey(key))
            continue;
        const std::string newKey = snakeCase(key).toStdString();
        const QString lower = key.toLower();
        // The suffix test runs on the whole lower-cased name, so "createdAt" and "dueDate" match,
        // as does any other key ending in these letters.
        const bool dateKey = lower.endsWith(QLatin1String("at")) || lower.endsWith(QLatin1String("date"));
        if (dateKey && it.value().is_string()) {
            const auto parsed = readIsoDateTime(QString::fromStdString(it.value().get<std::string>()));
            // Unreadable date text becomes null. Non-string values under date keys take the else
            // branch and are copied as they are.
            out[newKey] = parsed ? Json(parsed->toMSecsSinceEpoch()) : Json(nullptr);
        } else {
            out[newKey] = it.value();
        }
    }
    return out;
}

namespace {

// camelCase over the UTF-8 key itself: every pulled row passes here.
std::string camelKey(const std::string &column)
{
    std::string out;
    out.reserve(column.size());
    for (size_t i = 0; i < column.size(); ++i) {
        const char c = column[i];
        if (c == '_' && i + 1 < column.size() && column[i + 1] >= 'a' && column[i + 1] <= 'z') {
            // ASCII-only upper-casing; UTF-8 continuation bytes are never in a-z, so they pass
            // unchanged.
            out += char(column[i + 1] - 'a' + 'A');
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

namespace {

bool isDateColumn(const std::string &column)
{
    // Unlike the outbound test, this one needs the underscore: "created_at" matches, "format" does
    // not.
    return column.ends_with("_at") || column.ends_with("_date");
}

// The milliseconds of a date column's value, if it holds a whole number.
// Throws for one that no ISO-8601 date can hold (years 1 to 9999).
std::optional<qint64> checkedMillis(const std::string &column, const Json &value)
{
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59.999Z: compared as
    // numbers, since every pulled date passes here.
    constexpr qint64 first = -62135596800000LL;
    constexpr qint64 last = 253402300799999LL;
    const auto ms = wholeNumber(value);
    // Null, ISO text or a fraction gives nullopt, and convertRow then copies the value unchanged.
    if (ms && (*ms < first || *ms > last))
        throw std::out_of_range("Field '" + column + "': date out of range");
    return ms;
}

// `Source` is const for a copy and mutable for the values to be moved.
template <typename Source>
Json convertRow(Source &row, InboundDates dates)
{
    Json out = Json::object();
    if (!row.is_object())
        return out;
    // Room for what the caller adds (the sync mark, defaults): growing the
    // object copies every key and value, as its keys are const.
    auto &object = out.template get_ref<Json::object_t &>();
    object.reserve(row.size() + 8);
    // camelCase is one-to-one over keys without capitals, so such a row's
    // keys go in without a look-up each (an object's look-up is a walk).
    bool distinct = true;
    for (auto it = row.cbegin(); it != row.cend() && distinct; ++it)
        distinct = std::none_of(it.key().begin(), it.key().end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const auto put = [&](std::string key, Json value) {
        // Without capitals, different columns give different camel keys, so appending cannot
        // duplicate one. Otherwise out[key] lets a later column overwrite an earlier one: "a_b"
        // and "aB" both give "aB".
        if (distinct)
            static_cast<std::vector<Json::object_t::value_type> &>(object).emplace_back(std::move(key), std::move(value));
        else
            out[key] = std::move(value);
    };
    for (auto it = row.begin(); it != row.end(); ++it) {
        const std::string &column = it.key();
        std::string key = camelKey(column);
        if (isDateColumn(column)) {
            if (const auto ms = checkedMillis(column, it.value())) {
                // With LocalText, 0 becomes the local text of the epoch instant; with EpochMillis
                // it stays 0.
                put(std::move(key), dates == InboundDates::LocalText ? Json(localIsoText(*ms).toStdString()) : Json(*ms));
                continue;
            }
        }
        // A const row is copied; a mutable one has its values moved out of the caller's JSON.
        if constexpr (std::is_const_v<Source>)
            put(std::move(key), it.value());
        else
            put(std::move(key), std::move(it.value()));
    }
    return out;
}

} // namespace

Json convertSupabaseToLocal(const Json &row, InboundDates dates)
{
    return convertRow(row, dates);
}

Json convertSupabaseToLocal(Json &&row, InboundDates dates)
{
    // Checked before anything is moved, so a row that fails is left whole.
    if (row.is_object()) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // The result is discarded; the call is made only so an out-of-range date throws here.
            if (isDateColumn(it.key()))
                checkedMillis(it.key(), it.value());
        }
    }
    // Passing the named lvalue selects the non-const Source, so the values are moved.
    return convertRow(row, dates);
}

} // namespace qv::sync
