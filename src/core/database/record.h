#pragma once

// Row records and partial-update records, derived from one column list per
// table. A table is declared with a column macro of the form
//   X(field, "sql_name", Kind, Null|NotNull, default, "constraint")
// and the macros below turn it into the row record, the partial-update record
// and the table descriptor; the generic functions here give every table its
// JSON form, text form, equality, column maps and row mapper.

#include "core/database/expr.h"
#include "core/database/sql_value.h"
#include "core/database/table_description.h"

#include <QStringList>
#include <array>
#include <tuple>
#include <utility>

namespace qv::db {

// A present-or-absent value of a partial-update record. A present value may be
// null for a nullable column.
template <typename T>
class Value {
public:
    Value() = default;
    template <typename U>
        requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, Value>)
    Value(U &&v)
        : _present(true)
        , _value(std::forward<U>(v))
    {}
    static Value absent() { return Value(); }

    bool present() const { return _present; }
    const T &value() const { return _value; }

    friend bool operator==(const Value &a, const Value &b)
    {
        if (a._present != b._present)
            return false;
        return !a._present || fieldEquals(a._value, b._value);
    }
    QString toString() const { return _present ? QStringLiteral("Value(%1)").arg(textForm(_value)) : QStringLiteral("absent"); }

private:
    bool _present = false;
    T _value{};
};

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// Column index -> value to bind, in column order.
using ColumnMap = std::vector<std::pair<int, SqlValue>>;

template <typename Rec>
concept CompanionRecord = Rec::isCompanion;
template <typename Rec>
concept RowRecord = !Rec::isCompanion;

template <typename Tuple, typename F>
void forEachIndexed(Tuple &&t, F &&f)
{
    std::apply([&](auto &...fields) {
        size_t i = 0;
        (f(i++, fields), ...);
    }, std::forward<Tuple>(t));
}

template <typename A, typename B, typename F>
void zipIndexed(A &&a, B &&b, F &&f)
{
    constexpr size_t n = std::tuple_size_v<std::remove_cvref_t<A>>;
    [&]<size_t... I>(std::index_sequence<I...>) { (f(I, std::get<I>(a), std::get<I>(b)), ...); }(std::make_index_sequence<n>{});
}

// --- Row records ------------------------------------------------------------

template <RowRecord Row>
Json rowToJson(const Row &row)
{
    const auto &cols = Row::shape().columns;
    Json out = Json::object();
    forEachIndexed(row.tie(), [&](size_t i, const auto &v) { out[cols[i].key] = toJsonValue(v); });
    return out;
}

