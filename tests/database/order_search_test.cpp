// The order search index's triggers as a file holds them: checked by what
// they do, not only by name, at every opening.
#include "core/database/app_database.h"
#include "core/database/migration.h"
#include "core/database/order_search.h"
#include "core/sync/sync_local.h"
#include "db_fixture.h"
#include "core/utils/data_paths.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

namespace qv::db {
namespace {

using test::await;

// Works on the database file at databasePath() directly, both through the program's opening and
// through plain connections.
class OrderSearchTest : public test::DataDirTest {
protected:
    // Opens the database as the program does, runs `sql` on it and closes it.
    void openAndRun(const QString &sql = {})
    {
        AppDatabase db(openConnection());
        // When no sql is given, a trivial query is still run, so every call goes through one
        // opening and one statement.
        await(db.customSelect(sql.isEmpty() ? QStringLiteral("SELECT 1") : sql));
        // Closing is awaited so the file is fully written before bytesOf or a plain Connection
        // reads it.
        await(db.close());
    }

    // The index and its triggers as the file keeps them.
    static QStringList searchParts(const QString &path)
    {
        Connection c(path);
        QStringList parts;
        // The underscore is escaped because a bare "_" in LIKE matches any one character. Rows are
        // ordered by name so that two lists compare equal only when they hold the same parts in
        // the same order.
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
        // A file that cannot be opened reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static qint64 count(const QString &path, const QString &sql)
    {
        Connection c(path);
        // Takes the first column of the first row, so the query must return at least one row.
        return readInteger(c.run(sql).rows.at(0).at(0));
    }
};

TEST_F(OrderSearchTest, AFileWithTheIndexAsMadeHereIsLeftAsItIs)
{
    // The second opening must rewrite nothing: the file's bytes are identical afterwards.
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
    // The parts made by a fresh opening are the reference every damaged file must be brought back
    // to, and it must hold exactly three triggers.
    const QStringList madeHere = searchParts(databasePath());
    ASSERT_EQ(madeHere.filter(QStringLiteral("trigger ")).size(), 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new file, so damage from one case cannot carry into the next.
        QFile::remove(databasePath());
        // One payment is stored first, so a substituted trigger that deletes payments would show
        // as a count of 0.
        openAndRun(QStringLiteral("INSERT INTO payments (id, business_id, order_id, amount, recorded_by, payment_date) "
                                  "VALUES ('p1', 'biz', 'o0', 500, 'u1', 1700000000)"));
        {
            // The inner scope closes this plain connection before the next opening touches the
            // file.
            Connection file(databasePath());
            file.exec(QString::fromUtf8(c.sql));
        }

        // Insert and update go through fresh openings, after the triggers should have been remade,
        // so they exercise the remade insert and update triggers.
        openAndRun(QStringLiteral("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by) "
                                  "VALUES ('o1', 'biz', 'QV-biz-1', 'CLAIM001', 'c1', 'u1')"));
        openAndRun(QStringLiteral("UPDATE orders SET status = 'ready' WHERE id = 'o1'"));

        EXPECT_EQ(searchParts(databasePath()), madeHere);
        EXPECT_EQ(count(databasePath(), QStringLiteral("SELECT count(*) FROM payments")), 1);
        // Finding CLAIM001 exactly once shows the remade index follows the orders table through
        // both writes.
        EXPECT_EQ(count(databasePath(), QStringLiteral("SELECT count(*) FROM orders_search WHERE orders_search MATCH '%1'")
                                            .arg(orderSearchMatch(QStringLiteral("CLAIM001")))),
                  1);
    }
}

TEST(OrderSearchTriggers, OnlyTheIndexsOwnAreKnown)
{
    Connection c(QStringLiteral(":memory:"));
    // Builds the schema on an in-memory database so the triggers as made here can be read back
    // from sqlite_master.
    createAllTables(c);
    createAllIndexes(c);
    const QueryResult made = c.run(QStringLiteral(
        "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'orders\\_search%' ESCAPE '\\'"));
    ASSERT_EQ(made.rows.size(), 3u);
    for (const auto &row : made.rows)
        EXPECT_TRUE(isOrderSearchTrigger(readText(row[0]), readText(row[1]), readText(row[2]))) << readText(row[0]).toStdString();

    const QString insert = readText(c.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'orders_search_insert'")).rows.at(0).at(0));
    // Leading spaces and a closing semicolon do not change the verdict.
    EXPECT_TRUE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("orders"), QStringLiteral("  ") + insert + QStringLiteral(";")))
        << "spacing and the closing semicolon aside";
    // Each false case changes one thing: the trigger name, the table it sits on, a foreign name,
    // or one column in its body.
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_delete"), QStringLiteral("orders"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("customers"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("own"), QStringLiteral("orders"), insert));
    EXPECT_FALSE(isOrderSearchTrigger(QStringLiteral("orders_search_insert"), QStringLiteral("orders"),
                                      QString(insert).replace(QStringLiteral("new.claim_number"), QStringLiteral("new.id"))));
}

// Pulled pages store their orders with the index's triggers taken out and
// add the index entries after each page; the index must come out as the
// triggers would have left it.
class PulledOrderSearchTest : public test::DbTest {
protected:
    // An order as the backend sends it.
    static Json cloudOrder(const char *id, const char *number, const char *claim)
    {
        return Json{{"id", id},           {"business_id", "b"},     {"order_number", number},  {"claim_number", claim},
                    {"customer_id", "c"}, {"order_type", "walkin"}, {"status", "received"},    {"priority", "normal"},
                    {"total_amount", 100}, {"amount_paid", 0},      {"balance", 100},          {"payment_status", "unpaid"},
                    {"delivery_fee", 0},  {"created_at", 1700000000000LL}, {"updated_at", 1700000000000LL},
                    {"created_by", "u"},  {"is_deleted", false}};
    }
    // A page made big enough to go through one batch: fillers named
    // `prefix` and a number after the rows given.
    static Json padded(Json page, const char *prefix)
    {
        // kOrderSearchBatchRows fillers are appended, so a page holds the given rows plus that
        // many more.
        for (std::size_t i = 0; i < kOrderSearchBatchRows; ++i) {
            const std::string id = prefix + std::to_string(i);
            page.push_back(cloudOrder(id.c_str(), ("QV-" + id).c_str(), ("CLAIM-" + id).c_str()));
        }
        return page;
    }
    sync::ApplyResult store(Json page)
    {
        return await(sync::storePulledRows(*db, QStringLiteral("orders"), std::move(page), QDateTime::currentDateTime()));
    }
    // The index checked against the orders it indexes, entry by entry.
    void expectIndexMatchesOrders()
    {
        // FTS5's integrity-check command, given rank 1, also compares the index against its
        // content table and fails with an error on any mismatch.
        EXPECT_NO_THROW(sql(QStringLiteral("INSERT INTO orders_search (orders_search, rank) VALUES ('integrity-check', 1)")));
    }
    // The ids of the orders the index finds for a text, by its MATCH.
    QStringList found(const QString &text)
    {
        QStringList ids;
        // Index entries share their rowid with the order they index, which is what the join relies
        // on.
        for (const auto &row : sql(QStringLiteral("SELECT o.id FROM orders_search s JOIN orders o ON o.rowid = s.rowid "
                                                  "WHERE orders_search MATCH ? ORDER BY o.id"),
                                   {orderSearchMatch(text)})
                                   .rows)
            ids << readText(row.at(0));
        return ids;
    }
};

TEST_F(PulledOrderSearchTest, TheIndexFollowsEveryPageAsItsTriggersWould)
{
    EXPECT_EQ(store(padded(Json::array({cloudOrder("a", "QV-A-0001", "CLAIM-AAA"), cloudOrder("b", "QV-B-0002", "CLAIM-BBB"),
                                        cloudOrder("c", "QV-C-0003", "CLAIM-CCC")}),
                           "fill"))
                  .stored,
              3 + int(kOrderSearchBatchRows));
    expectIndexMatchesOrders();
    EXPECT_EQ(found(QStringLiteral("CLAIM-fill7")), QStringList{QStringLiteral("fill7")});

    // Rows stored before and changed, a row twice in one page, a row stored
    // before just so (not written again), a number that is taken here, and
    // a row that cannot be stored.
    Json broken = cloudOrder("x", "QV-X-0009", "CLAIM-XXX");
    // Without its customer id this row cannot be stored, which accounts for the one failure.
    broken.erase("customer_id");
    const sync::ApplyResult second = store(padded(Json::array(
        {cloudOrder("b", "QV-B-0002", "CLAIM-BXB"), cloudOrder("d", "QV-D-0004", "CLAIM-DDD"), broken,
         cloudOrder("d", "QV-D-0004", "CLAIM-DXD"), cloudOrder("a", "QV-A-0001", "CLAIM-AAA"),
         cloudOrder("e", "QV-A-0001", "CLAIM-EEE")}), "more"));
    // Stored rows are b, d twice and e (under QV-A-0001-2), which makes 4 plus the fillers. a is
    // identical to what was stored, so it counts as unchanged and is not rewritten.
    EXPECT_EQ(second.stored, 4 + int(kOrderSearchBatchRows));
    EXPECT_EQ(second.unchanged, 1);
    EXPECT_EQ(second.failed, 1);
    expectIndexMatchesOrders();

    // Old claim texts must no longer find their orders. Searching QV-A-0001 finds both a and e,
    // while QV-A-0001-2 finds only e.
    const std::map<QString, QStringList> expected{
        {QStringLiteral("CLAIM-BXB"), {QStringLiteral("b")}}, {QStringLiteral("CLAIM-BBB"), {}},
        {QStringLiteral("CLAIM-DXD"), {QStringLiteral("d")}}, {QStringLiteral("CLAIM-DDD"), {}},
        {QStringLiteral("CLAIM-AAA"), {QStringLiteral("a")}}, {QStringLiteral("QV-A-0001"), {QStringLiteral("a"), QStringLiteral("e")}},
        {QStringLiteral("QV-A-0001-2"), {QStringLiteral("e")}}, {QStringLiteral("QV-X-0009"), {}},
    };
    for (const auto &[text, ids] : expected)
        EXPECT_EQ(found(text), ids) << text.toStdString();

    // The triggers are on again for the writes that follow.
    sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by) "
                       "VALUES ('f', 'b', 'QV-F-0006', 'CLAIM-FFF', 'c', 'u')"));
    sql(QStringLiteral("UPDATE orders SET claim_number = 'CLAIM-AYA' WHERE id = 'a'"));
    expectIndexMatchesOrders();
    EXPECT_EQ(found(QStringLiteral("CLAIM-FFF")), QStringList{QStringLiteral("f")});
    EXPECT_EQ(found(QStringLiteral("CLAIM-AYA")), QStringList{QStringLiteral("a")});
}

// Only the index's triggers are taken out for a batch: another trigger on
// the orders (the analytics tallies are kept so) runs for every row.
TEST_F(PulledOrderSearchTest, AnotherTriggerRunsForEveryRowOfABatch)
{
    sql(QStringLiteral("CREATE TABLE seen (id TEXT)"));
    // This trigger records every inserted id, so a skipped row would leave the count short.
    sql(QStringLiteral("CREATE TRIGGER own AFTER INSERT ON orders BEGIN INSERT INTO seen VALUES (new.id); END"));
    const int rows = 2 + int(kOrderSearchBatchRows);
    EXPECT_EQ(store(padded(Json::array({cloudOrder("a", "QV-A-0001", "CLAIM-AAA"), cloudOrder("b", "QV-B-0002", "CLAIM-BBB")}),
                           "fill"))
                  .stored,
              rows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM seen")), rows);
    expectIndexMatchesOrders();
    EXPECT_EQ(found(QStringLiteral("CLAIM-BBB")), QStringList{QStringLiteral("b")});
    // After the batch all three index triggers are back in place.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'orders_search_%'")), 3);
}

} // namespace
} // namespace qv::db
