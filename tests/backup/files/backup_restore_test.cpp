// The backup file and the restore over the database file: what a backup
// holds, which files a restore refuses without touching anything, and that
// a restore that fails half-way leaves the old file in place.
#include "backup/backup_fixture.h"

#include "core/database/schema.h"
#include "core/utils/error_text.h"

using namespace qv;
using namespace qv::test;

namespace {

TEST(BackupFileName, IsTheLocalTimeToTheSecond)
{
    const struct {
        QDateTime at;
        const char *name;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 13), QTime(20, 30, 45, 123)), "quorvane_backup_2026-12-13T20-30-45.sqlite"},
        {QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)), "quorvane_backup_2027-01-02T09-05-07.sqlite"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::backupFileName(c.at).toStdString(), c.name);
}

class BackupRestoreTest : public BackupTest {};

TEST_F(BackupRestoreTest, BackupOfADatabaseBeingWrittenHoldsEveryRowBeforeIt)
{
    ScopedClock clock(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    // Writes queued before the backup and after it, none awaited first.
    std::vector<QCoro::Task<qint64>> before;
    for (int i = 0; i < 50; ++i)
        before.push_back(database().insert(db::CustomersCompanion::insert(business, QStringLiteral("Before %1").arg(i))));
    auto exporting = service().exportBackup();
    std::vector<QCoro::Task<qint64>> after;
    for (int i = 0; i < 20; ++i)
        after.push_back(database().insert(db::CustomersCompanion::insert(business, QStringLiteral("After %1").arg(i))));
    const QString path = await(std::move(exporting));
    for (auto &task : before)
        await(std::move(task));
    for (auto &task : after)
        await(std::move(task));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("quorvane_backup_2027-01-02T09-05-07.sqlite"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(shareDir.path()).absoluteFilePath());
    EXPECT_EQ(readValue(path, "PRAGMA quick_check"), QStringLiteral("ok"));
    EXPECT_EQ(readValue(path, "PRAGMA user_version"), QString::number(db::kSchemaVersion));
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM customers"), QStringLiteral("52"));
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM customers WHERE name LIKE 'After%'"), QStringLiteral("0"));
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM customers"), QStringLiteral("72"));
}

TEST_F(BackupRestoreTest, ASecondBackupInTheSameSecondReplacesTheFirst)
{
    ScopedClock clock(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
    addCustomer(QStringLiteral("Ana"));
    const QString first = exportBackup();
    addCustomer(QStringLiteral("Ben"));
    EXPECT_EQ(exportBackup(), first);
    EXPECT_EQ(customerNames(first), QStringLiteral("Ana,Ben"));
}

TEST_F(BackupRestoreTest, RestoreOfAGoodBackupBringsItsRowsBackAndKeepsTheOldFile)
{
    addCustomer(QStringLiteral("Ana"));
    const QString backup = exportBackup();
    addCustomer(QStringLiteral("Ben"));
    // A journal left beside the database must not be rolled into the new file.
    QFile journal(db::journalPath(databasePath()));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QByteArray(512, 'j'));
    journal.close();

    EXPECT_EQ(restore(backup), std::nullopt);

    EXPECT_TRUE(database().isClosed());
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
    EXPECT_EQ(customerNames(db::keptDatabasePath(databasePath())), QStringLiteral("Ana,Ben"));
    EXPECT_FALSE(QFileInfo::exists(db::journalPath(databasePath())));
    EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
    EXPECT_TRUE(QFileInfo::exists(backup)) << "the chosen file stays where it was";
}

TEST_F(BackupRestoreTest, RefusedFilesLeaveTheDatabaseAsItWas)
{
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    const QByteArray backup = bytesOf(exportBackup());
    ASSERT_GT(backup.size(), 8192);
    QByteArray damagedPage = backup;
    // The second page's b-tree header overwritten.
    const int pageSize = readValue(databasePath(), "PRAGMA page_size").toInt();
    damagedPage.replace(pageSize, 64, QByteArray(64, '\x5a'));
    const QString newer = sqliteFile(QStringLiteral("newer.sqlite"),
                                     "CREATE TABLE users(id); CREATE TABLE customers(id); CREATE TABLE orders(id);"
                                     "CREATE TABLE payments(id); CREATE TABLE expenses(id); PRAGMA user_version = 999;");

    const struct {
        const char *what;
        QString path;
        QString message;
    } cases[] = {
        {"a missing file", QDir(shareDir.path()).filePath(QStringLiteral("gone.sqlite")),
         QStringLiteral("Selected backup file not found.")},
        {"a name that only contains .sqlite", writeFile(QStringLiteral("backup.sqlite.bak"), backup),
         QStringLiteral("Invalid file format. Please select a .sqlite or .db file.")},
        {"a text file renamed .sqlite", writeFile(QStringLiteral("notes.sqlite"), "Shopping list\nsoap\nbleach\n"),
         QStringLiteral("This file is not a Quorvane backup: it is not a database file.")},
        {"a text file named .DB", writeFile(QStringLiteral("Notes.DB"), "Shopping list\nsoap\nbleach\n"),
         QStringLiteral("This file is not a Quorvane backup: it is not a database file.")},
        {"a backup cut short", writeFile(QStringLiteral("cut.sqlite"), backup.left(backup.size() / 2 + 100)),
         QStringLiteral("This backup file is damaged or incomplete (the file is shorter than its contents).")},
        {"a backup with a damaged page", writeFile(QStringLiteral("damaged.sqlite"), damagedPage),
         QStringLiteral("This backup file is damaged or incomplete")},
        {"another program's database",
         sqliteFile(QStringLiteral("notes.db"), "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"),
         QStringLiteral("This file is not a Quorvane backup: it was made by another program.")},
        {"another program's database with a version",
         sqliteFile(QStringLiteral("inventory.db"), "CREATE TABLE users(id); PRAGMA user_version = 3;"),
         QStringLiteral("This file is not a Quorvane backup: it has no customers table.")},
        {"a newer version's file", newer, db::newerFileMessage(newer)},
    };

    const QByteArray before = bytesOf(databasePath());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> failure = restore(c.path);
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->startsWith(c.message)) << failure->toStdString();
        EXPECT_FALSE(database().isClosed());
        EXPECT_TRUE(databaseAnswers());
        EXPECT_EQ(bytesOf(databasePath()), before);
        EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
        EXPECT_FALSE(QFileInfo::exists(db::keptDatabasePath(databasePath())));
    }
}

