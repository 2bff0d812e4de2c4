/*
 * Feeds malformed, deeply nested and out-of-range input to both sides of the backend link. First
 * the JSON reader and session parsing are tested in isolation. Then SupabaseClient faces a canned
 * HTTP server and a scripted WebSocket server that answer with broken bodies and frames. Then the
 * local DevBackend receives broken realtime frames, misshapen request bodies, cross-business
 * upserts and storage uploads, and a large insert. Each case expects a clear refusal or a quiet
 * drop rather than a crash, a hang, or data leaking from one business to another. CannedHttpServer
 * answers every request with whatever status and body the test last set.
 */
#include "backend_fixture.h"
#include "raw_clients.h"

#include "core/backend/json_reader.h"
#include "core/utils/data_paths.h"

#include <QFileInfo>
#include <QLocale>

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <limits>

namespace qv::backend::test {
namespace {

// Builds levels opening brackets followed by as many closing ones, so deep(3) is [[[]]], an array
// nested three levels deep.
std::string deep(int levels)
{
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

QByteArray deepBytes(int levels)
{
    return QByteArray::fromStdString(deep(levels));
}

// Answers every HTTP request on 127.0.0.1 with one canned status and body.
class CannedHttpServer : public QObject {
public:
    // Listens on a free port of the loopback address, and url() reports the port chosen. Each
    // socket gets its own buffer, because a request may arrive in several reads.
    CannedHttpServer()
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // Each socket deletes itself on disconnect, so finished connections are not kept
            // alive.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

    int status = 200;
    QByteArray body;

private:
    // Answers only once the whole request is in. That means the headers up to the blank line and
    // then Content-Length bytes of body. Until both are present the method returns and waits for
    // the next read.
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            // The 15 characters of content-length: are skipped and the rest is parsed as the
            // length. A request without that header counts as having no body.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // For example, with the blank line found at offset 100 and a length of 20, the buffer
        // needs 124 bytes before a reply is sent.
        if (buffer.size() < end + 4 + length)
            return;
        // The socket's buffer is dropped before replying, and the connection is closed after one
        // answer, as the Connection: close header tells the client.
        _buffers.remove(socket);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

TEST(JsonReaderTest, NestingLimitAndBoundedNumbers)
{
    struct DepthCase {
        std::string text;
        bool within;
    };
    // The depth check counts only brackets outside strings and escaped quotes. Exactly
    // kMaxJsonDepth levels pass and one more fails. The object wrapper in the fourth case adds the
    // level that brings kMaxJsonDepth - 1 up to the limit.
    const std::vector<DepthCase> depths{
        {deep(kMaxJsonDepth), true},
        {deep(kMaxJsonDepth + 1), false},
        {deep(50000), false},
        {"{\"a\":" + deep(kMaxJsonDepth - 1) + "}", true},
        {"\"" + std::string(100000, '[') + "\"", true},     // brackets inside a string
        {"[\"\\\"[[[[\"]", true},                            // an escaped quote does not end the string
        {std::string(300, '{'), false},                      // unbalanced: still refused
    };
    for (const DepthCase &c : depths)
        EXPECT_EQ(jsonDepthWithin(c.text), c.within) << c.text.substr(0, 40);
    // The parser refuses over-deep input by returning a discarded value, not by throwing, while
    // ordinary input parses normally.
    EXPECT_TRUE(parseOutsideJson(deepBytes(100000)).is_discarded());
    EXPECT_EQ(parseOutsideJson(QByteArray("{\"a\":[1]}"))["a"][0], 1);

    using J = nlohmann::ordered_json;
    struct NumberCase {
        J value;
        std::optional<qint64> expected;
    };
    // boundedInteger refuses values outside the range 0 to 1000 instead of clamping them, and so
    // also refuses NaN, infinities, strings and null. A fraction is truncated, so 99.9 gives 99.
    const std::vector<NumberCase> numbers{
        {J(42), 42},
        {J(-1), std::nullopt},
        {J(9223372036854775807LL), std::nullopt},
        {J(18446744073709551615ULL), std::nullopt},
        {J(1e300), std::nullopt},
        {J(-1e300), std::nullopt},
        {J(9.3e18), std::nullopt},
        {J(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {J(std::numeric_limits<double>::infinity()), std::nullopt},
        {J(99.9), 99},
        {J("42"), std::nullopt},
        {J(nullptr), std::nullopt},
    };
    for (const NumberCase &c : numbers)
        EXPECT_EQ(boundedInteger(c.value, 0, 1000), c.expected) << c.value.dump();
}

TEST(SessionReaderTest, AbsurdNumbersAreClampedOrRefused)
{
    using J = nlohmann::ordered_json;
    // now is a fixed millisecond timestamp, and year is 366 days in seconds: 366 × 24 × 3600 =
    // 31,622,400.
    const qint64 now = 1700000000000LL;
    const qint64 year = 366LL * 24 * 3600;
    struct ReplyCase {
        const char *expiresIn;  // JSON text of the member, or nullptr to leave it out
        qint64 expectedSecs;
    };
    // Unlike boundedInteger, expires_in from a reply is clamped. Anything too large becomes one
    // year, anything negative becomes 0, a missing value becomes 3600, a numeric string is read,
    // and 12.7 is truncated to 12.
    const std::vector<ReplyCase> replies{
        {"3600", 3600},
        {nullptr, 3600},
        {"\"3600\"", 3600},
        {"9223372036854775807", year},
        {"18446744073709551615", year},
        {"1e300", year},
        {"-1e300", 0},
        {"-9223372036854775808", 0},
        {"-5", 0},
        {"12.7", 12},
    };
    for (const ReplyCase &c : replies) {
        std::string text = R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}})";
        // The member is inserted just before the closing brace, so the reply stays one valid
        // object with or without it.
        if (c.expiresIn)
            text.insert(text.size() - 1, std::string(",\"expires_in\":") + c.expiresIn);
        const J reply = parseOutsideJson(QByteArray::fromStdString(text));
        ASSERT_FALSE(reply.is_discarded()) << text;
        const auto session = Session::fromReply(reply, now);
        ASSERT_TRUE(session) << text;
        EXPECT_EQ(session->expiresInSecs, c.expectedSecs) << text;
        // The absolute expiry follows from the clamped seconds, so for the one-year case
        // expiresAtMs is now + 31,622,400,000.
        EXPECT_EQ(session->expiresAtMs, now + c.expectedSecs * 1000) << text;
    }

    struct ReplyShape {
        const char *text;
        bool session;
    };
    for (const ReplyShape &c : std::vector<ReplyShape>{{"null", false},
                                                      {"[]", false},
                                                      {"\"x\"", false},
                                                      {R"({"access_token":5,"refresh_token":"r"})", false},
                                                      {R"({"access_token":"a","refresh_token":"r","user":[1]})", true},
                                                      {R"({"access_token":"a","refresh_token":"r","user":null})", true}}) {
        // Only a reply whose two tokens are strings gives a session. A user member that is an
        // array or null does not stop one from being made.
        EXPECT_EQ(Session::fromReply(parseOutsideJson(QByteArray(c.text)), now).has_value(), c.session) << c.text;
    }

    // A stored session that cannot be read is no session at all.
    struct StoredCase {
        const char *inSecs;
        const char *atMs;
        bool readable;
    };
    // A stored session is read strictly. Any out-of-range or non-numeric expiry member makes the
    // whole session unreadable, where the same values in a live reply would be clamped.
    const std::vector<StoredCase> stored{
        {"3600", "1700000000000", true},
        {"3600", "1e300", false},
        {"1e300", "1700000000000", false},
        {"9223372036854775807", "1700000000000", false},
        {"3600", "-1", false},
        {"3600", "9223372036854775807", false},
        {"3600", "\"soon\"", false},
    };
    for (const StoredCase &c : stored) {
        const std::string text = std::string(R"({"access_token":"a","refresh_token":"r","expires_in":)") + c.inSecs
            + R"(,"expires_at_ms":)" + c.atMs + R"(,"user":{"id":"u"}})";
        const auto session = Session::fromStored(parseOutsideJson(QByteArray::fromStdString(text)));
        EXPECT_EQ(session.has_value(), c.readable) << text;
    }
}

TEST_F(BackendTest, StoredSessionThatCannotBeReadMeansSignedOut)
{
    // Each text is written raw into the backendSession preference. The last is a well-formed
    // envelope for this server whose session has absurd expiry numbers. All four must leave a new
    // client with no session.
    for (const QByteArray &text : {QByteArray("[]"), QByteArray("{\"url\":5}"), deepBytes(100000),
                                   QByteArray("{\"url\":\"") + server->baseUrl().toString().toUtf8()
                                       + "\",\"session\":{\"access_token\":\"a\",\"refresh_token\":\"r\","
                                         "\"expires_in\":1e300,\"expires_at_ms\":1e300,\"user\":{\"id\":\"u\"}}}"}) {
        {
            auto prefs = qv::openPreferences();
            prefs->setValue(QStringLiteral("backendSession"), QString::fromUtf8(text));
        }
        SupabaseClient client{config()};
        EXPECT_FALSE(client.auth().currentSession()) << text.left(60).toStdString();
    }
}

TEST_F(BackendTest, MalformedRepliesAreRefusedClearly)
{
    CannedHttpServer canned;
    BackendConfig cfg = config();
    cfg.baseUrl = canned.url();
    // Persistence is off, so no case can leave a stored session that would affect the next one.
    cfg.persistSession = false;
    SupabaseClient client{cfg};

    struct Case {
        int status;
        QByteArray body;
    };
    // Success statuses carry bodies that are not a usable session, while error statuses carry
    // bodies whose message members have the wrong types or that are too deep to read.
    const std::vector<Case> cases{
        {200, "null"},
        {200, "[]"},
        {200, "5"},
        {200, "\"text\""},
        {200, "{\"access_token\":[1],\"refresh_token\":{}}"},
        {200, deepBytes(100000)},
        {200, "{"},
        {400, "[]"},
        {400, "{\"msg\":[1],\"message\":{\"a\":1},\"code\":null}"},
        {401, deepBytes(100000)},
        {500, "{\"error\":5,\"error_description\":null}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.left(40).toStdString());
        canned.status = c.status;
        canned.body = c.body;
        const BackendException signIn =
            failureOf(client.auth().signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("secret123")));
        EXPECT_FALSE(signIn.message().isEmpty());
        // An error status is reported as an Http failure carrying that status even when its body
        // cannot be read. A 200 with an unusable body is reported as InvalidReply.
        if (c.status >= 400) {
            EXPECT_EQ(signIn.kind(), BackendException::Kind::Http);
            EXPECT_EQ(signIn.status(), QString::number(c.status));
        } else {
            EXPECT_EQ(signIn.kind(), BackendException::Kind::InvalidReply);
        }
        EXPECT_FALSE(client.auth().currentSession());

        // The table reader: a non-list answer is handed back as it came, a
        // too deep or broken one is refused.
        if (c.status >= 400 || c.body.startsWith("[[") || c.body == "{") {
            // Only error statuses, the over-deep body (the only one starting with two brackets)
            // and the truncated object are expected to make a table select fail. Other 200 bodies
            // are returned to the caller as they came.
            const BackendException rest = failureOf(client.from(QStringLiteral("orders")).select().execute());
            EXPECT_FALSE(rest.message().isEmpty());
        }
    }

    // An error body's message is used when it is text, and a fallback otherwise.
    struct ErrorBody {
        QByteArray body;
        QString message;
    };
    // The fallback message names the status, here 418, whenever the body's message is not plain
    // text, the body is too deep to parse, or the body is empty.
    for (const ErrorBody &c : std::vector<ErrorBody>{
             {"{\"message\":\"Nope\"}", QStringLiteral("Nope")},
             {"{\"message\":[\"Nope\"]}", QStringLiteral("Request failed with status 418")},
             {deepBytes(100000), QStringLiteral("Request failed with status 418")},
             {"", QStringLiteral("Request failed with status 418")}}) {
        const BackendException e = BackendException::fromReply(BackendException::Service::Rest, 418, c.body);
        EXPECT_EQ(e.message(), c.message) << c.body.left(40).toStdString();
    }

    // A Retry-After is read as seconds or as an HTTP date; anything else, or
    // a wait no one would keep, is bounded or passed over.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(90);
    struct RetryAfter {
        QByteArray value;
        std::optional<int> lowestMs;
        int highestMs;
    };
    // Seconds are multiplied by 1000, so 7 gives 7000 ms and surrounding spaces are ignored. A
    // huge count is capped at one day, 86,400,000 ms. Negative or non-numeric values give no wait.
    // A date 90 s ahead gives between 80 and 90 s, allowing for the time that passes and the
    // second resolution. A date already past gives 0.
    for (const RetryAfter &c : std::vector<RetryAfter>{
             {"7", 7000, 7000},
             {" 0 ", 0, 0},
             {"99999999", 86400 * 1000, 86400 * 1000},
             {"-3", std::nullopt, 0},
             {"soon", std::nullopt, 0},
             {QLocale::c().toString(soon, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1(), 80000, 90000},
             {"Wed, 21 Oct 2015 07:28:00 GMT", 0, 0}}) {
        const auto headers = QList<QPair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}, {"retry-after", c.value}};
        const BackendException e = BackendException::fromReply(BackendException::Service::Rest, 503, "{}", headers);
        if (!c.lowestMs) {
            EXPECT_FALSE(e.retryAfterMs()) << c.value.toStdString();
            continue;
        }
        ASSERT_TRUE(e.retryAfterMs()) << c.value.toStdString();
        EXPECT_GE(*e.retryAfterMs(), *c.lowestMs) << c.value.toStdString();
        EXPECT_LE(*e.retryAfterMs(), c.highestMs) << c.value.toStdString();
    }
}

// --- realtime: frames the client must survive -------------------------------

TEST_F(BackendTest, RealtimeClientDropsMalformedFrames)
{
    QWebSocketServer fake(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost));
    // Replies to a join that are not usable objects or have mistyped members. None of them may be
    // taken as a successful join.
    const std::vector<QByteArray> badReplies{
        "not json",
        "[]",
        "5",
        "null",
        deepBytes(100000),
        R"({"topic":5,"event":"phx_reply","ref":"$REF","payload":{}})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":null})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":7})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":"ok"})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":[1,2]})",
        R"({"topic":"$TOPIC","event":["phx_reply"],"ref":{"a":1},"payload":{}})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":{"status":"error","response":null}})",
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":{"status":"error","response":[1]}})",
    };
    const std::vector<QByteArray> badChanges{
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":null})",
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":"x"})",
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":{"data":5}})",
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":{"data":{"type":5}}})",
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":{"ids":"1","data":{"type":"INSERT","table":"orders","record":[1]}}})",
        R"({"topic":"$TOPIC","event":"phx_error","payload":[],"join_ref":{"x":1}})",
    };
    // The join reply's postgres_changes list mixes junk entries with one valid object, and the
    // client must still accept the join.
    const QByteArray goodReply =
        R"({"topic":"$TOPIC","event":"phx_reply","ref":"$REF","payload":{"status":"ok","response":{"postgres_changes":[5,null,{"id":1}]}}})";
    const QByteArray goodChange =
        R"({"topic":"$TOPIC","event":"postgres_changes","payload":{"ids":[1],"data":{"type":"INSERT","table":"orders","record":{"id":"good"}}}})";

    int joins = 0;
    std::vector<std::unique_ptr<QWebSocket>> peers;
    // The server keeps each accepted socket in peers, which owns and closes it at the end of the
    // test. It answers only phx_join messages, filling in the join's topic and ref so that each
    // frame looks like a reply to that join.
    QObject::connect(&fake, &QWebSocketServer::newConnection, [&] {
        QWebSocket *peer = fake.nextPendingConnection();
        peers.emplace_back(peer);
        QObject::connect(peer, &QWebSocket::textMessageReceived, [&, peer](const QString &text) {
            const json message = json::parse(text.toStdString());
            if (message["event"] != "phx_join")
                return;
            ++joins;
            const auto fill = [&](QByteArray frame) {
                frame.replace("$TOPIC", QByteArray::fromStdString(message["topic"].get<std::string>()));
                frame.replace("$REF", QByteArray::fromStdString(message["ref"].get<std::string>()));
                return QString::fromUtf8(frame);
            };
            // The first join gets only bad answers; the second a good one.
            if (joins == 1) {
                // The first join only ever gets unusable answers, so the client's join times out
                // and it must join again.
                for (const QByteArray &frame : badReplies)
                    peer->sendTextMessage(fill(frame));
                return;
            }
            peer->sendTextMessage(fill(goodReply));
            for (const QByteArray &frame : badChanges)
                peer->sendTextMessage(fill(frame));
            peer->sendTextMessage(fill(goodChange));
        });
    });

    BackendConfig cfg = config();
    cfg.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(fake.serverPort()));
    cfg.persistSession = false;
    // A 300 ms join timeout makes the unanswered first join give up quickly enough for the rejoin
    // to happen within the wait below.
    cfg.realtimeJoinTimeoutMs = 300;
    SupabaseClient client{cfg};
    std::vector<PostgresChange> changes;
    RealtimeChannel *channel = client.realtime().channel(QStringLiteral("public:orders"));
    channel->onPostgresChanges(PostgresChangesFilter{QStringLiteral("orders"), {}},
                               [&changes](const PostgresChange &change) { changes.push_back(change); });
    channel->subscribe();
    // Success is the valid change arriving after all the malformed change frames. The client must
    // have dropped those frames without tearing down the subscription.
    ASSERT_TRUE(qv::test::waitUntil([&] { return !changes.empty() && changes.back().newRow.value("id", "") == "good"; },
                                    10000));
    // At least two joins shows that the first join was abandoned and retried, not satisfied by any
    // of the bad replies.
    EXPECT_GE(joins, 2) << "the bad answers left the first join unanswered";
    client.realtime().removeAllChannels();
}

