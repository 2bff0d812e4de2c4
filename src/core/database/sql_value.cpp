/*
 * Converts values between C++ field types, SQLite's four storage forms and JSON, and builds the
 * messages for files that cannot be used. The read* functions are lenient: each accepts any stored
 * form and falls back to zero, false or empty on NULL. The jsonRead* functions are strict and
 * throw JsonReadException naming the field when the type is wrong. Date-times are stored as whole
 * epoch seconds and travel in JSON as epoch milliseconds. Equality and hashing treat a UTC
 * date-time and a local one as different even at the same instant.
 */
#include "core/database/sql_value.h"

#include <QDir>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <functional>

namespace qv::db {

namespace {
// The notOurs reason gets its own wording without engine detail; damaged, the default reason,
// appends the engine's detail in parentheses.
QString unusableFileText(const UnusableFile &file)
{
    const QString path = QDir::toNativeSeparators(file.path);
    if (file.reason == UnusableFile::Reason::notOurs)
        return QStringLiteral("The file %1 holds another program's data, not a Quorvane shop. Quorvane has left it as "
                              "it is.")
            .arg(path);
    return QStringLiteral("The shop data in %1 is damaged and cannot be read (%2).").arg(path, file.detail);
}
} // namespace

// The message is built from the parameter before it is moved into _file, because the base class is
// initialised before the member.
UnusableFileException::UnusableFileException(int code, UnusableFile file)
    : SqliteException(code, unusableFileText(file))
    , _file(std::move(file))
{
}

const char *sqlType(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return "TEXT";
    case Kind::Real:
        return "REAL";
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::DateTime:
        return "INTEGER";
    }
    // Reached only for a value outside the enumerators, which the switch does not list.
    return "TEXT";
}

qint64 toEpochSeconds(const QDateTime &dt)
{
    // QDateTime already counts whole milliseconds; C++ division truncates toward zero.
    return dt.toMSecsSinceEpoch() / 1000;
}

QString readText(const SqlValue &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v))
        return shortestReal(*d);
    return {};
}

qint64 readInteger(const SqlValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    // A real is truncated toward zero: 2.9 reads as 2 and -2.9 reads as -2.
    if (const auto *d = std::get_if<double>(&v))
        return qint64(std::trunc(*d));
    // Text is trimmed and parsed whole, and toLongLong gives 0 when that fails: " 12 " reads 12,
    // but "12.5" reads 0.
    if (const auto *s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong();
    return 0;
}

double readReal(const SqlValue &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto *s = std::get_if<QString>(&v))
        return s->trimmed().toDouble();
    return 0.0;
}

bool readBoolean(const SqlValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return *i != 0;
    if (const auto *d = std::get_if<double>(&v))
        return *d != 0.0;
    // Text is true only if it parses as a nonzero integer: " 7 " is true, while "true" and "yes"
    // are false.
    if (const auto *s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong() != 0;
    return false;
}

QDateTime readDateTime(const SqlValue &v)
{
    // NULL reads as 0 seconds, which is the epoch in local time; the date-time loses any
    // milliseconds because only seconds are stored.
    return QDateTime::fromSecsSinceEpoch(readInteger(v), Qt::LocalTime);
}

namespace {
std::string describe(const Json &v) { return std::string(v.type_name()); }

[[noreturn]] void typeError(const Json &v, const char *field, const char *expected)
{
    throw JsonReadException("Field '" + std::string(field) + "': expected " + expected + ", got " + describe(v));
}
} // namespace

QString jsonReadText(const Json &v, const char *field)
{
    if (!v.is_string())
        typeError(v, field, "a string");
    const std::string &text = v.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

qint64 jsonReadInteger(const Json &v, const char *field)
{
    if (!v.is_number_integer())
        typeError(v, field, "an integer");
    // Both signed and unsigned JSON integers are accepted, and both are returned as qint64.
    return v.is_number_unsigned() ? qint64(v.get<quint64>()) : v.get<qint64>();
}

double jsonReadReal(const Json &v, const char *field)
{
    if (!v.is_number())
        typeError(v, field, "a number");
    return v.get<double>();
}

bool jsonReadBoolean(const Json &v, const char *field)
{
    if (!v.is_boolean())
        typeError(v, field, "a boolean");
    return v.get<bool>();
}

QDateTime jsonReadDateTime(const Json &v, const char *field)
{
    if (v.is_number_integer())
        return QDateTime::fromMSecsSinceEpoch(jsonReadInteger(v, field), Qt::LocalTime);
    // Any other value is read as ISO-8601 text: date, or date and time joined
    // by "T" or a space; no zone means local time, "Z" or an offset means UTC.
    QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    text = text.trimmed();
    // A space in the date/time separator position (as in "yyyy-MM-dd HH:mm:ss") is turned into
    // "T", so the ISO parser accepts that form too.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // Exactly ten characters is a bare date, read as local midnight; any other length must parse
    // as a full date-time, or the function throws.
    if (text.size() == 10) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0), Qt::LocalTime);
    } else {
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (dt.isValid())
            return dt.timeSpec() == Qt::LocalTime ? dt : dt.toUTC();
    }
    throw JsonReadException("Field '" + std::string(field) + "': invalid date format " + text.toStdString());
}

QString shortestReal(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));
    // to_chars gives the shortest text that reads back as the same double; a whole value such as
    // 3.0 prints as "3", so ".0" marks it as real, while "1e+20" is left as it is.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

QString textForm(const QDateTime &v)
{
    // Milliseconds are kept, and only UTC times get a zone mark.
    QString s = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (v.timeSpec() == Qt::UTC)
        s += QLatin1Char('Z');
    return s;
}

bool sameDateTime(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    // Both the instant and the UTC-or-not flag must match, so a UTC time and a local time at the
    // same instant compare unequal.
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

size_t fieldHash(const QString &v) { return qHash(v); }
size_t fieldHash(qint64 v) { return std::hash<qint64>{}(v); }
size_t fieldHash(double v) { return std::hash<double>{}(v); }
size_t fieldHash(bool v) { return v ? 1231 : 1237; }
// The hash uses the same two parts that sameDateTime compares, so equal date-times always hash
// alike.
size_t fieldHash(const QDateTime &v) { return std::hash<qint64>{}(v.toMSecsSinceEpoch()) ^ (v.timeSpec() == Qt::UTC); }

} // namespace qv::db
