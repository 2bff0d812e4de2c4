#pragma once

#include "core/database/connection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qv::schema_freeze {

// One row of sqlite_master: a table, index or trigger and the statement
// that makes it. A version's tables are those the table descriptions make;
// the rest (indexes, the order search index, the analytics tallies and
// their triggers) is made at every opening and belongs to no version.
struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
    bool madeAtOpening = false;
    bool operator==(const SchemaEntry &) const = default;
};

// The objects of a file opened by the program, tables first, each kind by
// name; every one but the tables named in `versionTables` is made at
// opening. Left out: SQLite's own (sqlite_*, the indexes it makes by itself)
// and the shadow tables a virtual table makes by itself.
QList<SchemaEntry> readSchema(db::Connection &connection, const QStringList &versionTables);

// The text of a frozen version's file, and back. Throws std::runtime_error
// on text that is not such a file.
QString frozenText(int version, const QList<SchemaEntry> &entries);
QList<SchemaEntry> parseFrozen(const QString &text);

// The frozen file of `version` in `folder` (v<version>.sql).
QString frozenPath(const QString &folder, int version);
// The entries of that file; throws std::runtime_error when it cannot be read.
QList<SchemaEntry> readFrozen(const QString &folder, int version);

// The names of the file's tables (SQLite's own and shadow tables left out).
QStringList tableNames(db::Connection &connection);

// Each table's columns as PRAGMA table_info gives them, one line a column
// ("name type notnull default pk"), sorted: a column an upgrade adds comes
// last in an upgraded file and first-to-last in a fresh one.
using TableShapes = QMap<QString, QStringList>;
TableShapes tableShapes(db::Connection &connection);
// A file with the version's tables of `entries` only (none made at opening).
TableShapes versionTableShapes(const QList<SchemaEntry> &entries, const QString &scratchPath);

// What one side has that the other does not, one line each naming the side
// that has it (a column of another type or default is a line for each side);
// empty when they are the same.
QStringList shapeDifferences(const TableShapes &first, const QString &firstName, const TableShapes &second,
                             const QString &secondName);

} // namespace qv::schema_freeze