// The value of column `i` (its JSON key `key`) in a row's object, or null
// when the key is absent. A row converted from the backend holds its keys in
// column order, so the key is looked for where its column is before the
// object is walked.
inline const Json *columnValue(const Json &map, size_t i, const std::string &key)
{
    const auto &object = map.get_ref<const Json::object_t &>();
    if (i < object.size()) {
        const auto at = object.begin() + std::ptrdiff_t(i);
        if (at->first == key)
            return &at->second;
    }
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

template <RowRecord Row>
Row rowFromJson(const Json &map)
{
    if (!map.is_object())
        throw JsonReadException(std::string("Expected a JSON object for ") + Row::className());
    const auto &cols = Row::shape().columns;
    Row row;
    forEachIndexed(row.tie(), [&](size_t i, auto &field) {
        using T = std::remove_cvref_t<decltype(field)>;
        const Json *value = columnValue(map, i, cols[i].key);
        const bool missing = !value || value->is_null();
        if constexpr (IsOptional<T>::value) {
            if (missing)
                field = std::nullopt;
            else
                field = JsonReader<typename T::value_type>::read(*value, cols[i].key.c_str());
        } else {
            if (missing)
                throw JsonReadException("Field '" + cols[i].key + "': null is not a valid value");
            field = JsonReader<T>::read(*value, cols[i].key.c_str());
        }
    });
    return row;
}

// One JSON value as rowFromJson reads it, as it is bound: a date-time given
// as milliseconds goes straight to its stored seconds (the instant does not
// depend on the zone), any other value through its typed reader.
template <typename T>
SqlValue jsonToSql(const Json &v, const char *field)
{
    if constexpr (std::is_same_v<T, QDateTime>) {
        // 1970 to 2100: far from the ends of what a local date-time can hold.
        constexpr qint64 kPlainRangeEnd = 4102444800000LL;
        if (v.is_number_unsigned()) {
            if (const quint64 ms = v.get<quint64>(); ms < quint64(kPlainRangeEnd))
                return qint64(ms) / 1000;
        } else if (v.is_number_integer()) {
            if (const qint64 ms = v.get<qint64>(); ms >= 0 && ms < kPlainRangeEnd)
                return ms / 1000;
        }
    }
    return toSql(JsonReader<T>::read(v, field));
}

// The column map of rowFromJson(map).toColumns(true) (nulls written), read
// straight from the JSON: the same values and failures without the row and
// its date-times between, for rows stored in bulk.
template <RowRecord Row>
ColumnMap rowColumnsFromJson(const Json &map)
{
    if (!map.is_object())
        throw JsonReadException(std::string("Expected a JSON object for ") + Row::className());
    const auto &cols = Row::shape().columns;
    ColumnMap columns;
    columns.reserve(cols.size());
    const Row types{};
    forEachIndexed(types.tie(), [&](size_t i, const auto &field) {
        using T = std::remove_cvref_t<decltype(field)>;
        const Json *value = columnValue(map, i, cols[i].key);
        const bool missing = !value || value->is_null();
        if constexpr (IsOptional<T>::value) {
            columns.emplace_back(int(i), missing ? SqlValue{} : jsonToSql<typename T::value_type>(*value, cols[i].key.c_str()));
        } else {
            if (missing)
                throw JsonReadException("Field '" + cols[i].key + "': null is not a valid value");
            columns.emplace_back(int(i), jsonToSql<T>(*value, cols[i].key.c_str()));
        }
    });
    return columns;
}

template <RowRecord Row>
QString rowToString(const Row &row)
{
    const auto &cols = Row::shape().columns;
    QStringList parts;
    forEachIndexed(row.tie(), [&](size_t i, const auto &v) { parts << cols[i].field + QStringLiteral(": ") + textForm(v); });
    return QLatin1String(Row::className()) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <RowRecord Row>
bool rowEquals(const Row &a, const Row &b)
{
    bool equal = true;
    zipIndexed(a.tie(), b.tie(), [&](size_t, const auto &x, const auto &y) { equal = equal && fieldEquals(x, y); });
    return equal;
}

template <RowRecord Row>
size_t rowHash(const Row &row)
{
    size_t h = 17;
    forEachIndexed(row.tie(), [&](size_t, const auto &v) { h = h * 31 + fieldHash(v); });
    return h;
}

// The column map of a whole row; a null field is left out, or written as NULL.
template <RowRecord Row>
ColumnMap rowColumnMap(const Row &row, bool nullsWritten)
{
    ColumnMap map;
    forEachIndexed(row.tie(), [&](size_t i, const auto &v) {
        SqlValue sql = toSql(v);
        if (nullsWritten || !isNull(sql))
            map.emplace_back(int(i), std::move(sql));
    });
    return map;
}

template <RowRecord Row, CompanionRecord C>
Row rowCopyWith(const Row &row, const C &changes)
{
    Row copy = row;
    zipIndexed(copy.tie(), changes.tie(), [](size_t, auto &field, const auto &change) {
        if (change.present())
            field = change.value();
    });
    return copy;
}

// Row mapper: reads a result row by column label ("<prefix>.<column>" in joins).
// A null in a column that is not nullable fails the whole read.
template <RowRecord Row>
class RowReader {
public:
    explicit RowReader(const QStringList &labels, const QString &prefix = {})
    {
        const auto &cols = Row::shape().columns;
        const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
        for (const auto &c : cols) {
            const int idx = labels.indexOf(p + c.sqlName);
            if (idx < 0)
                throw std::invalid_argument("result has no column " + (p + c.sqlName).toStdString());
            _indices.push_back(idx);
        }
    }

    Row read(const std::vector<SqlValue> &values) const
    {
        return readFrom([&](int column) -> const SqlValue & { return values[size_t(column)]; });
    }
    // Reads the current row of anything that gives a column's value (a cursor).
    template <typename Cursor>
        requires requires(const Cursor &c) { { c.value(0) } -> std::convertible_to<SqlValue>; }
    Row read(const Cursor &cursor) const
    {
        return readFrom([&](int column) { return cursor.value(column); });
    }

private:
    template <typename Get>
    Row readFrom(const Get &get) const
    {
        const auto &cols = Row::shape().columns;
        Row row;
        forEachIndexed(row.tie(), [&](size_t i, auto &field) {
            using T = std::remove_cvref_t<decltype(field)>;
            decltype(auto) v = get(_indices[i]);
            if constexpr (IsOptional<T>::value) {
                if (isNull(v))
                    field = std::nullopt;
                else
                    field = readValue<typename T::value_type>(v);
            } else {
                if (isNull(v))
                    throw NullValueException("Null value in non-null column " + cols[i].sqlName.toStdString());
                field = readValue<T>(v);
            }
        });
        return row;
    }

    template <typename T>
    T readValue(const SqlValue &v) const
    {
        if constexpr (std::is_same_v<T, QDateTime>) {
            // Turning seconds into local time is costly (a time-zone look-up
            // each time); a row often holds the same second twice and rows
            // written together share it, so recent results are kept.
            const qint64 secs = readInteger(v);
            auto &slot = _dates[size_t(secs) % _dates.size()];
            if (!slot.second.isValid() || slot.first != secs)
                slot = {secs, readDateTime(v)};
            return slot.second;
        } else {
            return SqlReader<T>::read(v);
        }
    }

    std::vector<int> _indices;
    // Local date-times by epoch second, for the life of one result.
    mutable std::array<std::pair<qint64, QDateTime>, 16> _dates{};
};

// --- Partial-update records ------------------------------------------------

template <CompanionRecord C>
ColumnMap companionColumnMap(const C &rec)
{
    ColumnMap map;
    forEachIndexed(rec.tie(), [&](size_t i, const auto &v) {
        if (v.present())
            map.emplace_back(int(i), toSql(v.value()));
    });
    return map;
}

template <CompanionRecord C>
QString companionToString(const C &rec)
{
    const auto &cols = C::shape().columns;
    QStringList parts;
    forEachIndexed(rec.tie(), [&](size_t i, const auto &v) { parts << cols[i].field + QStringLiteral(": ") + v.toString(); });
    if constexpr (C::hasRowid)
        parts << QStringLiteral("rowid: ") + rec.rowid.toString();
    return QLatin1String(C::className()) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <CompanionRecord C>
bool companionEquals(const C &a, const C &b)
{
    bool equal = true;
    zipIndexed(a.tie(), b.tie(), [&](size_t, const auto &x, const auto &y) { equal = equal && x == y; });
    return equal;
}

template <CompanionRecord C>
size_t companionHash(const C &rec)
{
    size_t h = 17;
    forEachIndexed(rec.tie(), [&](size_t, const auto &v) { h = h * 31 + (v.present() ? fieldHash(v.value()) + 1 : 0); });
    return h;
}

// The column map of any record, as inserts and the integrity check take it.
template <typename Rec>
ColumnMap writeMap(const Rec &rec)
{
    if constexpr (Rec::isCompanion)
        return companionColumnMap(rec);
    else
        return rowColumnMap(rec, false);
}

// The table descriptor: the table's columns as expression terms, plus the
// alias rule (two descriptors are equal when of one table, one aliased name and
// one database).
class TableDescriptor {
public:
    TableDescriptor(const void *database, const TableDescription &shape, QString alias = {})
        : _database(database)
        , _spec(&shape)
        , _alias(std::move(alias))
    {}
    const TableDescription &shape() const { return *_spec; }
    QString tableName() const { return _spec->sqlName; }
    QString aliasedName() const { return _alias.isEmpty() ? _spec->sqlName : _alias; }
    const void *database() const { return _database; }
    friend bool operator==(const TableDescriptor &a, const TableDescriptor &b)
    {
        return a._spec == b._spec && a.aliasedName() == b.aliasedName() && a._database == b._database;
    }

protected:
    QString qualifier() const { return _alias; }

private:
    const void *_database;
    const TableDescription *_spec;
    QString _alias;
};

} // namespace qv::db

// --- Declaration macros --------------------------------------------------

#define QV_NULLABLE_Null true
#define QV_NULLABLE_NotNull false
#define QV_DB_FIELD(field, sql, kind, nul, dflt, cons) ::qv::db::FieldType<::qv::db::Kind::kind, QV_NULLABLE_##nul> field{};
#define QV_DB_VALUE(field, sql, kind, nul, dflt, cons) ::qv::db::Value<::qv::db::FieldType<::qv::db::Kind::kind, QV_NULLABLE_##nul>> field{};
#define QV_DB_TIE(field, ...) std::tie(field),
#define QV_DB_COL(field, sql, kind, nul, dflt, cons) ::qv::db::Col field{QStringLiteral(sql), qualifier()};
#define QV_DB_SPEC(field, sql, kind, nul, dflt, cons)                                                                  \
    ::qv::db::ColumnSpec{QStringLiteral(#field), QStringLiteral(sql), ::qv::db::Kind::kind, QV_NULLABLE_##nul,         \
                         ::qv::db::def::dflt, QStringLiteral(cons)},

// The members of a partial-update record `Companion` (rows of type `Row`);
// used inside `struct Companion { ... };` so a table can add its insert form.
#define QV_COMPANION_MEMBERS(Companion, Row, COLS, HAS_ROWID)                                                          \
    using RowType = Row;                                                                                               \
    static constexpr bool isCompanion = true;                                                                          \
    static constexpr bool hasRowid = HAS_ROWID;                                                                        \
    static constexpr const char *className() { return #Companion; }                                                  \
    static const ::qv::db::TableDescription &shape();                                                                  \
    COLS(QV_DB_VALUE)                                                                                                  \
    ::qv::db::Value<qint64> rowid{};                                                                                   \
    auto tie() const { return std::tuple_cat(COLS(QV_DB_TIE) std::tuple<>()); }                                        \
    auto tie() { return std::tuple_cat(COLS(QV_DB_TIE) std::tuple<>()); }                                              \
    ::qv::db::ColumnMap toColumns() const { return ::qv::db::companionColumnMap(*this); }                              \
    QString toString() const { return ::qv::db::companionToString(*this); }                                            \
    size_t hash() const { return ::qv::db::companionHash(*this); }                                                     \
    friend bool operator==(const Companion &a, const Companion &b) { return ::qv::db::companionEquals(a, b); }

// The members of a row record `Row`: JSON form both ways, column map, copyWith,
// text form, equality and hash.
#define QV_ROW_MEMBERS(Row, Companion, COLS)                                                                           \
    using CompanionType = Companion;                                                                                   \
    static constexpr bool isCompanion = false;                                                                         \
    static constexpr const char *className() { return #Row; }                                                        \
    static const ::qv::db::TableDescription &shape();                                                                  \
    COLS(QV_DB_FIELD)                                                                                                  \
    auto tie() const { return std::tuple_cat(COLS(QV_DB_TIE) std::tuple<>()); }                                        \
    auto tie() { return std::tuple_cat(COLS(QV_DB_TIE) std::tuple<>()); }                                              \
    ::qv::db::Json toJson() const { return ::qv::db::rowToJson(*this); }                                               \
    static Row fromJson(const ::qv::db::Json &map) { return ::qv::db::rowFromJson<Row>(map); }                         \
    ::qv::db::ColumnMap toColumns(bool nullsWritten = false) const { return ::qv::db::rowColumnMap(*this, nullsWritten); } \
    Row copyWith(const Companion &changes) const { return ::qv::db::rowCopyWith(*this, changes); }                     \
    QString toString() const { return ::qv::db::rowToString(*this); }                                                  \
    size_t hash() const { return ::qv::db::rowHash(*this); }                                                           \
    friend bool operator==(const Row &a, const Row &b) { return ::qv::db::rowEquals(a, b); }

// Declares the table descriptor `Table`: one column term per field.
#define QV_DECLARE_TABLE(Table, Row, COLS)                                                                             \
    class Table : public ::qv::db::TableDescriptor {                                                                   \
    public:                                                                                                            \
        using RowType = Row;                                                                                           \
        explicit Table(const void *database, QString alias = {})                                                       \
            : TableDescriptor(database, Row::shape(), std::move(alias))                                                 \
        {}                                                                                                             \
        Table as(const QString &alias) const { return Table(database(), alias); }                                      \
        COLS(QV_DB_COL)                                                                                                \
    };

// Defines the one TableDescription of a table (in a .cpp file). What follows the
// column list are the remaining TableDescription members in order: sync facts,
// indexes, deletedWith.
#define QV_DEFINE_TABLE_DESCRIPTION(Row, Companion, SQL_NAME, COLS, ...)                                               \
    const ::qv::db::TableDescription &Row::shape()                                                                     \
    {                                                                                                                  \
        using namespace ::qv::db;                                                                                      \
        static const ::qv::db::TableDescription s =                                                                    \
            makeTableDescription(QStringLiteral(SQL_NAME), {COLS(QV_DB_SPEC)},                                         \
                                 Companion::hasRowid __VA_OPT__(, ) __VA_ARGS__);                                      \
        return s;                                                                                                      \
    }                                                                                                                  \
    const ::qv::db::TableDescription &Companion::shape() { return Row::shape(); }
