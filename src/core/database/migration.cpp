#include "core/database/migration.h"

#include "core/database/analytics_tallies.h"
#include "core/database/order_search.h"
#include "core/database/schema.h"
#include "core/database/stock_book.h"

#include <QDir>
#include <QSet>
#include <sqlite3.h>

namespace qv::db {

Migration Migration::standard()
{
    return Migration{[](Connection &c, int, int) { createAllTables(c); }, upgradeSchema, [](Connection &c) {
                         createAllIndexes(c);
                         ensureOpeningStock(c);
                     }};
}

void createAllTables(Connection &connection)
{
    for (const TableDescription *table : schemaTables())
        connection.exec(table->createStatement());
}

void createAllIndexes(Connection &connection)
{
    // Indexes that wider ones of another name replaced, and those the
    // analytics read before they kept their tallies.
    for (const char *retired : {"idx_orders_business_created", "idx_orders_business_branch_created",
                                "idx_orders_uncounted", "idx_orders_counted_branch", "idx_order_add_ons_business_product"})
        connection.exec(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(QLatin1String(retired)));
    for (const TableDescription *table : schemaTables()) {
        for (const QString &statement : table->indexStatements())
            connection.exec(statement);
    }
    ensureOrderSearch(connection);
    ensureAnalyticsTallies(connection);
}

namespace {

// The tables the steps below make, as version 24 made them. Written out
// rather than taken from today's table descriptions: a later version's column
// would be made here too and then added again by its own step, which fails.
// IF NOT EXISTS as the descriptions wrote it: a file that claims an older
// version may hold the table already (its upgrade then finds what it lacks).
constexpr char kShopSettingsV24[] =
    R"sql(CREATE TABLE IF NOT EXISTS "shop_settings" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, )sql"
    R"sql("shop_name" TEXT NOT NULL DEFAULT 'My Laundry Shop', "address" TEXT NULL, "phone" TEXT NULL, )sql"
    R"sql("email" TEXT NULL, "logo_path" TEXT NULL, "receipt_header" TEXT NULL, )sql"
    R"sql("receipt_footer" TEXT NOT NULL DEFAULT 'Thank you for your business!', )sql"
    R"sql("business_hours" TEXT NULL, "currency" TEXT NOT NULL DEFAULT 'PHP', )sql"
    R"sql("currency_symbol" TEXT NOT NULL DEFAULT '₱', )sql"
    R"sql("tax_enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("tax_enabled" IN (0, 1)), )sql"
    R"sql("tax_rate" REAL NOT NULL DEFAULT 0.0, "gcash_qr_path" TEXT NULL, "maya_qr_path" TEXT NULL, )sql"
    R"sql("gcash_number" TEXT NULL, "maya_number" TEXT NULL, )sql"
    R"sql("show_logo" INTEGER NOT NULL DEFAULT 1 CHECK ("show_logo" IN (0, 1)), )sql"
    R"sql("show_shop_name" INTEGER NOT NULL DEFAULT 1 CHECK ("show_shop_name" IN (0, 1)), )sql"
    R"sql("show_contact" INTEGER NOT NULL DEFAULT 1 CHECK ("show_contact" IN (0, 1)), )sql"
    R"sql("show_address" INTEGER NOT NULL DEFAULT 1 CHECK ("show_address" IN (0, 1)), )sql"
    R"sql("show_service" INTEGER NOT NULL DEFAULT 1 CHECK ("show_service" IN (0, 1)), )sql"
    R"sql("show_date" INTEGER NOT NULL DEFAULT 1 CHECK ("show_date" IN (0, 1)), )sql"
    R"sql("show_type" INTEGER NOT NULL DEFAULT 1 CHECK ("show_type" IN (0, 1)), )sql"
    R"sql("show_laundry_items" INTEGER NOT NULL DEFAULT 1 CHECK ("show_laundry_items" IN (0, 1)), )sql"
    R"sql("show_add_ons" INTEGER NOT NULL DEFAULT 1 CHECK ("show_add_ons" IN (0, 1)), )sql"
    R"sql("show_subtotal" INTEGER NOT NULL DEFAULT 1 CHECK ("show_subtotal" IN (0, 1)), )sql"
    R"sql("show_total" INTEGER NOT NULL DEFAULT 1 CHECK ("show_total" IN (0, 1)), )sql"
    R"sql("show_paid" INTEGER NOT NULL DEFAULT 1 CHECK ("show_paid" IN (0, 1)), )sql"
    R"sql("show_balance" INTEGER NOT NULL DEFAULT 1 CHECK ("show_balance" IN (0, 1)), )sql"
    R"sql("show_claim_stub" INTEGER NOT NULL DEFAULT 1 CHECK ("show_claim_stub" IN (0, 1)), )sql"
    R"sql("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )sql"
    R"sql("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )sql"
    R"sql("sync_status" TEXT NOT NULL DEFAULT 'pending', )sql"
    R"sql("is_deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("is_deleted" IN (0, 1)), PRIMARY KEY ("id"));)sql";
