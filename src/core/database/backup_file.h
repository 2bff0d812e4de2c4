#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::db {

// "quorvane_backup_" + the local time as yyyy-MM-ddTHH-mm-ss + ".sqlite".
QString backupFileName(const QDateTime &localTime);

// The tables that files of every version hold; later tables are added when
// an older file is opened.
const QStringList &baseTables();

// Reads the file at `path` without changing it and throws, with a sentence
// for the user, when it cannot stand in for the database: not an SQLite file,
// cut short or damaged, of another program, or of a newer version.
void checkRestoreFile(const QString &path);

// The files beside the database that a restore uses.
QString stagedRestorePath(const QString &database);  // the copy being put in place
QString keptDatabasePath(const QString &database);   // the database as it was before
QString journalPath(const QString &database);

// Where a restore stops when a test makes one step fail.
enum class RestoreStep { stage, journal, keep, replace, sync };
using RestoreFault = std::function<void(RestoreStep)>;

// Copies `source` beside the database and flushes it to the disk; the
// database itself is not touched. Returns the copy's path.
QString stageRestoreFile(const QString &source, const QString &database, const RestoreFault &fault = {});

// Puts the staged copy in place of the closed database in one rename, keeping
// the old file as keptDatabasePath(). A leftover journal goes first, so it
// cannot be rolled into the new file. On a failure the old file is put back.
void replaceDatabaseFile(const QString &staged, const QString &database, const RestoreFault &fault = {});

} // namespace qv::db
