// Realtime changes and the full pull, applied to one computer's database.
#include "core/sync/sync_engine.h"
#include "sync/sync_fixture.h"

#include "core/sync/sync_local.h"
#include "support/cloud_rows.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Helpers shared by the realtime and pull tests. listening() readies a computer, arrive() puts
// rows in the backend and blocks until the engine reports having handled them, and the backend*
// builders give rows in the cloud's shape, with times in milliseconds.
class InboundTest : public SyncTest {
protected:
    // A computer with its channels joined.
    Computer &listening()
    {
        Computer &c = ownerComputer();
        // init() must come first: the waits below only end once it has joined the channels and
        // finished the sync it starts.
        c.engine->init();
        EXPECT_TRUE(waitUntil([&] { return c.channelsJoined(); }));
        // Waiting for the first sync to end keeps its work apart from the rows a test seeds next,
        // so arrive()'s count is of those rows alone.
        EXPECT_TRUE(waitUntil([&] { return !c.engine->isSyncing(); }));
        return c;
    }
    // Seeds backend rows and waits until the computer handled as many changes.
    void arrive(Computer &c, const QString &table, const json &rows, int changes = 1)
    {
        // The spy is made before the rows are seeded, so a change handled at once is still
        // counted.
        QSignalSpy handled(c.engine.get(), &SyncEngine::inboundHandled);
        // Seeded with the extra true flag, unlike the rows the pull tests seed and then fetch with
        // pullCloudChanges; here the test waits on inboundHandled instead of calling a pull.
        server->seedRows(table, rows, true);
        // The count covers every change handled since the spy was made, so more changes than
        // `changes` still end the wait. A failed wait names the table.
        EXPECT_TRUE(waitUntil([&] { return handled.count() >= changes; })) << table.toStdString();
    }
    // Times are in milliseconds, as the cloud sends them; the default updatedAt of 1700000000000
    // ms is stored locally as 1700000000 s.
    json backendCustomer(const QString &id, const QString &name, qint64 updatedAt = 1700000000000LL) const
    {
        return json{{"id", id.toStdString()},         {"business_id", businessId.toStdString()},
                    {"name", name.toStdString()},     {"created_at", 1700000000000LL},
                    {"updated_at", updatedAt},        {"is_deleted", false}};
    }
    json backendSettings(const QString &id) const
    {
        // phone is null, so the row tests the default a missing text column gets.
        json row{{"id", id.toStdString()},   {"business_id", businessId.toStdString()},
                 {"shop_name", "Shop"},      {"phone", nullptr},
                 {"receipt_footer", "Thanks"}, {"currency", "PHP"},
                 {"currency_symbol", "P"},   {"tax_enabled", false},
                 {"tax_rate", 0.0},          {"created_at", 1700000000000LL},
                 {"updated_at", 1700000000000LL}, {"is_deleted", false}};
        // All fourteen receipt flags are set to true.
        for (const char *flag : {"show_logo", "show_shop_name", "show_contact", "show_address", "show_service",
                                 "show_date", "show_type", "show_laundry_items", "show_add_ons", "show_subtotal",
                                 "show_total", "show_paid", "show_balance", "show_claim_stub"})
            row[flag] = true;
        return row;
    }
    json backendOrder(const QString &id, const QString &number) const
    {
        // Built by cloudOrderRow, with this fixture's business and the owner as the order's
        // creator.
        return cloudOrderRow(id, businessId, number, ownerId);
    }
};

} // namespace

TEST_F(InboundTest, RowsArriveSyncedAndConverted)
{
    Computer &c = listening();
    // What the holders over the table follow: the database's notice of the write.
    const std::unique_ptr<db::TableWatch> customers = c.database->watchTables({QStringLiteral("customers")});
    QSignalSpy changed(customers.get(), &db::TableWatch::triggered);
    arrive(c, "customers", backendCustomer("c1", "Ana", 1700000123456LL));
    auto rows = localRows(*c.database, "customers");
    ASSERT_EQ(rows.count("c1"), 1u);
    EXPECT_EQ(rows["c1"]["name"], "Ana");
    // 1700000123456 ms becomes 1700000123 s; the trailing 456 ms are dropped.
    EXPECT_EQ(rows["c1"]["updated_at"], 1700000123) << "the same instant, in seconds";
    EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM customers WHERE id = 'c1'"), 1);
    EXPECT_EQ(c.queueSize(), 0) << "inbound rows are never queued";
    // The notice can come after the row is readable, hence a wait rather than a plain check.
    EXPECT_TRUE(waitUntil([&] { return changed.count() >= 1; })) << "the stored row is announced";

    // Defaults for what a row may lack.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    json noDate = backendCustomer("c2", "Ben");
    noDate["created_at"] = nullptr;
    arrive(c, "customers", noDate);
    EXPECT_GE(c.scalar("SELECT created_at FROM customers WHERE id = 'c2'"), before);
    arrive(c, "shop_settings", backendSettings("s1"));
    const auto phone = c.sql("SELECT phone FROM shop_settings WHERE id = 's1'");
    ASSERT_EQ(phone.rows.size(), 1u);
    // A null phone is stored as an empty string value, not as SQL NULL.
    EXPECT_EQ(phone.rows[0][0], db::SqlValue(QString()));

    // A row that cannot be built leaves nothing behind and stops nothing.
    arrive(c, "customers", json{{"id", "c3"}, {"business_id", businessId.toStdString()}});
    // c4 arriving after c3 shows the engine went on after the failed row.
    arrive(c, "customers", backendCustomer("c4", "Dee"));
    EXPECT_EQ(localRows(*c.database, "customers").count("c3"), 0u);
    EXPECT_EQ(localRows(*c.database, "customers").count("c4"), 1u);
}

