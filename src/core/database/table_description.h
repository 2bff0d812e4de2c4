#pragma once

#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/database/sql_value.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <vector>

namespace qv::db {

// How a column gets its value when an insert leaves it out.
struct ColumnDefault {
    enum Type { None, Literal, DatabaseNow, ClientUuid, AutoIncrement };
    Type type = None;
    SqlValue literal;
};

namespace def {
inline ColumnDefault none() { return {}; }
inline ColumnDefault literal(const QString &v) { return {ColumnDefault::Literal, v}; }
inline ColumnDefault literal(QLatin1String v) { return {ColumnDefault::Literal, QString(v)}; }
inline ColumnDefault literal(const char *v) { return {ColumnDefault::Literal, QString::fromUtf8(v)}; }
inline ColumnDefault literal(qint64 v) { return {ColumnDefault::Literal, v}; }
inline ColumnDefault literal(int v) { return {ColumnDefault::Literal, qint64(v)}; }
inline ColumnDefault literal(double v) { return {ColumnDefault::Literal, v}; }
inline ColumnDefault literal(bool v) { return {ColumnDefault::Literal, qint64(v ? 1 : 0)}; }
inline ColumnDefault now() { return {ColumnDefault::DatabaseNow, {}}; }
inline ColumnDefault uuid() { return {ColumnDefault::ClientUuid, {}}; }
inline ColumnDefault autoIncrement() { return {ColumnDefault::AutoIncrement, {}}; }
} // namespace def

// One column of a table: its names, kind, null flag, default and constraint.
struct ColumnSpec {
    QString field;      // camel case: record field, JSON key, label in messages
    QString sqlName;    // snake case
    Kind kind;
    bool nullable;
    ColumnDefault defaultValue;
    QString constraint; // written after type, null flag and default
    std::string key = field.toStdString(); // JSON key, kept to avoid converting per row

    bool requiredAtInsert() const { return !nullable && defaultValue.type == ColumnDefault::None; }
    QString quoted() const { return QLatin1Char('"') + sqlName + QLatin1Char('"'); }
    // The column's definition inside CREATE TABLE.
    QString definition() const;
};

// How a table takes part in the cloud sync: whether its changes are queued
// for the push, whether a delete is a soft delete (the `is_deleted` flag), and
// the table whose row a change of this one also belongs to.
struct SyncFacts { bool synced = false; bool softDelete = false; QString parentTable; };

inline SyncFacts localOnly() { return {}; }
inline SyncFacts synced() { return {true, false, {}}; }
inline SyncFacts syncedSoftDelete() { return {true, true, {}}; }
inline SyncFacts syncedChildOf(const char *parent) { return {true, false, QString::fromLatin1(parent)}; }

// A secondary index, created after the create or upgrade step on every opening
// (IF NOT EXISTS), so files of every version get it.
struct IndexSpec {
    QString name;
    QStringList columns;
    // Each column indexed as lower(column), for comparisons that ignore
    // letter case (A to Z).
    bool lowerCase = false;
    // A partial index: the rows it holds. A query uses it only when its own
    // WHERE repeats these terms word for word.
    QString where = {};
    // Indexed after the columns: expressions over them, which a query
    // uses only by repeating them word for word.
    QStringList expressions = {};
};

inline IndexSpec indexOn(const char *name, std::initializer_list<const char *> columns)
{
    IndexSpec index{QString::fromLatin1(name), {}};
    for (const char *c : columns)
        index.columns << QString::fromLatin1(c);
    return index;
}

inline IndexSpec lowerCaseIndexOn(const char *name, const char *column)
{
    IndexSpec index{QString::fromLatin1(name), {QString::fromLatin1(column)}, true};
    return index;
}

inline IndexSpec expressionIndexOn(const char *name, std::initializer_list<const char *> columns, QString expression)
{
    IndexSpec index = indexOn(name, columns);
    index.expressions << std::move(expression);
    return index;
}

inline IndexSpec partialIndexOn(const char *name, std::initializer_list<const char *> columns, QString where)
{
    IndexSpec index = indexOn(name, columns);
    index.where = std::move(where);
    return index;
}

// The shape of one table, defined once; statements, reading, JSON, the
// create statement, its indexes and its sync facts are derived from it.
struct TableDescription {
    QString sqlName;
    std::vector<ColumnSpec> columns;
    bool companionHasRowid = true;
    SyncFacts sync;
    std::vector<IndexSpec> indexes;
    // Watchers of this table also hear of a delete (or unstated write) on the
    // named table: its rows go with that table's rows.
    QString deletedWith;

    QString quoted() const { return QLatin1Char('"') + sqlName + QLatin1Char('"'); }
    int indexOfSql(const QString &sqlName) const;
    const ColumnSpec &column(const QString &sqlName) const;
    QString createStatement() const;
    // CREATE INDEX IF NOT EXISTS statements of `indexes`.
    QStringList indexStatements() const;
    // Select list reading every column under "<prefix>.<column>", for joins.
    QString prefixedColumns(const QString &prefix) const;
};

inline TableDescription makeTableDescription(QString sqlName, std::vector<ColumnSpec> columns, bool companionHasRowid,
                                             SyncFacts sync = {}, std::vector<IndexSpec> indexes = {},
                                             QString deletedWith = {})
{
    return TableDescription{std::move(sqlName), std::move(columns), companionHasRowid,
                            std::move(sync),    std::move(indexes), std::move(deletedWith)};
}

QString sqlLiteral(const SqlValue &v);

// Every table of the schema, in create order (the list in schema.cpp).
const std::vector<const TableDescription *> &registeredTables();
// The table of that SQL name; nullptr when there is none.
const TableDescription *findTable(const QString &sqlName);

} // namespace qv::db
