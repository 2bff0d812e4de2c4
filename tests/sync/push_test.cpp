// The push of queued changes against the stand-in and its failure hooks.
#include "sync/sync_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// PushTest adds no members of its own, so every case below shares SyncTest's server, owner
// computer and helpers such as backendRow, options and waitUntil.
class PushTest : public SyncTest {};

// Builds a shop service ready to insert and gives it a fresh random id, so each call yields a
// distinct row that can later be looked up on the backend by that id.
db::ShopServicesCompanion service(const QString &businessId, const QString &name)
{
    auto s = db::ShopServicesCompanion::insert(businessId, name);
    s.id = Ids::uuidV4();
    return s;
}

// Reads the local order back by id. value() assumes the row is there, so callers pass only an id
// that was already written to this computer's database.
db::Order storedOrder(Computer &c, const QString &id)
{
    db::SelectOptions options;
    options.where = c.database->orders().id.eq(id);
    return await(c.database->selectFirst<db::Order>(options)).value();
}

} // namespace

// Each case breaks one precondition of a push. The run is still expected to complete, yet the one
// queued customer creation stays pending and not a single REST request is sent.
TEST_F(PushTest, GuardsSendNothingAndKeepTheQueue)
{
    struct Case {
        const char *name;
        std::function<void(Computer &)> arrange;
    };
    const std::vector<Case> cases{
        {"offline session", [](Computer &c) { c.session.isOfflineSession = true; }},
        {"no business", [](Computer &c) { c.session.businessId.clear(); }},
        {"nobody signed in on the client", [](Computer &c) { await(c.client->auth().signOut()); }},
        {"the client holds another account's session",
         [this](Computer &c) {
             // A second user is made on the server so that the client can be signed in as someone
             // other than the account this computer's session names.
             server->createUser(QStringLiteral("other@example.com"), QString::fromLatin1(password));
             await(c.client->auth().signInWithPassword(QStringLiteral("other@example.com"), QString::fromLatin1(password)));
         }},
    };
    // The same write and the same checks follow every arrangement, so the four cases differ only
    // in what was broken.
    for (const Case &testCase : cases) {
        Computer &c = ownerComputer();
        c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
        testCase.arrange(c);
        // Counts are reset after the arrangement, so any request the arrangement itself sends is
        // not counted. Only the push's own REST traffic could make the count non-zero.
        server->resetRequestCounts();
        // pushOnce returning true means the run finished. It does not mean that anything was sent.
        EXPECT_TRUE(c.pushOnce()) << testCase.name;
        EXPECT_EQ(c.queueSize(), 1) << testCase.name;
        EXPECT_EQ(server->requestCount(DevMatch{{}, QStringLiteral("/rest/v1/")}), 0) << testCase.name;
        // The item keeps its "pending" status, so the skipped run left no failure mark on it.
        EXPECT_EQ(c.queue().front().status, "pending") << testCase.name;
    }
}

TEST_F(PushTest, AlreadySyncingReturnsAtOnce)
{
    Computer &c = ownerComputer();
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    // One delayed reply to the customer POST keeps the first run busy, so the second call is made
    // while isSyncing is still true.
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, 300, 1);
    // This future is kept rather than awaited, so the first run stays in flight while the second
    // call is made.
    auto first = c.engine->processOutboundSync();
    ASSERT_TRUE(c.engine->isSyncing());
    await(c.engine->processOutboundSync());  // returns while the first runs
    EXPECT_TRUE(c.engine->isSyncing());
    await(std::move(first));
    EXPECT_FALSE(c.engine->isSyncing());
    // A single POST shows that the second call did not send the customer creation a second time.
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}), 1);
    EXPECT_EQ(c.queueSize(), 0);
}