// A local change still in the queue is not overwritten by an incoming row:
// it goes out and comes back.
TEST_F(InboundTest, PendingLocalWorkWins)
{
    Computer &c = listening();
    c.session.userId.clear();  // keep this computer from pushing
    // Written with UPDATE, so the edit sits in the sync queue; with no user id it stays there.
    const auto ana = c.write<db::Customer>(QStringLiteral("UPDATE"), customer(QStringLiteral("Ana edited here")));
    arrive(c, "customers", backendCustomer(ana.id, "Ana from elsewhere"));
    EXPECT_EQ(localRows(*c.database, "customers")[ana.id]["name"], "Ana edited here");

    // A soft delete made here and not yet pushed wins too, also without a queue item.
    const QString orderId = Ids::uuidV4();
    // Inserted by hand as deleted and pending, with no queue item, to show that the row's own
    // sync_status is enough to keep it.
    await(c.database->customSelect(
        QStringLiteral("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, created_by, "
                       "is_deleted, sync_status) VALUES (?, ?, 'N1', 'C1', 'x', 'u', 1, 'pending')"),
        {orderId, businessId}));
    arrive(c, "orders", backendOrder(orderId, "N1"));
    EXPECT_EQ(c.scalar("SELECT is_deleted FROM orders WHERE id = ?", {orderId}), 1);
    // The incoming row leaves the status pending too, so the delete still goes out later.
    EXPECT_EQ(c.scalar("SELECT sync_status = 'pending' FROM orders WHERE id = ?", {orderId}), 1);

    // Once the queue is empty the incoming row is taken.
    await(c.database->customSelect(QStringLiteral("DELETE FROM sync_queue")));
    arrive(c, "customers", backendCustomer(ana.id, "Ana from elsewhere"));
    EXPECT_EQ(localRows(*c.database, "customers")[ana.id]["name"], "Ana from elsewhere");
}

// An incoming row is stored, and what this computer changed and has not
// pushed yet is laid over it: both changes stand.
TEST_F(InboundTest, AnIncomingRowKeepsTheColumnsStillQueuedHere)
{
    Computer &c = listening();
    c.session.userId.clear();  // keep this computer from pushing
    auto values = customer(QStringLiteral("Ana"));
    values.phone = QStringLiteral("0917");
    // Inserted directly rather than through write(), so nothing is queued yet for her.
    const auto ana = await(c.database->insertReturning(values));
    // The phone changed here, twice, snake and camel keyed; not pushed yet.
    await(c.database->customSelect(
        QStringLiteral("UPDATE customers SET phone = '0999', updated_at = 1700000900, sync_status = 'pending' "
                       "WHERE id = ?"),
        {ana.id}));
    await(c.engine->addToSyncQueue("UPDATE", json{{"id", ana.id.toStdString()}, {"phone", "0998"}}, ana.id,
                                   "customers"));
    // Of the two queued phones, the later one (0999) is the one expected to be laid over the
    // incoming row.
    await(c.engine->addToSyncQueue(
        "UPDATE", json{{"id", ana.id.toStdString()}, {"phone", "0999"}, {"updated_at", 1700000900000LL}}, ana.id,
        "customers"));

    // Another computer renamed her and gave an address; its copy has the old phone.
    json elsewhere = backendCustomer(ana.id, "Ana Cruz", 1700000500000LL);
    elsewhere["phone"] = "0917";
    elsewhere["address"] = "12 Rizal St.";
    // Incoming updated_at is 1700000500000 ms, earlier than the queued 1700000900000 ms, and its
    // phone is the old 0917.
    arrive(c, "customers", elsewhere);
    json row = localRows(*c.database, "customers")[ana.id];
    EXPECT_EQ(row["name"], "Ana Cruz");
    EXPECT_EQ(row["address"], "12 Rizal St.");
    // Name and address come from the incoming row; phone and updated_at come from the queue,
    // updated_at turned from 1700000900000 ms into 1700000900 s.
    EXPECT_EQ(row["phone"], "0999") << "the latest queued change";
    EXPECT_EQ(row["updated_at"], 1700000900LL) << "stored in seconds";
    EXPECT_EQ(c.scalar("SELECT sync_status = 'pending' FROM customers WHERE id = ?", {ana.id}), 1);

    // A creation still queued lays nothing over: the cloud has the row.
    const auto ben = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ben")));
    arrive(c, "customers", backendCustomer(ben.id, "Ben Lim"));
    EXPECT_EQ(localRows(*c.database, "customers")[ben.id]["name"], "Ben Lim");
}

