// The analytics tallies kept by triggers: after every kind of write they
// hold what a count of the stored rows gives, and a file that lacks them
// or holds them changed gets them made and counted anew when it opens.
#include "db_fixture.h"

#include "core/database/analytics_tallies.h"
#include "core/database/migration.h"
#include "core/database/order_search.h"
#include "core/sync/sync_local.h"

#include <QFile>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// The tallies as counted from the rows: the lines of counted orders of
// their own business, per business, branch and name, and each branch's
// counted orders.
const char *const countedLines =
    "SELECT l.business_id, o.branch_id IS NOT NULL, ifnull(o.branch_id, ''), l.%2, count(*), sum(l.quantity), "
    "min(l.rowid) FROM %1 l JOIN orders o ON o.id = l.order_id AND o.business_id = l.business_id "
    "WHERE o.is_deleted = 0 AND o.status <> 'cancelled' GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4";
// Reads the kept tallies in the same column order and sort as countedLines, so two equal lists of
// row texts mean equal tallies; has_branch and branch_id pair with the IS NOT NULL test and the
// ifnull on the counted side, so an order with no branch is kept apart from a branch whose id is
// empty.
const char *const keptLines =
    "SELECT business_id, has_branch, branch_id, name, line_count, quantity, first_line FROM %1 ORDER BY 1, 2, 3, 4";
// Only orders with a branch that are neither soft-deleted nor cancelled count toward a branch's
// sales; an order with no branch has no row here at all.
const char *const countedBranches =
    "SELECT business_id, branch_id, sum(total_amount), count(*) FROM orders WHERE branch_id IS NOT NULL "
    "AND is_deleted = 0 AND status <> 'cancelled' GROUP BY 1, 2 ORDER BY 1, 2";
// Read in the same column order and sort as countedBranches, so the two row lists compare
// directly.
const char *const keptBranches = "SELECT business_id, branch_id, total_sales, order_count FROM %1 ORDER BY 1, 2";

// Builds the text of one order insert. A null branch is written as SQL NULL rather than quoted.
// The arguments are pasted into the text as they are, so none may hold a single quote.
QString order(const char *id, const char *business, const char *branch, qint64 total, const char *status = "received")
{
    // Shared by every call in the run and never reset, so each order gets its own order and claim
    // number: the first call writes 'N-1' and 'C-1', the second 'N-2' and 'C-2', and so on, even
    // across tests.
    static int next = 0;
    ++next;
    return QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, claim_number, customer_id, "
                          "created_by, total_amount, status) VALUES ('%1', '%2', %3, 'N-%4', 'C-%4', 'c', 'u', %5, '%6');")
        .arg(QLatin1String(id), QLatin1String(business),
             branch ? QStringLiteral("'%1'").arg(QLatin1String(branch)) : QStringLiteral("NULL"))
        .arg(next)
        .arg(total)
        .arg(QLatin1String(status));
}

// A service line with quantity 1 unless one is given; pasted unescaped like order().
QString service(const char *id, const char *business, const char *orderId, const char *name, int quantity = 1)
{
    return QStringLiteral("INSERT INTO order_services (id, business_id, order_id, service_name, quantity) "
                          "VALUES ('%1', '%2', '%3', '%4', %5);")
        .arg(QLatin1String(id), QLatin1String(business), QLatin1String(orderId), QLatin1String(name))
        .arg(quantity);
}

// An add-on line; unlike service() it needs its quantity stated.
QString addOn(const char *id, const char *business, const char *orderId, const char *name, int quantity)
{
    return QStringLiteral("INSERT INTO order_add_ons (id, business_id, order_id, product_name, quantity) "
                          "VALUES ('%1', '%2', '%3', '%4', %5);")
        .arg(QLatin1String(id), QLatin1String(business), QLatin1String(orderId), QLatin1String(name))
        .arg(quantity);
}

