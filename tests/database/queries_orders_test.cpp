/*
 * Exercises AppDatabase's customer, order, user and sync-queue queries against the database
 * fixture, with the fixture's seeds adding customers and await blocking on each asynchronous call.
 * The order-number test pins Clock's source, and TearDown clears it before the fixture's own
 * teardown runs. Together the tests fix which rows each lookup hides (soft-deleted customers,
 * other businesses) and which it still returns (soft-deleted orders). They also fix how text
 * matching treats case and wildcards, and show that clearing a queued sync item wakes a table
 * watch only when a row is actually removed.
 */
#include "db_fixture.h"

#include "core/utils/clock.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

class OrderQueriesTest : public test::DbTest {
protected:
    // The clock source is cleared before DbTest::TearDown so that a pinned source does not carry
    // over into the next test. The lambda set in OrderNumbersFromThePinnedClock refers into a
    // local vector.
    void TearDown() override
    {
        Clock::setSource({});
        DbTest::TearDown();
    }

    // Seeds a customer for a business and returns its id. phone defaults to none, and deleted
    // marks the row soft-deleted, which the lookups below are expected to hide.
    QString addCustomer(const QString &business, const QString &name, std::optional<QString> phone = std::nullopt,
                        bool deleted = false)
    {
        return seeds.customer({.name = name, .phone = phone, .deleted = deleted, .business = business});
    }

    // Reduces results to names in the order returned, so a mismatch shows both order and
    // membership.
    QStringList names(const std::vector<Customer> &customers)
    {
        QStringList out;
        for (const auto &c : customers)
            out << c.name;
        return out;
    }
};

TEST_F(OrderQueriesTest, SearchCustomers)
{
    addCustomer("bizA", "Maria", "0917 111 2222");
    addCustomer("bizA", "Ben", "0917-MARK");
    addCustomer("bizA", "Carla", "5120");
    addCustomer("bizA", "Ñora");
    addCustomer("bizA", "Sofía", "0918");
    addCustomer("bizA", "Mario Gone", "0919", true);
    addCustomer("bizB", "Marco", "0920");

    struct Case {
        const char *query;
        QStringList expected;
    };
    // Matching ignores case for ASCII letters, looks in both name and phone, drops soft-deleted
    // rows and other businesses, and keeps stored order. For example, MAR finds one row through
    // its name and another only through the letters of the phone 0917-MARK.
    const std::vector<Case> cases{
        {"", {"Maria", "Ben", "Carla", "Ñora", "Sofía"}}, // everyone of the business not deleted, as stored
        {"MAR", {"Maria", "Ben"}},                         // by name and by the letters in a phone
        {"5%0", {"Carla"}},                                // a typed % is a wildcard
        {"c_rla", {"Carla"}},                              // so is _
        {"ora", {"Ñora"}},                                 // no phone, found by name
        {"Ñ", {}},                                         // SQLite folds only A to Z
        {"ñ", {}},
        {"SOFÍA", {"Sofía"}},                              // the query is folded in full
        {"gone", {}},
        {"marco", {}},                                     // of another business
        {"' OR 1=1 --", {}},                               // bound, never part of the SQL
    };
    // Queries are decoded from UTF-8 so the accented cases reach the database as the same
    // characters as the stored names. The query is streamed on failure to tell the cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(names(await(db->searchCustomers(QString::fromUtf8(c.query), "bizA"))), c.expected) << c.query;

    // An unknown business gives an empty list, not an exception.
    EXPECT_EQ(names(await(db->searchCustomers("", "bizB"))), QStringList{"Marco"});
    EXPECT_TRUE(await(db->searchCustomers("", "nobody")).empty());
}