// --- the stand-in: frames and bodies it must survive -------------------------

TEST_F(BackendTest, StandInDropsMalformedRealtimeFrames)
{
    RawSocket raw(*server);
    ASSERT_TRUE(raw.connected());
    struct Case {
        QByteArray frame;
        bool refused;  // answered with an error reply
    };
    // A phx_join prefix for the orders topic, left open so that each case supplies its own payload
    // and closing brace.
    const QByteArray join = R"({"topic":"realtime:public:orders","event":"phx_join","ref":"$REF","payload":)";
    // refused marks frames that must get an error reply. The other frames may be ignored or
    // accepted, but none may stop the server: a null payload or config is tolerated, as is a
    // non-string filter or access token. A wrongly typed payload, config or change list is
    // refused, and so is a filter without an operator.
    const std::vector<Case> cases{
        {"garbage", false},
        {"[]", false},
        {deepBytes(50000), false},
        {join + "null}", false},
        {join + "5}", true},
        {join + "\"x\"}", true},
        {join + "[1]}", true},
        {join + R"({"config":null}})", false},
        {join + R"({"config":5}})", true},
        {join + R"({"config":"x"}})", true},
        {join + R"({"config":[]}})", true},
        {join + R"({"config":{"postgres_changes":5}}})", true},
        {join + R"({"config":{"postgres_changes":[5]}}})", true},
        {join + R"({"config":{"postgres_changes":[{"event":"*","schema":"public","table":"orders","filter":5}]}}})", false},
        {join + R"({"config":{"postgres_changes":[{"event":"*","schema":"public","table":"orders","filter":"business_id"}]}}})", true},
        {join + R"({"access_token":{"a":1},"config":{}}})", false},
        {join + "{\"config\":" + deepBytes(50000) + "}}", false},
        {R"({"topic":"realtime:public:orders","event":"access_token","ref":"$REF","payload":[]})", false},
        {R"({"topic":"realtime:public:orders","event":"phx_leave","ref":{"$REF":1},"payload":5})", false},
    };
    // Each case gets its own ref, so a reply can be matched to the frame that caused it.
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string ref = "r" + std::to_string(i);
        QByteArray frame = cases[i].frame;
        frame.replace("$REF", QByteArray::fromStdString(ref));
        SCOPED_TRACE(frame.left(80).toStdString());
        raw.send(frame);
        // Checked after every frame, so the failing case is the one named in the trace.
        ASSERT_TRUE(raw.alive(int(i))) << "the stand-in stopped answering";
        const json reply = raw.replyTo(ref, 200);
        if (cases[i].refused) {
            ASSERT_FALSE(reply.is_null());
            EXPECT_EQ(reply["payload"]["status"], "error");
        }
    }
    // Still exactly one realtime connection means none of the frames made the server drop the
    // socket opened at the start.
    EXPECT_EQ(server->realtimeConnectionCount(), 1);
}