// The queue holds four items: the own creation, another business's creation, another business's
// shop_settings update, and an update with no business_id. The two own items are pushed and the
// two foreign ones remain.
TEST_F(PushTest, AnotherBusinessesItemsStayUntouched)
{
    Computer &c = ownerComputer();
    const auto own = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Own")));
    // Queued by another business signed in earlier on this computer.
    auto foreign = db::CustomersCompanion::insert(QStringLiteral("other-business"), QStringLiteral("Theirs"));
    // An explicit id is set so that the foreign creation has a row id the backend can later be
    // checked against.
    foreign.id = Ids::uuidV4();
    const auto theirs = c.write<db::Customer>(QStringLiteral("CREATE"), foreign);
    await(c.engine->addToSyncQueue(QStringLiteral("UPDATE"),
                                   json{{"id", "s1"}, {"business_id", "other-business"}, {"shop_name", "X"}},
                                   QStringLiteral("s1"), QStringLiteral("shop_settings")));
    // No business at all: pushed for the signed-in one.
    await(c.engine->addToSyncQueue(QStringLiteral("UPDATE"),
                                   json{{"id", own.id.toStdString()}, {"name", "Own renamed"}}, own.id,
                                   QStringLiteral("customers")));
    // This snapshot is taken before the push so that the foreign items can be compared field by
    // field afterwards.
    const auto before = c.queue();

    ASSERT_TRUE(c.pushOnce());
    const auto after = c.queue();
    ASSERT_EQ(after.size(), 2u);
    // Whole queue items are compared, not just their ids, so a change to status, retry count or
    // error on the skipped items would fail the test.
    EXPECT_EQ(after[0], before[1]) << "left exactly as it was";
    EXPECT_EQ(after[1], before[2]);
    // The foreign creation never reaches the backend, not even under the signed-in business.
    EXPECT_FALSE(backendRow("customers", theirs.id));
    // The update with no business_id is applied to the signed-in business's row, which now carries
    // the new name.
    EXPECT_EQ(backendRow("customers", own.id).value()["name"], "Own renamed");
}

// Each case makes the backend refuse the first customer POST once, with an answer caused by the
// row itself. The refused item stays untouched while the later shop service goes through, and once
// the fault is cleared the next run sends the refused item.
TEST_F(PushTest, AFailingItemStaysWhileLaterOnesGoInOrder)
{
    struct Case {
        const char *name;
        int status;  // 0: the connection drops
        int count;
    };
    // Refusals of the row itself: the backend answered, so the run goes on.
    const std::vector<Case> cases{{"server error", 500, 1}, {"bad request", 400, 1}, {"conflict", 409, 1}};
    for (const Case &testCase : cases) {
        Computer &c = ownerComputer();
        const auto failing = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("First")));
        const auto later = c.write<db::ShopService>(QStringLiteral("CREATE"), service(businessId, "Wash"));
        // The fault is armed after both writes are queued, so only the push's POST is refused.
        server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, testCase.count,
                         testCase.status);
        ASSERT_TRUE(c.pushOnce()) << testCase.name;
        const auto queue = c.queue();
        ASSERT_EQ(queue.size(), 1u) << testCase.name;
        EXPECT_EQ(queue[0].recordId, failing.id) << testCase.name;
        // A refusal of this kind leaves retryCount at 0 and lastError empty. The item is simply
        // kept for the next run, not marked as failed.
        EXPECT_EQ(queue[0].retryCount, 0) << testCase.name;
        EXPECT_FALSE(queue[0].lastError) << testCase.name;
        EXPECT_TRUE(backendRow("shop_services", later.id)) << testCase.name;
        // The fault is cleared before the second run, so that run can send the kept customer
        // creation.
        server->clearFaults();
        ASSERT_TRUE(c.pushOnce()) << testCase.name;
        EXPECT_EQ(c.queueSize(), 0) << testCase.name;
        EXPECT_TRUE(backendRow("customers", failing.id)) << testCase.name;
    }
}

// One order gets a creation (total 20000) and then an UPDATE carrying 8000 paid and a 12000
// balance. If its creation is refused, the UPDATE must wait behind it, while the other rows still
// go.
TEST_F(PushTest, LaterItemsOfARowWaitBehindItsRefusedOne)
{
    Computer &c = ownerComputer();
    const auto ana = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    const auto made = c.write<db::Order>(QStringLiteral("CREATE"), order(ana.id, QStringLiteral("QV-1"), 20000));
    db::OrdersCompanion paid;
    paid.amountPaid = qint64(8000);
    paid.balance = qint64(12000);
    paid.paymentStatus = QStringLiteral("partial");
    // This update goes straight to the database and queues nothing. The next two lines queue the
    // stored row by hand, so the UPDATE carries the newest values.
    await(c.database->update(paid, c.database->orders().id.eq(made.id)));
    const db::Order newest = storedOrder(c, made.id);
    c.queue(QStringLiteral("UPDATE"), newest);
    const auto other = c.write<db::ShopService>(QStringLiteral("CREATE"), service(businessId, "Wash"));

    // Only the order POST is refused, once. Ana's customer creation, queued before the order, and
    // the shop service, queued after it, are unaffected.
    server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}, 1, 500);
    ASSERT_TRUE(c.pushOnce());
    const auto queue = c.queue();
    ASSERT_EQ(queue.size(), 2u) << "the order's change waits behind its refused creation";
    EXPECT_EQ(queue[0].operation, "CREATE");
    EXPECT_EQ(queue[1].operation, "UPDATE");
    EXPECT_FALSE(backendRow("orders", made.id));
    // Exactly one order POST was made, and the queued UPDATE was never sent ahead of its creation.
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}), 1);
    EXPECT_TRUE(backendRow("customers", ana.id)) << "other rows still go";
    EXPECT_TRUE(backendRow("shop_services", other.id));

    // With the fault spent, this run sends the creation and then the UPDATE, in that order, so
    // 8000 ends in the cloud.
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    EXPECT_EQ(backendRow("orders", made.id).value()["amount_paid"], 8000) << "the newest state ends in the cloud";
}

