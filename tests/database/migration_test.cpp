/*
 * Tests the schema upgrade. buildOldFile recreates files as past versions of the program left
 * them, from frozen schema files plus undo steps, and seeds a few rows. Each file is opened
 * through AppDatabase, which upgrades it at its first statement. The result is compared with the
 * table shapes of a fresh file and with the seeded data. Other tests cover a newer file that must
 * be refused and left byte for byte as it was, a column that is already present, a failed upgrade
 * that must leave the version unchanged and can be retried, and the table descriptions matching
 * the frozen file of the current version.
 */
#include "db_fixture.h"

#include "core/database/migration.h"
#include "schema_freeze/frozen_schema.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// The shop_settings columns that step 20 adds and its undo drops; after an upgrade, each must read
// true on the seeded row.
const QStringList kSwitches{"show_logo", "show_shop_name", "show_contact", "show_address", "show_service",
                            "show_date", "show_type", "show_laundry_items", "show_add_ons", "show_subtotal",
                            "show_total", "show_paid", "show_balance", "show_claim_stub"};
// The shop_settings columns that step 24 adds; after an upgrade, each must be NULL on the seeded
// row.
const QStringList kWallet{"gcash_qr_path", "maya_qr_path", "gcash_number", "maya_number"};

// The folder of the frozen files, fixed at build time through the QUORVANE_FROZEN_SCHEMA_DIR
// macro.
const QString kFrozenFolder = QStringLiteral(QUORVANE_FROZEN_SCHEMA_DIR);
// The first version kept as a frozen file; every version after it has its own.
constexpr int kFirstFrozen = 24;

// The upgrade steps up to the first frozen version, each undone: the undo of
// `version` takes a file of that version back to the one before.
struct StepBack {
    int version;
    void (*undo)(Connection &c);
};
// buildOldFile walks this array in order, so it stays newest first. For a target of 20, the undos
// of 24, 23, 22 and 21 run in that order, the reverse of how the upgrade added them.
const StepBack kStepsBack[] = {
    {24, [](Connection &c) {
         for (const auto &col : kWallet)
             c.exec("ALTER TABLE shop_settings DROP COLUMN " + col);
     }},
    {23, [](Connection &c) { c.exec("DROP TABLE sms_templates"); }},
    {22, [](Connection &c) { c.exec("ALTER TABLE users DROP COLUMN pin_code"); }},
    {21, [](Connection &c) {
         c.exec("ALTER TABLE orders DROP COLUMN release_date");
         c.exec("ALTER TABLE payments RENAME COLUMN payment_date TO date");
         c.exec("ALTER TABLE expenses RENAME COLUMN expense_date TO date");
     }},
    {20, [](Connection &c) {
         for (const auto &col : kSwitches)
             c.exec("ALTER TABLE shop_settings DROP COLUMN " + col);
     }},
    {19, [](Connection &c) {
         // An older settings shape the program no longer knows.
         c.exec("DROP TABLE shop_settings");
         // The undo of 19 replaces the table whole, which also removes every column that later
         // steps add; legacy_flag exists only in this old shape.
         c.exec("CREATE TABLE shop_settings (id TEXT PRIMARY KEY, business_id TEXT NOT NULL, shop_name TEXT, "
                "legacy_flag INTEGER, updated_at INTEGER)");
     }},
};

// What the upgrade messages add about the steps themselves.
constexpr const char *kEachStepAsItsVersion =
    "Each step writes out the SQL of its own version (a new table's whole CREATE TABLE, a column's ALTER TABLE), "
    "never a table description's createStatement(): a step built from today's description makes a later version's "
    "columns too, and that version's own step then fails with \"duplicate column name\".";

// Builds a file as a version of the program left it, with a few rows: a
// frozen version as its file holds it (indexes and triggers too); an older
// one from the first frozen version's tables with the steps back; 0 as the
// current tables in a file whose version was never written.
void buildOldFile(const QString &path, int version)
{
    Connection c(path);
    // Version 0 reads the current frozen file. Other versions are clamped to the range from
    // kFirstFrozen to kSchemaVersion, so 18 reads file 24 and steps back, 24 reads file 24 as it
    // is, and a version past the current one reads the current file.
    const int base = version == 0 ? kSchemaVersion : std::clamp(version, kFirstFrozen, kSchemaVersion);
    for (const schema_freeze::SchemaEntry &entry : schema_freeze::readFrozen(kFrozenFolder, base)) {
        // Only the exact frozen version gets the entries made at opening (indexes and triggers).
        // Older shapes get tables alone, since every opening adds those entries anyway.
        if (version == base || !entry.madeAtOpening)
            c.exec(entry.sql);
    }
    // Version 0 keeps the current tables untouched; only a written version steps back.
    if (version > 0) {
        for (const StepBack &step : kStepsBack) {
            if (step.version > version && step.version <= base)
                step.undo(c);
        }
    }
    // Versions 1 to 18 have the legacy settings shape. They get a second row with a NULL id, which
    // the upgrade test later expects to be gone, since only one row may remain.
    if (version > 0 && version < 19) {
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name, legacy_flag) VALUES ('s1', 'biz', 'Suds & Co', 1)");
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name) VALUES (NULL, 'biz', 'no id')");
    } else {
        c.exec("INSERT INTO shop_settings (id, business_id, shop_name) VALUES ('s1', 'biz', 'Suds & Co')");
    }
    // Step 21 renamed both date columns, so files from 1 to 20 still call them date; version 0
    // already has the current names.
    const QString payDate = version > 0 && version < 21 ? "date" : "payment_date";
    const QString expDate = version > 0 && version < 21 ? "date" : "expense_date";
    c.exec("INSERT INTO users (id, business_id, full_name, email, role) VALUES ('u1', 'biz', 'Ana', 'ana@x.ph', 'owner')");
    c.exec("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by) "
           "VALUES ('o1', 'biz', 'QV-biz-1', 'CLAIM001', 'c1', 'u1')");
    c.exec(QString("INSERT INTO payments (id, business_id, order_id, amount, recorded_by, %1) VALUES ('p1', 'biz', 'o1', 5000, 'u1', 1700000000)")
               .arg(payDate));
    c.exec(QString("INSERT INTO expenses (id, business_id, amount, category, recorded_by, %1) VALUES ('e1', 'biz', 700, 'supplies', 'u1', 1700000100)")
               .arg(expDate));
    // A user_version of 0 is what SQLite reports for a file whose version was never written, which
    // is why 0 stands for that case.
    c.setUserVersion(version);
}