TEST_F(BackendTest, StandInRefusesDeepAndMisshapenBodies)
{
    const Owner owner = newOwner(QStringLiteral("bodies@example.com"));
    const QString token = owner.client->auth().currentSession()->accessToken;
    const QByteArray tooDeep = deepBytes(50000);
    const QByteArray deepValue = "{\"full_name\":" + deepBytes(50000) + "}";
    struct Case {
        QByteArray method;
        QString path;
        QString query;
        QByteArray body;
        bool signedIn;
    };
    // Requests go straight to the server with hand-set headers, bypassing the client's own checks.
    // Each body is either nested too deep or the wrong shape for its endpoint, across inserts,
    // updates, sign-up, token grants, user updates and an RPC, signed in or not.
    const std::vector<Case> cases{
        {"POST", QStringLiteral("/rest/v1/orders"), {}, tooDeep, true},
        {"POST", QStringLiteral("/rest/v1/orders"), {}, tooDeep, false},
        {"PATCH", QStringLiteral("/rest/v1/orders"), QStringLiteral("id=eq.x"), tooDeep, true},
        {"POST", QStringLiteral("/auth/v1/signup"), {}, "{\"email\":\"d@e.f\",\"password\":\"secret123\",\"data\":" + tooDeep + "}", false},
        {"PUT", QStringLiteral("/auth/v1/user"), {}, "{\"data\":" + deepValue + "}", true},
        {"POST", QStringLiteral("/rest/v1/rpc/link_existing_employee"), {}, tooDeep, true},
        {"POST", QStringLiteral("/rest/v1/orders"), {}, "null", true},
        {"POST", QStringLiteral("/rest/v1/orders"), {}, "5", true},
        {"POST", QStringLiteral("/rest/v1/orders"), {}, "[1,\"x\",null]", true},
        {"PATCH", QStringLiteral("/rest/v1/orders"), QStringLiteral("id=eq.x"), "[]", true},
        {"POST", QStringLiteral("/auth/v1/signup"), {}, "[]", false},
        {"POST", QStringLiteral("/auth/v1/signup"), {}, "{\"email\":5,\"password\":[]}", false},
        {"POST", QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=password"), "\"x\"", false},
        {"POST", QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token"), "{\"refresh_token\":{}}", false},
        {"PUT", QStringLiteral("/auth/v1/user"), {}, "{\"data\":5,\"password\":7}", true},
        {"POST", QStringLiteral("/rest/v1/rpc/link_existing_employee"), {}, "[]", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + " " + c.path.toUtf8() + " " + c.body.left(40)).toStdString());
        HttpRequest request;
        request.method = c.method;
        request.url = server->baseUrl();
        request.url.setPath(c.path);
        if (!c.query.isEmpty())
            request.url.setQuery(c.query);
        request.setHeader("apikey", server->anonKey().toUtf8());
        request.setHeader("Content-Type", "application/json");
        if (c.signedIn)
            request.setHeader("Authorization", "Bearer " + token.toUtf8());
        request.body = c.body;
        request.timeoutMs = 10000;
        // sendHttp returns the raw response instead of raising, so the status and body can be
        // inspected directly.
        const HttpResponse response = qv::test::await(sendHttp(owner.client->network(), request));
        // Every case must be a 4xx: the server rejects the input without failing internally, and
        // still answers with a JSON error body.
        EXPECT_GE(response.status, 400);
        EXPECT_LT(response.status, 500) << response.body.left(200).toStdString();
        EXPECT_FALSE(parseOutsideJson(response.body).is_discarded()) << "a JSON error body";
    }
    // None of the refused inserts may have stored a row.
    EXPECT_TRUE(server->rows(QStringLiteral("orders")).empty());
}