TEST_F(InboundTest, AnOrderWhoseNumberIsHeldHereTakesItWithASuffixForGood)
{
    // Each case gives the order numbers already held here, the number an incoming order carries
    // and the number it must be stored under.
    const struct {
        const char *name;
        QStringList held;  // numbers of orders made here
        QString incoming;
        QString stored;
    } cases[] = {
        {"a free number", {}, "QV-abcd-20240315-101010", "QV-abcd-20240315-101010"},
        {"a number held here", {"QV-abcd-20240315-101010"}, "QV-abcd-20240315-101010", "QV-abcd-20240315-101010-2"},
        {"held with its first suffix, the next second free",
         {"QV-abcd-20241231-235959", "QV-abcd-20241231-235959-2"},
         "QV-abcd-20241231-235959",
         "QV-abcd-20241231-235959-3"},
        {"a number not of this form", {"N7"}, "N7", "N7-2"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The expected suffixes assume each case starts with only its own held numbers in the
        // orders table.
        Computer &c = listening();
        c.session.userId.clear();  // keep this computer from pushing
        for (const QString &number : testCase.held) {
            await(c.database->customSelect(
                QStringLiteral("INSERT INTO orders (id, business_id, order_number, claim_number, customer_id, "
                               "created_by) VALUES (?, ?, ?, ?, 'x', 'u')"),
                {Ids::uuidV4(), businessId, number, QStringLiteral("here-") + number}));
        }
        const QString id = Ids::uuidV4();
        json row = backendOrder(id, testCase.incoming);
        row["claim_number"] = ("elsewhere-" + id).toStdString();
        arrive(c, "orders", row);
        // Read afresh at each call, so every check sees the number stored at that moment.
        const auto number = [&] { return localRows(*c.database, "orders")[id]["order_number"]; };
        EXPECT_EQ(number(), testCase.stored.toStdString());

        // Its later changes arrive with the number it was made with, and
        // leave the one it has here.
        row["status"] = "washing";
        row["amount_paid"] = 100;
        arrive(c, "orders", row);
        EXPECT_EQ(c.scalar("SELECT amount_paid FROM orders WHERE id = ?", {id}), 100);
        EXPECT_EQ(number(), testCase.stored.toStdString());
        row["status"] = "ready";
        // Seeded without the realtime flag, so only the full pull below brings the change, and the
        // suffix must survive that path too.
        server->seedRows(QStringLiteral("orders"), row);
        await(c.engine->pullCloudChanges(businessId));
        EXPECT_EQ(localRows(*c.database, "orders")[id]["status"], "ready");
        EXPECT_EQ(number(), testCase.stored.toStdString());
    }
}

// An order that arrives with less paid than its payments here is raised to
// the payments the cloud holds (those that came from it), never to one taken
// here and not there yet, or refused: the cloud would correct the figures
// sent, they would come back and be raised again, without end.
TEST_F(InboundTest, AnArrivingOrderIsRaisedOnlyToThePaymentsTheCloudHolds)
{
    Computer &c = listening();
    c.session.userId.clear();  // keep this computer from pushing
    const QString id = Ids::uuidV4();
    // Total and balance are 10000 with nothing paid.
    json order = backendOrder(id, QStringLiteral("QV-PAID"));
    order["total_amount"] = 10000;
    order["balance"] = 10000;
    arrive(c, "orders", order);
    // A payment of 2000 taken here and queued, not in the cloud; it must not count toward the
    // raise.
    auto mine = db::PaymentsCompanion::insert(businessId, id, 2000, ownerId);
    mine.id = Ids::uuidV4();
    c.write<db::Payment>(QStringLiteral("CREATE"), mine);
    const qint64 queued = c.queueSize();

    // A cloud payment of 3000 arrives for the order.
    arrive(c, "payments",
           json{{"id", "p-cloud"}, {"business_id", businessId.toStdString()}, {"order_id", id.toStdString()},
                {"amount", 3000}, {"method", "cash"}, {"payment_date", 1700000000000LL},
                {"recorded_by", ownerId.toStdString()}, {"sync_status", "pending"}});
    // Raised to 3000, the cloud's payment alone, not 5000; balance 10000 - 3000 = 7000.
    EXPECT_EQ(c.scalar("SELECT amount_paid FROM orders WHERE id = ?", {id}), 3000);
    EXPECT_EQ(c.scalar("SELECT balance FROM orders WHERE id = ?", {id}), 7000);
    EXPECT_EQ(c.queueSize(), queued + 1) << "the raised figures are queued once";

    // The cloud's figures come back as it corrected them: nothing more.
    order["amount_paid"] = 3000;
    order["balance"] = 7000;
    order["payment_status"] = "partial";
    order["updated_at"] = 1700000001000LL;
    arrive(c, "orders", order);
    EXPECT_EQ(c.scalar("SELECT amount_paid FROM orders WHERE id = ?", {id}), 3000);
    // The queue does not grow again, so the same figures are not sent round a second time.
    EXPECT_EQ(c.queueSize(), queued + 1);
}

TEST_F(InboundTest, DeletesBySoftnessOfTheTable)
{
    Computer &c = listening();
    arrive(c, "customers", backendCustomer("c1", "Ana"));
    arrive(c, "payments",
           json{{"id", "p1"}, {"business_id", businessId.toStdString()}, {"order_id", "o1"}, {"amount", 500},
                {"method", "cash"}, {"payment_date", 1700000000000LL}, {"recorded_by", "u"}});
    arrive(c, "shop_settings", backendSettings("s1"));
    ASSERT_EQ(c.scalar("SELECT COUNT(*) FROM payments"), 1);

    // One spy for all three deletes; the wait below needs three handled changes in total.
    QSignalSpy handled(c.engine.get(), &SyncEngine::inboundHandled);
    // Hard deletes on the backend, as another client would make them.
    Computer &other = ownerComputer();
    for (const auto &[table, id] : std::vector<std::pair<QString, QString>>{
             {"customers", "c1"}, {"payments", "p1"}, {"shop_settings", "s1"}}) {
        backend::TableQuery query = other.client->from(table);
        query.remove().eq(QStringLiteral("id"), id);
        await(query.execute());
    }
    ASSERT_TRUE(waitUntil([&] { return handled.count() >= 3; }));
    // customers keep the row, marked deleted and synced, while payments and shop settings lose
    // theirs.
    EXPECT_EQ(c.scalar("SELECT is_deleted FROM customers WHERE id = 'c1'"), 1) << "customers are only marked";
    EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM customers WHERE id = 'c1'"), 1);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM payments"), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM shop_settings"), 0) << "shop settings are removed here";
}

