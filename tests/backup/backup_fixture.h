#pragma once

#include "customers/screens/customers_screens_fixture.h"

#include "core/database/backup_file.h"
#include "core/database/migration.h"
#include "core/utils/data_paths.h"
#include "providers/backup_providers.h"
#include "screens/backup/backup_screen.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace qv::test {

using ui::BackupScreen;

// Chooses the file given in advance, or cancels when none is.
class ChosenFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile() override
    {
        ++asked;
        co_return chosen;
    }
    std::optional<QString> chosen;
    int asked = 0;
};

// A signed-in shop whose backups go to the test's share folder, with files
// to restore from and readers of database files as they lie on the disk.
class BackupTest : public CustomerScreensTest {
protected:
    void SetUp() override
    {
        CustomerScreensTest::SetUp();
        signInShop();
        useRestoreStandIns();
    }

    // The picker, the program's close and a short wait before it, on the
    // container as it is now (again after each reset).
    void useRestoreStandIns()
    {
        useFilePicker(*container, picker);
        useCloseApplication(*container, [this] { ++closes; });
        useRestoreCloseDelay(*container, kCloseDelay);
    }

    BackupService &service() { return *container->read(backupServiceProvider); }
    BackupNotifier &notifier() { return *container->notifier(backupNotifierProvider); }

    QString addCustomers(const QStringList &names)
    {
        QString last;
        for (const QString &name : names)
            last = addCustomer(name);
        return last;
    }

    QString exportBackup() { return await(service().exportBackup()); }

    // Restores from `path`; the failure's text, or nothing when it succeeded.
    std::optional<QString> restore(const QString &path)
    {
        try {
            await(service().importBackup(path));
            return std::nullopt;
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(shareDir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A database file made by running `sql` on a new file.
    QString sqliteFile(const QString &name, const char *sql)
    {
        const QString path = QDir(shareDir.path()).filePath(name);
        QFile::remove(path);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        return path;
    }

    // One value read from the file at `path`, opened read-only.
    static QString readValue(const QString &path, const char *sql)
    {
        sqlite3 *db = nullptr;
        QString value;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            else
                value = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }

    // The queue's counter of handed-out numbers in the file at `path`
    // ("0" when it has handed out none).
    static QString queueCounter(const QString &path)
    {
        return readValue(path, "SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = 'sync_queue'");
    }

    // The program opened again on the restored file, as at the next start.
    void reopenAfterRestore()
    {
        container.reset();
        signInShop();
        useRestoreStandIns();
    }

    static QString customerNames(const QString &path)
    {
        return readValue(path, "SELECT group_concat(name, ',') FROM (SELECT name FROM customers ORDER BY name)");
    }

    // Whether the database object still answers.
    bool databaseAnswers()
    {
        try {
            await(database().customSelect(QStringLiteral("SELECT 1")));
            return true;
        } catch (...) {
            return false;
        }
    }

    // Whether the file at `path` is readable and writable by its owner and
    // by nobody else.
    static bool ownerOnly(const QString &path)
    {
        const QFileInfo info(path);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        return info.exists() && (info.permissions() & others) == QFileDevice::Permissions()
            && info.permission(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The schema of the file at `path` as SQLite keeps it, one line per
    // table, index or trigger.
    static QStringList schemaOf(const QString &path)
    {
        db::Connection c(path);
        QStringList parts;
        const db::QueryResult rows = c.run(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
        for (const auto &row : rows.rows) {
            parts << QStringLiteral("%1 %2 %3 %4")
                         .arg(db::readText(row[0]), db::readText(row[1]), db::readText(row[2]),
                              db::isNull(row[3]) ? QString() : db::readText(row[3]).simplified());
        }
        return parts;
    }

    // The schema of a database this program makes anew.
    QStringList newDatabaseSchema()
    {
        const QString path = QDir(shareDir.path()).filePath(QStringLiteral("new_database.sqlite"));
        QFile::remove(path);
        {
            db::Connection c(path);
            db::runMigration(c, db::Migration::standard());
        }
        return schemaOf(path);
    }

    // A copy of `backup` changed by `sql`, as a hand with SQLite would.
    QString changedCopy(const QString &name, const QByteArray &backup, const char *sql)
    {
        const QString path = writeFile(name, backup);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << name.toStdString() << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return path;
    }

    // Short, so a test does not wait the real four seconds.
    static constexpr std::chrono::milliseconds kCloseDelay{300};

    std::shared_ptr<ChosenFilePicker> picker = std::make_shared<ChosenFilePicker>();
    int closes = 0;
};

} // namespace qv::test
