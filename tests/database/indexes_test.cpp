/*
 * Checks the database's indexes. After an opening, the file must hold exactly the indexes that the
 * registered table descriptions declare. That holds for a new file, for one whose indexes were
 * dropped and for one that still carries indexes which wider ones replaced. The fixture's
 * AppDatabase opens the file at its first statement, so each test runs one statement and then
 * resets it before a plain Connection reads or alters the file. EXPLAIN QUERY PLAN shows which
 * index the shared reads use.
 */
#include "db_fixture.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// Reads index names straight from sqlite_master on its own connection. It skips the
// sqlite_autoindex entries that SQLite makes for PRIMARY KEY and UNIQUE constraints, so the set
// can equal the declared one.
QSet<QString> indexesIn(const QString &path)
{
    Connection c(path);
    QSet<QString> names;
    for (const auto &row : c.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                "AND name NOT LIKE 'sqlite_autoindex%'")).rows)
        names.insert(readText(row.front()));
    return names;
}

// Collects the index names of every registered table description; a name repeated across tables
// ends up once in the set.
QSet<QString> declaredIndexes()
{
    QSet<QString> names;
    for (const TableDescription *t : registeredTables()) {
        for (const auto &index : t->indexes)
            names.insert(index.name);
    }
    return names;
}

} // namespace

class IndexTest : public test::DbTest {
protected:
    QString path() const { return dataDir.filePath("quorvane.sqlite"); }

    // Runs the statement's own SQL and parameters under EXPLAIN QUERY PLAN and joins the last
    // column of each plan row, the step's detail text, with " | ", so a test can look for an index
    // name anywhere in the plan.
    QString plan(const Statement &st)
    {
        QStringList steps;
        for (const auto &row : sql("EXPLAIN QUERY PLAN " + st.sql, st.params).rows)
            steps << readText(row.back());
        return steps.join(" | ");
    }
};

TEST_F(IndexTest, NewAndOlderFilesGetEveryIndexAndKeepTheirRows)
{
    // One statement makes the database open and build the file; resetting it closes the file
    // before the raw reads.
    await(db->customSelect("SELECT 1"));
    db.reset();
    EXPECT_EQ(indexesIn(path()), declaredIndexes());
    // Without this, two empty sets would pass the equality above.
    EXPECT_FALSE(declaredIndexes().isEmpty());

    // A file of this version written before the indexes existed.
    {
        // The user version is left as the opening wrote it, so the next opening meets a
        // current-version file that has rows but no indexes.
        Connection c(path());
        for (const QString &name : declaredIndexes())
            c.exec(QStringLiteral("DROP INDEX \"%1\";").arg(name));
        c.exec("INSERT INTO customers (id, business_id, name, created_at, updated_at) VALUES ('c1', 'b1', 'Maria', 1, 1);");
    }
    ASSERT_TRUE(indexesIn(path()).isEmpty());
    // Reopening must add the indexes back without touching rows; the customer read back shows its
    // row survived.
    db = std::make_unique<AppDatabase>(openConnection());
    const auto kept = await(db->getCustomerById("c1"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "Maria");
    db.reset();
    EXPECT_EQ(indexesIn(path()), declaredIndexes());
}

TEST_F(IndexTest, AnIndexThatAWiderOneReplacedIsDroppedWhenTheFileOpens)
{
    await(db->customSelect("SELECT 1"));
    db.reset();
    {
        // Replaced by wider ones, or read by the analytics before they kept tallies.
        Connection c(path());
        // The next opening must leave exactly the declared set, so any of these four that is not
        // declared has to be dropped by it.
        c.exec("CREATE INDEX \"idx_orders_business_created\" ON \"orders\" (\"business_id\", \"created_at\");");
        c.exec("CREATE INDEX \"idx_orders_uncounted\" ON \"orders\" (\"business_id\", \"id\") WHERE is_deleted <> 0;");
        c.exec("CREATE INDEX \"idx_orders_counted_branch\" ON \"orders\" (\"business_id\", \"branch_id\", \"id\");");
        c.exec("CREATE INDEX \"idx_order_add_ons_business_product\" ON \"order_add_ons\" (\"business_id\", "
               "\"product_name\", \"quantity\");");
    }
    db = std::make_unique<AppDatabase>(openConnection());
    await(db->customSelect("SELECT 1"));
    db.reset();
    EXPECT_EQ(indexesIn(path()), declaredIndexes());
}

TEST_F(IndexTest, TheSharedReadsUseAnIndex)
{
    const QDateTime day(QDate(2025, 6, 18), QTime(0, 0));
    const auto &o = db->orders();
    SelectOptions branchDay;
    // Business and branch equality plus a half-open day range on created_at, from midnight to the
    // next midnight.
    branchDay.where = o.businessId.eq(QStringLiteral("b1")) && o.branchId.eq(QStringLiteral("br1"))
        && o.createdAt.ge(day) && o.createdAt.lt(day.addDays(1));
    SelectOptions queue;
    queue.where = db->syncQueue().status.eq(QStringLiteral("pending"));
    SelectOptions lines;
    lines.where = db->orderItems().orderId.eq(QStringLiteral("o1"));
    SelectOptions payments;
    payments.where = db->payments().orderId.eq(QStringLiteral("o1"));

    // Each case pairs a statement built by the helpers the program's reads use with the index name
    // its plan is expected to contain.
    const struct {
        const char *what;
        Statement statement;
        const char *index;
    } cases[] = {
        {"a branch's day of orders", selectStatement(Order::shape(), branchDay), "idx_orders_branch_created_figures"},
        {"the first settings row", selectStatement(ShopSetting::shape(), firstShopSettingsOf(db->shopSettings(), "b1")),
         "idx_shop_settings_business"},
        {"the live branches", selectStatement(Branch::shape(), liveBranchesOf(db->branches(), "b1")),
         "idx_branches_business"},
        {"the customer search", selectStatement(Customer::shape(), customerSearchOf(db->customers(), "mar", "b1")),
         "idx_customers_business"},
        {"the pending queue", selectStatement(SyncQueueData::shape(), queue), "idx_sync_queue_status"},
        {"an order's lines", selectStatement(OrderItem::shape(), lines), "idx_order_items_order"},
        {"an order's payments", selectStatement(Payment::shape(), payments), "idx_payments_order"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(plan(c.statement).contains(QLatin1String(c.index))) << c.what << ": " << plan(c.statement).toStdString();
}

TEST_F(IndexTest, TheFirstSettingsRowIsTheFirstStoredWhateverItsId)
{
    // Ids sort the other way round from the order the rows were stored in.
    for (const char *id : {"s-z", "s-m", "s-a"}) {
        // Each row starts as a fresh settings row for b1 and gets its id overridden, stored in the
        // order s-z, s-m, s-a.
        auto row = ShopSettingsCompanion::insert("b1");
        row.id = QString::fromLatin1(id);
        await(db->insert(row));
    }
    const SelectOptions first = firstShopSettingsOf(db->shopSettings(), "b1");
    // The helper sorts by one key and takes one row; getting s-z back shows that key is not the
    // id.
    ASSERT_EQ(first.orderBy.size(), 1u);
    EXPECT_EQ(first.limit, 1);
    const auto row = await(db->getShopSettings("b1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, "s-z");
}