// The order reaches the cloud as QV-1. The local copy is then renumbered QV-2 and marked ready.
// Its UPDATE brings the status to the cloud but leaves the cloud's order_number at QV-1.
TEST_F(PushTest, AnOrdersNumberTravelsOnlyWithItsCreation)
{
    Computer &c = ownerComputer();
    const auto ana = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    const auto made = c.write<db::Order>(QStringLiteral("CREATE"), order(ana.id, QStringLiteral("QV-1")));
    ASSERT_TRUE(c.pushOnce());
    // Stored here under another number (another computer's order had it).
    db::OrdersCompanion renumbered;
    renumbered.orderNumber = QStringLiteral("QV-2");
    renumbered.status = QStringLiteral("ready");
    // The local update is direct, so the renumbering is queued only through the explicit c.queue
    // call that follows.
    await(c.database->update(renumbered, c.database->orders().id.eq(made.id)));
    const db::Order changed = storedOrder(c, made.id);
    c.queue(QStringLiteral("UPDATE"), changed);
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    const json row = backendRow("orders", made.id).value();
    EXPECT_EQ(row["status"], "ready");
    EXPECT_EQ(row["order_number"], "QV-1");
}

// Two items cannot be sent: a creation with a column the customers table lacks, and a queue row
// whose payload is not JSON. Both are expected to stay, and the run still completes.
TEST_F(PushTest, UnknownColumnAndBadJsonStay)
{
    Computer &c = ownerComputer();
    // The payload keys are camelCase (businessId), in the same form changeOf uses for the other
    // tests.
    await(c.engine->addToSyncQueue(QStringLiteral("CREATE"),
                                   json{{"id", "c1"}, {"businessId", businessId.toStdString()}, {"name", "A"},
                                        {"favouriteColour", "red"}},
                                   QStringLiteral("c1"), QStringLiteral("customers")));
    // This row is inserted into the sync queue table directly, because addToSyncQueue takes a json
    // value and so could never carry unparsable text.
    await(c.database->insert(db::SyncQueueCompanion::insert(QStringLiteral("CREATE"), QStringLiteral("{not json"),
                                                            QStringLiteral("c2"), QStringLiteral("customers"))));
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 2);
    // The creation with the unknown column leaves no partial row behind on the backend.
    EXPECT_FALSE(backendRow("customers", "c1"));
}

TEST_F(PushTest, ATimedOutRequestLeavesTheItemAndEndsTheRun)
{
    // The run ends at the limit: a short one keeps the wait short.
    requestTimeoutMs = 1000;
    // With the reply delayed 5000 ms against a 1000 ms limit, the request times out. The run ends
    // with isSyncing cleared and the customer creation still queued.
    Computer &c = ownerComputer();
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Slow")));
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, 5000, 1);
    ASSERT_TRUE(c.pushOnce()) << "the request time limit ends the run";
    EXPECT_FALSE(c.engine->isSyncing());
    EXPECT_EQ(c.queueSize(), 1);
}

