/*
 * Tests how the program's database gets its file ready and how it reports writes. Opening waits
 * until the first statement and happens only once; a new file, or one at version 0, gets the full
 * schema, while other versions go through the Migration callbacks. A file of another program or a
 * damaged one is refused unchanged: the problem is raised once and kept, and every later statement
 * fails with it. A failed opening or upgrade likewise fails every statement for the rest of the
 * run. Writes raise table notices, and a delete of orders also wakes the order line tables; a
 * transaction raises its notices at commit, and qv_lower must match QString::toLower.
 */
#include "db_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <atomic>
#include <sqlite3.h>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// Writes a file with the given version and statements, outside the program.
void prepareFile(const QString &path, int version, const QStringList &statements)
{
    // A raw connection, outside the program's opening and migration.
    Connection c(path);
    for (const auto &s : statements)
        c.exec(s);
    // The version is set after the statements, so the file is left with both the given tables and
    // that version.
    c.setUserVersion(version);
}

// Each helper opens its own connection, so it reads only what earlier connections left in the
// file.
int fileVersion(const QString &path)
{
    Connection c(path);
    return c.userVersion();
}

bool fileHasTable(const QString &path, const QString &table)
{
    Connection c(path);
    return c.tableExists(table);
}

// Gives an empty array when the file cannot be opened.
QByteArray checksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Unlike DbTest, this fixture opens no database in advance, so each test decides when and how the
// file is first opened.
class OpeningTest : public test::DataDirTest {
protected:
    QString path() const { return dataDir.filePath("quorvane.sqlite"); }
};

