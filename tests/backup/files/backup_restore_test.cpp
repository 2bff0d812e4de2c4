// The backup file and the restore over the database file: what a backup
// holds, which files a restore refuses without touching anything, and that
// a restore that fails half-way leaves the old file in place.
#include "backup/backup_fixture.h"

#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/utils/error_text.h"

#include "widgets/share_dialog.h"

#include <QCryptographicHash>
#include <QStorageInfo>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

// The first moment carries 123 milliseconds that do not show in the expected name, and the second
// has a single-digit month, day, hour, minute and second that appear padded to two digits. Each
// case compares the whole name, including its prefix and extension.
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

TEST(SharedFiles, GoToAPrivateFolderThatTheNextStartRemoves)
{
    // A fresh temporary folder stands for the system's temporary folder, so the share object's
    // clean-up can be watched without touching real files.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // The content only has to exist. No case here reads it back.
    const auto make = [&](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("backup");
    };
    // Written straight into the temporary folder by an earlier version.
    const QString oldBackup = QDir(temporary.path()).filePath(QStringLiteral("quorvane_backup_2026-01-01T00-00-00.sqlite"));
    make(oldBackup);

    // Constructing the share object is what removes the loose backup written straight into the
    // temporary folder, as the next expectation checks.
    auto running = std::make_unique<ui::SystemFileShare>(temporary.path());
    EXPECT_FALSE(QFileInfo::exists(oldBackup));
    const QString folder = running->folder();
    ASSERT_FALSE(folder.isEmpty());
    // The private folder must sit directly inside the folder given to the constructor, not deeper.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temporary.path()).absoluteFilePath());
    // The user bits are masked off, and what is left must equal exactly read, write and execute
    // for the owner. A group or other bit would make the comparison fail.
    EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        << "only its owner can open it";
    // A second call must hand back the same folder, so every share in one run lands in one place.
    EXPECT_EQ(running->folder(), folder);
    // This file stands for a backup that is still being sent when the other instances below are
    // made.
    make(QDir(folder).filePath(QStringLiteral("quorvane_backup_2027-01-02T09-05-07.sqlite")));

    // Another program started meanwhile leaves a running one's folder alone.
    { ui::SystemFileShare other(temporary.path()); }
    // The second instance was built and destroyed inside the braces while the first was alive, and
    // the folder must survive both.
    EXPECT_TRUE(QFileInfo::exists(folder));

    // Kept when the program ends, for a file still being sent; gone at the
    // next start.
    running.reset();
    // Destroying the owning instance must not delete its folder.
    EXPECT_TRUE(QFileInfo::exists(folder));
    // With no other instance alive, a new one removes the folder left from the run before.
    ui::SystemFileShare next(temporary.path());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Gives these tests their own suite name over the shared backup fixture.
class BackupRestoreTest : public BackupTest {};

TEST_F(BackupRestoreTest, BackupOfADatabaseBeingWrittenHoldsEveryRowBeforeIt)
{
    // The frozen clock fixes the backup's name, which is checked against an exact string further
    // down.
    ScopedClock clock(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    // Writes queued before the backup and after it, none awaited first.
    std::vector<QCoro::Task<qint64>> before;
    // These 50 inserts are only created here. They are awaited after the export, so they are in
    // flight when the backup starts.
    for (int i = 0; i < 50; ++i)
        before.push_back(database().insert(db::CustomersCompanion::insert(business, QStringLiteral("Before %1").arg(i))));
    auto exporting = service().exportBackup();
    // The 20 inserts made after exportBackup was called must not reach the backup.
    std::vector<QCoro::Task<qint64>> after;
    for (int i = 0; i < 20; ++i)
        after.push_back(database().insert(db::CustomersCompanion::insert(business, QStringLiteral("After %1").arg(i))));
    // The export is awaited before any queued insert, so its result does not depend on those
    // writes having been awaited first.
    const QString path = await(std::move(exporting));
    for (auto &task : before)
        await(std::move(task));
    for (auto &task : after)
        await(std::move(task));

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("quorvane_backup_2027-01-02T09-05-07.sqlite"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(shareDir.path()).absoluteFilePath());
    // quick_check answering "ok" shows the copy is a consistent database file on its own, and
    // user_version shows it carries the current schema number.
    EXPECT_EQ(readValue(path, "PRAGMA quick_check"), QStringLiteral("ok"));
    EXPECT_EQ(readValue(path, "PRAGMA user_version"), QString::number(db::kSchemaVersion));
    // 2 customers added first plus the 50 queued before the export gives 52.
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM customers"), QStringLiteral("52"));
    EXPECT_EQ(readValue(path, "SELECT count(*) FROM customers WHERE name LIKE 'After%'"), QStringLiteral("0"));
    // The live file holds everything: 2 + 50 + 20 = 72.
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM customers"), QStringLiteral("72"));
}

TEST_F(BackupRestoreTest, ASecondBackupInTheSameSecondReplacesTheFirst)
{
    // Both exports below run within this one frozen second.
    ScopedClock clock(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
    addCustomer(QStringLiteral("Ana"));
    const QString first = exportBackup();
    addCustomer(QStringLiteral("Ben"));
    // The name comes only from the time to the second, so the second export must return the same
    // path.
    EXPECT_EQ(exportBackup(), first);
    // The file at that path now holds both names, so the second export overwrote the first.
    EXPECT_EQ(customerNames(first), QStringLiteral("Ana,Ben"));
}

TEST_F(BackupRestoreTest, RestoreOfAGoodBackupBringsItsRowsBackAndKeepsTheOldFile)
{
    // Ana is in the backup, while Ben is added only after it and must vanish after the restore.
    addCustomer(QStringLiteral("Ana"));
    const QString backup = exportBackup();
    addCustomer(QStringLiteral("Ben"));
    // A journal left beside the database must not be rolled into the new file.
    QFile journal(db::journalPath(databasePath()));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QByteArray(512, 'j'));
    journal.close();

    EXPECT_EQ(restore(backup), std::nullopt);

    // A successful restore leaves the database object closed.
    EXPECT_TRUE(database().isClosed());
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
    // The file that was live before the restore is kept at keptDatabasePath and still holds Ben.
    EXPECT_EQ(customerNames(db::keptDatabasePath(databasePath())), QStringLiteral("Ana,Ben"));
    EXPECT_FALSE(QFileInfo::exists(db::journalPath(databasePath())));
    // The staged copy used during the replace is gone once it has become the database.
    EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
    EXPECT_TRUE(QFileInfo::exists(backup)) << "the chosen file stays where it was";
}

TEST_F(BackupRestoreTest, RefusedFilesLeaveTheDatabaseAsItWas)
{
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    const QByteArray backup = bytesOf(exportBackup());
    // The size check keeps the 64 bytes written at the second page's offset inside the file for
    // any page size up to 8128.
    ASSERT_GT(backup.size(), 8192);
    QByteArray damagedPage = backup;
    // The second page's b-tree header overwritten.
    const int pageSize = readValue(databasePath(), "PRAGMA page_size").toInt();
    // Sixty-four filler bytes overwrite the start of that page, so the file still opens but a
    // check of its pages fails.
    damagedPage.replace(pageSize, 64, QByteArray(64, '\x5a'));
    // A genuine backup with a hole after it, claiming more than the data
    // folder's disk has free while taking almost nothing of it.
    const QString holed = writeFile(QStringLiteral("holed.sqlite"), backup);
    {
        QFile file(holed);
        // Free space is measured on the disk that holds the database, since that is where the
        // restore copies the file.
        const qint64 free = QStorageInfo(QFileInfo(databasePath()).absolutePath()).bytesAvailable();
        ASSERT_GT(free, 0);
        // The claimed length is free space plus 1 GiB, rounded down to a whole number of backup
        // sizes. For example, with 10,000,000,000 bytes free and a backup of 40,000 bytes,
        // (10,000,000,000 + 1,073,741,824) / 40,000 = 276,843, and times 40,000 that is
        // 11,073,720,000.
        const qint64 claimed = (free + (qint64(1) << 30)) / backup.size() * backup.size();
        // resize extends the file with zero bytes past the genuine backup.
        ASSERT_TRUE(file.resize(claimed));
    }
    // This file has the expected table names but a user_version above this program's schema
    // number, so it is refused with the message from newerFileMessage.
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
        {"a file bigger than the free space", holed,
         QStringLiteral("There is not enough free space in the data folder to restore this backup")},
    };

    // The bytes are captured once, before any case. Each case compares against them, so a change
    // made by any earlier refusal also shows up.
    const QByteArray before = bytesOf(databasePath());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // restore turns the thrown failure into its text, so a refusal is a returned message, not
        // a failed test.
        const std::optional<QString> failure = restore(c.path);
        ASSERT_TRUE(failure.has_value());
        // Only the start of the message is compared, so a case may list a prefix. The damaged-page
        // and free-space cases rely on this.
        EXPECT_TRUE(failure->startsWith(c.message)) << failure->toStdString();
        // After every refusal the database must still be open and answering, with its bytes
        // untouched and neither a staged nor a kept file left behind.
        EXPECT_FALSE(database().isClosed());
        EXPECT_TRUE(databaseAnswers());
        EXPECT_EQ(bytesOf(databasePath()), before);
        EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
        EXPECT_FALSE(QFileInfo::exists(db::keptDatabasePath(databasePath())));
    }
}