// Four creations are pushed, then two deletions. The test expects different synced marks per
// table, no sync_status column on the backend, a soft delete for customers and a removed row for
// shop services.
TEST_F(PushTest, DeletesAndSyncedMarks)
{
    Computer &c = ownerComputer();
    const auto cust = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    const auto svc = c.write<db::ShopService>(QStringLiteral("CREATE"), service(businessId, "Wash"));
    const auto ord = c.write<db::Order>(QStringLiteral("CREATE"), order(cust.id, "QV-1"));
    auto item = db::OrderItemsCompanion();
    item.id = Ids::uuidV4();
    item.businessId = businessId;
    item.orderId = ord.id;
    item.category = QStringLiteral("clothes");
    // The order item is written with its order's id, so its creation follows the order's in the
    // queue.
    const auto line = c.write<db::OrderItem>(QStringLiteral("CREATE"), item);
    ASSERT_TRUE(c.pushOnce());
    ASSERT_EQ(c.queueSize(), 0);

    // The scalar compares sync_status in SQL, so 1 means true. Here the order is marked synced
    // while its line item stays pending.
    EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM orders WHERE id = ?", {ord.id}), 1);
    EXPECT_EQ(c.scalar("SELECT sync_status = 'pending' FROM order_items WHERE id = ?", {line.id}), 1);
    const json pushed = backendRow("orders", ord.id).value();
    EXPECT_EQ(pushed["created_at"], 1700000000000LL);
    // A null here covers both an absent key and a null value. Either way, the local-only column
    // was not sent.
    EXPECT_EQ(pushed["sync_status"], nullptr) << "syncStatus never reaches the backend";

    // The DELETE payload is not sent: only the id.
    await(c.engine->addToSyncQueue(QStringLiteral("DELETE"), json{{"id", cust.id.toStdString()}, {"name", "Gone"}},
                                   cust.id, QStringLiteral("customers")));
    await(c.engine->addToSyncQueue(QStringLiteral("DELETE"), json{{"id", svc.id.toStdString()}}, svc.id,
                                   QStringLiteral("shop_services")));
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    const json deleted = backendRow("customers", cust.id).value();
    // A customer deletion becomes is_deleted true on the existing row. The name stays "Ana",
    // because the payload's "Gone" was never applied.
    EXPECT_EQ(deleted["is_deleted"], true);
    EXPECT_EQ(deleted["name"], "Ana");
    // A shop service deletion leaves no row at all, so the two tables delete in different ways.
    EXPECT_FALSE(backendRow("shop_services", svc.id));
}

// Two inventory items are created, one with a real photo file and one whose file does not exist.
// The photo upload fails once, then succeeds on the next run, and its image_path becomes the
// public URL both in the cloud and locally.
TEST_F(PushTest, InventoryPhotos)
{
    Computer &c = ownerComputer();
    const QString photo = c.folder.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg bytes");
    }
    // The clock is fixed at 1700000000000 ms so the uploaded object's name can be predicted
    // exactly.
    Clock::setSource([] { return QDateTime::fromMSecsSinceEpoch(1700000000000LL); });
    auto withPhoto = db::InventoryItemsCompanion::insert(businessId, QStringLiteral("Soap"));
    withPhoto.id = Ids::uuidV4();
    withPhoto.imagePath = photo;
    auto missing = db::InventoryItemsCompanion::insert(businessId, QStringLiteral("Softener"));
    missing.id = Ids::uuidV4();
    missing.imagePath = c.folder.filePath(QStringLiteral("gone.jpg"));
    const auto soap = c.write<db::InventoryItem>(QStringLiteral("CREATE"), withPhoto);
    const auto softener = c.write<db::InventoryItem>(QStringLiteral("CREATE"), missing);

    // The upload fails once: the item stays, the one after it goes.
    server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/storage/v1/")}, 1, 500);
    ASSERT_TRUE(c.pushOnce());
    ASSERT_EQ(c.queueSize(), 1);
    // The item kept is the soap, whose upload was refused. The failed upload holds back only its
    // own item.
    EXPECT_EQ(c.queue().front().recordId, soap.id);
    EXPECT_EQ(backendRow("inventory_items", softener.id).value()["image_path"], softener.imagePath->toStdString())
        << "a missing file is pushed with its local path";

    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    // The object name is the business id followed by the fixed clock's milliseconds. For example,
    // business id b gives inventory/b_1700000000000.jpg in the inventory_images bucket.
    const QString objectPath = QStringLiteral("inventory/") + businessId + QStringLiteral("_1700000000000.jpg");
    EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), objectPath), QByteArray("jpeg bytes"));
    const QString url = c.client->storage().from(QStringLiteral("inventory_images")).publicUrl(objectPath);
    EXPECT_EQ(backendRow("inventory_items", soap.id).value()["image_path"], url.toStdString());
    // The local row is rewritten to the same URL, which is why a later push from this row has
    // nothing to upload.
    EXPECT_EQ(c.sql("SELECT image_path FROM inventory_items WHERE id = ?", {soap.id}).rows[0][0], db::SqlValue(url));
    EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM inventory_items WHERE id = ?", {soap.id}), 1);

    // A later item from the local row (now a URL) uploads nothing.
    server->resetRequestCounts();
    // Rows are read back after the push, so the soap's queued UPDATE carries the URL, not the file
    // path.
    const auto reread = await(c.database->select<db::InventoryItem>());
    for (const auto &row : reread) {
        if (row.id == soap.id)
            c.queue(QStringLiteral("UPDATE"), row);
    }
    ASSERT_TRUE(c.pushOnce());
    // A path that is already a URL triggers no storage request.
    EXPECT_EQ(server->requestCount(DevMatch{{}, QStringLiteral("/storage/v1/")}), 0);
}

