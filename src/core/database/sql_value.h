#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace qv::db {

using Json = nlohmann::ordered_json;

// A value as SQLite binds and returns it: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

inline bool isNull(const SqlValue &v) { return std::holds_alternative<std::monostate>(v); }

// The five kinds a column can have.
enum class Kind { Text, Integer, Real, Boolean, DateTime };

const char *sqlType(Kind kind);

// --- Failures -------------------------------------------------------------

// A write refused before any SQL runs: a required column is missing or a
// non-null column was given null. The message begins "Sorry, ".
class InvalidDataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine refused a statement (constraint, I/O, ...).
class SqliteException : public std::runtime_error {
public:
    SqliteException(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , _code(code)
    {}
    int code() const { return _code; }

private:
    int _code;
};

// A database file this program cannot use at all: another program's file,
// or one that is damaged. `detail` gives the engine's own words, where it
// had any.
struct UnusableFile {
    enum class Reason { notOurs, damaged };
    Reason reason = Reason::damaged;
    QString path;
    QString detail;
    bool operator==(const UnusableFile &) const = default;
};

// Raised for such a file; nothing of it was changed. The message names the
// file and what is wrong with it.
class UnusableFileException : public SqliteException {
public:
    UnusableFileException(int code, UnusableFile file);
    const UnusableFile &file() const { return _file; }

private:
    UnusableFile _file;
};

// A null read from a column that is not nullable.
class NullValueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON map that does not give a valid row (wrong type, missing value, bad date).
class JsonReadException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement issued after the database was closed.
class DatabaseClosedException : public std::runtime_error {
public:
    DatabaseClosedException()
        : std::runtime_error("The database is closed")
    {}
};

// --- Kind <-> C++ type ----------------------------------------------------

template <Kind K> struct KindType;
template <> struct KindType<Kind::Text> { using type = QString; };
template <> struct KindType<Kind::Integer> { using type = qint64; };
template <> struct KindType<Kind::Real> { using type = double; };
template <> struct KindType<Kind::Boolean> { using type = bool; };
template <> struct KindType<Kind::DateTime> { using type = QDateTime; };

template <Kind K, bool Nullable>
using FieldType = std::conditional_t<Nullable, std::optional<typename KindType<K>::type>, typename KindType<K>::type>;

// --- Values bound in SQL --------------------------------------------------

// Whole seconds since the epoch: milliseconds rounded down, then divided by
// 1000 with truncation toward zero, so a stored time never has a fraction.
qint64 toEpochSeconds(const QDateTime &dt);

inline SqlValue toSql(const QString &v) { return v; }
inline SqlValue toSql(const char *v) { return QString::fromUtf8(v); }
inline SqlValue toSql(qint64 v) { return v; }
inline SqlValue toSql(int v) { return qint64(v); }
inline SqlValue toSql(double v) { return v; }
inline SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
inline SqlValue toSql(const QDateTime &v) { return toEpochSeconds(v); }
inline SqlValue toSql(std::nullopt_t) { return std::monostate{}; }
inline SqlValue toSql(const SqlValue &v) { return v; }
template <typename T>
SqlValue toSql(const std::optional<T> &v)
{
    return v ? toSql(*v) : SqlValue{};
}

// --- Values read back -----------------------------------------------------

QString readText(const SqlValue &v);
qint64 readInteger(const SqlValue &v);
double readReal(const SqlValue &v);
bool readBoolean(const SqlValue &v);
QDateTime readDateTime(const SqlValue &v);

template <typename T> struct SqlReader;
template <> struct SqlReader<QString> { static QString read(const SqlValue &v) { return readText(v); } };
template <> struct SqlReader<qint64> { static qint64 read(const SqlValue &v) { return readInteger(v); } };
template <> struct SqlReader<double> { static double read(const SqlValue &v) { return readReal(v); } };
template <> struct SqlReader<bool> { static bool read(const SqlValue &v) { return readBoolean(v); } };
template <> struct SqlReader<QDateTime> { static QDateTime read(const SqlValue &v) { return readDateTime(v); } };

// --- JSON forms -------------------------------------------------------------

inline Json toJsonValue(const QString &v) { return v.toStdString(); }
inline Json toJsonValue(qint64 v) { return v; }
inline Json toJsonValue(double v) { return v; }
inline Json toJsonValue(bool v) { return v; }
// Milliseconds since the epoch, rounded down.
inline Json toJsonValue(const QDateTime &v) { return v.toMSecsSinceEpoch(); }
template <typename T>
Json toJsonValue(const std::optional<T> &v)
{
    return v ? toJsonValue(*v) : Json(nullptr);
}

QString jsonReadText(const Json &v, const char *field);
qint64 jsonReadInteger(const Json &v, const char *field);
double jsonReadReal(const Json &v, const char *field);
bool jsonReadBoolean(const Json &v, const char *field);
QDateTime jsonReadDateTime(const Json &v, const char *field);

template <typename T> struct JsonReader;
template <> struct JsonReader<QString> { static QString read(const Json &v, const char *f) { return jsonReadText(v, f); } };
template <> struct JsonReader<qint64> { static qint64 read(const Json &v, const char *f) { return jsonReadInteger(v, f); } };
template <> struct JsonReader<double> { static double read(const Json &v, const char *f) { return jsonReadReal(v, f); } };
template <> struct JsonReader<bool> { static bool read(const Json &v, const char *f) { return jsonReadBoolean(v, f); } };
template <> struct JsonReader<QDateTime> { static QDateTime read(const Json &v, const char *f) { return jsonReadDateTime(v, f); } };

// --- Text forms -------------------------------------------------------------

QString shortestReal(double v);
inline QString textForm(const QString &v) { return v; }
inline QString textForm(qint64 v) { return QString::number(v); }
inline QString textForm(double v) { return shortestReal(v); }
inline QString textForm(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textForm(const QDateTime &v);
template <typename T>
QString textForm(const std::optional<T> &v)
{
    return v ? textForm(*v) : QStringLiteral("null");
}

// --- Equality ---------------------------------------------------------------

// Date-times are equal when they are the same instant and both UTC or both local.
bool sameDateTime(const QDateTime &a, const QDateTime &b);
template <typename T> bool fieldEquals(const T &a, const T &b) { return a == b; }
inline bool fieldEquals(const QDateTime &a, const QDateTime &b) { return sameDateTime(a, b); }
template <typename T>
bool fieldEquals(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || fieldEquals(*a, *b);
}

size_t fieldHash(const QString &v);
size_t fieldHash(qint64 v);
size_t fieldHash(double v);
size_t fieldHash(bool v);
size_t fieldHash(const QDateTime &v);
template <typename T>
size_t fieldHash(const std::optional<T> &v)
{
    return v ? fieldHash(*v) : size_t(0x9e3779b9);
}

} // namespace qv::db
