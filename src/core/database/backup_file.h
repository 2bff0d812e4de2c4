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
// cut short or damaged, of another program, of a newer version, or holding a
// view or a trigger this program does not make (a trigger would run at the
// next write). `shownPath` names the file in the newer-version message
// (`path` when empty).
void checkRestoreFile(const QString &path, const QString &shownPath = {});

// The files beside the database that a restore uses.
QString stagedRestorePath(const QString &database);  // the database built from the backup
QString restoreCopyPath(const QString &database);    // the chosen file's copy, upgraded
QString keptDatabasePath(const QString &database);   // the database as it was before
QString journalPath(const QString &database);

// Removes the files a restore stopped half-way left beside the database
// (never the database, nor the kept old one).
void removeRestoreLeftovers(const QString &database);

// Where a restore stops when a test makes one step fail.
enum class RestoreStep { stage, journal, keep, replace, sync };
using RestoreFault = std::function<void(RestoreStep)>;

// Builds, beside the database and readable by its owner only, the database
// to put in its place; the database itself is not touched. The chosen file
// is copied, checked as checkRestoreFile does, brought up to the current
// version by the program's own upgrade, and its rows copied into a new
// database this program makes, so no table, column, default, check, index or
// trigger of the file's own comes along. A file whose tables lack a column
// the program needs is refused with a sentence for the user. Returns the
// new database's path (stagedRestorePath).
QString stageRestoreFile(const QString &source, const QString &database, const RestoreFault &fault = {});

// Puts the staged copy in place of the closed database in one rename, keeping
// the old file as keptDatabasePath(). A leftover journal goes first, so it
// cannot be rolled into the new file. On a failure the old file is put back.
void replaceDatabaseFile(const QString &staged, const QString &database, const RestoreFault &fault = {});

} // namespace qv::db
