#include "db_fixture.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

const QStringList kSwitches{"show_logo", "show_shop_name", "show_contact", "show_address", "show_service",
                            "show_date", "show_type", "show_laundry_items", "show_add_ons", "show_subtotal",
                            "show_total", "show_paid", "show_balance", "show_claim_stub"};
const QStringList kWallet{"gcash_qr_path", "maya_qr_path", "gcash_number", "maya_number"};

const TableDescription &shape(const QString &name)
{
    for (const TableDescription *t : schemaTables()) {
        if (t->sqlName == name)
            return *t;
    }
    throw std::logic_error("missing table " + name.toStdString());
}

// Builds a file as an older version of the program left it: the current
// schema without what later steps add, with a few rows.
void buildOldFile(const QString &path, int version)
{
    Connection c(path);
    for (const TableDescription *t : schemaTables()) {
        if (t->sqlName == "sms_templates" && version < 23)
            continue;
        c.exec(t->createStatement());
    }
    if (version > 0 && version < 24) {
        for (const auto &col : kWallet)
            c.exec("ALTER TABLE shop_settings DROP COLUMN " + col);
    }
    if (version > 0 && version < 22)
        c.exec("ALTER TABLE users DROP COLUMN pin_code");
    if (version > 0 && version < 21) {
        c.exec("ALTER TABLE orders DROP COLUMN release_date");
        c.exec("ALTER TABLE payments RENAME COLUMN payment_date TO date");
        c.exec("ALTER TABLE expenses RENAME COLUMN expense_date TO date");
    }
    if (version > 0 && version < 20) {
        for (const auto &col : kSwitches)
            c.exec("ALTER TABLE shop_settings DROP COLUMN " + col);
    }
    if (version > 0 && version < 19) {
        // An older settings shape the program no longer knows.
        c.exec("DROP TABLE shop_settings");
        c.exec("CREATE TABLE shop_settings (id TEXT PRIMARY KEY, business_id TEXT NOT NULL, shop_name TEXT, "
               "legacy_flag INTEGER, updated_at INTEGER)");
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name, legacy_flag) VALUES ('s1', 'biz', 'Suds & Co', 1)");
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name) VALUES (NULL, 'biz', 'no id')");
    } else {
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name) VALUES ('s1', 'biz', 'Suds & Co')");
    }
    const QString payDate = version > 0 && version < 21 ? "date" : "payment_date";
    const QString expDate = version > 0 && version < 21 ? "date" : "expense_date";
    c.exec("INSERT INTO users (id, business_id, full_name, email, role) VALUES ('u1', 'biz', 'Ana', 'ana@x.ph', 'owner')");
    c.exec("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by) "
           "VALUES ('o1', 'biz', 'QV-biz-1', 'CLAIM001', 'c1', 'u1')");
    c.exec(QString("INSERT INTO payments (id, business_id, order_id, amount, recorded_by, %1) VALUES ('p1', 'biz', 'o1', 5000, 'u1', 1700000000)")
               .arg(payDate));
    c.exec(QString("INSERT INTO expenses (id, business_id, amount, category, recorded_by, %1) VALUES ('e1', 'biz', 700, 'supplies', 'u1', 1700000100)")
               .arg(expDate));
    c.setUserVersion(version);
}

QSet<QString> columnsOf(Connection &c, const QString &table)
{
    const QStringList names = c.columnNames(table);
    return QSet<QString>(names.begin(), names.end());
}

QSet<QString> specColumns(const QString &table)
{
    QSet<QString> names;
    for (const auto &col : shape(table).columns)
        names.insert(col.sqlName);
    return names;
}

} // namespace

class MigrationTest : public test::DataDirTest {
protected:
    QString path() const { return dataDir.filePath("quorvane.sqlite"); }
    void open()
    {
        AppDatabase db(openConnection());
        await(db.customSelect("SELECT 1"));
    }
};