// Building the object must not create the file; the opening waits for the first statement.
TEST_F(OpeningTest, ConstructionTouchesNothing)
{
    AppDatabase db(openConnection());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(OpeningTest, NewFileGetsEveryTableAndTheCurrentVersion)
{
    {
        AppDatabase db(openConnection());
        // The first statement does the opening; when the scope closes, the database closes before
        // the file is inspected.
        await(db.customSelect("SELECT 1"));
    }
    EXPECT_EQ(fileVersion(path()), kSchemaVersion);
    for (const TableDescription *t : schemaTables())
        EXPECT_TRUE(fileHasTable(path(), t->sqlName)) << t->sqlName.toStdString();
}

TEST_F(OpeningTest, VersionsOtherThanTheCurrentOne)
{
    struct Case {
        int version;
        bool expectCreate;
        bool expectUpgrade;
    };
    // A newer file is refused untouched: see the migration tests.
    for (const Case c : {Case{kSchemaVersion, false, false}, Case{7, false, true}}) {
        QFile::remove(path());
        // The branches table is what makes the file count as the program's own; the songs cases
        // below, which lack it, are refused.
        prepareFile(path(), c.version, {"CREATE TABLE marker (x)", "CREATE TABLE branches (id TEXT)"});
        bool created = false;
        int upgradedFrom = -1;
        // Both callbacks only record that they ran and build no tables, so users never appears;
        // with the current version neither runs, and with version 7 only the upgrade runs, with
        // from = 7.
        Migration m{[&](Connection &, int, int) { created = true; }, [&](Connection &, int from, int) { upgradedFrom = from; }};
        {
            AppDatabase db(openConnection(m));
            await(db.customSelect("SELECT 1"));
        }
        EXPECT_EQ(created, c.expectCreate) << c.version;
        EXPECT_EQ(upgradedFrom, c.expectUpgrade ? c.version : -1) << c.version;
        // The opening writes the current version after the callback, whichever path was taken.
        EXPECT_EQ(fileVersion(path()), kSchemaVersion) << c.version;
        EXPECT_FALSE(fileHasTable(path(), "users")) << c.version;
    }
}

TEST_F(OpeningTest, VersionZeroWithTablesKeepsThemAndAddsMissingOnes)
{
    // A version 0 file that has the program's tables is treated as its own. Its rows are kept and
    // so is a table the schema does not know.
    prepareFile(path(), 0,
                {"CREATE TABLE users (id TEXT PRIMARY KEY, full_name TEXT)", "INSERT INTO users VALUES ('u1', 'Ana')",
                 "CREATE TABLE foreign_table (x)"});
    {
        AppDatabase db(openConnection());
        auto r = await(db.customSelect("SELECT full_name FROM users"));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(readText(r.rows[0][0]), "Ana");
    }
    EXPECT_EQ(fileVersion(path()), kSchemaVersion);
    EXPECT_TRUE(fileHasTable(path(), "foreign_table"));
}

TEST_F(OpeningTest, StatementsBeforeOpeningShareOneOpening)
{
    std::atomic<int> openings = 0;
    // The factory counts how often it runs, so the test can see whether the two queued statements
    // each caused an opening.
    auto worker = std::make_unique<DatabaseWorker>([&] {
        ++openings;
        auto c = std::make_unique<Connection>(path());
        runMigration(*c, Migration::standard());
        return c;
    });
    AppDatabase db(std::move(worker));
    auto a = db.customSelect("SELECT 1");
    auto b = db.customSelect("SELECT 2");
    // Awaited in the reverse of their queuing order; each still gets its own result.
    EXPECT_EQ(readInteger(await(std::move(b)).rows[0][0]), 2);
    EXPECT_EQ(readInteger(await(std::move(a)).rows[0][0]), 1);
    EXPECT_EQ(openings.load(), 1);
}

// Pointing the data folder back at a good path does not help: the first failure stays for the life
// of this object.
TEST_F(OpeningTest, FailedOpeningIsStickyForTheRun)
{
    // The data folder path is a plain file, so the database cannot be created under it.
    const QString blocker = dataDir.filePath("not-a-folder");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The data folder now names a plain file, so the database file cannot be created under it.
    qputenv("QUORVANE_DATA_DIR", blocker.toUtf8());
    AppDatabase db(openConnection());
    EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
    qputenv("QUORVANE_DATA_DIR", dataDir.path().toUtf8());
    EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
}

TEST_F(OpeningTest, FailedUpgradeLeavesFileAsItWasAndFailsEveryStatement)
{
    prepareFile(path(), 10, {"CREATE TABLE keep (x)", "INSERT INTO keep VALUES (1)", "CREATE TABLE branches (id TEXT)"});
    Migration m = Migration::standard();
    // The upgrade changes the file and then fails; afterward the version is still 10 and keep has
    // no y column, so the change is undone.
    m.onUpgrade = [](Connection &c, int, int) {
        c.exec("ALTER TABLE keep ADD COLUMN y INTEGER");
        throw SqliteException(SQLITE_IOERR, "disk I/O error");
    };
    {
        AppDatabase db(openConnection(m));
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
        // The second statement fails too rather than trying the upgrade again.
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
    }
    EXPECT_EQ(fileVersion(path()), 10);
    Connection c(path());
    EXPECT_EQ(c.columnNames("keep"), QStringList{"x"});
}

TEST_F(OpeningTest, AnotherProgramsFileOrADamagedOneIsRefusedAndLeftAsItIs)
{
    using Reason = UnusableFile::Reason;
    const struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        Reason reason;
    } cases[] = {
        {"another program's file",
         [](const QString &p) {
             // Version 0 with no table of the program's own.
             prepareFile(p, 0, {"CREATE TABLE songs (title TEXT)", "INSERT INTO songs VALUES ('Sunday')"});
         },
         Reason::notOurs},
        {"another program's file that keeps a version of its own",
         [](const QString &p) { prepareFile(p, kSchemaVersion, {"CREATE TABLE songs (title TEXT)"}); }, Reason::notOurs},
        {"not a database at all",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Comma-separated text, repeated 400 times to make a file of some size.
             file.write(QByteArray("name,phone\nAna,0917\n").repeated(400));
         },
         Reason::damaged},
        {"a file of ours whose list of tables was overwritten",
         [](const QString &p) {
             {
                 AppDatabase db(openConnection());
                 await(db.customSelect("SELECT 1"));
             }
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(100); // past the file header, into the first page's table list
             // 900 bytes of filler over the start of the table list.
             file.write(QByteArray(900, '\x5a'));
         },
         Reason::damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        c.make(path());
        // Taken before the opening so the test can show afterward that the file was not written
        // to.
        const QByteArray before = checksum(path());
        {
            AppDatabase db(openConnection());
            // Set up before the first statement, so it sees the one signal the failed opening
            // raises.
            QSignalSpy found(&db, &AppDatabase::fileProblemFound);
            try {
                await(db.customSelect("SELECT 1"));
                ADD_FAILURE() << "the file was opened";
            } catch (const UnusableFileException &e) {
                EXPECT_EQ(e.file().reason, c.reason);
                // The error message names the file in the platform's native form.
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(path()))) << e.what();
            }
            EXPECT_THROW(await(db.customSelect("SELECT 1")), UnusableFileException) << "every later statement too";
            EXPECT_EQ(found.count(), 1);
            ASSERT_TRUE(db.fileProblem());
            EXPECT_EQ(db.fileProblem()->reason, c.reason);
            // Compared as canonical paths because the stored path may be written in another form.
            EXPECT_EQ(QFileInfo(db.fileProblem()->path).canonicalFilePath(), QFileInfo(path()).canonicalFilePath());
        }
        EXPECT_EQ(checksum(path()), before) << "the file was changed";
    }
}

