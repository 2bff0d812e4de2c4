/*
 * Moves a schema between a live SQLite file and a frozen text file, and compares table shapes.
 * readSchema lists the file's own objects from sqlite_master and marks which belong to the
 * version. frozenText writes them as heading-plus-statement pairs, and parseFrozen reads them back
 * into equal entries. versionTableShapes replays only the version's statements into a scratch
 * file, so that tableShapes can list its columns and shapeDifferences can compare them with
 * another file's.
 */
#include "schema_freeze/frozen_schema.h"

#include "core/database/sql_value.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace qv::schema_freeze {

namespace {

// Ours: not SQLite's own, not made by SQLite itself (an automatic index has
// no statement) and not a virtual table's shadow.
const QString kOurs = QStringLiteral(
    "sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "AND name NOT IN (SELECT name FROM pragma_table_list WHERE type = 'shadow')");

// Put after "-- " in a heading by frozenText; parseFrozen's pattern spells out the same words, so
// the two must change together.
const QString kOpening = QStringLiteral("made at opening: ");

} // namespace

QList<SchemaEntry> readSchema(db::Connection &connection, const QStringList &versionTables)
{
    // kOurs is spliced into the WHERE clause. The ORDER BY puts tables first, then indexes, then
    // triggers, then anything else, each group by name, so the same schema always gives the same
    // text.
    const db::QueryResult rows = connection.run(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE %1 ORDER BY CASE type WHEN 'table' THEN 0 "
                       "WHEN 'index' THEN 1 WHEN 'trigger' THEN 2 ELSE 3 END, name")
            .arg(kOurs));
    QList<SchemaEntry> entries;
    for (const auto &row : rows.rows) {
        SchemaEntry entry{db::readText(row[0]), db::readText(row[1]), db::readText(row[2])};
        // Only a table whose name is in versionTables belongs to the version; every index and
        // trigger, and any table not listed, is marked made at opening. For example, with
        // versionTables {"t"}, table t gets false and an index on t gets true.
        entry.madeAtOpening = !(entry.type == QLatin1String("table") && versionTables.contains(entry.name));
        entries.append(entry);
    }
    return entries;
}

QStringList tableNames(db::Connection &connection)
{
    QStringList names;
    // Same filter as readSchema, but for tables only and with no ORDER BY.
    const db::QueryResult tables =
        connection.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND %1").arg(kOurs));
    for (const auto &table : tables.rows)
        names << db::readText(table[0]);
    return names;
}

QString frozenText(int version, const QList<SchemaEntry> &entries)
{
    QString text = QStringLiteral(
                       "-- Schema version %1: the tables, indexes and triggers of a fresh file (sqlite_master),\n"
                       "-- written by scripts/freeze-schema; never edited by hand. The tables and columns of a\n"
                       "-- version that has shipped never change: a change of them is a new version and a new file.\n"
                       "-- What is \"made at opening\" is added by every opening and belongs to no version.\n")
                       .arg(version);
    // Each entry becomes a heading line "-- [made at opening: ]type name" followed by its
    // statement and a semicolon. parseFrozen depends on this layout and reads the name back as one
    // run of non-space characters.
    for (const SchemaEntry &entry : entries) {
        text += QStringLiteral("-- %1%2 %3\n%4;\n")
                    .arg(entry.madeAtOpening ? kOpening : QString(), entry.type, entry.name, entry.sql);
    }
    return text;
}

