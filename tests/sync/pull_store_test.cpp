// A pull over a file that already holds its rows (the full pull after every
// reconnect): a row the file holds just so is not written again, while the
// rules that keep local work still decide what every other row comes to.
#include "core/database/order_search.h"
#include "core/sync/sync_local.h"
#include "database/db_fixture.h"
#include "support/cloud_rows.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using json = nlohmann::ordered_json;

namespace {

class PullStoreTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every write the store makes, by table and id.
        sql(QStringLiteral("CREATE TABLE written (tbl TEXT, id TEXT)"));
        for (const char *table : {"customers", "orders"}) {
            for (const char *event : {"INSERT", "UPDATE"})
                sql(QStringLiteral("CREATE TRIGGER written_%1_%2 AFTER %2 ON %1 BEGIN "
                                   "INSERT INTO written VALUES ('%1', new.id); END")
                        .arg(QLatin1String(table), QLatin1String(event)));
        }
    }

    sync::ApplyResult store(const QString &table, json page)
    {
        return await(sync::storePulledRows(*db, table, std::move(page), QDateTime::currentDateTime()));
    }
    qint64 writes() { return scalar(QStringLiteral("SELECT count(*) FROM written")); }
    void queue(const char *operation, const QString &id, const json &payload)
    {
        sql(QStringLiteral("INSERT INTO sync_queue (operation, payload, record_id, target_table, status, created_at) "
                           "VALUES (?, ?, ?, 'customers', 'pending', 1700000000)"),
            {QString::fromLatin1(operation), QString::fromStdString(payload.dump()), id});
    }
    // Every row of a table as text, in a fixed order.
    QStringList rowsOf(const QString &select)
    {
        QStringList out;
        for (const auto &row : sql(select).rows) {
            QStringList cells;
            for (const auto &value : row)
                cells << (db::isNull(value) ? QStringLiteral("null") : db::readText(value));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList talliesAndIndex()
    {
        QStringList all;
        for (const auto &row : sql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                  "LIKE 'analytics\\_%' ESCAPE '\\' ORDER BY name"))
                                   .rows)
            all << rowsOf(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2, 3").arg(db::readText(row.at(0))));
        all << rowsOf(QStringLiteral("SELECT o.id, s.order_number, s.claim_number FROM orders_search s "
                                     "JOIN orders o ON o.rowid = s.rowid ORDER BY o.id"));
        return all;
    }

    static json cloudCustomer(const char *name = "Ana")
    {
        return json{{"id", "c1"},           {"business_id", "b1"},           {"name", name},
                    {"phone", "0917"},      {"created_at", 1700000000000LL}, {"updated_at", 1700000100000LL},
                    {"sync_status", nullptr}, {"is_deleted", false}};
    }
};