// The tables of a file made at this version by the program.
schema_freeze::TableShapes freshShapes(const QString &path)
{
    Connection c(path);
    // The standard migration run on an empty file gives the shape the program makes today, which
    // is the target every upgrade must reach.
    runMigration(c, Migration::standard());
    return schema_freeze::tableShapes(c);
}

// The tables the table descriptions make.
schema_freeze::TableShapes describedShapes(const QString &path)
{
    Connection c(path);
    // Built from the table descriptions alone, without any upgrade step, to compare with the
    // frozen file.
    createAllTables(c);
    return schema_freeze::tableShapes(c);
}

QSet<QString> columnsOf(Connection &c, const QString &table)
{
    const QStringList names = c.columnNames(table);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

class MigrationTest : public test::DataDirTest {
protected:
    QString path() const { return dataDir.filePath("quorvane.sqlite"); }
    // AppDatabase upgrades at its first statement, and its destruction at the end of scope frees
    // the file before a Connection inspects it.
    void open()
    {
        AppDatabase db(openConnection());
        await(db.customSelect("SELECT 1"));
    }
};

TEST_F(MigrationTest, EveryOldVersionReachesTheCurrentShapeWithItsData)
{
    const schema_freeze::TableShapes current = freshShapes(dataDir.filePath("fresh.sqlite"));
    // 0 is the unversioned file, 1 and 18 the oldest and the last legacy-shaped ones, then every
    // version from 19 to the current one.
    std::vector<int> versions{0, 1, 18};
    for (int version = 19; version <= kSchemaVersion; ++version)
        versions.push_back(version);
    for (int version : versions) {
        SCOPED_TRACE(version);
        // Each version starts from an absent file, so nothing from the previous round carries
        // over.
        QFile::remove(path());
        ASSERT_NO_THROW(buildOldFile(path(), version)) << "every version from " << kFirstFrozen << " on has its file";
        // An upgrade error is reported with the failing version and the advice about steps,
        // instead of surfacing as an unexpected exception.
        try {
            open();
        } catch (const std::exception &e) {
            FAIL() << "The upgrade from version " << version << " failed: " << e.what() << "\n" << kEachStepAsItsVersion;
        }

        Connection c(path());
        EXPECT_EQ(c.userVersion(), kSchemaVersion);
        const QStringList changes = schema_freeze::shapeDifferences(
            current, "a fresh file", schema_freeze::tableShapes(c), QString("the file upgraded from version %1").arg(version));
        EXPECT_TRUE(changes.isEmpty())
            << "A file upgraded from version " << version << " differs from a fresh one:\n  "
            << changes.join("\n  ").toStdString()
            << "\nWhat only a fresh file has, no upgrade step makes: add the step of the version that brought it to "
               "upgradeSchema (core/database/migration.cpp). What only the upgraded file has, a step makes that the "
               "table descriptions no longer hold.\n"
            << kEachStepAsItsVersion;
        // Every upgrade must leave sms_templates present and empty.
        EXPECT_EQ(readInteger(c.run("SELECT COUNT(*) FROM sms_templates").rows[0][0]), 0);

        // Columns come as shop_name, then the 14 switches, then the wallet columns, so switch i is
        // at column 1 + i and wallet column i is at 15 + i.
        const auto settings = c.run("SELECT shop_name, " + kSwitches.join(", ") + ", " + kWallet.join(", ") + " FROM shop_settings");
        // Exactly one row remains, so for versions 1 and 18 the seeded row with the NULL id must
        // not survive the upgrade.
        ASSERT_EQ(settings.rows.size(), 1u);
        EXPECT_EQ(readText(settings.rows[0][0]), "Suds & Co");
        for (int i = 0; i < kSwitches.size(); ++i)
            EXPECT_TRUE(readBoolean(settings.rows[0][size_t(1 + i)])) << kSwitches[i].toStdString();
        for (int i = 0; i < kWallet.size(); ++i)
            EXPECT_TRUE(isNull(settings.rows[0][size_t(1 + kSwitches.size() + i)])) << kWallet[i].toStdString();

        // The dates seeded under the old column names must come through the renames unchanged.
        EXPECT_EQ(readInteger(c.run("SELECT payment_date FROM payments WHERE id = 'p1'").rows[0][0]), 1700000000);
        EXPECT_EQ(readInteger(c.run("SELECT expense_date FROM expenses WHERE id = 'e1'").rows[0][0]), 1700000100);
        EXPECT_TRUE(isNull(c.run("SELECT release_date FROM orders WHERE id = 'o1'").rows[0][0]));
        EXPECT_TRUE(isNull(c.run("SELECT pin_code FROM users WHERE id = 'u1'").rows[0][0]));
    }
}

TEST_F(MigrationTest, FileOfANewerVersionIsRefusedAndLeftAsItIs)
{
    // One version just past the current one and one far beyond it.
    for (int version : {kSchemaVersion + 1, 1000}) {
        SCOPED_TRACE(version);
        QFile::remove(path());
        // The base clamps to kSchemaVersion, so this file holds the current tables but carries a
        // newer version number.
        buildOldFile(path(), version);
        {
            Connection c(path());
            // An unknown table that must still be there afterwards, showing the file was not
            // rebuilt.
            c.exec("CREATE TABLE extra_from_the_future (x)");
        }
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file is kept as bytes so that any write during the refused opening shows up in
        // the comparison below.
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
                // The message must name the file's path in the platform's native separators.
                EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path()))) << e.what();
            }
            // Every later statement gets the same refusal.
            EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file was changed";
        Connection c(path());
        // The version number is checked separately, since a refused opening must not lower it.
        EXPECT_EQ(c.userVersion(), version);
        EXPECT_TRUE(c.tableExists("extra_from_the_future"));
    }
}