TEST_F(OrderQueriesTest, LookUpsByIdAndEmail)
{
    const QString kept = addCustomer("bizA", "Ana");
    const QString gone = addCustomer("bizA", "Ben", "0917", true);
    // A soft-deleted customer is hidden exactly like an id that does not exist.
    EXPECT_EQ(await(db->getCustomerById(kept))->name, "Ana");
    EXPECT_EQ(await(db->getCustomerById(gone)), std::nullopt);
    EXPECT_EQ(await(db->getCustomerById("missing")), std::nullopt);

    // The order points at the deleted customer and is itself deleted, yet getOrderById still
    // returns it with isDeleted set, unlike the customer lookup.
    await(db->insert(OrdersCompanion{.id = "o1", .businessId = "bizA", .orderNumber = "N1", .claimNumber = "C1",
                                     .customerId = gone, .createdBy = "u1", .isDeleted = true}));
    const auto order = await(db->getOrderById("o1"));
    ASSERT_TRUE(order.has_value());
    EXPECT_TRUE(order->isDeleted);
    // Ids are compared case-sensitively, so O1 does not find o1.
    EXPECT_EQ(await(db->getOrderById("O1")), std::nullopt);

    auto ana = UsersCompanion::insert("Ana", "ana@shop.ph", "owner");
    ana.businessId = "bizA";
    await(db->insert(ana));
    EXPECT_EQ(await(db->getUserByEmail("ana@shop.ph"))->fullName, "Ana");
    // Email lookup is an exact match: a change of case or an empty string finds nothing.
    EXPECT_EQ(await(db->getUserByEmail("ANA@shop.ph")), std::nullopt);
    EXPECT_EQ(await(db->getUserByEmail("")), std::nullopt);
}

TEST_F(OrderQueriesTest, OrderNumbersFromThePinnedClock)
{
    struct Case {
        QDateTime now;
        const char *expected;
    };
    // In the UTC case, 16:00:05 on 31 December is 00:00:05 on 1 January at UTC+8, so the date part
    // rolls into the new year. The first and third cases show that milliseconds are dropped.
    const std::vector<Case> cases{
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 250), Qt::LocalTime), "QV-ab12-20260101-000000"},
        // A UTC clock reading is written as local (Manila) time.
        {QDateTime(QDate(2025, 12, 31), QTime(16, 0, 5), Qt::UTC), "QV-ab12-20260101-000005"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime), "QV-ab12-20251231-235959"},
        {QDateTime(QDate(2026, 7, 4), QTime(13, 5, 9), Qt::LocalTime), "QV-ab12-20260704-130509"},
    };
    for (const Case &c : cases) {
        Clock::setSource([&] { return c.now; });
        const QString number = AppDatabase::generateOrderNumber("ab12");
        EXPECT_EQ(number, c.expected);
        // 23 characters: QV- (3) + ab12 (4) + dash (1) + yyyyMMdd (8) + dash (1) + HHmmss (6).
        EXPECT_EQ(number.size(), 23);
        // The instance call reads the same pinned instant, so it must give the same text as the
        // static call.
        EXPECT_EQ(db->generateOrderNumber("ab12"), number); // same second, same number
    }
    // A prefix is taken as text.
    Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime); });
    // Placeholder-like characters in a prefix come out verbatim.
    EXPECT_EQ(AppDatabase::generateOrderNumber("%1%2"), "QV-%1%2-20260101-000000");
}

TEST_F(OrderQueriesTest, PendingSyncItemsAndClearing)
{
    EXPECT_TRUE(await(db->getPendingSyncItems()).empty());
    // Each insert returns the new row's integer id, and getPendingSyncItems lists the rows in that
    // insertion order across tables and operations.
    const qint64 a = await(db->insert(SyncQueueCompanion::insert("CREATE", "{\"id\":\"o1\"}", "o1", "orders")));
    const qint64 b = await(db->insert(SyncQueueCompanion::insert("UPDATE", "{\"id\":\"o1\"}", "o1", "orders")));
    const qint64 c = await(db->insert(SyncQueueCompanion::insert("CREATE", "{\"id\":\"c1\"}", "c1", "customers")));

    auto items = await(db->getPendingSyncItems());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ((std::vector<qint64>{items[0].id, items[1].id, items[2].id}), (std::vector<qint64>{a, b, c}));
    EXPECT_EQ(items[1].operation, "UPDATE");
    // A row queued without an explicit status reads back as pending.
    EXPECT_EQ(items[1].status, "pending");

    // The watch is created before the first clear so that the removal is counted.
    auto watch = db->watchTables({"sync_queue"});
    QSignalSpy woken(watch.get(), &TableWatch::triggered);
    await(db->clearSyncItem(b));
    EXPECT_EQ(woken.count(), 1);
    await(db->clearSyncItem(b)); // no longer queued: nothing changes, nobody is woken
    // 9999 was never issued, so like the repeated clear it removes no row and leaves the count at
    // one.
    await(db->clearSyncItem(9999));
    EXPECT_EQ(woken.count(), 1);

    // The remaining items keep their relative order, with the cleared middle one gone.
    items = await(db->getPendingSyncItems());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, a);
    EXPECT_EQ(items[1].id, c);
}
