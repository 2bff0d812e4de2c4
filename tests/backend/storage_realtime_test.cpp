/*
 * Exercises the client's storage buckets and realtime channels against the DevBackend test server,
 * plus that server's state file and its handling of raw HTTP and websocket traffic. Each test gets
 * owners from the fixture, acts through SupabaseClient queries, uploads or channel subscriptions,
 * and waits on the Qt event loop with waitUntil or await until the expected deliveries or states
 * appear. The realtime tests share listen(), which subscribes a channel to one table filtered by
 * business id and appends every change to a ChangeLog. Several tests replace the fixture's server
 * with one that saves to a file, then destroy and restart it to check what the file kept.
 */
#include "backend_fixture.h"
#include "raw_clients.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QWebSocket>
#include <QWebSocketServer>

namespace qv::backend::test {
namespace {

using Match = DevBackend::Match;

TEST_F(BackendTest, StorageUploadAndPublicUrlRoundTrip)
{
    const Owner owner = newOwner(QStringLiteral("img@example.com"));
    const StorageBucket bucket = owner.client->storage().from(QStringLiteral("inventory_images"));
    // The explicit length keeps the bytes after the embedded zero byte, which the plain const
    // char* constructor would cut off, so the round trip also checks binary content.
    const QByteArray bytes("\xff\xd8\xff\xe0 not really a jpeg \x00\x01", 26);
    const QString path = QStringLiteral("inventory/%1_1700000000000.jpg").arg(owner.businessId);

    // The returned key is the bucket name joined to the object path with a slash.
    const QString key = qv::test::await(bucket.upload(path, bytes, QStringLiteral("image/jpeg")));
    EXPECT_EQ(key, QStringLiteral("inventory_images/") + path);

    const QString url = bucket.publicUrl(path);
    // The public URL is built from the server base URL plus
    // /storage/v1/object/public/<bucket>/<path>, and the plain GET below needs no auth headers to
    // fetch it.
    EXPECT_EQ(url, server->baseUrl().toString() + QStringLiteral("/storage/v1/object/public/inventory_images/") + path);
    HttpRequest get;
    get.url = QUrl(url);
    const HttpResponse fetched = qv::test::await(sendHttp(owner.client->network(), get));
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, bytes);

    // Without upsert an existing object is kept; with it, replaced.
    EXPECT_EQ(failureOf(bucket.upload(path, QByteArray("other"))).status(), QStringLiteral("409"));
    qv::test::await(bucket.upload(path, QByteArray("other"), QStringLiteral("image/jpeg"), true));
    EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), path), QByteArray("other"));

    // A local file, as the sync push and the shop profile upload them.
    const QString file = dataDir.filePath(QStringLiteral("logo.png"));
    // The file must be closed, so its bytes are flushed, before uploadFile reads it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("png-bytes");
    out.close();
    const StorageBucket logos = owner.client->storage().from(QStringLiteral("shop_logos"));
    const QString logoPath = QStringLiteral("logo/%1_1700000000000.jpg").arg(owner.businessId);
    qv::test::await(logos.uploadFile(logoPath, file));
    EXPECT_EQ(server->storedObject(QStringLiteral("shop_logos"), logoPath), QByteArray("png-bytes"));
    // A local file that cannot be read fails on the client side as InvalidRequest rather than as a
    // server status.
    EXPECT_EQ(failureOf(logos.uploadFile(QStringLiteral("logo/x.jpg"), dataDir.filePath(QStringLiteral("missing.jpg"))))
                  .kind(),
              BackendException::Kind::InvalidRequest);

    // Paths cannot leave their bucket; anonymous uploads are refused.
    for (const QString &bad : {QStringLiteral("../shop_logos/x.jpg"), QStringLiteral("a//b.jpg"), QStringLiteral("")})
        EXPECT_EQ(failureOf(bucket.upload(bad, QByteArray("x"))).kind(), BackendException::Kind::InvalidRequest);
    // With persistSession off the new client does not pick up the owner's saved session, so its
    // upload carries no user token and the server answers 403.
    BackendConfig signedOut = config();
    signedOut.persistSession = false;
    SupabaseClient anonymous{signedOut};
    EXPECT_EQ(failureOf(anonymous.storage().from(QStringLiteral("shop_logos")).upload(QStringLiteral("a.jpg"), "x")).status(),
              QStringLiteral("403"));
}