// The tests run on the fixture's opened database and compare the trigger-kept tally tables with
// counts taken straight from the rows.
class AnalyticsTalliesTest : public test::DbTest {
protected:
    // The database file that the file-opening test removes, edits with a raw connection and opens
    // again.
    QString path() const { return dataDir.filePath("quorvane.sqlite"); }

    // Turns each result row into one text with its cells joined by '|' and a null cell written as
    // NULL, so a whole query result compares as a list of strings and a mismatch prints readably.
    QStringList rowsOf(const QString &query)
    {
        QStringList rows;
        for (const auto &row : sql(query).rows) {
            QStringList cells;
            for (const SqlValue &cell : row)
                cells << (isNull(cell) ? QStringLiteral("NULL") : readText(cell));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Every tally beside its count from the rows.
    void expectCounted()
    {
        // Pairs each tally table with the line table it counts and that table's name column, which
        // fill %1 and %2 of countedLines.
        const struct {
            const char *tally;
            const char *lines;
            const char *name;
        } tallies[] = {{kServiceTallies, "order_services", "service_name"}, {kAddOnTallies, "order_add_ons", "product_name"}};
        // The tally table fills %1 of keptLines; the line table and name column fill %1 and %2 of
        // countedLines.
        for (const auto &t : tallies) {
            const QStringList kept = rowsOf(QString::fromLatin1(keptLines).arg(QLatin1String(t.tally)));
            const QStringList counted =
                rowsOf(QString::fromLatin1(countedLines).arg(QLatin1String(t.lines), QLatin1String(t.name)));
            EXPECT_EQ(kept, counted) << t.tally;
        }
        // Branch sales have no name column, so they are compared once, outside the loop.
        EXPECT_EQ(rowsOf(QString::fromLatin1(keptBranches).arg(QLatin1String(kBranchSales))),
                  rowsOf(QString::fromLatin1(countedBranches)));
    }
};

// The steps build on one another in the same database, and the tallies are checked after each one,
// so a fault is pinned to the first write that breaks them.
TEST_F(AnalyticsTalliesTest, EveryWriteKeepsTheTalliesAsTheRowsCountThem)
{
    // Each step names a kind of write and holds its statements, joined by ';'.
    const struct {
        const char *what;
        QString sql;
    } steps[] = {
        {"orders of two branches, of none and of another business, with their lines",
         order("o1", "b1", "br1", 100) + order("o2", "b1", "br1", 200) + order("o3", "b1", "br2", 400)
             + order("o4", "b1", nullptr, 800) + order("x1", "b2", "br1", 1600)
             + service("s1", "b1", "o1", "Wash", 3) + service("s2", "b1", "o1", "Dry") + service("s3", "b1", "o2", "Wash")
             + service("s4", "b1", "o3", "Wash") + service("s5", "b1", "o4", "Press") + service("s6", "b2", "x1", "Wash")
             + addOn("a1", "b1", "o1", "Soap", 2) + addOn("a2", "b1", "o2", "Soap", 5) + addOn("a3", "b1", "o3", "Tide", 1)
             + addOn("a4", "b2", "x1", "Soap", 9)},
        {"lines that name another business's order, or an order not here yet",
         service("s7", "b1", "x1", "Wash") + addOn("a5", "b2", "o1", "Soap", 4) + service("s8", "b1", "o9", "Iron")
             + addOn("a6", "b1", "o9", "Soap", 7)},
        {"the order those lines wait for arrives", order("o9", "b1", "br2", 50)},
        {"a status change between counted states", QStringLiteral("UPDATE orders SET status = 'ready' WHERE id = 'o1';")},
        {"an order stored again by a pull with the same values",
         QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, claim_number, customer_id, "
                        "created_by, total_amount, status) SELECT id, business_id, branch_id, order_number, "
                        "claim_number, customer_id, created_by, total_amount, status FROM orders WHERE id = 'o2' "
                        "ON CONFLICT (id) DO UPDATE SET business_id = excluded.business_id, branch_id = "
                        "excluded.branch_id, total_amount = excluded.total_amount, status = excluded.status;")},
        {"an add-on's quantity edited", QStringLiteral("UPDATE order_add_ons SET quantity = 11 WHERE id = 'a2';")},
        {"the quantity of a name's first line edited", QStringLiteral("UPDATE order_add_ons SET quantity = 3 WHERE id = 'a1';")},
        {"a service renamed", QStringLiteral("UPDATE order_services SET service_name = 'Fold' WHERE id = 's3';")},
        {"a line moved to another order", QStringLiteral("UPDATE order_services SET order_id = 'o3' WHERE id = 's2';")},
        {"a name's first line deleted", QStringLiteral("DELETE FROM order_services WHERE id = 's1';")},
        {"an order's amount changed", QStringLiteral("UPDATE orders SET total_amount = 150 WHERE id = 'o1';")},
        {"an order cancelled", QStringLiteral("UPDATE orders SET status = 'cancelled' WHERE id = 'o2';")},
        {"the cancelled order taken back", QStringLiteral("UPDATE orders SET status = 'received' WHERE id = 'o2';")},
        {"an order moved to another branch", QStringLiteral("UPDATE orders SET branch_id = 'br2' WHERE id = 'o1';")},
        {"an order's branch taken away", QStringLiteral("UPDATE orders SET branch_id = NULL WHERE id = 'o3';")},
        {"an order given another id", QStringLiteral("UPDATE orders SET id = 'o9b' WHERE id = 'o9';")},
        {"an order soft-deleted", QStringLiteral("UPDATE orders SET is_deleted = 1 WHERE id = 'o1';")},
        {"an order deleted before its lines", QStringLiteral("DELETE FROM orders WHERE id = 'o4';")},
        {"its lines deleted after it", QStringLiteral("DELETE FROM order_services WHERE order_id = 'o4';")},
        {"an order's lines deleted before it, then the order",
         QStringLiteral("DELETE FROM order_add_ons WHERE order_id = 'o2'; DELETE FROM order_services WHERE order_id = 'o2'; "
                        "DELETE FROM orders WHERE id = 'o2';")},
        {"an order moved to another business", QStringLiteral("UPDATE orders SET business_id = 'b2' WHERE id = 'x1';")},
        {"many orders and lines in one statement each",
         QStringLiteral("UPDATE orders SET status = 'cancelled' WHERE business_id = 'b1'; "
                        "UPDATE order_services SET quantity = quantity + 1; "
                        "UPDATE orders SET status = 'completed' WHERE business_id = 'b1';")},
        {"everything deleted", QStringLiteral("DELETE FROM orders; DELETE FROM order_services; DELETE FROM order_add_ons;")},
    };
    // The first step inserts orders of two branches, of no branch and of another business; lines
    // that name an order of another business, or one not stored yet, must stay uncounted until
    // that order is there.
    for (const auto &step : steps) {
        // Failures inside the step carry its description.
        SCOPED_TRACE(step.what);
        // None of the literals holds a ';', so splitting cuts only between statements, and each
        // one is run on its own.
        for (const QString &statement : step.sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // A piece that is only spaces is not run.
            if (!statement.trimmed().isEmpty())
                sql(statement);
        }
        // Done after every step, not once at the end, so a write that leaves the tallies wrong is
        // caught even if a later write happens to set them right again.
        expectCounted();
    }
    // After everything is deleted the service tally table holds no rows at all, not rows whose
    // counts have dropped to zero.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(kServiceTallies))), 0);
}

// An order as the backend sends it.
Json cloudOrder(const std::string &id, const char *business, const char *branch, qint64 total,
                const char *status = "received")
{
    // The backend's field set with fixed creation and update times and nothing paid, so balance
    // equals total; null branch is sent as JSON null.
    return Json{{"id", id},
                {"business_id", business},
                {"branch_id", branch ? Json(branch) : Json(nullptr)},
                {"order_number", "QV-" + id},
                {"claim_number", "CLAIM-" + id},
                {"customer_id", "c"},
                {"order_type", "walkin"},
                {"status", status},
                {"priority", "normal"},
                {"total_amount", total},
                {"amount_paid", 0},
                {"balance", total},
                {"payment_status", "unpaid"},
                {"delivery_fee", 0},
                {"created_at", 1700000000000LL},
                {"updated_at", 1700000000000LL},
                {"created_by", "u"},
                {"is_deleted", false}};
}

// A pulled page big enough to be stored in one batch counts its orders in
// after the page instead of row by row; the tallies must come out as the
// triggers would have left them, and the trigger must be back for what
// follows.
TEST_F(AnalyticsTalliesTest, APulledPageCountsItsOrdersAsTheTriggersWould)
{
    // Stored one by one through the triggers. The lines for p1 to p5 name orders that are not
    // stored yet, so they count only once the page brings those orders.
    for (const QString &statement :
         {order("o1", "b1", "br1", 100), order("o2", "b1", "br1", 200), service("s1", "b1", "o1", "Wash"),
          // Lines that came before their orders, as a pull of another table
          // or realtime can bring them.
          service("s2", "b1", "p1", "Wash", 2), service("s3", "b1", "p1", "Dry"), service("s4", "b1", "p2", "Wash"),
          addOn("a1", "b1", "p1", "Soap", 3), addOn("a2", "b1", "p3", "Soap", 1), service("s5", "b1", "p4", "Press"),
          service("s6", "b2", "p5", "Wash")})
        sql(statement);

    // The page mixes new orders, orders already stored that change status or branch, a cancelled
    // order whose lines must stay uncounted, and an order of another business.
    Json page = Json::array({
        cloudOrder("p1", "b1", "br1", 1000), cloudOrder("p2", "b1", "br2", 2000),
        cloudOrder("p3", "b1", nullptr, 4000), cloudOrder("p4", "b1", "br1", 8000, "cancelled"),
        cloudOrder("p5", "b2", "br1", 16000),
        // Stored here before: cancelled, and moved to another branch.
        cloudOrder("o1", "b1", "br1", 100, "cancelled"), cloudOrder("o2", "b1", "br2", 200),
        // Inserted, then changed further down the same page.
        cloudOrder("p6", "b1", "br1", 32000),
    });
    // Filler rows push the page to the batch size; odd i goes to br1 and even i to br2, so both
    // branches gain sales.
    for (std::size_t i = 0; i < kOrderSearchBatchRows; ++i)
        page.push_back(cloudOrder("fill" + std::to_string(i), "b1", i % 2 ? "br1" : "br2", 10));
    // p2 and p6 come again later in the same page, so the tallies must follow their last values:
    // p2 cancelled, and p6 moved to br2 with 64000.
    page.push_back(cloudOrder("p2", "b1", "br2", 2000, "cancelled"));
    page.push_back(cloudOrder("p6", "b1", "br2", 64000));
    // Taken before the page is moved into the call.
    const int rows = int(page.size());
    const sync::ApplyResult stored =
        await(sync::storePulledRows(*db, QStringLiteral("orders"), std::move(page), QDateTime::currentDateTime()));
    // Every row counts as stored, the repeated p2 and p6 included.
    EXPECT_EQ(stored.stored, rows);
    expectCounted();

    // The order insert trigger has to exist again once the batch is done.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'analytics_orders_insert'")), 1);
    // A plain insert after the page must go through the triggers again.
    sql(order("q1", "b1", "br1", 5));
    sql(service("s7", "b1", "q1", "Wash"));
    expectCounted();
}

// Each case starts from a new file with the tallies correct, changes the file through a raw
// connection while the program's database is closed, and then opens it again.
TEST_F(AnalyticsTalliesTest, AFileWithoutThemOrWithThemChangedCountsThemAnewWhenItOpens)
{
    const struct {
        const char *what;
        const char *sql;
    } cases[] = {
        {"a file from before the tallies",
         "DROP TRIGGER analytics_order_services_insert; DROP TRIGGER analytics_order_services_delete; "
         "DROP TRIGGER analytics_order_services_update; DROP TRIGGER analytics_order_add_ons_insert; "
         "DROP TRIGGER analytics_order_add_ons_delete; DROP TRIGGER analytics_order_add_ons_update; "
         "DROP TRIGGER analytics_orders_insert; DROP TRIGGER analytics_orders_delete; "
         "DROP TRIGGER analytics_orders_update_sales; DROP TRIGGER analytics_orders_update_lines; "
         "DROP TABLE analytics_service_tallies; DROP TABLE analytics_add_on_tallies; DROP TABLE analytics_branch_sales;"},
        {"a trigger missing while lines were written",
         "DROP TRIGGER analytics_order_services_insert; INSERT INTO order_services (id, business_id, order_id, "
         "service_name) VALUES ('late', 'b1', 'o1', 'Iron');"},
        {"a trigger of the same name that does something else",
         "DROP TRIGGER analytics_orders_delete; CREATE TRIGGER analytics_orders_delete AFTER DELETE ON orders "
         "BEGIN DELETE FROM payments; END;"},
        {"a view in a tally's place", "DROP TABLE analytics_branch_sales; CREATE VIEW analytics_branch_sales AS SELECT 1;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Closing the program's database first lets the file be removed and rebuilt.
        db.reset();
        QFile::remove(path());
        db = std::make_unique<AppDatabase>(openConnection());
        // o2 is cancelled and has no branch, so its Dry line starts uncounted.
        for (const QString &statement :
             {order("o1", "b1", "br1", 100), order("o2", "b1", nullptr, 300, "cancelled"),
              service("s1", "b1", "o1", "Wash"), service("s2", "b1", "o2", "Dry"), addOn("a1", "b1", "o1", "Soap", 2)})
            sql(statement);
        // The database is closed so that the raw connection below is the only one writing the
        // file.
        db.reset();
        {
            // The raw connection is scoped, so it is closed before the program opens the file
            // again.
            Connection file(path());
            file.exec(QString::fromUtf8(c.sql));
        }
        db = std::make_unique<AppDatabase>(openConnection());
        // Bringing o2 back from cancelled checks that working triggers are present after the
        // opening, and o2's Dry line must now be counted.
        sql(QStringLiteral("UPDATE orders SET status = 'received' WHERE id = 'o2'"));
        expectCounted();
    }
}

// Checks how triggers are told apart: a trigger passes only when its name, its table and its text
// all match one of the tallies' own.
TEST(AnalyticsTallyTriggers, OnlyTheTalliesOwnAreKnown)
{
    // A fresh in-memory database holds exactly the triggers that createAllTables and
    // createAllIndexes make.
    Connection c(QStringLiteral(":memory:"));
    createAllTables(c);
    createAllIndexes(c);
    const QueryResult made = c.run(
        QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'analytics%'"));
    // Ten triggers, the same ten that the file-from-before case drops.
    ASSERT_EQ(made.rows.size(), 10u);
    for (const auto &row : made.rows)
        EXPECT_TRUE(isAnalyticsTallyTrigger(readText(row[0]), readText(row[1]), readText(row[2]))) << readText(row[0]).toStdString();
    const QString insert = readText(
        c.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'analytics_orders_insert'")).rows.at(0).at(0));
    // The right text under another trigger's name is refused.
    EXPECT_FALSE(isAnalyticsTallyTrigger(QStringLiteral("analytics_orders_delete"), QStringLiteral("orders"), insert));
    // The right name and text on another table are refused.
    EXPECT_FALSE(isAnalyticsTallyTrigger(QStringLiteral("analytics_orders_insert"), QStringLiteral("customers"), insert));
    // The text with one column swapped for another is refused.
    EXPECT_FALSE(isAnalyticsTallyTrigger(QStringLiteral("analytics_orders_insert"), QStringLiteral("orders"),
                                         QString(insert).replace(QStringLiteral("total_amount"), QStringLiteral("balance"))));
}

} // namespace