TEST_F(OpeningTest, AnEmptyFileBecomesANewDatabase)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    {
        AppDatabase db(openConnection());
        await(db.customSelect("SELECT 1"));
        EXPECT_FALSE(db.fileProblem());
    }
    EXPECT_EQ(fileVersion(path()), kSchemaVersion);
    EXPECT_TRUE(fileHasTable(path(), "orders"));
}

TEST_F(OpeningTest, DamageMetByALaterStatementIsTheFilesProblem)
{
    // Both are read from a working file, so the damage can hit exactly one table's root page.
    qint64 pageSize = 0;
    qint64 root = 0;
    {
        AppDatabase db(openConnection());
        pageSize = readInteger(await(db.customSelect("PRAGMA page_size")).rows[0][0]);
        root = readInteger(await(db.customSelect("SELECT rootpage FROM sqlite_master WHERE name = 'customers'")).rows[0][0]);
    }
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page n starts at (n - 1) × page size; with root 5 and a
        // page size of 4096 that is byte 16384.
        file.seek((root - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\xff'));
    }
    AppDatabase db(openConnection());
    // The opening and a query of another table still work, since only the customers page was
    // overwritten.
    await(db.customSelect("SELECT COUNT(*) FROM users"));
    EXPECT_FALSE(db.fileProblem()) << "the opening does not read every table";
    QSignalSpy found(&db, &AppDatabase::fileProblemFound);
    EXPECT_THROW(await(db.customSelect("SELECT * FROM customers")), UnusableFileException);
    EXPECT_EQ(found.count(), 1);
    ASSERT_TRUE(db.fileProblem());
    EXPECT_EQ(db.fileProblem()->reason, UnusableFile::Reason::damaged);
}

TEST_F(OpeningTest, CloseEndsWatchesAndLaterStatementsFail)
{
    AppDatabase db(openConnection());
    await(db.customSelect("SELECT 1"));
    // A watch that is still open when the database closes must hear closed.
    auto watch = db.watchTables({"users"});
    QSignalSpy closed(watch.get(), &TableWatch::closed);
    await(db.close());
    EXPECT_EQ(closed.count(), 1);
    // After close, statements fail with their own exception, not the one for file problems.
    EXPECT_THROW(await(db.customSelect("SELECT 1")), DatabaseClosedException);
}

// --- Change notices ---------------------------------------------------------

class NoticeTest : public test::DbTest {
protected:
    // orders is replaced by a single-column table so the insert statements below stay short.
    void SetUp() override
    {
        DbTest::SetUp();
        // A bare stand-in for orders keeps these statements short.
        sql("DROP TABLE orders");
        sql("CREATE TABLE orders (id TEXT)");
        sql("INSERT INTO orders VALUES ('o1')");
    }
    // A statement with no bound values, naming the table and kind of write that its notice
    // reports.
    Statement write(const QString &text, const QString &table, WriteKind kind) { return {text, {}, table, kind}; }
};

// A delete from orders notifies the three order line tables along with orders, yet removes no line
// rows: order_items still holds its row.
TEST_F(NoticeTest, DeleteOfOrdersWakesTheLineTablesButRemovesNothing)
{
    sql("DROP TABLE order_items");
    sql("CREATE TABLE order_items (order_id TEXT)");
    sql("INSERT INTO order_items VALUES ('o1')");
    auto items = db->watchTables({"order_items"});
    auto services = db->watchTables({"order_services"});
    auto users = db->watchTables({"users"});
    QSignalSpy itemsSpy(items.get(), &TableWatch::triggered);
    QSignalSpy servicesSpy(services.get(), &TableWatch::triggered);
    QSignalSpy usersSpy(users.get(), &TableWatch::triggered);
    QSignalSpy all(db.get(), &AppDatabase::tablesUpdated);

    await(db->run(write("DELETE FROM orders WHERE id = 'o1'", "orders", WriteKind::Delete)));
    EXPECT_EQ(itemsSpy.count(), 1);
    EXPECT_EQ(servicesSpy.count(), 1);
    EXPECT_EQ(usersSpy.count(), 0);
    ASSERT_EQ(all.count(), 1);
    EXPECT_EQ(all.at(0).at(0).value<QSet<QString>>(),
              (QSet<QString>{"orders", "order_items", "order_services", "order_add_ons"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items"), 1);
}

// Only a delete spreads to the line tables; insert and update notify orders alone.
TEST_F(NoticeTest, InsertAndUpdateOfOrdersWakeOnlyOrders)
{
    auto items = db->watchTables({"order_items"});
    auto orders = db->watchTables({"orders"});
    QSignalSpy itemsSpy(items.get(), &TableWatch::triggered);
    QSignalSpy ordersSpy(orders.get(), &TableWatch::triggered);
    await(db->run(write("INSERT INTO orders VALUES ('o2')", "orders", WriteKind::Insert)));
    await(db->run(write("UPDATE orders SET id = 'o3' WHERE id = 'o2'", "orders", WriteKind::Update)));
    EXPECT_EQ(ordersSpy.count(), 2);
    EXPECT_EQ(itemsSpy.count(), 0);
}

// A write that changes no row raises no notice, even though its table and kind are given.
TEST_F(NoticeTest, WritesThatChangeNoRowRaiseNothing)
{
    QSignalSpy all(db.get(), &AppDatabase::tablesUpdated);
    await(db->run(write("DELETE FROM orders WHERE id = 'none'", "orders", WriteKind::Delete)));
    await(db->run(write("UPDATE orders SET id = 'x' WHERE id = 'none'", "orders", WriteKind::Update)));
    EXPECT_EQ(all.count(), 0);
}

// A write of unstated kind on orders spreads to four tables, as a delete does; an update stays
// with one.
TEST_F(NoticeTest, UnstatedWriteOnOrdersCountsAsDelete)
{
    auto expanded = AppDatabase::expandUpdates({{"orders", TableUpdate::Kind::Unstated}});
    EXPECT_EQ(expanded.size(), 4);
    EXPECT_EQ(AppDatabase::expandUpdates({{"orders", TableUpdate::Kind::Update}}).size(), 1);
}

// The first transaction writes two watched tables and raises one notice at commit. The second
// fails on the unique e-mail; Ben's row is undone with it and no notice is raised.
TEST_F(NoticeTest, TransactionNotifiesOnceAtCommitAndNothingOnRollback)
{
    auto orders = db->watchTables({"orders", "users"});
    QSignalSpy spy(orders.get(), &TableWatch::triggered);
    await(db->transaction([](Transaction &tx) {
        tx.insert(UsersCompanion::insert("Ana", "ana@x.ph", "owner"));
        tx.run(Statement{"INSERT INTO orders VALUES ('o9')", {}, "orders", WriteKind::Insert});
    }));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 2);

    EXPECT_THROW(await(db->transaction([](Transaction &tx) {
                     tx.insert(UsersCompanion::insert("Ben", "ben@x.ph", "staff"));
                     tx.insert(UsersCompanion::insert("Ana again", "ana@x.ph", "staff")); // unique e-mail
                 })),
                 SqliteException);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 1);
}

// Fifty inserts are queued without waiting, and the select is queued last, so it sees all fifty in
// the order they were queued.
TEST_F(NoticeTest, StatementsRunInArrivalOrder)
{
    std::vector<QCoro::Task<QueryResult>> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.push_back(db->run(Statement{"INSERT INTO orders VALUES (?)", {qint64(i)}, "orders", WriteKind::Insert}));
    auto last = db->customSelect("SELECT id FROM orders WHERE id <> 'o1' ORDER BY rowid");
    const auto r = await(std::move(last));
    ASSERT_EQ(r.rows.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(readInteger(r.rows[size_t(i)][0]), i);
}

// The order-number indexes hold qv_lower of every stored number, so it must
// give what it always gave, whichever way it takes to get there.
TEST(LowerFunction, GivesTheFullLowerCaseOfQString)
{
    // The inputs cover an empty string, ASCII punctuation beside the letters, letters with
    // accents, lengths on either side of 64, a non-ASCII letter at position 64, and a NUL inside
    // the text.
    Connection c(QStringLiteral(":memory:"));
    const QString texts[] = {
        QString(),
        QStringLiteral("QV-SHOP-20240315-101010-2"),
        QStringLiteral("abc [\\]^_`{|}~ 09 @AZ"),
        QStringLiteral("Ann NIÑO"),
        QStringLiteral("ÀÉÎ plain after"),
        QString(64, QLatin1Char('Q')),
        QString(65, QLatin1Char('Q')),
        QString(63, QLatin1Char('Q')) + QStringLiteral("Ñ"),
        QStringLiteral("NUL") + QChar(0) + QStringLiteral("INSIDE"),
    };
    for (const QString &text : texts) {
        const QueryResult result = c.run(QStringLiteral("SELECT qv_lower(?)"), {text});
        EXPECT_EQ(readText(result.rows.at(0).at(0)), text.toLower()) << text.toStdString();
    }
    // A NULL argument gives NULL, not an empty text.
    EXPECT_TRUE(isNull(c.run(QStringLiteral("SELECT qv_lower(NULL)")).rows.at(0).at(0)));
}