// Collects the changes a channel delivers, in arrival order; listen() captures it by reference, so
// it must outlive any delivery to that channel.
struct ChangeLog {
    std::vector<PostgresChange> changes;
};

// Creates or replaces the channel named "public:<table>", which the server sees as topic
// "realtime:public:<table>", filters rows with business_id=eq.<id>, and starts the join without
// waiting for it; callers wait for Joined themselves.
RealtimeChannel *listen(SupabaseClient &client, const QString &table, const QString &businessId, ChangeLog &log)
{
    RealtimeChannel *channel = client.realtime().channel(QStringLiteral("public:") + table);
    channel->onPostgresChanges(PostgresChangesFilter{table, QStringLiteral("business_id=eq.") + businessId},
                               [&log](const PostgresChange &change) { log.changes.push_back(change); });
    channel->subscribe();
    return channel;
}

TEST_F(BackendTest, RealtimeDeliversChangesOnlyToTheMatchingBusiness)
{
    const Owner a = newOwner(QStringLiteral("ra@example.com"));
    const Owner b = newOwner(QStringLiteral("rb@example.com"));
    ChangeLog logA, logB, customersA;
    RealtimeChannel *ordersA = listen(*a.client, QStringLiteral("orders"), a.businessId, logA);
    RealtimeChannel *ordersB = listen(*b.client, QStringLiteral("orders"), b.businessId, logB);
    RealtimeChannel *other = listen(*a.client, QStringLiteral("customers"), a.businessId, customersA);
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return ordersA->state() == RealtimeChannel::State::Joined && ordersB->state() == RealtimeChannel::State::Joined
            && other->state() == RealtimeChannel::State::Joined;
    }));
    // Three channels from two clients use two connections, so a client's channels share one
    // socket.
    EXPECT_EQ(server->realtimeConnectionCount(), 2);

    qv::test::await(a.client->from(QStringLiteral("orders")).upsert(order(QStringLiteral("o1"), a.businessId)).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return logA.changes.size() == 1; }));
    EXPECT_EQ(logA.changes[0].event, ChangeEvent::Insert);
    EXPECT_EQ(logA.changes[0].table, QStringLiteral("orders"));
    // The update and delete below rely on this insert having set total_amount to 1000, which shows
    // up again as the old row value.
    EXPECT_EQ(logA.changes[0].newRow["total_amount"], 1000);

    qv::test::await(a.client->from(QStringLiteral("orders"))
                        .update(json{{"total_amount", 1500}})
                        .eq(QStringLiteral("id"), QStringLiteral("o1"))
                        .execute());
    qv::test::await(a.client->from(QStringLiteral("orders")).remove().eq(QStringLiteral("id"), QStringLiteral("o1")).execute());
    // The update and the delete are awaited one after the other, so their changes arrive in that
    // order as entries 1 and 2.
    ASSERT_TRUE(qv::test::waitUntil([&] { return logA.changes.size() == 3; }));
    EXPECT_EQ(logA.changes[1].event, ChangeEvent::Update);
    EXPECT_EQ(logA.changes[1].newRow["total_amount"], 1500);
    EXPECT_EQ(logA.changes[1].oldRow["total_amount"], 1000);
    EXPECT_EQ(logA.changes[2].event, ChangeEvent::Delete);
    EXPECT_EQ(logA.changes[2].oldRow["id"], "o1");

    // B's own write reaches B, and only B.
    qv::test::await(b.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("o2"), b.businessId)).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return logB.changes.size() == 1; }));
    EXPECT_EQ(logB.changes[0].newRow["id"], "o2");
    // Lets any stray delivery to A still queued on the event loop run before A's count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(logA.changes.size(), 3u);
    EXPECT_TRUE(customersA.changes.empty());

    // A channel of the same name replaces the earlier one.
    ChangeLog replaced;
    RealtimeChannel *again = listen(*a.client, QStringLiteral("orders"), a.businessId, replaced);
    ASSERT_TRUE(qv::test::waitUntil([&] { return again->state() == RealtimeChannel::State::Joined; }));
    // Two channels remain: the replaced orders channel and the customers one, not three.
    EXPECT_EQ(a.client->realtime().channels().size(), 2);
    qv::test::await(a.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("o3"), a.businessId)).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return replaced.changes.size() == 1; }));
    // The replaced channel's log stays at its three entries, so the old callback no longer runs.
    EXPECT_EQ(logA.changes.size(), 3u);
}