constexpr char kSmsTemplatesV24[] =
    R"sql(CREATE TABLE IF NOT EXISTS "sms_templates" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, )sql"
    R"sql("received" TEXT NOT NULL DEFAULT 'Hi {name}, we received your laundry! Order#: {order_number}', )sql"
    R"sql("ready" TEXT NOT NULL DEFAULT 'Hi {name}, your laundry is ready for pickup! Claim#: {claim_number}', )sql"
    R"sql("payment" TEXT NOT NULL DEFAULT 'Hi {name}, this is a reminder for your balance of {balance}.', )sql"
    R"sql("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )sql"
    R"sql("sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));)sql";

// Rebuilds shop_settings in the shape of version 24 and carries over the rows
// of the older shape, column by column where the names match, so a shop keeps
// its profile. A column the old rows leave empty takes its default; rows that
// lack an id or a business cannot be carried.
void rebuildShopSettings(Connection &c)
{
    const QString old = QStringLiteral("_shop_settings_before_upgrade");
    const bool hadTable = c.tableExists(QStringLiteral("shop_settings"));
    if (hadTable)
        c.exec(QStringLiteral("ALTER TABLE \"shop_settings\" RENAME TO \"%1\";").arg(old));
    c.exec(QString::fromUtf8(kShopSettingsV24));
    if (!hadTable)
        return;

    const QStringList oldColumns = c.columnNames(old);
    const QueryResult shape =
        c.run(QStringLiteral("SELECT name, \"notnull\", dflt_value FROM pragma_table_info('shop_settings');"));
    QStringList names;
    QStringList values;
    QStringList required;
    for (const auto &column : shape.rows) {
        const QString name = readText(column[0]);
        if (!oldColumns.contains(name))
            continue;
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        const bool notNull = readInteger(column[1]) != 0;
        const bool hasDefault = !isNull(column[2]);
        names << quoted;
        if (notNull && hasDefault)
            values << QStringLiteral("COALESCE(%1, %2)").arg(quoted, readText(column[2]));
        else
            values << quoted;
        if (notNull && !hasDefault)
            required << quoted + QStringLiteral(" IS NOT NULL");
    }
    const bool canCarry = oldColumns.contains(QStringLiteral("id")) && oldColumns.contains(QStringLiteral("business_id"));
    if (canCarry && !names.isEmpty()) {
        c.exec(QStringLiteral("INSERT INTO \"shop_settings\" (%1) SELECT %2 FROM \"%3\" WHERE %4;")
                   .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), old,
                        required.join(QStringLiteral(" AND "))));
    }
    c.exec(QStringLiteral("DROP TABLE \"%1\";").arg(old));
}