// Every case edits a copy of a genuine backup with plain SQL, so everything except the named
// change is what this program produces.
TEST_F(BackupRestoreTest, AFileThatBringsCodeOrAShapeOfItsOwnIsRefused)
{
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    const QByteArray backup = bytesOf(exportBackup());
    // Every trigger case must end in this exact text, whether the trigger was added, replaced or
    // sits in an older file.
    const QString trigger = QStringLiteral("This file is not a Quorvane backup: it holds a trigger this program does not make.");
    const QString shape = QStringLiteral("This file is not a Quorvane backup: its tables are not as this program makes them.");
    const struct {
        const char *what;
        const char *sql;  // run on a copy of a genuine backup
        QString message;
    } cases[] = {
        {"a trigger of its own that makes everyone an owner at the next write",
         "CREATE TRIGGER own AFTER INSERT ON customers BEGIN UPDATE users SET role = 'owner', pin_code = NULL; END;",
         trigger},
        {"the order search's trigger replaced by one that deletes every payment",
         "DROP TRIGGER orders_search_insert; CREATE TRIGGER orders_search_insert AFTER INSERT ON orders "
         "BEGIN DELETE FROM payments; END;",
         trigger},
        {"a trigger in an older version's file, which its upgrade would set off",
         "CREATE TRIGGER own AFTER INSERT ON shop_settings BEGIN DELETE FROM customers; END; PRAGMA user_version = 18;",
         trigger},
        {"a view", "CREATE VIEW everyone AS SELECT * FROM users;",
         QStringLiteral("This file is not a Quorvane backup: it holds a view this program does not make.")},
        {"the right tables with a column renamed", "ALTER TABLE customers RENAME COLUMN name TO full_name;",
         QStringLiteral("This file is not a Quorvane backup: its customers table has no name column.")},
        {"an older version's file whose tables lack a column after its upgrade",
         "ALTER TABLE users DROP COLUMN pin_code; ALTER TABLE payments RENAME COLUMN payment_date TO paid_on; "
         "PRAGMA user_version = 21;",
         QStringLiteral("This file is not a Quorvane backup: its payments table has no payment_date column.")},
        {"an older version's file that its upgrade cannot bring up to date", "PRAGMA user_version = 20;", shape},
    };

    // A digest stands in for the full bytes, compared after each case.
    const QByteArray before = QCryptographicHash::hash(bytesOf(databasePath()), QCryptographicHash::Sha256);
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a file of its own, hostile_1 to hostile_7.
        const QString chosen = changedCopy(QStringLiteral("hostile_%1.sqlite").arg(++file), backup, c.sql);
        const QByteArray chosenBefore = bytesOf(chosen);

        const std::optional<QString> failure = restore(chosen);
        ASSERT_TRUE(failure.has_value()) << "accepted";
        // Unlike the earlier refusals, the whole message must match.
        EXPECT_EQ(failure->toStdString(), c.message.toStdString());

        EXPECT_EQ(QCryptographicHash::hash(bytesOf(databasePath()), QCryptographicHash::Sha256), before);
        EXPECT_FALSE(database().isClosed());
        EXPECT_TRUE(databaseAnswers());
        // The chosen file's bytes must be unchanged, including by any upgrade run on the way to
        // the refusal.
        EXPECT_EQ(bytesOf(chosen), chosenBefore) << "the chosen file is only read";
        // This test also checks the restore's working copy, besides the staged and kept files.
        for (const QString &left : {db::stagedRestorePath(databasePath()), db::restoreCopyPath(databasePath()),
                                    db::keptDatabasePath(databasePath())})
            EXPECT_FALSE(QFileInfo::exists(left)) << left.toStdString();
    }
}

