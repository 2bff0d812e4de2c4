// The order search index's triggers as a file holds them: checked by what
// they do, not only by name, at every opening.
#include "core/database/app_database.h"
#include "core/database/migration.h"
#include "core/database/order_search.h"
#include "core/utils/data_paths.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qv::db {
namespace {

using test::await;

class OrderSearchTest : public test::DataDirTest {
protected:
    // Opens the database as the program does, runs `sql` on it and closes it.
    void openAndRun(const QString &sql = {})
    {
        AppDatabase db(openConnection());
        await(db.customSelect(sql.isEmpty() ? QStringLiteral("SELECT 1") : sql));
        await(db.close());
    }

    // The index and its triggers as the file keeps them.
    static QStringList searchParts(const QString &path)
    {
        Connection c(path);
        QStringList parts;
        const QueryResult rows = c.run(QStringLiteral(
            "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name LIKE 'orders\\_search%' ESCAPE '\\' "
            "ORDER BY name"));
        for (const auto &row : rows.rows)
            parts << QStringLiteral("%1 %2 %3 %4").arg(readText(row[0]), readText(row[1]), readText(row[2]),
                                                       isNull(row[3]) ? QString() : readText(row[3]));
        return parts;
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static qint64 count(const QString &path, const QString &sql)
    {
        Connection c(path);
        return readInteger(c.run(sql).rows.at(0).at(0));
    }
};

TEST_F(OrderSearchTest, AFileWithTheIndexAsMadeHereIsLeftAsItIs)
{
    openAndRun();
    const QByteArray before = bytesOf(databasePath());
    openAndRun();
    EXPECT_EQ(bytesOf(databasePath()), before);
}

TEST_F(OrderSearchTest, TriggersThatDoSomethingElseAreMadeAgainAtTheNextOpening)
{
    const struct {
        const char *what;
        const char *sql;
    } cases[] = {
        {"the insert trigger deletes every payment",
         "DROP TRIGGER orders_search_insert; CREATE TRIGGER orders_search_insert AFTER INSERT ON orders "
         "BEGIN DELETE FROM payments; END;"},
        {"the delete trigger sits on another table",
         "DROP TRIGGER orders_search_delete; CREATE TRIGGER orders_search_delete AFTER INSERT ON customers "
         "BEGIN DELETE FROM payments; END;"},
        {"the update trigger runs at any update",
         "DROP TRIGGER orders_search_update; CREATE TRIGGER orders_search_update AFTER UPDATE ON orders "
         "BEGIN DELETE FROM payments; END;"},
        {"the index lost its link to the orders",
         "DROP TABLE orders_search; CREATE VIRTUAL TABLE orders_search USING fts5(order_number, claim_number);"},
        {"a view in the index's place", "DROP TABLE orders_search; CREATE VIEW orders_search AS SELECT 1;"},
    };
    openAndRun();
    const QStringList madeHere = searchParts(databasePath());
    ASSERT_EQ(madeHere.filter(QStringLiteral("trigger ")).size(), 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(databasePath());
        openAndRun(QStringLiteral("INSERT INTO payments (id, business_id, order_id, amount, recorded_by, payment_date) "
                                  "VALUES ('p1', 'biz', 'o0', 500, 'u1', 1700000000)"));
        {
            Connection file(databasePath());
            file.exec(QString::fromUtf8(c.sql));
        }

        openAndRun(QStringLiteral("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by) "
                                  "VALUES ('o1', 'biz', 'QV-biz-1', 'CLAIM001', 'c1', 'u1')"));
        openAndRun(QStringLiteral("UPDATE orders SET status = 'ready' WHERE id = 'o1'"));

        EXPECT_EQ(searchParts(databasePath()), madeHere);
        EXPECT_EQ(count(databasePath(), QStringLiteral("SELECT count(*) FROM payments")), 1);
        EXPECT_EQ(count(databasePath(), QStringLiteral("SELECT count(*) FROM orders_search WHERE orders_search MATCH '%1'")
                                            .arg(orderSearchMatch(QStringLiteral("CLAIM001")))),
                  1);
    }
}

TEST(OrderSearchTriggers, OnlyTheIndexsOwnAreKnown)
{
    Connection c(QStringLiteral(":memory:"));
    createAllTables(c);
    createAllIndexes(c);
    const QueryResult made = c.run(QStringLiteral(
        "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'orders\\_search%' ESCAPE '\\'"));
    ASSERT_EQ(made.rows.size(), 3u);
    for (const auto &row : made.rows)
        EXPECT_TRUE(isOrderSearchTrigger(readText(row[0]), readText(row[1]), readText(row[2]))) << readText(row[0]).toStdString();

    const QString insert = readText(c.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'orders_search_insert'")).rows.at(0).at(0));
    EXPECT_TRUE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("orders"), QStringLiteral("  ") + insert + QStringLiteral(";")))
        << "spacing and the closing semicolon aside";
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_delete"), QStringLiteral("orders"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("customers"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("own"), QStringLiteral("orders"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("orders"),
                                      QString(insert).replace(QStringLiteral("new.claim_number"), QStringLiteral("new.id"))));
}

} // namespace
} // namespace qv::db
