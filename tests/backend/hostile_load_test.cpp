/*
 * Checks that a local development backend refuses oversized, malformed, slow and flooding traffic
 * from the request head or frame header, without waiting for data that never comes, and keeps
 * serving other clients afterwards. HostileLoadTest rebuilds the server with chosen options,
 * assembles raw HTTP heads and hand-made websocket upgrades, and drives RawHttp and RawSocket
 * connections byte by byte, checking status codes, close codes and connection counts. restart must
 * run before any raw connection is opened, since it replaces the server those connections attach
 * to. The DevStore tests exercise in-list filtering and write atomicity directly on the store, and
 * a final fixture test checks which membership roles may be stored.
 */
#include "backend_fixture.h"
#include "raw_clients.h"

#include "devbackend/dev_store.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtEndian>

namespace qv::backend::test {
namespace {

using qv::devbackend::Actor;
using qv::devbackend::DevStore;
using qv::devbackend::DevError;
using qv::devbackend::Query;

// The stand-in with small caps, so refusals are provoked with small sizes.
class HostileLoadTest : public BackendTest {
protected:
    // Clears the fixture's clients first, then replaces the running server with one built from
    // options; the assertion stops the test if the new instance fails to start.
    void restart(const DevBackend::Options &options)
    {
        clients.clear();
        server = std::make_unique<DevBackend>(options);
        ASSERT_TRUE(server->start());
    }
    // Caps sit at round sizes so each case can cross one by a single byte, e.g. a declared length
    // of 4097 against the 4096-byte REST cap, or 8193 against the 8192-byte storage cap.
    static DevBackend::Options smallCaps()
    {
        DevBackend::Options options;
        options.maxRestBody = 4096;
        options.maxStorageBody = 8192;
        options.maxSocketMessage = 4096;
        return options;
    }
    QByteArray head(const QByteArray &method, const QByteArray &path, const QByteArray &key,
                    const QByteArray &extra) const
    {
        QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!key.isEmpty())
            text += "apikey: " + key + "\r\n";
        return text + extra + "\r\n";
    }
    // A realtime request on a websocket made by hand, for frames no client sends.
    bool handshake(RawHttp &raw) const
    {
        // The anon key is percent-encoded because it travels in the query string of the upgrade
        // request.
        raw.send("GET /realtime/v1/websocket?apikey=" + QUrl::toPercentEncoding(server->anonKey())
                 + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // Status 101 means the upgrade was accepted and the socket now carries websocket frames.
        return raw.status() == 101;
    }
};

TEST_F(HostileLoadTest, BodiesAreRefusedFromTheirHeadBeforeAnyIsRead)
{
    restart(smallCaps());
    const QByteArray key = server->anonKey().toUtf8();
    struct Case {
        const char *name;
        QByteArray method;
        QByteArray path;
        QByteArray key;
        QByteArray extra;  // further header lines
        QByteArray body;   // sent after the head; most cases send none of it
        int status;
    };
    // The no-key case declares 2 GB yet expects 401, so the key is checked before the size; the
    // exactly-at-cap body is "{" plus 4094 spaces plus "}", 4096 bytes, which is read and reaches
    // the handler instead of being refused for size.
    const std::vector<Case> cases{
        {"2 GB declared", "POST", "/rest/v1/orders", key, "Content-Length: 2147483648\r\n", {}, 413},
        {"more digits than any size", "POST", "/rest/v1/orders", key, "Content-Length: 99999999999999999999\r\n", {}, 413},
        {"no key", "POST", "/rest/v1/orders", {}, "Content-Length: 2147483648\r\n", {}, 401},
        {"wrong key", "POST", "/rest/v1/orders", "nope", "Content-Length: 100\r\n", {}, 401},
        {"sign-up over the cap", "POST", "/auth/v1/signup", key, "Content-Length: 4097\r\n", {}, 413},
        {"upload over the storage cap", "POST", "/storage/v1/object/inventory_images/x/y.jpg", key,
         "Content-Length: 8193\r\n", {}, 413},
        {"upload without a key", "POST", "/storage/v1/object/inventory_images/x/y.jpg", {},
         "Content-Length: 10\r\n", {}, 401},
        {"two different sizes", "POST", "/rest/v1/orders", key, "Content-Length: 4\r\nContent-Length: 9\r\n", {}, 400},
        // At the cap the body is read and the request handled as ever.
        {"body of exactly the cap", "PATCH", "/rest/v1/orders", key, "Content-Length: 4096\r\n",
         "{" + QByteArray(4094, ' ') + "}", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp raw(*server);
        ASSERT_TRUE(raw.connected());
        raw.send(head(c.method, c.path, c.key, c.extra) + c.body);
        EXPECT_EQ(raw.status(), c.status) << raw.received.left(300).toStdString();
        // Only the cases that sent a head alone are required to be closed; the at-cap case sent
        // its whole body and may keep the connection.
        if (c.body.isEmpty()) {
            EXPECT_TRUE(raw.closedByServer()) << "a refused body is not waited for";
        }
    }

    // A chunked body is counted as it comes: refused once past the cap,
    // though it never ends.
    RawHttp chunked(*server);
    ASSERT_TRUE(chunked.connected());
    // Each chunk declares hex 400, that is 1024 bytes, and no terminating zero chunk is ever sent;
    // four chunks reach exactly 4096 and the fifth brings the count to 5120, past the cap, so a
    // 413 must come while the body is still open.
    chunked.send(head("POST", "/rest/v1/orders", key, "Transfer-Encoding: chunked\r\n"));
    for (int i = 0; i < 6; ++i)
        chunked.send("400\r\n" + QByteArray(1024, 'x') + "\r\n");
    EXPECT_EQ(chunked.status(), 413);
    EXPECT_TRUE(chunked.closedByServer());

    // A chunked body within the cap is put together and handled.
    RawHttp small(*server);
    ASSERT_TRUE(small.connected());
    // The two one-byte chunks join into the body "{}", followed by the zero chunk that ends the
    // body.
    small.send(head("PATCH", "/rest/v1/orders", key, "Transfer-Encoding: chunked\r\n")
               + "1\r\n{\r\n1\r\n}\r\n0\r\n\r\n");
    EXPECT_EQ(small.status(), 400);
    // The reassembled body reaches the handler, which answers with this code, so the chunked
    // framing itself was accepted.
    EXPECT_TRUE(small.received.contains("21000")) << small.received.toStdString();

    // The program's own client reads the refusal as an answer, not a broken
    // connection, though its upload was not read; and the stand-in goes on
    // serving.
    const Owner owner = newOwner(QStringLiteral("after-refusals@example.com"));
    // A 256 KiB upload is far over the 8192-byte storage cap; the client must report the 413
    // status rather than a transport error.
    const BackendException upload = failureOf(owner.client->storage()
                                                  .from(QStringLiteral("inventory_images"))
                                                  .upload(QStringLiteral("inventory/%1_1.jpg").arg(owner.businessId),
                                                          QByteArray(256 * 1024, 'x')));
    EXPECT_EQ(upload.status(), QStringLiteral("413"));
    json big = order(QStringLiteral("big"), owner.businessId);
    // 8192 characters in one field push the JSON body past the 4096-byte REST cap, so the insert
    // is refused for size.
    big["special_instructions"] = std::string(8192, 'x');
    EXPECT_EQ(failureOf(owner.client->from(QStringLiteral("orders")).insert(big).execute()).status(), QStringLiteral("413"));
    EXPECT_NO_THROW(qv::test::await(owner.client->from(QStringLiteral("orders")).select().execute()));
    // Neither refused insert stored a row.
    EXPECT_TRUE(server->rows(QStringLiteral("orders")).empty());
}

TEST_F(HostileLoadTest, OversizedRealtimeFramesEndOnlyTheirOwnConnection)
{
    restart(smallCaps());
    RawSocket bystander(*server);
    ASSERT_TRUE(bystander.connected());

    // A whole message over the cap.
    RawSocket big(*server);
    ASSERT_TRUE(big.connected());
    // 64 KiB in one message is sixteen times the 4096-byte socket cap, which the server answers
    // with the too-much-data close code.
    big.send(QByteArray(64 * 1024, 'x'));
    ASSERT_TRUE(qv::test::waitUntil([&] { return big.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(big.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_TRUE(bystander.alive(1));

    // A frame declaring 300 MB of which nothing follows: refused from its
    // header, not waited for (the idle time-out is the default minute).
    RawHttp raw(*server);
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(handshake(raw));
    // Per the websocket framing standard, 0x81 marks a final text frame and 0xff sets the mask bit
    // with length marker 127, meaning an 8-byte big-endian length follows.
    QByteArray frame("\x81\xff", 2);
    uchar length[8];
    // 300 MiB, that is 314572800 bytes, written big-endian into the extended length field.
    qToBigEndian<quint64>(300ULL * 1024 * 1024, length);
    frame += QByteArray(reinterpret_cast<const char *>(length), 8);
    frame += QByteArray("\x01\x02\x03\x04", 4);  // mask
    // Only a few payload bytes follow, so a server that waited for the declared length would never
    // act.
    frame += "{\"topic\"";
    raw.send(frame);
    EXPECT_TRUE(raw.closedByServer());
    EXPECT_TRUE(bystander.alive(2));
    // Only the bystander remains; the whole-message and the declared-length connections have both
    // been dropped.
    EXPECT_EQ(server->realtimeConnectionCount(), 1);
}

TEST_F(HostileLoadTest, IdleConnectionsAreClosedAndAFloodCannotCrowdOutClients)
{
    DevBackend::Options options;
    options.idleTimeoutMs = 300;
    options.maxConnections = 16;
    restart(options);

    std::vector<std::unique_ptr<RawHttp>> flood;
    // 40 connections against a cap of 16, so at least 24 cannot all stay open.
    for (int i = 0; i < 40; ++i)
        flood.push_back(std::make_unique<RawHttp>(*server));
    // A connection still in the middle of connecting counts as unsettled; once every one is either
    // open or closed, the cap can be checked.
    const auto settled = [&] {
        return std::all_of(flood.begin(), flood.end(), [](const auto &raw) {
            return raw->socket.state() == QAbstractSocket::ConnectedState
                || raw->socket.state() == QAbstractSocket::UnconnectedState;
        });
    };
    ASSERT_TRUE(qv::test::waitUntil(settled));
    EXPECT_LE(server->openConnectionCount(), options.maxConnections);

    // A client still gets through: the longest idle connections make room.
    const Owner owner = newOwner(QStringLiteral("flood@example.com"));
    // The owner's request must be served even with every slot full of silent connections, which
    // needs one of them to be dropped.
    EXPECT_NO_THROW(qv::test::await(owner.client->from(QStringLiteral("orders")).select().execute()));
    EXPECT_LE(server->openConnectionCount(), options.maxConnections);

    // The silent ones are all closed in the end.
    EXPECT_TRUE(qv::test::waitUntil([&] {
        return std::all_of(flood.begin(), flood.end(), [](const auto &raw) {
            return raw->socket.state() == QAbstractSocket::UnconnectedState;
        });
    }));

    // A realtime socket that goes quiet is closed; one that keeps sending
    // heartbeats is not.
    RawSocket quiet(*server);
    RawSocket chatty(*server);
    ASSERT_TRUE(quiet.connected());
    ASSERT_TRUE(chatty.connected());
    // Each poll sends chatty a heartbeat with the next number until quiet is closed by the idle
    // time-out, so chatty is never idle for 300 ms.
    int beat = 0;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        EXPECT_TRUE(chatty.alive(beat++));
        return quiet.socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(chatty.socket.state(), QAbstractSocket::ConnectedState);
    // Only chatty is left among the realtime connections.
    EXPECT_EQ(server->realtimeConnectionCount(), 1);
}

TEST_F(HostileLoadTest, ARequestSentTooSlowlyIsClosedWhenItsTimeIsUp)
{
    DevBackend::Options options;
    options.requestTimeoutMs = 400;  // the idle time-out stays the default minute
    restart(options);
    const QByteArray key = server->anonKey().toUtf8();
    // The trickled part is sent at 40 ms per byte, so any part of a few dozen bytes takes well
    // over the 400 ms request limit; the 4000-byte body would take 160 s.
    const struct {
        const char *what;
        QByteArray sent;       // at once
        QByteArray trickled;   // a byte every 40 ms, never all of it
    } cases[] = {
        {"a head a byte at a time", {}, head("GET", "/rest/v1/orders", key, {})},
        {"a body a byte at a time", head("POST", "/rest/v1/orders", key, "Content-Length: 4000\r\n"),
         QByteArray(4000, ' ')},
        {"the next request on a kept connection, a byte at a time",
         head("GET", "/rest/v1/orders", key, {}), head("GET", "/rest/v1/orders", key, {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp slow(*server);
        ASSERT_TRUE(slow.connected());
        slow.send(c.sent);
        // Index of the next byte of the trickled part to send; it only grows, so it also counts
        // how much was sent.
        qsizetype next = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (next < c.trickled.size())
                slow.send(c.trickled.mid(next++, 1));
        });
        trickle.start(40);
        QElapsedTimer clock;
        clock.start();
        // Ten seconds is far below the default one-minute idle time-out, so a close within it must
        // come from the request time-out.
        EXPECT_TRUE(slow.closedByServer(10000));
        EXPECT_LT(clock.elapsed(), 10000);
        // 408 is the HTTP request-timeout status, sent before the close.
        EXPECT_TRUE(slow.received.contains("HTTP/1.1 408 ")) << slow.received.left(400).toStdString();
        // If next reached the end, the whole request had arrived and the close would not show the
        // time-out.
        EXPECT_LT(next, c.trickled.size()) << "closed before the whole request was in";
    }
}

TEST_F(HostileLoadTest, SlowSendersCannotCrowdOutClients)
{
    DevBackend::Options options;
    options.maxConnections = 8;
    restart(options);
    const QByteArray request = head("GET", "/rest/v1/orders", server->anonKey().toUtf8(), {});
    // Every place taken by a connection that sends a byte now and then.
    std::vector<std::unique_ptr<RawHttp>> slow;
    // One connection per slot, each having sent the first byte of a valid head.
    for (int i = 0; i < options.maxConnections; ++i) {
        slow.push_back(std::make_unique<RawHttp>(*server));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send(request.left(1));
    }
    // Starts at 1 because byte 0 was already sent by the loop above.
    qsizetype next = 1;
    QTimer trickle;
    // Every 50 ms each slow connection gets one more byte, so none of them is ever idle long
    // enough for the default idle time-out.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (auto &raw : slow)
            raw->send(request.mid(next, 1));
        ++next;
    });
    trickle.start(50);
    // All eight slots are held before the real client tries to connect.
    ASSERT_TRUE(qv::test::waitUntil([&] { return server->openConnectionCount() == options.maxConnections; }));

    const Owner owner = newOwner(QStringLiteral("crowded@example.com"));
    // The client must still be served although every slot holds an active slow sender.
    EXPECT_NO_THROW(qv::test::await(owner.client->from(QStringLiteral("orders")).select().execute()));
    EXPECT_LE(server->openConnectionCount(), options.maxConnections);
}

// --- the store: filters and writes --------------------------------------------------

TEST(DevStoreTest, InListMatchesAsItsEqualitiesWould)
{
    DevStore store;
    const auto &orders = *store.table(QStringLiteral("orders"));
    struct Case {
        json value;
        QString list;
        bool expected;
    };
    // Quoted members keep commas and spaces, unquoted ones are trimmed; numbers compare by value,
    // so 5 matches 5.0 and 05 but 5.5 does not match 5; booleans accept t and TRUE; null and an
    // empty list match nothing.
    const std::vector<Case> cases{
        {"a-1", QStringLiteral("(a-1,b-2)"), true},
        {"a-1", QStringLiteral("(b-2)"), false},
        {"a,1", QStringLiteral("(\"a,1\",x)"), true},
        {" a", QStringLiteral("(\" a\")"), true},
        {" a", QStringLiteral("( a)"), false},  // unquoted members are trimmed
        {5, QStringLiteral("(5.0)"), true},
        {5, QStringLiteral("(05,x)"), true},
        {5, QStringLiteral("(x)"), false},
        {5.5, QStringLiteral("(5)"), false},
        {"5", QStringLiteral("(5.0)"), false},  // text compares as text
        {true, QStringLiteral("(t)"), true},
        {true, QStringLiteral("(TRUE)"), true},
        {false, QStringLiteral("(true,1)"), false},
        {false, QStringLiteral("(f)"), true},
        {nullptr, QStringLiteral("(null)"), false},
        {"x", QStringLiteral("()"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump() + " in " + c.list.toStdString());
        const json row{{"total_amount", c.value}};
        const Query query = store.parseQuery(orders, {{QStringLiteral("total_amount"), QStringLiteral("in.") + c.list}}, false);
        ASSERT_EQ(query.filters.size(), 1u);
        EXPECT_EQ(DevStore::matches(row, query.filters[0]), c.expected);
        // The same as one equality per member.
        const bool anyEquals = std::any_of(query.filters[0].list.begin(), query.filters[0].list.end(), [&](const QString &m) {
            return DevStore::matches(row, qv::devbackend::Filter{QStringLiteral("total_amount"), QStringLiteral("eq"), m, {}, {}});
        });
        EXPECT_EQ(anyEquals, c.expected);
    }
}

TEST(DevStoreTest, WritesKeepKeysOrderAndAtomicityWithoutCopyingTheTable)
{
    DevStore store;
    const auto &orders = *store.table(QStringLiteral("orders"));
    Actor service;
    service.service = true;
    // Every row shares business id "b" and differs only in its key.
    const auto row = [](const char *id) { return json{{"id", id}, {"business_id", "b"}}; };
    const auto query = [&](std::initializer_list<std::pair<const char *, const char *>> items) {
        QList<QPair<QString, QString>> list;
        for (const auto &[key, value] : items)
            list.append({QString::fromLatin1(key), QString::fromLatin1(value)});
        return store.parseQuery(orders, list, true);
    };
    // Returns ids in stored order, so tests can check that rows keep their places; a non-text id
    // is dumped as JSON.
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const json &r : store.rows(QStringLiteral("orders")))
            out.push_back(r["id"].is_string() ? r["id"].get<std::string>() : r["id"].dump());
        return out;
    };
    // Turns a write into the DevError status it throws, or 0 when it succeeds.
    const auto status = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const DevError &e) {
            return e.status;
        }
        return 0;
    };

    store.insert(orders, json::array({row("a-1"), row("a-2"), row("a-3")}), Query{}, service, false, false);
    // A batch with a clash in its middle writes nothing, and leaves no key behind.
    EXPECT_EQ(status([&] {
                  store.insert(orders, json::array({row("b-1"), row("a-2"), row("b-2")}), Query{}, service, false, false);
              }),
              409);
    EXPECT_EQ(ids(), (std::vector<std::string>{"a-1", "a-2", "a-3"}));
    // Inserting b-1 succeeds here, so the failed batch left its key free.
    EXPECT_EQ(status([&] { store.insert(orders, row("b-1"), Query{}, service, false, false); }), 0);

    // A changed key frees the old one and takes the new one.
    store.update(orders, json{{"id", "a-9"}}, query({{"id", "eq.a-2"}}), service);
    EXPECT_EQ(status([&] { store.insert(orders, row("a-2"), Query{}, service, false, false); }), 0);
    EXPECT_EQ(status([&] { store.insert(orders, row("a-9"), Query{}, service, false, false); }), 409);

    // An update that clashes on its second row undoes its first.
    EXPECT_EQ(status([&] { store.update(orders, json{{"id", "x"}}, query({{"id", "in.(a-3,b-1)"}}), service); }), 409);
    EXPECT_EQ(store.select(orders, query({{"id", "eq.x"}}), service).size(), 0u);
    EXPECT_EQ(store.select(orders, query({{"id", "in.(a-3,b-1)"}}), service).size(), 2u);

    // A deleted key can be used again; rows keep their places.
    EXPECT_EQ(store.remove(orders, query({{"id", "eq.a-1"}}), service).rows.size(), 1u);
    EXPECT_EQ(status([&] { store.insert(orders, row("a-1"), Query{}, service, false, false); }), 0);
    // a-1 was removed from the front and re-added at the end; a-2, re-inserted earlier, stays
    // before it.
    EXPECT_EQ(ids(), (std::vector<std::string>{"a-9", "a-3", "b-1", "a-2", "a-1"}));

    // An upsert merges into the row in its place.
    Query upsert = query({{"on_conflict", "id"}});
    // The upsert matches a-3 through on_conflict id and adds a status field to that row without
    // moving it.
    store.insert(orders, json{{"id", "a-3"}, {"business_id", "b"}, {"status", "ready"}}, upsert, service, true, false);
    EXPECT_EQ(ids(), (std::vector<std::string>{"a-9", "a-3", "b-1", "a-2", "a-1"}));
    EXPECT_EQ(store.select(orders, query({{"id", "eq.a-3"}}), service).at(0)["status"], "ready");

    // A key that is not text is still found by its value in any spelling.
    store.insert(orders, json{{"id", 7}, {"business_id", "b"}}, Query{}, service, false, false);
    // The numeric id 7 is matched by value whether spelled 7 or 7.0, through eq or an in-list.
    for (const char *spelling : {"eq.7", "eq.7.0", "in.(7.0)"})
        EXPECT_EQ(store.select(orders, query({{"id", spelling}}), service).size(), 1u) << spelling;
    EXPECT_EQ(store.remove(orders, query({{"id", "eq.7.0"}}), service).rows.size(), 1u);
    // Removing by 7.0 took only the numeric row; text ids are untouched.
    EXPECT_EQ(store.select(orders, query({{"id", "eq.a-9"}}), service).size(), 1u);
}

TEST_F(BackendTest, MembershipRolesAreOnlyTheFiveRoles)
{
    const Owner owner = newOwner(QStringLiteral("roles@example.com"));
    // Each member gets a fresh user; the role field is left out entirely when role is discarded.
    const auto member = [&](const QString &email, const json &role) {
        const QString user = server->createUser(email, QStringLiteral("secret123"));
        json row{{"business_id", owner.businessId.toStdString()}, {"user_id", user.toStdString()}};
        if (!role.is_discarded())
            row["role"] = role;
        return row;
    };
    struct Case {
        json role;  // discarded: left out
        QString code;  // empty: stored
        QString status = QStringLiteral("400");
    };
    // Owner is refused with 403 and 42501, unknown or differently cased roles, the empty string
    // and a number with 400 and 23514, while null and an omitted role are stored.
    const std::vector<Case> cases{
        // Nobody makes an owner through the API, a known role or not.
        {"owner", QStringLiteral("42501"), QStringLiteral("403")},
        {"manager", {}},
        {"cashier", {}},
        {"staff", {}},
        {"delivery", {}},
        {"admin", QStringLiteral("23514")},
        {"Owner", QStringLiteral("23514")},
        {"", QStringLiteral("23514")},
        {5, QStringLiteral("23514")},
        // A check lets NULL through; the program reads it as staff.
        {nullptr, {}},
        {json(json::value_t::discarded), {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.dump());
        // n gives each case its own email, so every case creates a new user.
        const json row = member(QStringLiteral("m%1@example.com").arg(n++), c.role);
        auto insert = owner.client->from(QStringLiteral("business_members")).insert(row).execute();
        if (c.code.isEmpty()) {
            EXPECT_NO_THROW(qv::test::await(std::move(insert)));
            continue;
        }
        const BackendException e = failureOf(std::move(insert));
        EXPECT_EQ(e.status(), c.status);
        EXPECT_EQ(e.code(), c.code);
    }
    // Six rows were stored: manager, cashier, staff and delivery, plus the null and the omitted
    // role.
    EXPECT_EQ(server->rows(QStringLiteral("business_members")).size(), 6u);

    // A change to an unknown role is refused as well, by update or upsert,
    // and by the test hooks too.
    const json cashier = server->rows(QStringLiteral("business_members"))[1];
    ASSERT_EQ(cashier["role"], "cashier");
    EXPECT_EQ(failureOf(owner.client->from(QStringLiteral("business_members"))
                            .update(json{{"role", "superuser"}})
                            .eq(QStringLiteral("id"), QString::fromStdString(cashier["id"].get<std::string>()))
                            .execute())
                  .code(),
              QStringLiteral("23514"));
    json changed = cashier;
    changed["role"] = "root";
    // The upsert conflicts on business_id and user_id, so it targets the cashier row, and the
    // unknown role is refused there too.
    EXPECT_EQ(failureOf(owner.client->from(QStringLiteral("business_members"))
                            .upsert(changed, QStringLiteral("business_id,user_id"))
                            .execute())
                  .code(),
              QStringLiteral("23514"));
    // The seeding hook applies the same role check and throws DevError.
    EXPECT_THROW(server->seedRows(QStringLiteral("business_members"), member(QStringLiteral("seed@example.com"), "boss")),
                 DevError);
    // None of the refused writes changed the cashier's stored role.
    EXPECT_EQ((*server->row(QStringLiteral("business_members"), QString::fromStdString(cashier["id"].get<std::string>())))["role"],
              "cashier");
}

} // namespace
} // namespace qv::backend::test