TEST_F(MigrationTest, EveryOldVersionReachesTheCurrentShapeWithItsData)
{
    for (int version : {0, 1, 18, 19, 20, 21, 22, 23, 24}) {
        SCOPED_TRACE(version);
        QFile::remove(path());
        buildOldFile(path(), version);
        ASSERT_NO_THROW(open());

        Connection c(path());
        EXPECT_EQ(c.userVersion(), 24);
        for (const TableDescription *t : schemaTables())
            EXPECT_EQ(columnsOf(c, t->sqlName), specColumns(t->sqlName)) << t->sqlName.toStdString();
        EXPECT_EQ(readInteger(c.run("SELECT COUNT(*) FROM sms_templates").rows[0][0]), 0);

        const auto settings = c.run("SELECT shop_name, " + kSwitches.join(", ") + ", " + kWallet.join(", ") + " FROM shop_settings");
        ASSERT_EQ(settings.rows.size(), 1u);
        EXPECT_EQ(readText(settings.rows[0][0]), "Suds & Co");
        for (int i = 0; i < kSwitches.size(); ++i)
            EXPECT_TRUE(readBoolean(settings.rows[0][size_t(1 + i)])) << kSwitches[i].toStdString();
        for (int i = 0; i < kWallet.size(); ++i)
            EXPECT_TRUE(isNull(settings.rows[0][size_t(1 + kSwitches.size() + i)])) << kWallet[i].toStdString();

        EXPECT_EQ(readInteger(c.run("SELECT payment_date FROM payments WHERE id = 'p1'").rows[0][0]), 1700000000);
        EXPECT_EQ(readInteger(c.run("SELECT expense_date FROM expenses WHERE id = 'e1'").rows[0][0]), 1700000100);
        EXPECT_TRUE(isNull(c.run("SELECT release_date FROM orders WHERE id = 'o1'").rows[0][0]));
        EXPECT_TRUE(isNull(c.run("SELECT pin_code FROM users WHERE id = 'u1'").rows[0][0]));
    }
}

TEST_F(MigrationTest, FileOfANewerVersionIsRefusedAndLeftAsItIs)
{
    for (int version : {25, 1000}) {
        SCOPED_TRACE(version);
        QFile::remove(path());
        buildOldFile(path(), version);
        {
            Connection c(path());
            c.exec("CREATE TABLE extra_from_the_future (x)");
        }
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        {
            AppDatabase db(openConnection());
            try {
                await(db.customSelect("SELECT 1"));
                ADD_FAILURE() << "a newer file was opened";
            } catch (const SqliteException &e) {
                const QString message = QString::fromUtf8(e.what());
                EXPECT_TRUE(message.contains("newer version of Quorvane")) << e.what();
                EXPECT_TRUE(message.contains("move the file away")) << e.what();
                EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path()))) << e.what();
            }
            // Every later statement gets the same refusal.
            EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file was changed";
        Connection c(path());
        EXPECT_EQ(c.userVersion(), version);
        EXPECT_TRUE(c.tableExists("extra_from_the_future"));
    }
}

TEST_F(MigrationTest, SettingsColumnAlreadyThereIsPassedOver)
{
    buildOldFile(path(), 23);
    {
        Connection c(path());
        c.exec("ALTER TABLE shop_settings ADD COLUMN maya_qr_path TEXT");
    }
    open();
    Connection c(path());
    EXPECT_EQ(c.userVersion(), 24);
    EXPECT_EQ(columnsOf(c, "shop_settings"), specColumns("shop_settings"));
}

TEST_F(MigrationTest, FailedUpgradeChangesNothingAndCanBeRetried)
{
    buildOldFile(path(), 19);
    {
        // A file whose payments were already renamed: the rename step fails.
        Connection c(path());
        c.exec("ALTER TABLE payments RENAME COLUMN date TO paid_on");
    }
    {
        AppDatabase db(openConnection());
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
    }
    {
        Connection c(path());
        EXPECT_EQ(c.userVersion(), 19);
        EXPECT_FALSE(columnsOf(c, "shop_settings").contains("show_logo"));
        EXPECT_FALSE(columnsOf(c, "orders").contains("release_date"));
        EXPECT_FALSE(c.tableExists("sms_templates"));
        c.exec("ALTER TABLE payments RENAME COLUMN paid_on TO date");
    }
    open();
    Connection c(path());
    EXPECT_EQ(c.userVersion(), 24);
    EXPECT_EQ(readInteger(c.run("SELECT payment_date FROM payments").rows[0][0]), 1700000000);
}