// init is called three times. The engine counts the starts but keeps one timer, one queue watch
// and one connectivity listener, and joins each realtime channel once, so a single write produces
// a single POST.
TEST_F(PushTest, StartingThreeTimesLeavesOneOfEach)
{
    Computer &c = ownerComputer();
    QSignalSpy pushes(c.engine.get(), &SyncEngine::pushFinished);
    c.engine->init();
    c.engine->init();
    c.engine->init();
    EXPECT_EQ(c.engine->startCount(), 3);
    EXPECT_TRUE(c.engine->hasTimer());
    EXPECT_TRUE(c.engine->hasQueueWatch());
    EXPECT_TRUE(c.engine->hasConnectivityListener());
    // findChildren searches recursively, so a second periodic timer anywhere under the engine
    // would make this count 2.
    EXPECT_EQ(c.engine->findChildren<QTimer *>().size(), 1) << "one periodic timer";
    ASSERT_TRUE(waitUntil([&] { return c.channelsJoined(); }));
    for (const QString &table : {"orders", "payments", "branches"})
        EXPECT_EQ(server->realtimeSubscriptionCount(QStringLiteral("realtime:public:") + table), 1) << table.toStdString();
    // The total count has no table filter. Twelve joined channels in all, one each, with
    // sms_templates not among them.
    EXPECT_EQ(server->realtimeSubscriptionCount(), 12);
    EXPECT_EQ(server->realtimeSubscriptionCount(QStringLiteral("realtime:public:sms_templates")), 0);

    // One write wakes one push (the queue watch), not three.
    pushes.clear();
    server->resetRequestCounts();
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    ASSERT_TRUE(c.pushedAll());
    // One POST for one write shows the three init calls did not wire up three triggers.
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}), 1);
}

TEST_F(PushTest, TimerAndConnectivityWakeThePush)
{
    // A 200 ms push interval lets the timer's retry land well within the 5000 ms wait below.
    SyncOptions fast = options();
    fast.pushIntervalMs = 200;
    Computer &c = newComputer(fast);
    c.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
    c.engine->init();
    // The start-up push and pull finish before the fault is armed, so the refusal hits the write's
    // push and not a start-up request.
    ASSERT_TRUE(waitUntil([&] { return !c.engine->isSyncing() && !c.engine->isPulling(); }));
    // The first attempt fails; the timer's next tick sends it.
    server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, 1, 500);
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    // The first POST is refused with a 500, which keeps the item. Only a later timer tick can send
    // it, since no further write or connectivity change happens.
    EXPECT_TRUE(c.pushedAll(5000));

    // A change to "none" does nothing; any other kind pushes and pulls.
    QSignalSpy pulls(c.engine.get(), &SyncEngine::pullFinished);
    c.connectivity->report(sync::ConnectivityResult::None);
    // The 50 ms wait gives a wrongly started pull the chance to emit pullFinished.
    QTest::qWait(50); // bounded on purpose: no pull may start
    EXPECT_EQ(pulls.count(), 0);
    c.connectivity->report(sync::ConnectivityResult::Online);
    // pulls.wait returns true only once pullFinished is emitted within 5000 ms of the Online
    // report.
    EXPECT_TRUE(pulls.wait(5000));
}

TEST_F(PushTest, ItemsQueuedInAnOfflineSessionWaitForTheCloudSession)
{
    Computer &c = ownerComputer();
    // The session is marked offline before init, so neither init nor the queue watch may push the
    // two writes.
    c.session.isOfflineSession = true;
    c.engine->init();
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ben")));
    QTest::qWait(100); // bounded on purpose: an offline session pushes nothing
    EXPECT_EQ(c.queueSize(), 2);
    for (const auto &item : c.queue())
        EXPECT_EQ(item.status, "pending");
    // Clearing the flag and calling init again starts the push that sends both held items.
    c.session.isOfflineSession = false;
    c.engine->init();
    EXPECT_TRUE(c.pushedAll());
    EXPECT_EQ(server->rows(QStringLiteral("customers")).size(), 2u);
}

// ---- What each kind of change sends ---------------------------------------

namespace {

// A customer of the business as the cloud and this computer both hold it.
db::Customer sharedCustomer(Computer &c, const db::CustomersCompanion &values)
{
    // Writes a customer and pushes it at once, so the row exists both here and in the cloud. It
    // uses EXPECT rather than ASSERT, because gtest's fatal asserts need a function that returns
    // void.
    const auto row = c.write<db::Customer>(QStringLiteral("CREATE"), values);
    EXPECT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    return row;
}

QString textOf(Computer &c, const QString &sql, std::vector<db::SqlValue> params)
{
    const auto result = c.sql(sql, std::move(params));
    // Reads the first column of the first row as text, and returns an empty QString when the query
    // returns no rows.
    return result.rows.empty() ? QString() : db::readText(result.rows.front().front());
}

json changeOf(const db::Customer &row, std::initializer_list<std::pair<const char *, json>> columns)
{
    // The payload always carries the row's id and businessId. Each given column is then set by
    // key, so a later pair replaces an earlier one with the same key.
    json payload{{"id", row.id.toStdString()}, {"businessId", row.businessId.toStdString()}};
    for (const auto &[key, value] : columns)
        payload[key] = value;
    return payload;
}

} // namespace