TEST_F(BackendTest, RealtimeRefusesAnotherBusinessesChannel)
{
    const Owner a = newOwner(QStringLiteral("ja@example.com"));
    const Owner b = newOwner(QStringLiteral("jb@example.com"));
    ChangeLog log;
    // A's client asks for B's business id, which the server refuses with a channelError instead of
    // joining.
    RealtimeChannel *channel = listen(*a.client, QStringLiteral("orders"), b.businessId, log);
    QString reason;
    QObject::connect(channel, &RealtimeChannel::channelError, [&reason](const QString &r) { reason = r; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return !reason.isEmpty(); }));
    EXPECT_NE(channel->state(), RealtimeChannel::State::Joined);
    qv::test::await(b.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("ob"), b.businessId)).execute());
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.changes.empty());
    // Removes the refused channel so it does not keep retrying after the test ends.
    a.client->realtime().removeAllChannels();
}

TEST_F(BackendTest, RealtimeReconnectsAndRejoinsAfterADroppedSocket)
{
    const Owner owner = newOwner(QStringLiteral("rc@example.com"));
    ChangeLog log;
    RealtimeChannel *channel = listen(*owner.client, QStringLiteral("payments"), owner.businessId, log);
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));

    int reconnects = 0;
    QObject::connect(&owner.client->realtime(), &RealtimeClient::connected, [&reconnects] { ++reconnects; });
    // The server closes every realtime socket; the two waits below need the channel first to leave
    // Joined and then to come back to it.
    server->dropRealtimeSockets();
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() != RealtimeChannel::State::Joined; }));
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
    EXPECT_EQ(reconnects, 1);
    // The rejoin replaces the earlier subscription on the server instead of adding a second one.
    EXPECT_EQ(server->realtimeSubscriptionCount(QStringLiteral("realtime:public:payments")), 1);

    // The rejoin carries the current token: refreshed in between, it still works.
    qv::test::await(owner.client->auth().refreshSession());
    server->dropRealtimeSockets();
    ASSERT_TRUE(qv::test::waitUntil([&] { return reconnects == 2 && channel->state() == RealtimeChannel::State::Joined; }));

    qv::test::await(owner.client->from(QStringLiteral("payments"))
                        .insert(json{{"id", "p1"},
                                     {"business_id", owner.businessId.toStdString()},
                                     {"order_id", "o1"},
                                     {"amount", 500},
                                     {"method", "cash"},
                                     {"payment_date", 1700000000000LL},
                                     {"recorded_by", "u1"}})
                        .execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return log.changes.size() == 1; }));
    EXPECT_EQ(log.changes[0].newRow["amount"], 500);
}

TEST_F(BackendTest, RealtimeRejoinsWhenTheServerComesBackWithItsState)
{
    // A stand-in that keeps its state in a file, so a restart keeps accounts,
    // sessions and rows.
    DevBackend::Options options;
    options.statePath = dataDir.filePath(QStringLiteral("devbackend.json"));
    // Replaces the fixture's server with one that loads and saves its state in this file.
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    const Owner owner = newOwner(QStringLiteral("away@example.com"));
    ChangeLog log;
    RealtimeChannel *channel = listen(*owner.client, QStringLiteral("expenses"), owner.businessId, log);
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));

    // Port and anon key are kept so the restarted server listens at the same address the client
    // already uses.
    const quint16 port = server->port();
    const QString key = server->anonKey();
    server.reset();
    // Destroying the server closes the socket and the channel must end in Errored, not stay
    // Joined.
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Errored; }));
    // The state file holds accounts and sessions, so neither group nor others may read it.
    EXPECT_EQ(QFileInfo(options.statePath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // Without the same port the client, whose base URL is fixed, could not reach the restarted
    // server.
    options.port = port;
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    // The anon key comes back from the state file rather than being generated anew.
    EXPECT_EQ(server->anonKey(), key);
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));

    qv::test::await(owner.client->from(QStringLiteral("expenses"))
                        .insert(json{{"id", "e1"},
                                     {"business_id", owner.businessId.toStdString()},
                                     {"amount", 250},
                                     {"category", "water"},
                                     {"expense_date", 1700000000000LL},
                                     {"recorded_by", owner.userId.toStdString()}})
                        .execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return log.changes.size() == 1; }));
    // One business after the restart shows the state was reloaded without adding a second copy.
    EXPECT_EQ(server->rows(QStringLiteral("businesses")).size(), 1u);
}

