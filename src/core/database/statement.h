#pragma once

#include "core/database/record.h"

#include <QSet>
#include <functional>
#include <optional>

namespace qv::db {

enum class WriteKind { None, Insert, Update, Delete };

// A write reported to the watched queries. `Unstated` is a write whose kind
// the caller did not give (counts as a delete for the propagation rules).
struct TableUpdate {
    enum class Kind { Insert, Update, Delete, Unstated };
    QString table;
    Kind kind;
    friend bool operator==(const TableUpdate &a, const TableUpdate &b) { return a.table == b.table && a.kind == b.kind; }
};

struct Statement {
    QString sql;
    std::vector<SqlValue> params;
    // The table this statement writes and how; None for reads.
    QString table;
    WriteKind write = WriteKind::None;
};

struct QueryResult {
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;
    qint64 changes = 0;
    qint64 lastInsertId = 0;
};

struct SelectOptions {
    std::optional<Expr> where;
    std::vector<OrderTerm> orderBy;
    std::optional<qint64> limit;
};

// Refuses a write before any SQL runs when a present value is null in a
// non-null column, or (when inserting) a required column is missing.
void checkIntegrity(const TableDescription &shape, const ColumnMap &map, const std::function<QString()> &recordText, bool inserting);

enum class InsertMode { Plain, Returning, OnConflictUpdate };

Statement insertStatement(const TableDescription &shape, const ColumnMap &map, InsertMode mode);
// std::nullopt when there is nothing to set (no SQL is run then).
std::optional<Statement> updateStatement(const TableDescription &shape, const ColumnMap &map, const Expr &where);
Statement selectStatement(const TableDescription &shape, const SelectOptions &options);
Statement deleteStatement(const TableDescription &shape, const Expr &where);

// Typed builders: integrity check first, then the statement.
template <typename Rec>
Statement buildInsert(const Rec &rec, InsertMode mode)
{
    const ColumnMap map = writeMap(rec);
    checkIntegrity(Rec::shape(), map, [&] { return rec.toString(); }, true);
    return insertStatement(Rec::shape(), map, mode);
}

template <CompanionRecord C>
std::optional<Statement> buildUpdate(const C &rec, const Expr &where)
{
    const ColumnMap map = companionColumnMap(rec);
    checkIntegrity(C::shape(), map, [&] { return rec.toString(); }, false);
    return updateStatement(C::shape(), map, where);
}

// Replace of one row, matched on its id; null fields are written as NULL.
template <RowRecord Row>
Statement buildReplace(const Row &row)
{
    ColumnMap map = rowColumnMap(row, true);
    checkIntegrity(Row::shape(), map, [&] { return row.toString(); }, true);
    const auto &shape = Row::shape();
    const int idIndex = shape.indexOfSql(QStringLiteral("id"));
    SqlValue id;
    ColumnMap values;
    for (auto &entry : map) {
        if (entry.first == idIndex)
            id = entry.second;
        else
            values.push_back(std::move(entry));
    }
    return *updateStatement(shape, values, Expr{QStringLiteral("\"id\" = ?"), {id}});
}

template <RowRecord Row>
std::vector<Row> readRows(const QueryResult &result, const QString &prefix = {})
{
    std::vector<Row> rows;
    if (result.rows.empty())
        return rows;
    RowReader<Row> reader(result.columns, prefix);
    rows.reserve(result.rows.size());
    for (const auto &values : result.rows)
        rows.push_back(reader.read(values));
    return rows;
}

} // namespace qv::db
