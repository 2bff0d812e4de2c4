#pragma once

#include "core/database/backup_file.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

namespace qv {

namespace db {
class AppDatabase;
}

// The file work of a backup and a restore. A backup is a consistent copy of
// the database written by the database itself between two statements, never
// a copy of the file while it may be half written, readable by its owner
// only. A restore checks the chosen file and builds the new database from
// it before it closes anything, then swaps it in for the database; that work
// runs off the UI thread.
class BackupService {
public:
    // Backups are written to the folder `folder` gives at each backup (the
    // folder shared files go to); an empty one fails the backup.
    BackupService(db::AppDatabase *database, std::function<QString()> folder);

    // The database file, "quorvane.sqlite" in the data folder.
    QString getDBPath() const;

    // Writes quorvane_backup_<local time>.sqlite into the folder and returns
    // its path.
    QCoro::Task<QString> exportBackup();
    // Replaces the database file with a database built from the file at
    // `path` (db::stageRestoreFile). A refused file leaves the database open
    // and untouched; once the file passes, the database is closed for good.
    QCoro::Task<> importBackup(QString path);

    // Whether the database object was closed (a restore got past its checks).
    bool databaseClosed() const;

    // Makes one step of the restore fail, for tests.
    void setRestoreFault(db::RestoreFault fault) { _fault = std::move(fault); }

private:
    db::AppDatabase *_database;
    std::function<QString()> _folder;
    db::RestoreFault _fault;
};

} // namespace qv