// --- the stand-in: two tenants --------------------------------------------------

TEST_F(BackendTest, UpsertConflictsRevealNothingAboutAnotherBusiness)
{
    const Owner a = newOwner(QStringLiteral("oracle-a@example.com"));
    const Owner b = newOwner(QStringLiteral("oracle-b@example.com"));
    qv::test::await(a.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("a-1"), a.businessId, 111)).execute());
    qv::test::await(b.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("b-1"), b.businessId, 222)).execute());

    // B writing over A's id answers like B clashing with its own row would:
    // 409, naming no one else.
    struct Case {
        const char *id;
        bool ignoreDuplicates;
        QString status;
    };
    // Against A's row, B gets 409 whether merging or ignoring duplicates, the same as any key
    // clash, while on its own row both modes succeed and a new id is simply inserted.
    const std::vector<Case> cases{
        {"a-1", false, QStringLiteral("409")},
        {"a-1", true, QStringLiteral("409")},
        {"b-1", false, {}},  // its own row: merged
        {"b-1", true, {}},   // its own row: left alone
        {"new", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.ignoreDuplicates ? " ignore" : " merge"));
        auto task = b.client->from(QStringLiteral("orders"))
                        .upsert(order(QString::fromLatin1(c.id), b.businessId, 999), QStringLiteral("id"), c.ignoreDuplicates)
                        .execute();
        if (c.status.isEmpty()) {
            EXPECT_NO_THROW(qv::test::await(std::move(task)));
            continue;
        }
        const BackendException e = failureOf(std::move(task));
        EXPECT_EQ(e.status(), c.status);
        // The error message must not contain A's business id.
        EXPECT_FALSE(e.message().contains(a.businessId));
    }
    // After all of B's attempts, A's row keeps its total and its business.
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("a-1")))["total_amount"], 111);
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("a-1")))["business_id"], a.businessId.toStdString());

    // Only a declared unique key can arbitrate.
    for (const QString &column : {QStringLiteral("order_number"), QStringLiteral("business_id"), QStringLiteral("claim_number")}) {
        // Columns that are not a declared unique key are refused as conflict targets with 400,
        // even for a row id that exists.
        const BackendException e = failureOf(
            b.client->from(QStringLiteral("orders")).upsert(order(QStringLiteral("a-1"), b.businessId), column).execute());
        EXPECT_EQ(e.status(), QStringLiteral("400")) << column.toStdString();
    }
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("a-1")))["total_amount"], 111);

    // The composite key of the membership table is one.
    const QString employee = server->createUser(QStringLiteral("emp@example.com"), QStringLiteral("secret123"));
    const json member{{"business_id", a.businessId.toStdString()}, {"user_id", employee.toStdString()}, {"role", "staff"}};
    qv::test::await(a.client->from(QStringLiteral("business_members")).upsert(member, QStringLiteral("business_id,user_id")).execute());
    json promoted = member;
    promoted["role"] = "cashier";
    // The space after the comma is tolerated, so both spellings name the same composite key and
    // the second upsert updates the first row.
    qv::test::await(a.client->from(QStringLiteral("business_members")).upsert(promoted, QStringLiteral("business_id, user_id")).execute());
    const json members = server->rows(QStringLiteral("business_members"));
    const auto employeeRows = std::count_if(members.begin(), members.end(), [&](const json &row) {
        return row["user_id"] == employee.toStdString();
    });
    // One row for the employee proves the second upsert updated the membership in place instead of
    // adding one.
    EXPECT_EQ(employeeRows, 1);
    // B cannot learn of A's membership through the same key.
    json intrusion = member;
    // B targets A's membership row through the composite key and gets 409, the same answer as a
    // clash.
    intrusion["role"] = "manager";
    EXPECT_EQ(failureOf(b.client->from(QStringLiteral("business_members")).upsert(intrusion, QStringLiteral("business_id,user_id")).execute())
                  .status(),
              QStringLiteral("409"));
}