QList<SchemaEntry> parseFrozen(const QString &text)
{
    // Group 1 is the optional opening prefix, group 2 the kind and group 3 the name; any other
    // line is statement text or a comment.
    static const QRegularExpression head(QStringLiteral(R"(^-- (made at opening: )?(table|index|trigger) (\S+)$)"));
    QList<SchemaEntry> entries;
    // Finishes the current entry once all its lines are in: it trims the text, drops one trailing
    // semicolon, and throws if nothing is left, so a heading with no statement is an error.
    const auto close = [&entries] {
        if (entries.isEmpty())
            return;
        QString &sql = entries.last().sql;
        sql = sql.trimmed();
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        if (sql.isEmpty())
            throw std::runtime_error("no statement for " + entries.last().name.toStdString());
    };
    // Before the first heading, only blank or "--" lines (the preamble) are allowed. After it,
    // every non-heading line, comment lines included, is appended to the current entry's
    // statement.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = head.match(line);
        if (match.hasMatch()) {
            close();
            // The statement starts empty, and madeAtOpening is true exactly when the prefix group
            // matched.
            entries.append({match.captured(2), match.captured(3), {}, !match.captured(1).isEmpty()});
        } else if (!entries.isEmpty()) {
            entries.last().sql += line + QLatin1Char('\n');
        } else if (!line.isEmpty() && !line.startsWith(QLatin1String("--"))) {
            throw std::runtime_error("a statement before its heading: " + line.toStdString());
        }
    }
    // Closes the last entry, which has no following heading to close it.
    close();
    return entries;
}

QString frozenPath(const QString &folder, int version)
{
    // For example, folder "schemas" and version 3 give "schemas/v3.sql".
    return QDir(folder).filePath(QStringLiteral("v%1.sql").arg(version));
}

QList<SchemaEntry> readFrozen(const QString &folder, int version)
{
    QFile file(frozenPath(folder, version));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no frozen schema at " + file.fileName().toStdString());
    // Decoded as UTF-8, as the freeze tool writes it.
    return parseFrozen(QString::fromUtf8(file.readAll()));
}

TableShapes tableShapes(db::Connection &connection)
{
    TableShapes shapes;
    for (const QString &name : tableNames(connection)) {
        const db::QueryResult columns = connection.run(
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), {name});
        QStringList lines;
        for (const auto &c : columns.rows) {
            // A line reads like "qty INTEGER notnull=1 default=0 pk=0"; a column with no default
            // gets default=none.
            lines << QStringLiteral("%1 %2 notnull=%3 default=%4 pk=%5")
                         .arg(db::readText(c[0]), db::readText(c[1]))
                         .arg(db::readInteger(c[2]))
                         .arg(db::isNull(c[3]) ? QStringLiteral("none") : db::readText(c[3]))
                         .arg(db::readInteger(c[4]));
        }
        // Sorting makes the comparison ignore column position.
        lines.sort();
        shapes.insert(name, lines);
    }
    return shapes;
}

TableShapes versionTableShapes(const QList<SchemaEntry> &entries, const QString &scratchPath)
{
    // Only the version's statements run, in the entries' order, so indexes and triggers made at
    // opening never reach the shapes.
    db::Connection connection(scratchPath);
    for (const SchemaEntry &entry : entries) {
        if (!entry.madeAtOpening)
            connection.exec(entry.sql);
    }
    return tableShapes(connection);
}

QStringList shapeDifferences(const TableShapes &first, const QString &firstName, const TableShapes &second,
                             const QString &secondName)
{
    QStringList out;
    // The first pass only reports tables missing from second; tables in both are compared once, in
    // the second pass.
    for (auto it = first.begin(); it != first.end(); ++it) {
        if (!second.contains(it.key()))
            out << QStringLiteral("table %1 is only in %2").arg(it.key(), firstName);
    }
    for (auto it = second.begin(); it != second.end(); ++it) {
        if (!first.contains(it.key())) {
            out << QStringLiteral("table %1 is only in %2").arg(it.key(), secondName);
            continue;
        }
        // A column whose line differs in any part (type, notnull, default or pk) is reported
        // twice, once for each side.
        const QStringList &was = first[it.key()];
        for (const QString &column : was) {
            if (!it.value().contains(column))
                out << QStringLiteral("%1: column %2 is only in %3").arg(it.key(), column, firstName);
        }
        for (const QString &column : it.value()) {
            if (!was.contains(column))
                out << QStringLiteral("%1: column %2 is only in %3").arg(it.key(), column, secondName);
        }
    }
    return out;
}

} // namespace qv::schema_freeze