// A shared customer's address is changed in the cloud, then an UPDATE of phone and updatedAt is
// pushed. One PATCH and no POST are expected, the address set elsewhere survives, and updatedAt
// arrives as updated_at.
TEST_F(PushTest, AnUpdateChangesOnlyItsColumnsOfTheRowById)
{
    Computer &c = ownerComputer();
    auto values = customer(QStringLiteral("Ana"));
    values.phone = QStringLiteral("0917");
    values.address = QStringLiteral("Old street");
    const auto ana = sharedCustomer(c, values);
    // Another computer changed the address meanwhile.
    server->seedRows(QStringLiteral("customers"), json{{"id", ana.id.toStdString()}, {"address", "New street"}});

    // Counts are reset after sharedCustomer's own push, so its creation POST is not counted
    // against the "never an upsert" check.
    server->resetRequestCounts();
    await(c.engine->addToSyncQueue(QStringLiteral("UPDATE"),
                                   changeOf(ana, {{"phone", "0999"}, {"updatedAt", 1700000500000LL}}), ana.id,
                                   QStringLiteral("customers")));
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0);
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/customers")}), 1);
    EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}), 0)
        << "never an upsert";
    const json cloud = backendRow("customers", ana.id).value();
    EXPECT_EQ(cloud["phone"], "0999");
    EXPECT_EQ(cloud["address"], "New street") << "the other computer's change stands";
    EXPECT_EQ(cloud["updated_at"], 1700000500000LL);
    EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM customers WHERE id = ?", {ana.id}), 1);
}

// Ana's creation is pushed, renamed in the cloud, then queued again as a creation. The repeat
// leaves "Ana Cruz" in place and is removed from the queue, while Ben's new row is inserted whole.
TEST_F(PushTest, ACreationNeverOverwritesTheRowTheCloudHas)
{
    Computer &c = ownerComputer();
    const auto ana = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ana")));
    ASSERT_TRUE(c.pushOnce());
    // Renamed elsewhere; then the same creation goes again (its answer was lost).
    server->seedRows(QStringLiteral("customers"), json{{"id", ana.id.toStdString()}, {"name", "Ana Cruz"}});
    c.queue(QStringLiteral("CREATE"), ana);
    const auto ben = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Ben")));
    ASSERT_TRUE(c.pushOnce());
    EXPECT_EQ(c.queueSize(), 0) << "an ignored creation is done with";
    EXPECT_EQ(backendRow("customers", ana.id).value()["name"], "Ana Cruz");
    EXPECT_EQ(backendRow("customers", ben.id).value()["name"], "Ben") << "a new row is inserted whole";
}

// Three cases change a row the cloud does not show as live: an update or a deletion of a row it
// never had, and an update of a row it holds as deleted. No POST is ever made, nothing is
// recreated and the local row is kept.
TEST_F(PushTest, AChangeOfARowTheCloudDoesNotShowIsClearedWithoutMakingIt)
{
    struct Case {
        const char *name;
        const char *operation;
        std::function<void(const QString &id)> cloud;  // what became of the row in the cloud
        bool cloudDeleted;                             // the row reads back as deleted
    };
    const std::vector<Case> cases{
        {"update of a row gone from the cloud", "UPDATE", [](const QString &) {}, false},
        {"deletion of a row gone from the cloud", "DELETE", [](const QString &) {}, false},
        {"update of a row deleted in the cloud", "UPDATE",
         [this](const QString &id) {
             server->seedRows(QStringLiteral("customers"), json{{"id", id.toStdString()}, {"is_deleted", true}});
         },
         true},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Computer &c = ownerComputer();
        // Known here only; the cloud never had it, or has it deleted.
        auto values = customer(QStringLiteral("Ana"));
        values.phone = QStringLiteral("0917");
        // insertReturning writes only locally and queues nothing. Unless a case queues the
        // creation, the cloud never receives the row.
        const db::Customer ana = await(c.database->insertReturning(values));
        if (testCase.cloudDeleted) {
            // Only the deleted-in-cloud case pushes the creation first, so the seeded is_deleted
            // row has a real row to land on.
            c.queue(QStringLiteral("CREATE"), ana);
            ASSERT_TRUE(c.pushOnce());
        }
        testCase.cloud(ana.id);
        server->resetRequestCounts();
        await(c.engine->addToSyncQueue(QString::fromLatin1(testCase.operation), changeOf(ana, {{"phone", "0999"}}),
                                       ana.id, QStringLiteral("customers")));
        ASSERT_TRUE(c.pushOnce());
        EXPECT_EQ(c.queueSize(), 0);
        EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}), 0);
        // A read-back GET happens once when the write returns no row. When the cloud returns the
        // deleted row, no GET follows.
        EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/customers")}),
                  testCase.cloudDeleted ? 0 : 1)
            << "read back when no row came back";
        const auto cloud = backendRow("customers", ana.id);
        EXPECT_EQ(bool(cloud), testCase.cloudDeleted) << "not made anew";
        if (cloud)
            EXPECT_EQ((*cloud)["is_deleted"], true);
        EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM customers WHERE id = ?", {ana.id}), 1)
            << "the row here stays when the cloud shows none";
    }
}