TEST_F(BackendTest, StoragePathsBelongToTheCallersBusinessAndItsManagers)
{
    const Owner a = newOwner(QStringLiteral("files-a@example.com"));
    const Owner b = newOwner(QStringLiteral("files-b@example.com"));
    const QString aPath = QStringLiteral("inventory/%1_1700000000000.jpg").arg(a.businessId);
    qv::test::await(a.client->storage().from(QStringLiteral("inventory_images")).upload(aPath, QByteArray("a's photo")));

    struct Case {
        QString path;
        bool upsert;
        QString status;  // empty: stored
    };
    // An upload is accepted only as folder/<caller's business id>_<suffix>. The business id must
    // be followed by an underscore, so a truncated or extended id fails, and so does a path
    // without a folder. Any folder will do, and paths under another business are refused with 403
    // whether or not the object exists.
    const std::vector<Case> cases{
        {aPath, true, QStringLiteral("403")},   // PUT over A's object
        {aPath, false, QStringLiteral("403")},  // POST: no hint that it exists
        {QStringLiteral("inventory/%1_2.jpg").arg(a.businessId), false, QStringLiteral("403")},
        {QStringLiteral("inventory/%1.jpg").arg(b.businessId.left(8)), false, QStringLiteral("403")},
        {QStringLiteral("inventory/%1x_1.jpg").arg(b.businessId), false, QStringLiteral("403")},
        {QStringLiteral("%1_1.jpg").arg(b.businessId), false, QStringLiteral("403")},  // no folder
        {QStringLiteral("inventory/photo.jpg"), false, QStringLiteral("403")},
        {QStringLiteral("inventory/%1_1.jpg").arg(b.businessId), false, {}},
        {QStringLiteral("logo/%1_1.jpg").arg(b.businessId), true, {}},
    };
    const StorageBucket bucket = b.client->storage().from(QStringLiteral("inventory_images"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto upload = bucket.upload(c.path, QByteArray("b's photo"), QStringLiteral("image/jpeg"), c.upsert);
        if (c.status.isEmpty()) {
            EXPECT_NO_THROW(qv::test::await(std::move(upload)));
            EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), c.path), QByteArray("b's photo"));
        } else {
            EXPECT_EQ(failureOf(std::move(upload)).status(), c.status);
        }
    }
    // A's object keeps its original bytes after B's attempts to write over it.
    EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), aPath), QByteArray("a's photo"));

    // A's manager files under A; A's staff and cashiers cannot change the
    // shop's pictures.
    const struct {
        const char *email;
        const char *role;
        bool stored;
    } members[] = {{"manager@example.com", "manager", true},
                   {"staff@example.com", "staff", false},
                   {"cashier@example.com", "cashier", false}};
    // Members upload to distinct paths numbered from 3.
    int n = 3;
    for (const auto &m : members) {
        SCOPED_TRACE(m.role);
        const QString email = QString::fromLatin1(m.email);
        const QString user = server->createUser(email, QStringLiteral("secret123"));
        // The membership is seeded straight into the server, and the member then signs in through
        // a separate client of its own.
        server->seedRows(QStringLiteral("business_members"),
                         json{{"business_id", a.businessId.toStdString()}, {"user_id", user.toStdString()}, {"role", m.role}});
        SupabaseClient &memberClient = newClient();
        qv::test::await(memberClient.auth().signInWithPassword(email, QStringLiteral("secret123")));
        const QString path = QStringLiteral("inventory/%1_%2.jpg").arg(a.businessId).arg(n++);
        auto upload = memberClient.storage().from(QStringLiteral("inventory_images")).upload(path, QByteArray("photo"));
        if (m.stored) {
            EXPECT_NO_THROW(qv::test::await(std::move(upload)));
            EXPECT_EQ(server->storedObject(QStringLiteral("inventory_images"), path), QByteArray("photo"));
        } else {
            EXPECT_EQ(failureOf(std::move(upload)).status(), QStringLiteral("403"));
        }
    }
}