TEST_F(BackupRestoreTest, AnUpperCaseDbNameIsAcceptedAndItsContentsChecked)
{
    addCustomer(QStringLiteral("Ana"));
    const QString backup = writeFile(QStringLiteral("Backup.DB"), bytesOf(exportBackup()));
    addCustomer(QStringLiteral("Ben"));

    EXPECT_EQ(restore(backup), std::nullopt);
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
}

TEST_F(BackupRestoreTest, AnOlderVersionsBackupIsAcceptedAndUpgradedAtTheNextStart)
{
    addCustomer(QStringLiteral("Ana"));
    const QString older = writeFile(QStringLiteral("older.sqlite"), bytesOf(exportBackup()));
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(older).constData(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file, "DROP TABLE sms_templates; PRAGMA user_version = 22;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    EXPECT_EQ(restore(older), std::nullopt);

    // The next start opens the restored file and brings it up to date.
    container.reset();
    signInShop();
    EXPECT_EQ(readValue(databasePath(), "PRAGMA user_version"), QString::number(db::kSchemaVersion));
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM sms_templates"), QStringLiteral("0"));
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM customers WHERE name = 'Ana'"), QStringLiteral("1"));
}

TEST_F(BackupRestoreTest, AFailureDuringTheReplacePutsTheOldFileBack)
{
    const struct {
        const char *what;
        db::RestoreStep step;
        bool closed; // whether the database was already closed
    } cases[] = {
        {"copying the file in", db::RestoreStep::stage, false},
        {"removing the journal", db::RestoreStep::journal, true},
        {"keeping the old file", db::RestoreStep::keep, true},
        {"renaming the copy over the database", db::RestoreStep::replace, true},
        {"flushing the folder after the rename", db::RestoreStep::sync, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case over a database of its own.
        container.reset();
        for (const QString &file : {databasePath(), db::keptDatabasePath(databasePath())})
            QFile::remove(file);
        signInShop();
        addCustomer(QStringLiteral("Ana"));
        const QString backup = exportBackup();
        addCustomer(QStringLiteral("Ben"));
        const QByteArray before = bytesOf(databasePath());
        const db::RestoreStep failing = c.step;
        service().setRestoreFault([failing](db::RestoreStep step) {
            if (step == failing)
                throw std::runtime_error("disk unplugged");
        });

        EXPECT_EQ(restore(backup), QStringLiteral("disk unplugged"));

        EXPECT_EQ(database().isClosed(), c.closed);
        EXPECT_EQ(bytesOf(databasePath()), before);
        EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana,Ben"));
        EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
    }
}

TEST_F(BackupRestoreTest, TheNotifierShowsLoadingThenDoneOrTheFailure)
{
    std::vector<QString> seen;
    auto subscription = container->listen(
        backupNotifierProvider,
        [&](const state::AsyncValue<std::monostate> &v) {
            seen.push_back(v.isLoading() ? QStringLiteral("loading")
                                         : v.hasError() ? QStringLiteral("failed: ") + errorText(v.error())
                                                        : QStringLiteral("done"));
        },
        false);
    const QString path = await(notifier().exportBackup());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_THROW(await(notifier().importBackup(QStringLiteral("/nowhere/x.sqlite"))), std::runtime_error);
    await(notifier().importBackup(path));

    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("loading"), QStringLiteral("done"), QStringLiteral("loading"),
                                          QStringLiteral("failed: Selected backup file not found."),
                                          QStringLiteral("loading")}));
    EXPECT_TRUE(notifier().databaseClosed());
}

} // namespace
