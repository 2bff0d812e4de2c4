/*
 * Turns column maps into SQL text plus bound parameters for inserts, updates, selects and deletes.
 * checkIntegrity rejects a write's bad nulls and missing required columns before any SQL is built.
 * A ColumnMap pairs a column index of the table's shape with a value, and both checkIntegrity and
 * insertStatement walk it in step with the shape's columns. Each write Statement records its table
 * and kind, and params are always in the same order as the placeholders in the SQL.
 */
#include "core/database/statement.h"

#include "core/utils/clock.h"

#include <QHash>
#include <QPair>

namespace qv::db {

void checkIntegrity(const TableDescription &shape, const ColumnMap &map, const std::function<QString()> &recordText, bool inserting)
{
    QString failures;
    size_t next = 0;
    // The map must be in ascending column order: the cursor only moves forward, so each column is
    // matched by at most one entry.
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        const ColumnSpec &col = shape.columns[i];
        const SqlValue *value = nullptr;
        while (next < map.size() && size_t(map[next].first) < i)
            ++next;
        if (next < map.size() && size_t(map[next].first) == i)
            value = &map[next].second;
        // A present NULL fails only in a non-nullable column. An absent value fails only on insert
        // and only when the column is required then; updates leave absent columns as stored.
        if (value && isNull(*value) && !col.nullable) {
            failures += QStringLiteral("• ") + col.field
                + QStringLiteral(": This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.\n");
        } else if (!value && inserting && col.requiredAtInsert()) {
            failures += QStringLiteral("• ") + col.field + QStringLiteral(": This value was required, but isn't present\n");
        }
    }
    // All failures are gathered first, so one exception lists every bad column, one bullet line
    // each.
    if (!failures.isEmpty()) {
        throw InvalidDataException(
            (QStringLiteral("Sorry, ") + recordText() + QStringLiteral(" cannot be used for that because: \n") + failures).toStdString());
    }
}

namespace {
// The SQL of an insert depends only on which columns it gives; building it
// once per shape keeps bulk inserts close to a hand-prepared statement.
QString insertSql(const TableDescription &shape, const QByteArray &given)
{
    // The cache is per thread and keyed by the shape's address and the per-column mask, so two
    // inserts of one table giving the same columns share one SQL text.
    thread_local QHash<QPair<const TableDescription *, QByteArray>, QString> cache;
    const auto key = qMakePair(&shape, given);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QStringList names;
    QStringList marks;
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        if (given[qsizetype(i)]) {
            names << shape.columns[i].quoted();
            marks << QStringLiteral("?");
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + shape.quoted() + QLatin1Char(' ');
    // With no column given and none generated, the row takes every value from the table's
    // defaults.
    if (names.isEmpty())
        sql += QStringLiteral("DEFAULT VALUES");
    else
        sql += QLatin1Char('(') + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    cache.insert(key, sql);
    return sql;
}
} // namespace

Statement insertStatement(const TableDescription &shape, const ColumnMap &map, InsertMode mode)
{
    Statement st;
    st.table = shape.sqlName;
    st.write = WriteKind::Insert;
    st.params.reserve(map.size() + 1);
    // One byte per column, set to 1 where the insert names the column, whether from the map or as
    // a generated id.
    QByteArray given(qsizetype(shape.columns.size()), '\0');
    size_t next = 0;
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        const ColumnSpec &col = shape.columns[i];
        if (next < map.size() && size_t(map[next].first) == i) {
            given[qsizetype(i)] = 1;
            st.params.push_back(map[next].second);
            ++next;
        } else if (col.defaultValue.type == ColumnDefault::ClientUuid) {
            given[qsizetype(i)] = 1;
            st.params.push_back(qv::Ids::uuidV4());
        }
    }
    st.sql = insertSql(shape, given);

    // Parameters are bound twice, first for VALUES and then the map's values again for SET. For
    // example, a map with id and name gives four params. Generated uuids are not part of SET.
    if (mode == InsertMode::OnConflictUpdate) {
        // Only a collision on id turns into an update, with the record's own values.
        QStringList sets;
        for (const auto &[index, value] : map) {
            sets << shape.columns[size_t(index)].quoted() + QStringLiteral(" = ?");
            st.params.push_back(value);
        }
        if (sets.isEmpty())
            st.sql += QStringLiteral(" ON CONFLICT(\"id\") DO NOTHING");
        else
            st.sql += QStringLiteral(" ON CONFLICT(\"id\") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
    } else if (mode == InsertMode::Returning) {
        st.sql += QStringLiteral(" RETURNING *");
    }
    return st;
}

std::optional<Statement> updateStatement(const TableDescription &shape, const ColumnMap &map, const Expr &where)
{
    if (map.empty())
        return std::nullopt;
    Statement st;
    st.table = shape.sqlName;
    st.write = WriteKind::Update;
    QStringList sets;
    for (const auto &[index, value] : map) {
        sets << shape.columns[size_t(index)].quoted() + QStringLiteral(" = ?");
        st.params.push_back(value);
    }
    st.sql = QStringLiteral("UPDATE ") + shape.quoted() + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ") + where.sql;
    // The WHERE parameters follow the SET ones, matching the order of their placeholders in the
    // text.
    st.params.insert(st.params.end(), where.params.begin(), where.params.end());
    return st;
}

Statement selectStatement(const TableDescription &shape, const SelectOptions &options)
{
    Statement st;
    // No table or write kind is set, so the statement counts as a read.
    st.sql = QStringLiteral("SELECT * FROM ") + shape.quoted();
    if (options.where) {
        st.sql += QStringLiteral(" WHERE ") + options.where->sql;
        st.params = options.where->params;
    }
    if (!options.orderBy.empty()) {
        QStringList terms;
        for (const auto &t : options.orderBy)
            terms << t.sql;
        st.sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    // The limit is bound last, after the where's parameters; order terms add SQL text but no
    // parameters.
    if (options.limit) {
        st.sql += QStringLiteral(" LIMIT ?");
        st.params.push_back(*options.limit);
    }
    return st;
}

Statement deleteStatement(const TableDescription &shape, const Expr &where)
{
    Statement st;
    st.table = shape.sqlName;
    st.write = WriteKind::Delete;
    st.sql = QStringLiteral("DELETE FROM ") + shape.quoted() + QStringLiteral(" WHERE ") + where.sql;
    st.params = where.params;
    return st;
}

} // namespace qv::db