// No holder is refreshed by name after rows arrive: each watches the tables
// it reads, and the rows stored are announced to those watches as any
// write is.
TEST_F(InboundTest, ArrivingRowsAreAnnouncedToTheWatchesOfTheirTables)
{
    Computer &c = listening();
    const struct {
        const char *table;
        json row;
    } cases[] = {
        {"customers", backendCustomer("c1", "Ana")},
        {"shop_settings", backendSettings("s1")},
        {"orders", backendOrder("o1", "N1")},
    };
    for (const auto &one : cases) {
        // A fresh watch for each table, made before its row arrives.
        std::unique_ptr<db::TableWatch> watch = c.database->watchTables({QString::fromLatin1(one.table)});
        QSignalSpy notices(watch.get(), &db::TableWatch::triggered);
        arrive(c, QString::fromLatin1(one.table), one.row);
        // Each table must announce its own arrival; the wait ends on the first notice.
        EXPECT_TRUE(waitUntil([&] { return !notices.isEmpty(); })) << one.table;
    }
}

TEST(SyncTables, SoftDeleteListMatchesTheTables)
{
    // Every registered table that is synced and soft-deleted, sorted like the engine's list so
    // that order does not matter.
    QStringList soft;
    for (const db::TableDescription *described : db::registeredTables()) {
        if (described->sync.synced && described->sync.softDelete)
            soft << described->sqlName;
    }
    soft.sort();
    QStringList listed = sync::softDeleteTableNames();
    listed.sort();
    EXPECT_EQ(soft, listed);
    // isSoftDeleteTable must agree with the list for each inbound table, not only for the listed
    // ones.
    for (const QString &table : sync::inboundTableNames())
        EXPECT_EQ(sync::isSoftDeleteTable(table), listed.contains(table)) << table.toStdString();
}