TEST_F(BackendTest, TheStateFileKeepsUpWithWritesThatNeverPause)
{
    DevBackend::Options options;
    options.statePath = dataDir.filePath(QStringLiteral("devbackend.json"));
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    const Owner owner = newOwner(QStringLiteral("busy@example.com"));

    // The ids of the expenses stored in the state file as it is on disk now.
    const auto saved = [&] {
        QSet<QString> ids;
        QFile file(options.statePath);
        if (!file.open(QIODevice::ReadOnly))
            return ids;
        // json::parse throws on a truncated file, so this line alone checks that each save
        // replaces the file whole.
        const json state = json::parse(file.readAll().toStdString());  // never half written
        for (const json &row : state["tables"]["expenses"])
            ids.insert(QString::fromStdString(row["id"].get<std::string>()));
        return ids;
    };

    // Each write is sent as soon as the one before it was answered.
    QStringList acknowledged;
    bool stop = false;
    // Each loop step awaits its insert before starting the next, so acknowledged lists ids in
    // answer order and holds only answered writes; stop is read only at the top, so an insert
    // already in flight finishes.
    auto write = [&]() -> QCoro::Task<> {
        for (int i = 0; !stop; ++i) {
            const QString id = QStringLiteral("e%1").arg(i);
            auto insert = owner.client->from(QStringLiteral("expenses"))
                              .insert(json{{"id", id.toStdString()},
                                           {"business_id", owner.businessId.toStdString()},
                                           {"amount", 100 + i},
                                           {"category", "water"},
                                           {"expense_date", 1700000000000LL},
                                           {"recorded_by", owner.userId.toStdString()}})
                              .execute();
            co_await std::move(insert);
            acknowledged << id;
        }
    };
    // The task is kept in writing so the loop can be awaited to its end after stop is set.
    auto writing = write();
    ASSERT_TRUE(qv::test::waitUntil([&] { return acknowledged.size() >= 20; }));
    // Snapshot of the first twenty or more answered ids; later ids are checked only after the
    // writes stop.
    const QStringList early = acknowledged;
    // While the writes go on, the file comes to hold what was answered early on.
    EXPECT_TRUE(qv::test::waitUntil([&] {
        const QSet<QString> ids = saved();
        return std::all_of(early.begin(), early.end(), [&](const QString &id) { return ids.contains(id); });
    }, 15000)) << "written " << acknowledged.size() << ", none of them saved";
    // A quick save can come before the next answer: the writes go on all the same.
    EXPECT_TRUE(qv::test::waitUntil([&] { return acknowledged.size() > early.size(); })) << "the writes went on meanwhile";
    stop = true;
    // Awaiting the task lets the last in-flight insert finish and be added to acknowledged before
    // the final check.
    qv::test::await(std::move(writing));
    // And once they stop, every answered write.
    EXPECT_TRUE(qv::test::waitUntil([&] {
        const QSet<QString> ids = saved();
        return std::all_of(acknowledged.begin(), acknowledged.end(), [&](const QString &id) { return ids.contains(id); });
    }, 15000));
}

// The expense ids in the state file as it is on disk now.
QSet<QString> savedExpenses(const QString &statePath)
{
    QSet<QString> ids;
    QFile file(statePath);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    // A missing file gives an empty set, but a file that exists and cannot be parsed throws.
    const json state = json::parse(file.readAll().toStdString());
    for (const json &row : state["tables"]["expenses"])
        ids.insert(QString::fromStdString(row["id"].get<std::string>()));
    return ids;
}