TEST_F(BackendTest, SignedOutOrExpiredSocketStopsReceiving)
{
    const Owner owner = newOwner(QStringLiteral("sock@example.com"));
    struct Case {
        const char *name;
        std::function<void()> end;
    };
    // The two ways a joined socket can lose its right to changes: the client signs out, or the
    // server's clock passes the 3600 s token lifetime.
    const std::vector<Case> cases{
        {"signed out", [&] { qv::test::await(owner.client->auth().signOut()); }},
        {"expired", [&] { server->advanceClock(3700); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The signed-out case runs first, so the expired case has to sign in again before it can
        // read a token.
        if (!owner.client->auth().currentSession())
            qv::test::await(owner.client->auth().signInWithPassword(QStringLiteral("sock@example.com"), QStringLiteral("secret123")));
        const std::string token = owner.client->auth().currentSession()->accessToken.toStdString();
        RawSocket raw(*server);
        ASSERT_TRUE(raw.connected());
        raw.send(QByteArray::fromStdString(
            json{{"topic", "realtime:public:orders"},
                 {"event", "phx_join"},
                 {"ref", "j"},
                 {"join_ref", "j"},
                 {"payload",
                  {{"access_token", token},
                   {"config",
                    {{"postgres_changes",
                      json::array({{{"event", "*"}, {"schema", "public"}, {"table", "orders"},
                                    {"filter", "business_id=eq." + owner.businessId.toStdString()}}})}}}}}}
                .dump()));
        // A join carrying the token and a filter on the owner's business, which the server must
        // accept before the change checks mean anything.
        ASSERT_EQ(raw.replyTo("j")["payload"]["status"], "ok");
        server->seedRows(QStringLiteral("orders"), order(QStringLiteral("before-%1").arg(n), owner.businessId), true);
        // A row seeded while the session is valid must reach the socket, which proves the
        // subscription delivers changes.
        ASSERT_TRUE(qv::test::waitUntil([&] { return raw.sawEvent("postgres_changes"); }));

        // Earlier frames are cleared, so the checks below see only what came after the session
        // ended.
        raw.received.clear();
        c.end();
        server->seedRows(QStringLiteral("orders"), order(QStringLiteral("after-%1").arg(n), owner.businessId), true);
        // Once the session ends, the server closes the channel, keeps the socket open, sends no
        // change for the row seeded afterwards, and drops the subscription.
        ASSERT_TRUE(qv::test::waitUntil([&] { return raw.sawEvent("phx_close"); }));
        ASSERT_TRUE(raw.alive(n));
        EXPECT_FALSE(raw.sawEvent("postgres_changes"));
        EXPECT_EQ(server->realtimeSubscriptionCount(QStringLiteral("realtime:public:orders")), 0);
        ++n;
    }
}

// --- the stand-in: load and its state file ------------------------------------

TEST_F(BackendTest, TwentyThousandRowInsertIsServedWhileAnotherClientReads)
{
    // Generous time-outs for a busy (or sanitizer) build; the unindexed
    // stand-in needed over a minute for this insert alone.
    BackendConfig patient = config();
    // The writer gets a 60 s timeout for the bulk insert, while the reader keeps the fixture's 5 s
    // per request, so any read stuck behind the insert for longer fails.
    patient.requestTimeoutMs = 60000;
    SupabaseClient &writerClient = newClient(patient);
    qv::test::await(writerClient.auth().signUp(QStringLiteral("bulk@example.com"), QStringLiteral("secret123")));
    const QString writerId = writerClient.auth().currentSession()->user.id;
    qv::test::await(writerClient.from(QStringLiteral("businesses"))
                        .insert(json{{"id", writerId.toStdString()}, {"name", "Bulk"}})
                        .execute());
    const Owner writer{&writerClient, writerId, writerId, {}};
    const Owner reader = newOwner(QStringLiteral("reader@example.com"));
    qv::test::await(reader.client->from(QStringLiteral("customers"))
                        .insert(json{{"id", "r1"}, {"business_id", reader.businessId.toStdString()}, {"name", "Reader"}})
                        .execute());
    constexpr int kRows = 20000;
    json rows = json::array();
    // Twenty thousand orders with totals 0 to 19999, ids bulk-0 to bulk-19999, all under the
    // writer's business.
    for (int i = 0; i < kRows; ++i)
        rows.push_back(order(QStringLiteral("bulk-%1").arg(i), writer.businessId, i));

    // Both clients wait at most their request time-out (the reader's is 5 s
    // per read, and its reads queue behind the insert): a stand-in that
    // stalls for a minute fails them.
    bool inserted = false;
    // Both coroutines are created before either is awaited, so the reads are issued while the
    // insert is still in progress.
    auto insert = [&]() -> QCoro::Task<> {
        const json written = co_await writer.client->from(QStringLiteral("orders")).insert(rows).execute();
        inserted = written.size() == size_t(kRows);
    };
    int reads = 0;
    auto read = [&]() -> QCoro::Task<> {
        for (int i = 0; i < 5; ++i) {
            const json found = co_await reader.client->from(QStringLiteral("customers")).select().execute();
            if (found.size() == 1)
                ++reads;
        }
    };
    auto insertTask = insert();
    auto readTask = read();
    // Each await allows up to 90 s. The reads are awaited first, so a reader that finishes while
    // the insert is still running is not held up by it.
    qv::test::await(std::move(readTask), 90000);
    qv::test::await(std::move(insertTask), 90000);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(server->rows(QStringLiteral("orders")).size(), size_t(kRows));
    // Ids are still unique after the bulk write.
    EXPECT_EQ(failureOf(writer.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("bulk-19999"), writer.businessId)).execute())
                  .status(),
              QStringLiteral("409"));
}