// ---- the full pull ----

class PullTest : public InboundTest {
protected:
    // Ids are zero-padded to five digits, so they sort in creation order: i = 7 gives id "o00007"
    // and number "N7".
    void seedOrders(int count)
    {
        json rows = json::array();
        for (int i = 0; i < count; ++i)
            rows.push_back(backendOrder(QStringLiteral("o%1").arg(i, 5, 10, QLatin1Char('0')),
                                        QStringLiteral("N%1").arg(i)));
        server->seedRows(QStringLiteral("orders"), rows);
    }
    // role is json so a test can pass null for a member with no role.
    void seedMember(const QString &userId, const json &role)
    {
        server->seedRows(QStringLiteral("business_members"),
                         json{{"id", Ids::uuidV4().toStdString()}, {"business_id", businessId.toStdString()},
                              {"user_id", userId.toStdString()}, {"role", role}});
    }
    // The spy catches pullFinished from this pull; the result is true only if it was emitted and
    // its last emission said the pull completed.
    bool pull(Computer &c)
    {
        QSignalSpy finished(c.engine.get(), &SyncEngine::pullFinished);
        await(c.engine->pullCloudChanges(businessId), 60000);
        return !finished.isEmpty() && finished.last().at(0).toBool();
    }
};

TEST_F(PullTest, EveryPageArrives)
{
    seedOrders(2500);
    // A row of another business, which must not be stored here.
    json other = backendOrder("z-other", "OTHER");
    other["business_id"] = "someone-else";
    server->seedRows(QStringLiteral("orders"), other);
    Computer &c = ownerComputer();
    ASSERT_TRUE(pull(c));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders"), 2500);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders WHERE sync_status = 'synced'"), 2500);
    // At least three GET requests for 2500 rows show that the pull asks page by page.
    EXPECT_GE(server->requestCount(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/orders")}), 3);
}

TEST_F(PullTest, APulledPageOfOrdersIsAnnouncedToTheWatchesOfItsTables)
{
    seedOrders(3);
    Computer &c = ownerComputer();
    std::unique_ptr<db::TableWatch> orders = c.database->watchTables({QStringLiteral("orders")});
    QSignalSpy notices(orders.get(), &db::TableWatch::triggered);
    ASSERT_TRUE(pull(c));
    EXPECT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
}

TEST_F(PullTest, MembersBecomeLocalUsers)
{
    // Ana has a profile; the two noProfile ids have none; the clash member's address is already
    // held by another local user.
    const QString withProfile = server->createUser("ana@example.com", password, json{{"full_name", "Ana"}});
    const QString noProfile1 = Ids::uuidV4();
    const QString noProfile2 = Ids::uuidV4();
    const QString clash = server->createUser("taken@example.com", password, json{{"full_name", "Clash"}});
    seedMember(withProfile, "cashier");
    seedMember(noProfile1, nullptr);
    seedMember(noProfile2, "manager");
    seedMember(clash, "staff");
    Computer &c = ownerComputer();
    // Ana already here with a PIN; another local user holds the clashing address.
    auto ana = db::UsersCompanion::insert("Old Ana", "ana@example.com", "staff");
    ana.id = withProfile;
    ana.pinCode = QStringLiteral("hashed-pin");
    ana.createdAt = QDateTime::fromSecsSinceEpoch(1000);
    await(c.database->insert(ana));
    await(c.database->insert(db::UsersCompanion::insert("Someone", "taken@example.com", "owner")));
    seedOrders(3);

    // The clock is pinned, so the created_at the pull writes can be checked exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
    Clock::setSource([now] { return now; });
    ASSERT_TRUE(pull(c)) << "a member that cannot be written does not stop the pull";
    const auto users = localRows(*c.database, "users");
    EXPECT_EQ(users.at(withProfile)["full_name"], "Ana");
    EXPECT_EQ(users.at(withProfile)["role"], "cashier");
    EXPECT_EQ(users.at(withProfile)["pin_code"], "hashed-pin");
    // created_at is the pinned 1800000000 s, not the 1000 s stored before.
    EXPECT_EQ(users.at(withProfile)["created_at"], 1800000000);
    EXPECT_EQ(users.at(withProfile)["business_id"], businessId.toStdString());
    // A member with no profile gets the name "Unknown User", and a null role becomes staff.
    EXPECT_EQ(users.at(noProfile1)["full_name"], "Unknown User");
    EXPECT_EQ(users.at(noProfile1)["role"], "staff");
    // The two profile-less members still get different emails.
    EXPECT_NE(users.at(noProfile1)["email"], users.at(noProfile2)["email"]);
    // The clashing member is not stored, and the orders after it still are.
    EXPECT_EQ(users.count(clash), 0u);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders"), 3);
}

TEST_F(PullTest, NoMembersNoSettingsAndBadRows)
{
    seedOrders(2);
    // One order whose date no calendar holds, one that the local table refuses.
    json farFuture = backendOrder("o-bad-date", "BAD1");
    // created_at at the largest qint64 value: a date no calendar holds.
    farFuture["created_at"] = std::numeric_limits<qint64>::max();
    json missing = backendOrder("o-bad-row", "BAD2");
    // A null claim_number, which the local table refuses.
    missing["claim_number"] = nullptr;
    server->seedRows(QStringLiteral("orders"), json{farFuture, missing});
    server->seedRows(QStringLiteral("payments"),
                     json{{"id", "p1"}, {"business_id", businessId.toStdString()}, {"order_id", "o00000"},
                          {"amount", 100}, {"method", "cash"}, {"payment_date", 1700000000000LL}, {"recorded_by", "u"}});
    Computer &c = ownerComputer();
    const std::unique_ptr<db::TableWatch> orders = c.database->watchTables({QStringLiteral("orders")});
    const std::unique_ptr<db::TableWatch> payments = c.database->watchTables({QStringLiteral("payments")});
    QSignalSpy ordersStored(orders.get(), &db::TableWatch::triggered);
    QSignalSpy paymentsStored(payments.get(), &db::TableWatch::triggered);
    // Counts reset so that only this pull's requests are counted.
    server->resetRequestCounts();
    ASSERT_TRUE(pull(c));
    // No members were seeded, so profiles are never asked for.
    EXPECT_EQ(server->requestCount(DevMatch{{}, QStringLiteral("/rest/v1/profiles")}), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM shop_settings"), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders"), 2) << "the bad rows are skipped";
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM payments"), 1) << "later tables still arrive";
    // The holders over both tables hear of the pulled rows.
    EXPECT_TRUE(waitUntil([&] { return !ordersStored.isEmpty() && !paymentsStored.isEmpty(); }));
}