bool isDuplicateColumn(const SqliteException &e)
{
    return QString::fromUtf8(e.what()).contains(QLatin1String("duplicate column name"));
}

} // namespace

void upgradeSchema(Connection &c, int from, int)
{
    if (from < 19) {
        rebuildShopSettings(c);
    } else if (from < 20) {
        for (const char *column : {"show_logo", "show_shop_name", "show_contact", "show_address", "show_service", "show_date",
                                   "show_type", "show_laundry_items", "show_add_ons", "show_subtotal", "show_total", "show_paid",
                                   "show_balance", "show_claim_stub"}) {
            c.exec(QStringLiteral("ALTER TABLE shop_settings ADD COLUMN %1 INTEGER NOT NULL DEFAULT 1").arg(QLatin1String(column)));
        }
    }
    if (from < 21) {
        c.exec(QStringLiteral("ALTER TABLE orders ADD COLUMN release_date INTEGER;"));
        c.exec(QStringLiteral("ALTER TABLE payments RENAME COLUMN date TO payment_date;"));
        c.exec(QStringLiteral("ALTER TABLE expenses RENAME COLUMN date TO expense_date;"));
    }
    if (from < 22)
        c.exec(QStringLiteral("ALTER TABLE users ADD COLUMN pin_code TEXT;"));
    if (from < 23)
        c.exec(QString::fromUtf8(kSmsTemplatesV24));
    if (from < 24) {
        // A column that is already there (a rebuilt settings table has all
        // four) is passed over; any other failure ends the upgrade.
        for (const char *column : {"gcash_qr_path", "maya_qr_path", "gcash_number", "maya_number"}) {
            try {
                c.exec(QStringLiteral("ALTER TABLE shop_settings ADD COLUMN %1 TEXT").arg(QLatin1String(column)));
            } catch (const SqliteException &e) {
                if (!isDuplicateColumn(e))
                    throw;
            }
        }
    }
}

QString newerFileMessage(const QString &path)
{
    return QStringLiteral("The shop data in %1 was made by a newer version of Quorvane. Install that version to open "
                          "it, or move the file away to start afresh.")
        .arg(QDir::toNativeSeparators(path));
}

void refuseNewerFile(Connection &connection)
{
    if (connection.userVersion() <= kSchemaVersion)
        return;
    // Its upgrades are unknown here; marking it older would make the newer
    // program run them again. Leave it exactly as it is.
    const char *file = sqlite3_db_filename(connection.handle(), "main");
    throw SqliteException(SQLITE_CANTOPEN, newerFileMessage(QString::fromUtf8(file ? file : "")));
}

void refuseForeignFile(Connection &connection)
{
    const QueryResult tables = connection.run(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    if (tables.rows.empty())
        return;  // an empty file becomes a new database
    QSet<QString> ours;
    for (const TableDescription *table : schemaTables())
        ours.insert(table->sqlName);
    for (const auto &row : tables.rows) {
        if (ours.contains(readText(row.front())))
            return;
    }
    // Adding our tables to it would change another program's file.
    const char *file = sqlite3_db_filename(connection.handle(), "main");
    throw UnusableFileException(SQLITE_CANTOPEN,
                                UnusableFile{UnusableFile::Reason::notOurs, QString::fromUtf8(file ? file : ""), {}});
}

void runMigration(Connection &connection, const Migration &migration)
{
    refuseNewerFile(connection);
    refuseForeignFile(connection);
    const int stored = connection.userVersion();
    if (stored == kSchemaVersion) {
        // Files written before an index was added get it here.
        if (migration.onOpen)
            migration.onOpen(connection);
        return;
    }
    connection.begin();
    try {
        if (stored == 0)
            migration.onCreate(connection, 0, kSchemaVersion);
        else
            migration.onUpgrade(connection, stored, kSchemaVersion);
        if (migration.onOpen)
            migration.onOpen(connection);
        connection.setUserVersion(kSchemaVersion);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace qv::db