TEST_F(BackendTest, StateFileIsCompact)
{
    DevBackend::Options options;
    options.statePath = dataDir.filePath(QStringLiteral("state.json"));
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->start());
    const Owner owner = newOwner(QStringLiteral("state@example.com"));
    // A value nested as deep as a body may be, about 100 KB of it.
    json nested = json::array();
    // Each level wraps the previous value with a 400-character string, reaching 10 levels below
    // kMaxJsonDepth, so the row stays within the body depth limit.
    for (int i = 0; i < kMaxJsonDepth - 10; ++i)
        nested = json::array({std::move(nested), std::string(400, 'x')});
    json row = order(QStringLiteral("deep"), owner.businessId);
    row["special_instructions"] = nested;
    qv::test::await(owner.client->from(QStringLiteral("orders")).insert(row).execute());
    ASSERT_TRUE(server->saveState());
    const qint64 valueSize = qint64(nested.dump().size());
    // The file may exceed the value itself by less than 64 KiB. A layout that indented every
    // nesting level would add whitespace growing with depth and break this bound.
    EXPECT_LT(QFileInfo(options.statePath).size(), valueSize + 64 * 1024);

    // And it reads back.
    server.reset();
    // A new server built on the same state path, without being started, must load the row with its
    // nested value unchanged.
    server = std::make_unique<DevBackend>(options);
    ASSERT_TRUE(server->row(QStringLiteral("orders"), QStringLiteral("deep")));
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("deep")))["special_instructions"], nested);
}

} // namespace
} // namespace qv::backend::test