// A refused update, deletion or creation because of missing rights is dropped. The row is read
// back so the local copy matches the cloud, and the queue moves on. The case with a session that
// stays expired instead keeps both items and ends the run.
TEST_F(PushTest, ARefusalForLackOfRightsDropsTheItemAndReadsTheRowBack)
{
    struct Case {
        const char *name;
        const char *method;
        const char *operation;
        int status;
        QString message;
        int count;     // an expired session is renewed once and the request sent again
        bool dropped;  // else it stays and the run ends
    };
    const std::vector<Case> cases{
        {"update refused", "PATCH", "UPDATE", 403, QStringLiteral("new row violates row-level security policy"), 1,
         true},
        {"deletion refused", "PATCH", "DELETE", 403, QStringLiteral("permission denied for table customers"), 1, true},
        {"refused by the schema's guard of a role", "PATCH", "UPDATE", 403,
         QStringLiteral("Your role cannot change customers here"), 1, true},
        {"creation refused", "POST", "CREATE", 401, QStringLiteral("permission denied for table customers"), 1, true},
        {"a session that stays expired", "PATCH", "UPDATE", 401, QStringLiteral("JWT expired"), 2, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Computer &c = ownerComputer();
        auto values = customer(QStringLiteral("Ana"));
        values.phone = QStringLiteral("0917");
        const auto ana = sharedCustomer(c, values);
        // What this computer did, unpushed, and a later item of another row.
        await(c.database->customSelect(
            QStringLiteral("UPDATE customers SET phone = '0999', is_deleted = ?, sync_status = 'pending' WHERE id = ?"),
            {qint64(QLatin1String(testCase.operation) == QLatin1String("DELETE")), ana.id}));
        await(c.engine->addToSyncQueue(QString::fromLatin1(testCase.operation), changeOf(ana, {{"phone", "0999"}}),
                                       ana.id, QStringLiteral("customers")));
        const auto later = c.write<db::ShopService>(QStringLiteral("CREATE"), service(businessId, "Wash"));
        // A count of 2 for the expired-session case refuses both the first request and its resend,
        // so the item cannot get through.
        server->failNext(DevMatch{QString::fromLatin1(testCase.method), QStringLiteral("/rest/v1/customers")},
                         testCase.count, testCase.status, testCase.message);
        // Counts are reset after the sharedCustomer push, so the GET count below covers only the
        // read-back.
        server->resetRequestCounts();
        ASSERT_TRUE(c.pushOnce());
        if (testCase.dropped) {
            EXPECT_EQ(c.queueSize(), 0) << "the queue keeps moving";
            EXPECT_TRUE(backendRow("shop_services", later.id));
            EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/customers")}), 1);
            // The read-back restored the cloud's phone, "0917", over the refused local "0999".
            EXPECT_EQ(textOf(c, "SELECT phone FROM customers WHERE id = ?", {ana.id}), "0917") << "as the cloud has it";
            EXPECT_EQ(c.scalar("SELECT is_deleted FROM customers WHERE id = ?", {ana.id}), 0);
            EXPECT_EQ(c.scalar("SELECT sync_status = 'synced' FROM customers WHERE id = ?", {ana.id}), 1);
            EXPECT_FALSE(c.engine->waitingForBackend());
        } else {
            EXPECT_EQ(c.queueSize(), 2) << "kept for when the session is renewed";
            EXPECT_FALSE(backendRow("shop_services", later.id)) << "the run ended";
            // The kept item's local edit survives, because no read-back replaced it.
            EXPECT_EQ(textOf(c, "SELECT phone FROM customers WHERE id = ?", {ana.id}), "0999");
        }
    }
}

// Each case makes the customer POST fail with a sign that the backend is unreachable. The run
// stops before the shop service, the engine waits with a retry delay, and once faults are cleared
// the next run sends both items.
TEST_F(PushTest, ARequestThatCannotReachTheBackendEndsTheRun)
{
    struct Case {
        const char *name;
        int status;  // 0: the connection drops
        int count;
        int retryAfterSeconds = -1;  // the backend's Retry-After, when it sends one
    };
    const std::vector<Case> cases{{"dropped connection", 0, 2},      {"unavailable", 503, 1},
                                  {"bad gateway", 502, 1},           {"too many requests", 429, 1},
                                  {"too many requests, with a wait", 429, 1, 7}};
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Computer &c = ownerComputer();
        const auto first = c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("First")));
        const auto later = c.write<db::ShopService>(QStringLiteral("CREATE"), service(businessId, "Wash"));
        // The dropped-connection case arms two failures, and the other cases arm one.
        server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, testCase.count,
                         testCase.status, QStringLiteral("Injected failure"), testCase.retryAfterSeconds);
        server->resetRequestCounts();
        ASSERT_TRUE(c.pushOnce());
        EXPECT_EQ(c.queueSize(), 2);
        EXPECT_EQ(server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/shop_services")}), 0)
            << "nothing after it was tried";
        EXPECT_TRUE(c.engine->waitingForBackend());
        // The expected wait is the larger of retryFirstMs and the Retry-After in milliseconds.
        // Without the header, -1 gives -1000, so retryFirstMs wins. With 7, the wait is 7000
        // whenever retryFirstMs is below that.
        EXPECT_EQ(c.engine->retryWaitMs(), std::max(c.engine->options().retryFirstMs, testCase.retryAfterSeconds * 1000));
        server->clearFaults();
        ASSERT_TRUE(c.pushOnce());
        EXPECT_EQ(c.queueSize(), 0);
        EXPECT_TRUE(backendRow("customers", first.id));
        EXPECT_TRUE(backendRow("shop_services", later.id));
        // A successful run clears the waiting state.
        EXPECT_FALSE(c.engine->waitingForBackend());
    }
}