TEST_F(PullTest, AFailedRequestStopsThePullWithoutRefresh)
{
    seedOrders(2);
    Computer &c = ownerComputer();
    const std::unique_ptr<db::TableWatch> orders = c.database->watchTables({QStringLiteral("orders")});
    QSignalSpy ordersStored(orders.get(), &db::TableWatch::triggered);
    // A single 500 on customers; the pull reports failure.
    server->failNext(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/customers")}, 1, 500);
    EXPECT_FALSE(pull(c));
    // No orders are stored from the failed pull.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders"), 0);
    QTest::qWait(50);  // bounded on purpose: no notice may come
    EXPECT_TRUE(ordersStored.isEmpty()) << "nothing of the tables after the failure is written";
    EXPECT_FALSE(c.engine->isPulling());
    // With the fault used up, the next pull completes and stores both orders.
    EXPECT_TRUE(pull(c));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM orders"), 2);
}

TEST_F(PullTest, TwoPullsTogetherMakeOnePass)
{
    seedOrders(2);
    Computer &c = ownerComputer();
    server->resetRequestCounts();
    // Both pulls start before either is awaited.
    auto first = c.engine->pullCloudChanges(businessId);
    auto second = c.engine->pullCloudChanges(businessId);
    await(std::move(second));
    await(std::move(first));
    // One request for shop_settings shows that the second pull joined the first instead of
    // starting a pass of its own.
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/shop_settings")}), 1);
}

TEST_F(PullTest, LocalDeletionAndQueuedEditsSurviveAPull)
{
    seedOrders(1);
    server->seedRows(QStringLiteral("customers"), backendCustomer("c1", "Backend name"));
    Computer &c = ownerComputer();
    // With no user id nothing is pushed, so the queued work stays queued through the second pull.
    c.session.userId.clear();  // nothing is pushed
    ASSERT_TRUE(pull(c));
    await(c.database->customSelect(QStringLiteral("UPDATE orders SET is_deleted = 1, sync_status = 'pending'")));
    await(c.engine->addToSyncQueue("DELETE", json{{"id", "o00000"}}, "o00000", "orders"));
    await(c.database->customSelect(QStringLiteral("UPDATE customers SET name = 'Edited here'")));
    await(c.engine->addToSyncQueue("UPDATE", json{{"id", "c1"}, {"name", "Edited here"}}, "c1", "customers"));
    ASSERT_TRUE(pull(c));
    // The local delete and the queued rename survive the second pull of the cloud's rows.
    EXPECT_EQ(c.scalar("SELECT is_deleted FROM orders"), 1);
    EXPECT_EQ(localRows(*c.database, "customers")["c1"]["name"], "Edited here");
}

// A pull that did not complete, whatever stopped it, is made again with the
// push's delays until one completes; nothing else needs to happen here.
TEST_F(PullTest, APullThatDidNotCompleteIsMadeAgainUntilOneDoes)
{
    seedOrders(3);
    // Retry waits start at 100 ms and double up to 400 ms, so four refusals give 100, 200, 400,
    // 400.
    SyncOptions fast = options();
    fast.retryFirstMs = 100;
    fast.retryMaxMs = 400;
    // The request timeout of 500 ms is less than the 1500 ms delay case below, so that request
    // times out.
    requestTimeoutMs = 500;
    // The first request of every pull.
    const DevMatch settings{QStringLiteral("GET"), QStringLiteral("/rest/v1/shop_settings")};
    const struct {
        const char *name;
        std::function<void()> fault;
        // waits is the list of retry delays expected after each incomplete pull.
        std::vector<int> waits;  // empty: not counted
    } cases[] = {
        {"refused for load, again and again", [&] { server->failNext(settings, 4, 503); }, {100, 200, 400, 400}},
        {"an error answer", [&] { server->failNext(settings, 1, 500); }, {100}},
        {"a Retry-After longer than the delay", [&] { server->failNext(settings, 1, 503, QStringLiteral("Busy"), 1); },
         {1000}},
        {"no answer in time", [&] { server->delayReplies(settings, 1500, 1); }, {100}},
        {"the connection dropped", [&] { server->failNext(settings, 2, 0); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Computer &computer = newComputer(fast);
        computer.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
        std::vector<int> waits;
        SyncEngine *engine = computer.engine.get();
        const QMetaObject::Connection watch =
            QObject::connect(engine, &SyncEngine::pullFinished, engine, [&waits, engine](bool complete) {
                if (!complete)
                    waits.push_back(engine->pullRetryWaitMs());
            });
        c.fault();
        await(computer.engine->pullCloudChanges(businessId), 10000);
        // The orders arrive only through retries, since the first pull failed.
        EXPECT_TRUE(waitUntil([&] { return computer.scalar("SELECT COUNT(*) FROM orders") == 3; }, 15000));
        EXPECT_TRUE(waitUntil([&] { return !computer.engine->isPulling(); }));
        EXPECT_FALSE(computer.engine->pullRetryPending());
        EXPECT_FALSE(waits.empty());
        if (!c.waits.empty())
            EXPECT_EQ(waits, c.waits);
        // Disconnected before waits, a local of this iteration, goes out of scope.
        QObject::disconnect(watch);
        server->clearFaults();
        await(computer.database->customSelect(QStringLiteral("DELETE FROM orders")));
    }

    // Signed out meanwhile: no pull is made for nobody.
    Computer &computer = newComputer(fast);
    computer.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
    // A failed pull leaves a retry pending, checked below before the session is cleared.
    server->failNext(settings, 1, 503);
    await(computer.engine->pullCloudChanges(businessId), 10000);
    ASSERT_TRUE(computer.engine->pullRetryPending());
    // The cleared session is the signed-out state.
    computer.session = SyncSession{};
    server->resetRequestCounts();
    // 300 ms is past the 100 ms retry wait; no request may go out and the pending retry must be
    // dropped.
    QTest::qWait(300);  // bounded on purpose: past the retry's wait, nothing may be asked
    EXPECT_EQ(server->requestCount(settings), 0);
    EXPECT_FALSE(computer.engine->pullRetryPending());
    EXPECT_EQ(computer.scalar("SELECT COUNT(*) FROM orders"), 0);
}

// A Retry-After is a minimum: neither the pull's retry nor the push's goes
// out before it, however the timers round.
TEST_F(PullTest, ARetryNeverGoesBeforeItsRetryAfter)
{
    seedOrders(1);
    SyncOptions fast = options();
    fast.retryFirstMs = 100;
    fast.retryMaxMs = 400;
    Computer &c = newComputer(fast);
    c.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
    const DevMatch settings{QStringLiteral("GET"), QStringLiteral("/rest/v1/shop_settings")};
    const DevMatch posted{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")};
    QElapsedTimer clock;
    clock.start();
    // Answer times in milliseconds, keyed by "METHOD path", to measure the gap between consecutive
    // answers.
    std::map<QString, std::vector<qint64>> answered;  // by request, when each answer went
    QObject::connect(server.get(), &DevBackend::requestHandled, server.get(),
                     [&](const QString &method, const QString &path, int) {
                         answered[method + QLatin1Char(' ') + path].push_back(clock.elapsed());
                     });
    const int refusals = 4;
    // Each refusal carries a one-second Retry-After, longer than the 400 ms cap on the waits.
    server->failNext(settings, refusals, 503, QStringLiteral("Busy"), 1);
    server->failNext(posted, refusals, 503, QStringLiteral("Busy"), 1);
    // A CREATE gives the push something to send to the refused customers endpoint.
    const auto row = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ann")));
    await(c.engine->processOutboundSync());
    await(c.engine->pullCloudChanges(businessId));
    EXPECT_TRUE(waitUntil([&] { return backendRow(QStringLiteral("customers"), row.id).has_value(); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return c.scalar("SELECT COUNT(*) FROM orders") == 1; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !c.engine->isPulling() && !c.engine->pullRetryPending(); }, 15000));
    for (const char *request : {"GET /rest/v1/shop_settings", "POST /rest/v1/customers"}) {
        SCOPED_TRACE(request);
        const std::vector<qint64> &times = answered[QString::fromLatin1(request)];
        // Four refusals and the final answer make at least five answers.
        ASSERT_GE(times.size(), size_t(refusals + 1));
        // Each gap between answers must be at least 1000 ms, the Retry-After, however short the
        // configured wait.
        for (int i = 1; i <= refusals; ++i)
            EXPECT_GE(times[size_t(i)] - times[size_t(i - 1)], 1000) << "retry " << i;
    }
}

// A sign-in pulls before it sets its session. A retry that comes due before
// then waits for that session; a sign-in that ends signed out, or one to
// another business, leaves nothing to be asked.
TEST_F(PullTest, ARetryThatComesDueBeforeTheSessionWaitsForIt)
{
    seedOrders(3);
    SyncOptions fast = options();
    fast.retryFirstMs = 100;
    fast.retryMaxMs = 400;
    const DevMatch settings{QStringLiteral("GET"), QStringLiteral("/rest/v1/shop_settings")};
    enum class Then { SessionSet, SignedOut, AnotherBusiness };
    const struct {
        const char *name;
        Then then;
    } cases[] = {
        {"the sign-in sets its session", Then::SessionSet},
        {"the sign-in ends signed out", Then::SignedOut},
        {"a sign-in to another business pulls", Then::AnotherBusiness},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Computer &computer = newComputer(fast);
        // Signed in through the client only; the session stays empty and signingIn marks a sign-in
        // under way.
        const backend::AuthResponse account = await(
            computer.client->auth().signInWithPassword(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        computer.session = SyncSession{};
        computer.session.signingIn = true;
        server->failNext(settings, 1, 503);
        // The refused pull returns false and leaves a retry pending.
        EXPECT_FALSE(await(computer.engine->pullCloudChanges(businessId), 10000));
        server->resetRequestCounts();
        // 300 ms is past the 100 ms retry wait, and still nothing may be asked while the session
        // is empty.
        QTest::qWait(300);  // bounded on purpose: past the retry's time, nothing may be asked before the session
        EXPECT_EQ(server->requestCount(settings), 0);
        EXPECT_TRUE(computer.engine->pullRetryPending());

        switch (c.then) {
        case Then::SessionSet:
            // Setting the session and calling init() lets the waiting retry go out and store the
            // three orders.
            computer.session = SyncSession{businessId, account.user->id, false, false};
            computer.engine->init();
            EXPECT_TRUE(waitUntil([&] { return computer.scalar("SELECT COUNT(*) FROM orders") == 3; }, 10000));
            break;
        case Then::SignedOut:
            computer.session = SyncSession{};
            computer.engine->init();
            break;
        case Then::AnotherBusiness:
            // A completed pull for another business leaves the pending retry with nothing to ask.
            EXPECT_TRUE(await(computer.engine->pullCloudChanges(QStringLiteral("another-shop")), 10000));
            break;
        }
        EXPECT_TRUE(waitUntil([&] { return !computer.engine->isPulling(); }));
        EXPECT_FALSE(computer.engine->pullRetryPending());
        // For the two cases that end without this business's session, no more requests may go out
        // and no orders arrive.
        if (c.then != Then::SessionSet) {
            const int asked = server->requestCount(settings);
            QTest::qWait(300);  // bounded on purpose: nothing more may be asked
            EXPECT_EQ(server->requestCount(settings), asked);
            EXPECT_EQ(computer.scalar("SELECT COUNT(*) FROM orders"), 0);
        }
    }
}
