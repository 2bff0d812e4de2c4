#include "core/sync/sync_convert.h"

#include <stdexcept>

namespace qv::sync {

QString snakeCase(const QString &key)
{
    QString out;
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
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::LocalTime);
        return std::nullopt;
    }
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
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    size_t i = (text[0] == '-') ? 1 : 0;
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
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json sanitizeForSupabase(const Json &payload)
{
    Json out = Json::object();
    if (!payload.is_object())
        return out;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key == QLatin1String("syncStatus") || key == QLatin1String("rowid"))
            continue;
        const std::string newKey = snakeCase(key).toStdString();
        const QString lower = key.toLower();
        const bool dateKey = lower.endsWith(QLatin1String("at")) || lower.endsWith(QLatin1String("date"));
        if (dateKey && it.value().is_string()) {
            const auto parsed = readIsoDateTime(QString::fromStdString(it.value().get<std::string>()));
            out[newKey] = parsed ? Json(parsed->toMSecsSinceEpoch()) : Json(nullptr);
        } else {
            out[newKey] = it.value();
        }
    }
    return out;
}

Json convertSupabaseToLocal(const Json &row, InboundDates dates)
{
    Json out = Json::object();
    if (!row.is_object())
        return out;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString column = QString::fromStdString(it.key());
        const std::string key = camelCase(column).toStdString();
        const bool dateColumn = column.endsWith(QLatin1String("_at")) || column.endsWith(QLatin1String("_date"));
        if (dateColumn) {
            if (const auto ms = wholeNumber(it.value())) {
                // ISO-8601 text holds years 1 to 9999 only.
                const QDate day = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).date();
                if (!day.isValid() || day.year() < 1 || day.year() > 9999)
                    throw std::out_of_range("Field '" + it.key() + "': date out of range");
                out[key] = dates == InboundDates::LocalText ? Json(localIsoText(*ms).toStdString()) : Json(*ms);
                continue;
            }
        }
        out[key] = it.value();
    }
    return out;
}

} // namespace qv::sync