TEST_F(BackendTest, AnAnsweredWriteIsInTheStateFileBeforeItsAnswer)
{
    DevBackend::Options options;
    options.statePath = dataDir.filePath(QStringLiteral("devbackend.json"));
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    const Owner owner = newOwner(QStringLiteral("durable@example.com"));
    // Twenty writes, each checked against the file as soon as its answer arrives, so saving must
    // happen before the reply and not on a later timer.
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        qv::test::await(owner.client->from(QStringLiteral("expenses"))
                            .insert(json{{"id", id.toStdString()},
                                         {"business_id", owner.businessId.toStdString()},
                                         {"amount", 100 + i},
                                         {"category", "water"},
                                         {"expense_date", 1700000000000LL},
                                         {"recorded_by", owner.userId.toStdString()}})
                            .execute());
        // Killed now, the stand-in would still have it: the file holds it.
        EXPECT_TRUE(savedExpenses(options.statePath).contains(id)) << id.toStdString();
    }
    // Reads are not held back by saves.
    EXPECT_NO_THROW(qv::test::await(owner.client->from(QStringLiteral("expenses")).select().execute()));
}

TEST_F(BackendTest, AContentTypeThatIsNotPlainAsciiIsRefusedAndTheStateStillSaves)
{
    DevBackend::Options options;
    options.statePath = dataDir.filePath(QStringLiteral("devbackend.json"));
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    const Owner owner = newOwner(QStringLiteral("types@example.com"));
    const QByteArray token = owner.client->auth().currentSession()->accessToken.toUtf8();
    const QString objectPath = QStringLiteral("inventory/%1_1.jpg").arg(owner.businessId);
    // Each case is a Content-Type the server must refuse with 400 before storing anything.
    const struct {
        const char *what;
        QByteArray type;
    } cases[] = {
        {"a byte above ASCII", "image/\xff" "jpeg"},
        {"a control byte", "image/jpeg\x01"},
        {"a carriage return that would start a header of its own", "image/jpeg\rX-Injected: 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh raw connection per case, so a refused request cannot affect the next one.
        RawHttp raw(*server);
        ASSERT_TRUE(raw.connected());
        // The request is written by hand to put bytes on the wire that the client library's own
        // header handling would not let through; Content-Length 4 matches the four body bytes.
        raw.send("POST /storage/v1/object/inventory_images/" + objectPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "apikey: " + server->anonKey().toUtf8() + "\r\nAuthorization: Bearer " + token + "\r\n"
                 "Content-Type: " + c.type + "\r\nContent-Length: 4\r\n\r\njpeg");
        EXPECT_EQ(raw.status(), 400) << raw.received.left(300).toStdString();
        // Nothing is stored under the path for any refused type, so the later upload below is the
        // first object there.
        EXPECT_TRUE(server->storedObject(QStringLiteral("inventory_images"), objectPath).isEmpty());
    }

    // Bytes that are not UTF-8 reach the state another way (a hook): the
    // save, on its timer too, writes them rather than stop.
    server->createUser(QStringLiteral("bytes@example.com"), QStringLiteral("secret123"),
                       json{{"full_name", std::string("Ana \xff")}});
    // The timed save must write the file with the user whose name is not valid UTF-8, rather than
    // failing and stopping the saves.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        QFile file(options.statePath);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("bytes@example.com");
    }));
    const StorageBucket bucket = owner.client->storage().from(QStringLiteral("inventory_images"));
    // A valid upload after the refused ones, so the reload below has an object to check.
    qv::test::await(bucket.upload(objectPath, QByteArray("jpeg"), QStringLiteral("image/jpeg")));
    // An explicit save returns true even with the non-UTF-8 name in the state.
    ASSERT_TRUE(server->saveState());

    server.reset();
    // The new server is not started; storedObject reads what was loaded from the file.
    server = std::make_unique<DevBackend>(options);
    EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), objectPath), QByteArray("jpeg"));
}

} // namespace
} // namespace qv::backend::test