TEST_F(PushTest, OfflineTheAttemptsAreBoundedAndTheNetworkComingBackSendsAtOnce)
{
    // retryFirstMs 100 and retryMaxMs 400 compress the backoff so that two seconds cover many
    // retries.
    SyncOptions paced = options();
    paced.retryFirstMs = 100;
    paced.retryMaxMs = 400;
    Computer &c = newComputer(paced);
    c.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
    c.engine->init();
    // Channels are joined and the start-up push is done before the outage, so start-up requests do
    // not count as attempts.
    ASSERT_TRUE(waitUntil([&] { return c.channelsJoined() && !c.engine->isSyncing(); }));

    // Two seconds without the backend (a minute, in short retries), with the
    // counter writing all along.
    const DevMatch rest{{}, QStringLiteral("/rest/v1/")};
    // A million failures outlasts any number of requests these two seconds can produce.
    server->failNext(rest, 1000000, 503);
    server->resetRequestCounts();
    QElapsedTimer outage;
    outage.start();
    int written = 0;
    while (outage.elapsed() < 2000) {
        c.write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Customer %1").arg(written++)));
        QTest::qWait(40); // the pace of a busy counter, not a wait for a result
    }
    const int attempts = server->requestCount(rest);
    // 2 s: the first try, then retries after 0.1, 0.2, 0.4, 0.4, 0.4 and 0.4 s,
    // one request each; a request per write or per queued row would be hundreds.
    EXPECT_GE(attempts, 2);
    // The upper bound leaves two requests of slack over the seven in the schedule, for timer
    // lateness.
    EXPECT_LE(attempts, 9) << written << " writes";
    // Every write is still queued, so none was lost or dropped during the outage.
    EXPECT_EQ(c.queueSize(), written);
    EXPECT_TRUE(c.engine->waitingForBackend());

    // The network comes back: the push starts at once, not at the next retry.
    server->clearFaults();
    c.connectivity->report(sync::ConnectivityResult::Online);
    // This is checked right after report with no wait, so the Online report must start the push
    // before it returns.
    EXPECT_TRUE(c.engine->isSyncing());
    EXPECT_TRUE(c.pushedAll());
    // Every customer written during the outage reaches the cloud.
    EXPECT_EQ(server->rows(QStringLiteral("customers")).size(), size_t(written));
    EXPECT_FALSE(c.engine->waitingForBackend());
}