TEST_F(PullStoreTest, ARowHeldJustSoIsNotWrittenAgainWhileLocalWorkStillDecides)
{
    const struct {
        const char *what;
        // Made on the row as the pull stored it, before the same row comes again.
        const char *local;
        const char *queued; // a queue item of the row: "UPDATE", "DELETE" or none
        int stored, unchanged, kept;
        const char *name, *status;
        int deleted;
    } cases[] = {
        {"held just so", "", nullptr, 0, 1, 0, "Ana", "synced", 0},
        {"only the sync status differs", "UPDATE customers SET sync_status = 'pending'", nullptr, 1, 0, 0, "Ana",
         "synced", 0},
        {"only the deletion differs", "UPDATE customers SET is_deleted = 1", nullptr, 1, 0, 0, "Ana", "synced", 0},
        {"a column differs", "UPDATE customers SET phone = '0000'", nullptr, 1, 0, 0, "Ana", "synced", 0},
        {"deleted here, not pushed yet", "UPDATE customers SET is_deleted = 1, sync_status = 'pending'", nullptr, 0,
         0, 1, "Ana", "pending", 1},
        {"deletion queued here", "", "DELETE", 0, 0, 1, "Ana", "synced", 0},
        // The row as the file holds it is what comes in, but a change made
        // here is still queued: it is laid over and the row waits for its push.
        {"an edit still queued, the row marked synced", "UPDATE customers SET name = 'Ana Cruz'", "UPDATE", 1, 0, 0,
         "Ana Cruz", "pending", 0},
        {"an edit still queued and held as it will be", "UPDATE customers SET name = 'Ana Cruz', sync_status = 'pending'",
         "UPDATE", 0, 1, 0, "Ana Cruz", "pending", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sql(QStringLiteral("DELETE FROM customers"));
        sql(QStringLiteral("DELETE FROM sync_queue"));
        ASSERT_EQ(store(QStringLiteral("customers"), json::array({cloudCustomer()})).stored, 1);
        if (*c.local)
            sql(QString::fromLatin1(c.local));
        if (c.queued)
            queue(c.queued, QStringLiteral("c1"), json{{"id", "c1"}, {"name", "Ana Cruz"}});
        // The incoming row has the edit too when the cloud has taken it.
        const json incoming = c.unchanged && c.queued ? cloudCustomer("Ana Cruz") : cloudCustomer();
        sql(QStringLiteral("DELETE FROM written"));

        const sync::ApplyResult result = store(QStringLiteral("customers"), json::array({incoming}));
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.unchanged, c.unchanged);
        EXPECT_EQ(result.kept, c.kept);
        EXPECT_EQ(writes(), c.stored) << "only a stored row is written";
        const auto row = sql(QStringLiteral("SELECT name, sync_status, is_deleted, phone FROM customers"));
        ASSERT_EQ(row.rows.size(), 1u);
        EXPECT_EQ(db::readText(row.rows[0][0]), QLatin1String(c.name));
        EXPECT_EQ(db::readText(row.rows[0][1]), QLatin1String(c.status));
        EXPECT_EQ(db::readInteger(row.rows[0][2]), c.deleted);
        if (c.stored)
            EXPECT_EQ(db::readText(row.rows[0][3]), QStringLiteral("0917"));
    }
}

// The orders' search index and analytics tallies, which a big page keeps
// outside their triggers, stay as the orders count them when a page comes
// again unchanged and when one of its orders changed.
TEST_F(PullStoreTest, OrdersPulledAgainKeepTheirSearchIndexAndTallies)
{
    json page = json::array();
    for (std::size_t i = 0; i < db::kOrderSearchBatchRows + 6; ++i) {
        json order = cloudOrderRow(QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("b1"),
                                   QStringLiteral("QV-%1").arg(i), QStringLiteral("u1"));
        order["claim_number"] = QStringLiteral("CLAIM-%1").arg(i).toStdString();
        order["branch_id"] = i % 2 ? "br1" : "br2";
        page.push_back(order);
    }
    const int rows = int(page.size());
    ASSERT_EQ(store(QStringLiteral("orders"), page).stored, rows);
    const QStringList first = talliesAndIndex();
    ASSERT_FALSE(first.isEmpty());
    sql(QStringLiteral("DELETE FROM written"));

    const sync::ApplyResult again = store(QStringLiteral("orders"), page);
    EXPECT_EQ(again.unchanged, rows);
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(talliesAndIndex(), first);

    // One order cancelled elsewhere and given a new claim code.
    page[3]["status"] = "cancelled";
    page[3]["claim_number"] = "CLAIM-NEW";
    const sync::ApplyResult changed = store(QStringLiteral("orders"), page);
    EXPECT_EQ(changed.stored, 1);
    EXPECT_EQ(changed.unchanged, rows - 1);
    EXPECT_EQ(writes(), 1);
    EXPECT_NO_THROW(sql(QStringLiteral("INSERT INTO orders_search (orders_search, rank) VALUES ('integrity-check', 1)")));
    const QStringList kept = talliesAndIndex();
    EXPECT_NE(kept, first);

    // The same orders stored into an empty file count up to the same.
    sql(QStringLiteral("DELETE FROM orders"));
    ASSERT_EQ(store(QStringLiteral("orders"), page).stored, rows);
    EXPECT_EQ(talliesAndIndex(), kept);
}

} // namespace