namespace qv::backend::test {
namespace {

TEST_F(BackendTest, UnansweredHeartbeatDropsAndReopensTheSocket)
{
    const Owner owner = newOwner(QStringLiteral("hb@example.com"));
    BackendConfig quick = config();
    // A 40 ms heartbeat makes an unanswered heartbeat drop the socket within a short wait.
    quick.realtimeHeartbeatMs = 40;
    // The new client restores the owner's saved session, so the channel joins as the owner.
    SupabaseClient &client = newClient(quick);  // the owner's session, restored
    ChangeLog log;
    RealtimeChannel *channel = listen(client, QStringLiteral("branches"), owner.businessId, log);
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));

    int drops = 0;
    QObject::connect(&client.realtime(), &RealtimeClient::disconnected, [&drops] { ++drops; });
    // With heartbeats unanswered the client must close the socket itself, counted by disconnected.
    server->setAnswerHeartbeats(false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return drops >= 1; }));
    server->setAnswerHeartbeats(true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
    // Drops counted up to here belong to the silent period; any later drop would mean answered
    // heartbeats still closed the socket.
    const int dropsWhileHealthy = drops;

    qv::test::await(client.from(QStringLiteral("branches"))
                        .insert(json{{"id", "b1"}, {"business_id", owner.businessId.toStdString()}, {"name", "North"}})
                        .execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return log.changes.size() == 1; }));
    EXPECT_EQ(drops, dropsWhileHealthy) << "answered heartbeats keep the socket";
}

// The server joins the channel but cannot set up its row changes (a system
// message says so, with no join reference): the channel fails and is joined
// again, waiting longer after each such join, until the changes are set up.
// A join after such a failure counts only once the server confirms them.
TEST_F(BackendTest, AChannelWhoseChangesCouldNotBeSetUpFailsAndJoinsAgain)
{
    const Owner owner = newOwner(QStringLiteral("cs@example.com"));
    const QString topic = QStringLiteral("realtime:public:orders");
    // The server reports a changes failure on two joins of this topic, so the channel fails twice
    // before a join is confirmed.
    server->failChangesOnJoin(topic, 2);
    ChangeLog log;
    RealtimeChannel *channel = listen(*owner.client, QStringLiteral("orders"), owner.businessId, log);
    QStringList reasons;
    QObject::connect(channel, &RealtimeChannel::channelError, [&reasons](const QString &r) { reasons << r; });
    int joinedTimes = 0;
    QObject::connect(channel, &RealtimeChannel::subscribed, [&joinedTimes] { ++joinedTimes; });
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> failedAt, joiningAt;
    // Timestamps of each failure and each join start, measured from the clock started above, for
    // the delay check below.
    QObject::connect(channel, &RealtimeChannel::stateChanged, [&](RealtimeChannel::State state) {
        if (state == RealtimeChannel::State::Errored)
            failedAt.push_back(clock.elapsed());
        else if (state == RealtimeChannel::State::Joining)
            joiningAt.push_back(clock.elapsed());
    });
    ASSERT_TRUE(qv::test::waitUntil([&] { return reasons.size() == 2; }));
    EXPECT_TRUE(reasons.front().contains(QLatin1String("Unable to subscribe to changes")));
    ASSERT_TRUE(qv::test::waitUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
    EXPECT_EQ(reasons.size(), 2);
    ASSERT_EQ(failedAt.size(), 2u);
    // Three join starts at least: the first join and one rejoin after each failure.
    ASSERT_GE(joiningAt.size(), 3u);
    // The third join starts more than 75 ms after the second failure, so the wait grows after each
    // failure.
    EXPECT_GT(joiningAt[2] - failedAt[1], 75) << "the second rejoin waits past the first delay";
    // Repeated joins leave one subscription on the server, not one per attempt.
    EXPECT_EQ(server->realtimeSubscriptionCount(topic), 1);
    // The first join, answered before its failure, and the confirmed one;
    // the failed join after the first failure never counted.
    EXPECT_EQ(joinedTimes, 2);

    qv::test::await(owner.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("o1"), owner.businessId)).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return log.changes.size() == 1; }));
}