TEST_F(BackupRestoreTest, ARestoredFileHasTheProgramsOwnSchemaAndKeepsItsRowsAsTheyWere)
{
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cy")});
    // The backup holds Ana, Ben and Cy. Ben is deleted from the copy below to leave a gap in the
    // row numbers.
    const QByteArray backup = bytesOf(exportBackup());
    // What a file may hold besides its rows is left behind: an index, a
    // table, a column and a default of its own. The row numbers have a gap
    // and the queue's numbers were used up to 500.
    const QString chosen = changedCopy(
        QStringLiteral("extras.sqlite"), backup,
        "DELETE FROM customers WHERE name = 'Ben';"
        "CREATE INDEX own_index ON customers (phone);"
        "CREATE TABLE own_notes (body TEXT DEFAULT 'x');"
        "ALTER TABLE customers ADD COLUMN nickname TEXT DEFAULT 'pal';"
        "DELETE FROM sqlite_sequence WHERE name = 'sync_queue';"
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('sync_queue', 500);");
    // The row ids and names of the edited copy are recorded so that the restored database can be
    // shown to keep the same ids.
    const QString rowsBefore = readValue(chosen, "SELECT group_concat(rowid || name, ',') FROM "
                                                 "(SELECT rowid, name FROM customers ORDER BY rowid)");
    // Dee is added to the live database only, so its queue counter moves away from the file's.
    addCustomer(QStringLiteral("Dee"));
    // The counter is read after the last live write, because the restore must continue from this
    // value.
    const qint64 liveQueueCounter = queueCounter(databasePath()).toLongLong();
    // The number of queue items the file brings, which the counter must grow by.
    const qint64 queued = readValue(chosen, "SELECT count(*) FROM sync_queue").toLongLong();

    const std::optional<QString> failure = restore(chosen);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();

    // The restored schema must equal one built by running the standard migration on an empty file.
    // The extra index, table, column and default are therefore not carried over.
    EXPECT_EQ(schemaOf(databasePath()), newDatabaseSchema());
    // The same rowid and name pairs, gap included, show that rows are moved with their ids.
    EXPECT_EQ(readValue(databasePath(), "SELECT group_concat(rowid || name, ',') FROM "
                                        "(SELECT rowid, name FROM customers ORDER BY rowid)"),
              rowsBefore);
    // The file's own counter is not taken; the numbers this database handed
    // out stay used, and the copied queue goes on after them.
    EXPECT_EQ(queueCounter(databasePath()).toLongLong(), liveQueueCounter + queued);
    EXPECT_EQ(readValue(databasePath(), "PRAGMA user_version"), QString::number(db::kSchemaVersion));
    // The search index was built from the rows it holds.
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM orders_search WHERE orders_search MATCH 'zzz'"),
              QStringLiteral("0"));
    // integrity_check reads every page and index, a fuller check than quick_check.
    EXPECT_EQ(readValue(databasePath(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// The queue's numbers mean nothing outside the file: the copied items are
// numbered afresh after this database's counter, in the order of their old
// numbers, whatever numbers the file gave them or its counter claims.
TEST_F(BackupRestoreTest, ARestoredQueueIsNumberedAfreshAfterThisDatabasesCounter)
{
    addCustomers({QStringLiteral("Ana"), QStringLiteral("Ben")});
    const QByteArray backup = bytesOf(exportBackup());
    // Builds an insert into sync_queue with an explicit id, so a case can place items anywhere in
    // the 64-bit rowid range.
    const auto item = [](const char *id, const char *record) {
        return QStringLiteral("INSERT INTO sync_queue (id, record_id, target_table, operation, payload, created_at, "
                              "retry_count, status) VALUES (%1, '%2', 'customers', 'UPDATE', '{}', "
                              "'2027-01-01T00:00:00', 0, 'pending');")
            .arg(QLatin1String(id), QLatin1String(record));
    };
    // 9223372036854775807 is the largest signed 64-bit integer. The cases put items at it or next
    // to it, or set the file's counter to it, where keeping the file's numbers would leave no room
    // for another item.
    const struct {
        const char *name;
        QString sql;
    } cases[] = {
        {"a row at the highest id", item("9223372036854775807", "last")},
        {"a row at the highest id but one", item("9223372036854775806", "last")},
        {"rows out of order around the end of the range",
         item("9223372036854775806", "z-second") + item("9223372036854775807", "z-third") + item("3", "z-first")},
        {"a low row and a counter used up",
         item("40", "forty") + QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'sync_queue';"
                                              "INSERT INTO sqlite_sequence (name, seq) VALUES "
                                              "('sync_queue', 9223372036854775807);")},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray sql = c.sql.toUtf8();
        const QString chosen = changedCopy(QStringLiteral("queue_%1.sqlite").arg(++file), backup, sql.constData());
        // The record ids ordered by old id give the order the renumbered queue must keep. In the
        // third case that puts z-first (id 3) before z-second and z-third.
        const QString orderBefore =
            readValue(chosen, "SELECT group_concat(record_id, ',') FROM (SELECT record_id FROM sync_queue ORDER BY id)");
        const qint64 queued = readValue(chosen, "SELECT count(*) FROM sync_queue").toLongLong();
        const QString customersBefore = customerNames(chosen);
        // The live counter is read again in every pass, because each earlier pass restored and
        // added items to the same database.
        const qint64 live = queueCounter(databasePath()).toLongLong();

        const std::optional<QString> failure = restore(chosen);
        ASSERT_FALSE(failure.has_value()) << failure->toStdString();

        // The copied items must fill live + 1 through live + queued with no gap. For example, with
        // live 5 and queued 3, the ids are 6, 7 and 8, and the counter is 8.
        EXPECT_EQ(readValue(databasePath(), "SELECT min(id) FROM sync_queue").toLongLong(), live + 1);
        EXPECT_EQ(readValue(databasePath(), "SELECT max(id) FROM sync_queue").toLongLong(), live + queued);
        EXPECT_EQ(queueCounter(databasePath()).toLongLong(), live + queued);
        EXPECT_EQ(readValue(databasePath(),
                            "SELECT group_concat(record_id, ',') FROM (SELECT record_id FROM sync_queue ORDER BY id)"),
                  orderBefore);
        EXPECT_EQ(customerNames(databasePath()), customersBefore);
        EXPECT_EQ(readValue(databasePath(), "PRAGMA integrity_check"), QStringLiteral("ok"));

        // Later writes and queued changes go on working.
        reopenAfterRestore();
        addCustomers({QStringLiteral("Cy"), QStringLiteral("Dee")});
        EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM customers WHERE name IN ('Cy', 'Dee')"),
                  QStringLiteral("2"));
        // Two items are inserted through the normal path, and the counter after them must be
        // exactly two higher.
        for (const char *record : {"later-1", "later-2"})
            await(database().insert(db::syncQueueItem(QStringLiteral("UPDATE"), db::Json::object(),
                                                      QString::fromLatin1(record), QStringLiteral("customers"))));
        EXPECT_EQ(queueCounter(databasePath()).toLongLong(), live + queued + 2);
        // The two highest ids must be the items just inserted, newest first, so new numbers come
        // after the copied ones.
        EXPECT_EQ(readValue(databasePath(), "SELECT group_concat(record_id, ',') FROM "
                                            "(SELECT record_id FROM sync_queue WHERE id > 0 ORDER BY id DESC LIMIT 2)"),
                  QStringLiteral("later-2,later-1"));
    }
}

TEST_F(BackupRestoreTest, PrivateFilesAreReadableByTheirOwnerOnly)
{
    addCustomer(QStringLiteral("Ana"));

    // The database, whatever mode it had, at every opening.
    container.reset();
    // The file is made readable by group and others before the program opens it again.
    ASSERT_TRUE(QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    signInShop();
    useRestoreStandIns();
    ASSERT_TRUE(databaseAnswers());
    // Opening the database must have taken group and other permissions away again.
    EXPECT_TRUE(ownerOnly(databasePath()));

    const QString backup = exportBackup();
    // The export writes its file with owner-only permissions too.
    EXPECT_TRUE(ownerOnly(backup));

    // A restore from a file anyone may read leaves a private database.
    const QString chosen = writeFile(QStringLiteral("shared.sqlite"), bytesOf(backup));
    // The chosen file is readable by anyone, and the restore must not pass that mode on to the
    // database.
    ASSERT_TRUE(QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(restore(chosen), std::nullopt);
    EXPECT_TRUE(ownerOnly(databasePath()));
}

TEST_F(BackupRestoreTest, WhatAKilledRestoreLeftIsRemovedAtTheNextStart)
{
    addCustomer(QStringLiteral("Ana"));
    const QByteArray backup = bytesOf(exportBackup());
    // The program is stopped first, so the files below look like what a restore killed midway
    // would leave.
    container.reset();
    // The staged copy, the working copy and the staged copy's journal. Each is written with the
    // backup's bytes, so each is a readable file and not an empty marker.
    const QStringList left{db::stagedRestorePath(databasePath()), db::restoreCopyPath(databasePath()),
                           db::journalPath(db::stagedRestorePath(databasePath()))};
    for (const QString &file : left) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(backup);
    }

    signInShop();
    // The start must succeed despite the leftovers, and must remove all three.
    ASSERT_TRUE(databaseAnswers());

    for (const QString &file : left)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
}

TEST_F(BackupRestoreTest, AnUpperCaseDbNameIsAcceptedAndItsContentsChecked)
{
    addCustomer(QStringLiteral("Ana"));
    // The upper-case extension must pass the name check. The bytes are a real backup, so the
    // content check passes as well.
    const QString backup = writeFile(QStringLiteral("Backup.DB"), bytesOf(exportBackup()));
    addCustomer(QStringLiteral("Ben"));

    EXPECT_EQ(restore(backup), std::nullopt);
    // Ben was added after the backup, so his absence shows the file was really restored.
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
}

TEST_F(BackupRestoreTest, AnOlderVersionsBackupIsAcceptedAndUpgradedAtTheNextStart)
{
    addCustomer(QStringLiteral("Ana"));
    const QString older = writeFile(QStringLiteral("older.sqlite"), bytesOf(exportBackup()));
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(older).constData(), &file), SQLITE_OK);
    // Dropping a table and lowering user_version to 22 makes the copy look like an older version's
    // file that lacks that table.
    ASSERT_EQ(sqlite3_exec(file, "DROP TABLE sms_templates; PRAGMA user_version = 22;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    EXPECT_EQ(restore(older), std::nullopt);
    // It was brought up to date as it was restored.
    EXPECT_EQ(schemaOf(databasePath()), newDatabaseSchema());

    // The next start opens the restored file as it is.
    container.reset();
    signInShop();
    EXPECT_EQ(readValue(databasePath(), "PRAGMA user_version"), QString::number(db::kSchemaVersion));
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM sms_templates"), QStringLiteral("0"));
    EXPECT_EQ(readValue(databasePath(), "SELECT count(*) FROM customers WHERE name = 'Ana'"), QStringLiteral("1"));
}

TEST_F(BackupRestoreTest, AFailureDuringTheReplacePutsTheOldFileBack)
{
    // Every RestoreStep is made to fail in turn. closed records whether the database had been
    // closed before that step, so only a failure while copying the file in leaves it open.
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
        // The fault hook is called with each step as the restore reaches it, and throws only at
        // the chosen step.
        service().setRestoreFault([failing](db::RestoreStep step) {
            if (step == failing)
                throw std::runtime_error("disk unplugged");
        });

        // The thrown text must reach the caller unchanged.
        EXPECT_EQ(restore(backup), QStringLiteral("disk unplugged"));

        EXPECT_EQ(database().isClosed(), c.closed);
        // In every case the database's bytes and its rows must be those from before the restore,
        // and no staged copy may remain.
        EXPECT_EQ(bytesOf(databasePath()), before);
        EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana,Ben"));
        EXPECT_FALSE(QFileInfo::exists(db::stagedRestorePath(databasePath())));
    }
}

TEST_F(BackupRestoreTest, TheNotifierShowsLoadingThenDoneOrTheFailure)
{
    std::vector<QString> seen;
    // Every state the backup notifier passes through is turned into a short word and recorded in
    // order, so the sequence can be compared at the end.
    auto subscription = container->listen(
        backupNotifierProvider,
        [&](const state::AsyncValue<std::monostate> &v) {
            seen.push_back(v.isLoading() ? QStringLiteral("loading")
                                         : v.hasError() ? QStringLiteral("failed: ") + errorText(v.error())
                                                        : QStringLiteral("done"));
        },
        false);
    // Exporting yields one "loading" followed by one "done".
    const QString path = await(notifier().exportBackup());
    EXPECT_TRUE(QFileInfo::exists(path));
    // The missing path makes the notifier record the error state and also throw it to the caller.
    EXPECT_THROW(await(notifier().importBackup(QStringLiteral("/nowhere/x.sqlite"))), std::runtime_error);
    // The successful import records only "loading", with nothing after it, and leaves
    // databaseClosed true.
    await(notifier().importBackup(path));

    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("loading"), QStringLiteral("done"), QStringLiteral("loading"),
                                          QStringLiteral("failed: Selected backup file not found."),
                                          QStringLiteral("loading")}));
    EXPECT_TRUE(notifier().databaseClosed());
}

} // namespace