TEST_F(MigrationTest, SettingsColumnAlreadyThereIsPassedOver)
{
    // Version 23 lacks the wallet columns; adding maya_qr_path first makes step 24 meet a column
    // that already exists, and the upgrade must still end in the fresh shop_settings shape.
    buildOldFile(path(), 23);
    {
        Connection c(path());
        c.exec("ALTER TABLE shop_settings ADD COLUMN maya_qr_path TEXT");
    }
    open();
    Connection c(path());
    EXPECT_EQ(c.userVersion(), kSchemaVersion);
    EXPECT_EQ(schema_freeze::tableShapes(c)["shop_settings"],
              freshShapes(dataDir.filePath("fresh.sqlite"))["shop_settings"]);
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
        // Both statements throw: the refusal holds for the later statement too.
        AppDatabase db(openConnection());
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
        EXPECT_THROW(await(db.customSelect("SELECT 1")), SqliteException);
    }
    {
        Connection c(path());
        // Step 20 ran before the rename in step 21 failed, yet show_logo is absent. The whole
        // upgrade was undone and the version stayed at 19.
        EXPECT_EQ(c.userVersion(), 19);
        EXPECT_FALSE(columnsOf(c, "shop_settings").contains("show_logo"));
        EXPECT_FALSE(columnsOf(c, "orders").contains("release_date"));
        EXPECT_FALSE(c.tableExists("sms_templates"));
        // Restoring the original column name lets the next opening run the full upgrade.
        c.exec("ALTER TABLE payments RENAME COLUMN paid_on TO date");
    }
    open();
    Connection c(path());
    EXPECT_EQ(c.userVersion(), kSchemaVersion);
    EXPECT_EQ(readInteger(c.run("SELECT payment_date FROM payments").rows[0][0]), 1700000000);
}

TEST_F(MigrationTest, TablesAreThoseFrozenForTheCurrentVersion)
{
    // A table or column added to a description without a new version never
    // reaches a file already at this version: its selects, and the opening
    // that makes its indexes, fail in every existing shop. Indexes and the
    // triggers made at opening are added at every opening and need no version.
    ASSERT_TRUE(QFile::exists(schema_freeze::frozenPath(kFrozenFolder, kSchemaVersion)))
        << "version " << kSchemaVersion << " has no frozen file: run scripts/freeze-schema";
    // The frozen entries become table shapes through a scratch file, so both sides are compared as
    // SQLite reports them.
    const QStringList changes = schema_freeze::shapeDifferences(
        schema_freeze::versionTableShapes(schema_freeze::readFrozen(kFrozenFolder, kSchemaVersion),
                                          dataDir.filePath("frozen.sqlite")),
        "the frozen file", describedShapes(path()), "the table descriptions");
    EXPECT_TRUE(changes.isEmpty())
        << "The table descriptions differ from version " << kSchemaVersion << " as frozen:\n  "
        << changes.join("\n  ").toStdString()
        << "\nRaise kSchemaVersion (core/database/schema.h), add its step to upgradeSchema "
           "(core/database/migration.cpp) and run scripts/freeze-schema for the new version's file.";
}