// A server that reports the changes before or after the join's own answer,
// or not at all. A failure before the answer fails that join, and its late
// "ok" is not taken; after it, a join answered "ok" without the changes
// confirmed stays joining and ends in its time-out; a confirmation before
// the answer counts as one after it does.
TEST_F(BackendTest, AChangesFailureBeforeTheJoinsAnswerFailsThatJoin)
{
    // A bare websocket server answering only joins, scripted by join count, in place of
    // DevBackend.
    QWebSocketServer fake(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost));
    int joins = 0;
    std::vector<std::unique_ptr<QWebSocket>> peers;
    QObject::connect(&fake, &QWebSocketServer::newConnection, [&] {
        QWebSocket *peer = fake.nextPendingConnection();
        // The vector owns the accepted sockets, so they stay open for the rest of the test.
        peers.emplace_back(peer);
        QObject::connect(peer, &QWebSocket::textMessageReceived, [&joins, peer](const QString &text) {
            const json message = json::parse(text.toStdString());
            // Only join messages are answered; heartbeats and anything else get no reply.
            if (message["event"] != "phx_join")
                return;
            ++joins;
            const json topic = message["topic"];
            // The join answer echoes the join's ref so the client can match it to that join.
            const json ok{{"topic", topic},
                          {"event", "phx_reply"},
                          {"ref", message["ref"]},
                          {"payload", {{"status", "ok"}, {"response", {{"postgres_changes", json::array()}}}}}};
            // A system message with a null ref, not tied to any join, that reports the changes
            // status for the topic.
            const auto changes = [&topic](const char *status) {
                return json{{"topic", topic},
                            {"event", "system"},
                            {"ref", nullptr},
                            {"payload", {{"extension", "postgres_changes"}, {"status", status}, {"message", "No slot"}}}};
            };
            const auto send = [peer](const json &m) { peer->sendTextMessage(QString::fromStdString(m.dump())); };
            // First join: failure then a late "ok"; second: "ok" alone, which the 300 ms time-out
            // ends; third: confirmation then "ok", which joins.
            if (joins == 1) {
                send(changes("error"));  // before the answer
                send(ok);
            } else if (joins == 2) {
                send(ok);  // never confirmed
            } else {
                send(changes("ok"));  // confirmed before the answer
                send(ok);
            }
        });
    });
    BackendConfig cfg = config();
    cfg.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(fake.serverPort()));
    cfg.persistSession = false;
    // A short join time-out lets the unconfirmed second join fail within the test's wait.
    cfg.realtimeJoinTimeoutMs = 300;
    SupabaseClient client{cfg};
    RealtimeChannel *channel = client.realtime().channel(QStringLiteral("public:orders"));
    // An empty filter subscribes to the whole table; the callback ignores changes.
    channel->onPostgresChanges(PostgresChangesFilter{QStringLiteral("orders"), {}}, [](const PostgresChange &) {});
    QStringList reasons;
    QObject::connect(channel, &RealtimeChannel::channelError, [&reasons](const QString &r) { reasons << r; });
    int joinedTimes = 0;
    QObject::connect(channel, &RealtimeChannel::subscribed, [&joinedTimes] { ++joinedTimes; });
    std::vector<RealtimeChannel::State> states;
    QObject::connect(channel, &RealtimeChannel::stateChanged, [&states](RealtimeChannel::State s) { states.push_back(s); });
    channel->subscribe();
    ASSERT_TRUE(qv::test::waitUntil([&] { return joins == 3 && channel->state() == RealtimeChannel::State::Joined; }));
    // Only the first join reports a reason; the second join's time-out changes the state but adds
    // no channelError.
    EXPECT_EQ(reasons, QStringList{QStringLiteral("No slot")});
    EXPECT_EQ(joinedTimes, 1) << "neither the first join's late answer nor the unconfirmed join is taken";
    using S = RealtimeChannel::State;
    // Each failed join passes through Errored before the next Joining, and Joined comes only from
    // the third, confirmed join.
    EXPECT_EQ(states, (std::vector<S>{S::Joining, S::Errored, S::Joining, S::Errored, S::Joining, S::Joined}));
    // Removes the channel before the fake server and its sockets go out of scope.
    client.realtime().removeAllChannels();
}

} // namespace
} // namespace qv::backend::test
