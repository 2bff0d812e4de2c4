#pragma once

#include "core/database/sql_value.h"

#include <QString>
#include <QStringList>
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

// The shape of one table, defined once; statements, reading, JSON and the
// create statement are derived from it.
struct TableSpec {
    QString sqlName;
    std::vector<ColumnSpec> columns;
    bool companionHasRowid = true;

    QString quoted() const { return QLatin1Char('"') + sqlName + QLatin1Char('"'); }
    int indexOfSql(const QString &sqlName) const;
    const ColumnSpec &column(const QString &sqlName) const;
    QString createStatement() const;
    // Select list reading every column under "<prefix>.<column>", for joins.
    QString prefixedColumns(const QString &prefix) const;
};

QString sqlLiteral(const SqlValue &v);

} // namespace qv::db
