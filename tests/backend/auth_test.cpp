/*
 * Exercises the auth client of SupabaseClient against the fixture's local backend. Covered are
 * sign-up, sign-in, sign-out, password change, stored sessions, token refresh and the rule that
 * secrets never reach the log. Most tests drive the client and then check its state
 * (currentSession, currentUser, lastEvent) against rows and request counts read straight from the
 * server. Auth state changes reach listeners through onAuthStateChange, which replays the latest
 * event to each new listener. Faults are injected with failNext, and expiry is simulated by moving
 * either the client's Clock or the server's own clock.
 */
#include "backend_fixture.h"

#include "core/utils/data_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace qv::backend::test {
namespace {

using Match = DevBackend::Match;
// The refresh endpoint, used both to count how many refreshes a client made and to inject failures
// into them.
const Match kTokenEndpoint{QStringLiteral("POST"), QStringLiteral("/auth/v1/token")};

// Gathers every AuthStateChange a listener receives, so a test can compare the whole sequence of
// event kinds at once through kinds().
struct EventLog {
    std::vector<AuthStateChange> events;
    std::vector<AuthEvent> kinds() const
    {
        std::vector<AuthEvent> out;
        for (const auto &e : events)
            out.push_back(e.event);
        return out;
    }
};

TEST_F(BackendTest, SignUpOpensSessionAndFillsProfileFromMetadata)
{
    SupabaseClient &client = newClient();
    // The email is given in mixed case, and the user record and profile row below are expected to
    // hold it lowercased.
    const AuthResponse response = qv::test::await(
        client.auth().signUp(QStringLiteral("Ana@Example.com"), QStringLiteral("secret123"),
                             json{{"full_name", "Ana Cruz"}}));
    ASSERT_TRUE(response.session && response.user);
    EXPECT_EQ(response.user->email, QStringLiteral("ana@example.com"));
    EXPECT_EQ(response.user->metadataText("full_name"), QStringLiteral("Ana Cruz"));
    ASSERT_TRUE(client.auth().currentUser());
    EXPECT_EQ(client.auth().currentUser()->id, response.user->id);

    // The profile row is keyed by the new user's id and filled from the full_name metadata passed
    // at sign-up.
    const auto profile = server->row(QStringLiteral("profiles"), response.user->id);
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["full_name"], "Ana Cruz");
    EXPECT_EQ((*profile)["email"], "ana@example.com");
}

TEST_F(BackendTest, AuthFailuresCarryStatusAndServerMessage)
{
    server->createUser(QStringLiteral("taken@example.com"), QStringLiteral("secret123"));
    SupabaseClient &client = newClient();

    // The upper-case address still collides with the lowercased existing one, so duplicates are
    // detected without regard to case and answered with 422.
    const BackendException duplicate =
        failureOf(client.auth().signUp(QStringLiteral("TAKEN@example.com"), QStringLiteral("other123")));
    EXPECT_EQ(duplicate.status(), QStringLiteral("422"));
    EXPECT_TRUE(duplicate.message().toLower().contains(QStringLiteral("already registered")));
    EXPECT_TRUE(duplicate.isAuthError());

    const BackendException wrong =
        failureOf(client.auth().signInWithPassword(QStringLiteral("taken@example.com"), QStringLiteral("nope12")));
    EXPECT_EQ(wrong.status(), QStringLiteral("400"));
    EXPECT_TRUE(wrong.message().toLower().contains(QStringLiteral("invalid login credentials")));

    // An unknown address fails with the same 400 as a wrong password, and no failed attempt leaves
    // a session behind.
    const BackendException unknown =
        failureOf(client.auth().signInWithPassword(QStringLiteral("ghost@example.com"), QStringLiteral("secret123")));
    EXPECT_EQ(unknown.status(), QStringLiteral("400"));
    EXPECT_FALSE(client.auth().hasSession());
}

TEST_F(BackendTest, SignUpWithoutAdoptingKeepsTheOwnerSignedIn)
{
    const Owner owner = newOwner(QStringLiteral("owner@example.com"));
    SupabaseClient &client = *owner.client;
    EventLog log;
    QObject context;
    client.auth().onAuthStateChange(&context, [&log](const AuthStateChange &c) { log.events.push_back(c); });
    // A new listener at once receives the current state, which here is the owner's sign-in. That
    // single event is the baseline the end of the test compares against.
    ASSERT_TRUE(qv::test::waitUntil([&] { return log.events.size() == 1; }));

    // The SignUpOptions flag set to false creates the account without switching to it. The reply
    // carries a user but no session, and the client stays signed in as the owner.
    const AuthResponse employee = qv::test::await(
        client.auth().signUp(QStringLiteral("staff@example.com"), QStringLiteral("secret123"),
                             json{{"full_name", "Sam Staff"}}, SignUpOptions{false}));
    ASSERT_TRUE(employee.user);
    EXPECT_FALSE(employee.session);
    EXPECT_EQ(client.auth().currentUser()->id, owner.userId);

    // The membership goes in with the owner's token.
    qv::test::await(client.from(QStringLiteral("business_members"))
                        .insert(json{{"business_id", owner.businessId.toStdString()},
                                     {"user_id", employee.user->id.toStdString()},
                                     {"role", "staff"}})
                        .execute());
    const json members = server->rows(QStringLiteral("business_members"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["user_id"], employee.user->id.toStdString());

    // Pending queued events are delivered first, so any announcement the sign-up might have caused
    // would show up in the log before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events.size(), 1u) << "no sign-in or sign-out was announced";
}

TEST_F(BackendTest, SignOutEndsTheLocalSessionEvenWhenTheServerFails)
{
    const Owner owner = newOwner(QStringLiteral("o@example.com"));
    SupabaseClient &client = *owner.client;
    // Only the next logout request fails, with 503. The later normal sign-out in this test reaches
    // the server.
    server->failNext(Match{QStringLiteral("POST"), QStringLiteral("/auth/v1/logout")}, 1, 503);

    const BackendException failure = failureOf(client.auth().signOut());
    EXPECT_EQ(failure.status(), QStringLiteral("503"));
    EXPECT_FALSE(client.auth().hasSession());
    EXPECT_EQ(client.auth().lastEvent().event, AuthEvent::SignedOut);
    // The stored session is cleared along with the in-memory one, so a restart would not restore
    // the account that signed out.
    EXPECT_TRUE(qv::openPreferences()->value(QLatin1String(AuthClient::sessionPreference)).toString().isEmpty());

    // A normal sign-out ends the server session too: its token stops working.
    qv::test::await(client.auth().signInWithPassword(QStringLiteral("o@example.com"), QStringLiteral("secret123")));
    const QString token = client.auth().currentSession()->accessToken;
    qv::test::await(client.auth().signOut());
    HttpRequest request;
    request.url = client.endpoint(QStringLiteral("/rest/v1/businesses"));
    // The token saved before sign-out is sent directly. A 401 proves the server revoked it, not
    // merely that the client forgot it.
    const BackendException revoked = failureOf(client.sendWithBearer(request, token));
    EXPECT_EQ(revoked.status(), QStringLiteral("401"));
}

TEST_F(BackendTest, PasswordUpdateTakesEffect)
{
    const Owner owner = newOwner(QStringLiteral("pw@example.com"));
    SupabaseClient &client = *owner.client;
    // A successful change is announced as UserUpdated. A fresh client then proves the server now
    // rejects the old password and accepts the new one.
    qv::test::await(client.auth().updatePassword(QStringLiteral("newpass99")));
    EXPECT_EQ(client.auth().lastEvent().event, AuthEvent::UserUpdated);

    SupabaseClient &other = newClient();
    EXPECT_EQ(failureOf(other.auth().signInWithPassword(QStringLiteral("pw@example.com"), QStringLiteral("secret123")))
                  .status(),
              QStringLiteral("400"));
    EXPECT_NO_THROW(qv::test::await(
        other.auth().signInWithPassword(QStringLiteral("pw@example.com"), QStringLiteral("newpass99"))));

    // The server rejects a too-short password with 422.
    const BackendException weak = failureOf(client.auth().updatePassword(QStringLiteral("123")));
    EXPECT_EQ(weak.status(), QStringLiteral("422"));
}

TEST_F(BackendTest, EventsReplayTheLastOneToEachNewListener)
{
    SupabaseClient &client = newClient();
    EventLog early;
    QObject context;
    client.auth().onAuthStateChange(&context, [&early](const AuthStateChange &c) { early.events.push_back(c); });
    qv::test::await(client.auth().signUp(QStringLiteral("e@example.com"), QStringLiteral("secret123")));
    // The early listener first gets InitialSession with no session, because nobody was signed in
    // when it registered, and then SignedIn from the sign-up.
    ASSERT_TRUE(qv::test::waitUntil([&] { return early.events.size() == 2; }));
    EXPECT_EQ(early.kinds(), (std::vector<AuthEvent>{AuthEvent::InitialSession, AuthEvent::SignedIn}));
    EXPECT_FALSE(early.events[0].session);
    ASSERT_TRUE(early.events[1].session);

    EventLog late;
    // Registered after sign-in, this listener first receives a replay of SignedIn and then the
    // live SignedOut. The early listener gets the same SignedOut.
    client.auth().onAuthStateChange(&context, [&late](const AuthStateChange &c) { late.events.push_back(c); });
    qv::test::await(client.auth().signOut());
    ASSERT_TRUE(qv::test::waitUntil([&] { return late.events.size() == 2; }));
    EXPECT_EQ(late.kinds(), (std::vector<AuthEvent>{AuthEvent::SignedIn, AuthEvent::SignedOut}));
    EXPECT_EQ(early.events.back().event, AuthEvent::SignedOut);
}

TEST_F(BackendTest, SessionIsRestoredByTheNextClientAndFileIsPrivate)
{
    const Owner owner = newOwner(QStringLiteral("keep@example.com"));
    const QString token = owner.client->auth().currentSession()->accessToken;
    // Destroying the clients leaves only what was written to the preferences file for the next
    // client to find.
    clients.clear();

    const QString file = qv::openPreferences()->fileName();
    // Of the three read-permission bits only ReadUser may be set. For example, a file readable by
    // user and group gives ReadUser|ReadGroup and fails.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser),
              QFileDevice::ReadUser);

    SupabaseClient &restored = newClient();
    ASSERT_TRUE(restored.auth().currentSession());
    EXPECT_EQ(restored.auth().currentUser()->id, owner.userId);
    EXPECT_EQ(restored.auth().currentSession()->accessToken, token);
    EXPECT_EQ(restored.auth().lastEvent().event, AuthEvent::InitialSession);
    const json rows = qv::test::await(restored.from(QStringLiteral("businesses")).select().execute());
    EXPECT_EQ(rows.size(), 1u);

    // A session belongs to the project that issued it.
    BackendConfig elsewhere = config();
    elsewhere.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
    // A config with a different base URL must not pick up the stored session, so no client with
    // that URL has a session.
    EXPECT_FALSE(newClient(elsewhere).auth().hasSession());
}

TEST_F(BackendTest, TokenIsRefreshedOnceBeforeItExpires)
{
    const Owner owner = newOwner(QStringLiteral("r@example.com"));
    SupabaseClient &client = *owner.client;
    const Session before = *client.auth().currentSession();
    server->resetRequestCounts();

    // Close to expiry on our clock: the next requests share one refresh.
    const QDateTime shifted = QDateTime::currentDateTime().addSecs(3590);
    // With the token lifetime at 3600 s from the fixture and the client's clock moved 3590 s
    // ahead, the token has 10 s left. The three requests are all started before any is awaited, so
    // they must share one refresh.
    qv::Clock::setSource([shifted] { return shifted; });
    auto first = client.from(QStringLiteral("businesses")).select().execute();
    auto second = client.from(QStringLiteral("businesses")).select().execute();
    auto third = client.from(QStringLiteral("profiles")).select().execute();
    EXPECT_EQ(qv::test::await(std::move(first)).size(), 1u);
    EXPECT_EQ(qv::test::await(std::move(second)).size(), 1u);
    EXPECT_EQ(qv::test::await(std::move(third)).size(), 1u);

    // Exactly one POST to the token endpoint since the reset, although three requests needed a
    // fresh token.
    EXPECT_EQ(server->requestCount(kTokenEndpoint), 1);
    const Session after = *client.auth().currentSession();
    EXPECT_NE(after.accessToken, before.accessToken);
    EXPECT_NE(after.refreshToken, before.refreshToken);
    EXPECT_EQ(client.auth().lastEvent().event, AuthEvent::TokenRefreshed);
    EXPECT_EQ(after.user.id, owner.userId);

    // Rotation: the old refresh token is spent.
    HttpRequest reuse;
    reuse.method = "POST";
    reuse.service = BackendException::Service::Auth;
    reuse.url = client.endpoint(QStringLiteral("/auth/v1/token"));
    reuse.url.setQuery(QStringLiteral("grant_type=refresh_token"));
    reuse.body = QByteArray::fromStdString(json{{"refresh_token", before.refreshToken.toStdString()}}.dump());
    // The spent refresh token is sent with the anonymous key only, so the client does not attach
    // its own session to the request. The server refuses the reuse with 400.
    const BackendException spent = failureOf(client.send(reuse, SupabaseClient::Token::Anonymous));
    EXPECT_EQ(spent.status(), QStringLiteral("400"));
    EXPECT_TRUE(spent.message().contains(QStringLiteral("Already Used")));
}

TEST_F(BackendTest, ShortLivedTokensAreRefreshedOnATimer)
{
    // Tokens live one second, so the client's refresh timer fires almost at once and keeps firing
    // while the test runs.
    server->setTokenLifetime(1);
    const Owner owner = newOwner(QStringLiteral("t@example.com"));
    SupabaseClient &client = *owner.client;
    const QString first = client.auth().currentSession()->accessToken;
    // A refresh may already have happened while the owner was being made, so
    // wait for a token newer than the one read above.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        // The condition needs both a TokenRefreshed event and a token different from the one read
        // above, so a refresh that ran before that read does not satisfy it.
        return client.auth().lastEvent().event == AuthEvent::TokenRefreshed && client.auth().currentSession()
            && client.auth().currentSession()->accessToken != first;
    }));
    EXPECT_EQ(qv::test::await(client.from(QStringLiteral("businesses")).select().execute()).size(), 1u);
}

TEST_F(BackendTest, ExpiredTokenReplyRefreshesOnceAndRetries)
{
    const Owner owner = newOwner(QStringLiteral("x@example.com"));
    SupabaseClient &client = *owner.client;
    server->resetRequestCounts();
    // The server now sees 3700 s passed against a 3600 s lifetime, while the client's clock still
    // says the token is fresh. So the client learns of the expiry only from the rejected request.
    server->advanceClock(3700);  // the server sees the token as expired; we do not

    const json rows = qv::test::await(client.from(QStringLiteral("businesses")).select().execute());
    EXPECT_EQ(rows.size(), 1u);
    // One refresh and two GETs: the first GET is rejected, the client refreshes once, and the
    // retried GET succeeds.
    EXPECT_EQ(server->requestCount(kTokenEndpoint), 1);
    EXPECT_EQ(server->requestCount(Match{QStringLiteral("GET"), QStringLiteral("/rest/v1/businesses")}), 2);
}

TEST_F(BackendTest, RefusedRefreshEndsTheSession)
{
    const Owner owner = newOwner(QStringLiteral("gone@example.com"));
    SupabaseClient &client = *owner.client;
    // The server refuses this refresh outright with 400, and the client treats that as the end of
    // the session.
    server->failNext(kTokenEndpoint, 1, 400, QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));

    const BackendException failure = failureOf(client.auth().refreshSession());
    EXPECT_EQ(failure.status(), QStringLiteral("400"));
    EXPECT_FALSE(client.auth().hasSession());
    EXPECT_EQ(client.auth().lastEvent().event, AuthEvent::SignedOut);

    // A refresh that gets no answer keeps the session for a later try.
    qv::test::await(client.auth().signInWithPassword(QStringLiteral("gone@example.com"), QStringLiteral("secret123")));
    // (The network layer resends once on a dropped keep-alive connection.)
    server->failNext(kTokenEndpoint, 3, 0);
    // Three dropped replies cover the first attempt and the network layer's one resend, so the
    // failure reaches the caller as a Network error while the session is kept.
    const BackendException dropped = failureOf(client.auth().refreshSession());
    // Faults are cleared so that any leftover injected failure cannot hit a later request in this
    // test.
    server->clearFaults();
    EXPECT_EQ(dropped.kind(), BackendException::Kind::Network);
    EXPECT_TRUE(client.auth().hasSession());
}

TEST_F(BackendTest, TokensAndPasswordsNeverReachTheLog)
{
    // Our own categories, then every category of Qt's too at debug level.
    int round = 0;
    // The first rule set enables only categories under qv, and the second enables every category
    // at debug level, so the library's own logging is searched too.
    for (const QString &rules : {QStringLiteral("qv.*=true"), QStringLiteral("*.debug=true")}) {
        SCOPED_TRACE(rules.toStdString());
        // qInstallMessageHandler takes a plain function pointer, so the handler lambda cannot
        // capture anything. A static list is what lets it record messages. Clearing it at the
        // start of each pass keeps the two passes apart.
        static QStringList messages;
        messages.clear();
        QLoggingCategory::setFilterRules(rules);
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });

        SupabaseClient &client = newClient();
        // Each pass signs up a new address, because signing up the same one twice would fail as
        // already registered.
        const QString email = QStringLiteral("log%1@example.com").arg(round++);
        qv::test::await(client.auth().signUp(email, QStringLiteral("Hunter2secret")));
        const Session session = *client.auth().currentSession();
        // The server-side expiry forces a refresh during the select, and the injected 500 on the
        // token endpoint makes the sign-in fail. So the log is checked on success, refresh and
        // error paths alike.
        server->advanceClock(3700);
        qv::test::await(client.from(QStringLiteral("profiles")).select().execute());
        server->failNext(Match{QStringLiteral("POST"), QStringLiteral("/auth/v1/token")}, 1, 500);
        EXPECT_ANY_THROW(qv::test::await(client.auth().signInWithPassword(email, QStringLiteral("Hunter2secret"))));

        // The previous handler and the default filter rules are restored before asserting, so a
        // failing expectation still leaves logging as it was.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // An empty log would make the checks below pass vacuously, so some output must have been
        // captured.
        EXPECT_FALSE(messages.isEmpty());
        for (const QString &message : messages) {
            EXPECT_FALSE(message.contains(QStringLiteral("Hunter2secret"))) << message.toStdString();
            EXPECT_FALSE(message.contains(session.accessToken)) << message.toStdString();
            EXPECT_FALSE(message.contains(session.refreshToken)) << message.toStdString();
            EXPECT_FALSE(message.contains(server->anonKey())) << message.toStdString();
        }
    }
}

TEST_F(BackendTest, UnconfiguredClientFailsClearly)
{
    // A default-constructed config has no URL or key, and every call through this client fails
    // with NotConfigured instead of attempting a request.
    SupabaseClient client{BackendConfig{}};
    EXPECT_FALSE(client.isConfigured());
    const BackendException failure =
        failureOf(client.auth().signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("secret123")));
    EXPECT_EQ(failure.kind(), BackendException::Kind::NotConfigured);
    // The error message names the URL environment variable, so it says how to configure the
    // client.
    EXPECT_TRUE(failure.message().contains(QStringLiteral("QUORVANE_BACKEND_URL")));
    EXPECT_EQ(failureOf(client.from(QStringLiteral("orders")).select().execute()).kind(),
              BackendException::Kind::NotConfigured);
}

TEST_F(BackendTest, ConfigComesFromEnvironmentThenPreferences)
{
    // Both variables are cleared first, so the empty preferences file is the only possible source
    // and the config must come out unconfigured.
    qunsetenv(BackendConfig::urlEnvVar);
    qunsetenv(BackendConfig::keyEnvVar);
    EXPECT_FALSE(BackendConfig::fromSettings().isConfigured());

    {
        // The preferences object is scoped to this block so it is closed before fromSettings reads
        // the preferences.
        auto prefs = qv::openPreferences();
        prefs->setValue(QLatin1String(BackendConfig::urlPreference), QStringLiteral("https://prefs.example.co/"));
        prefs->setValue(QLatin1String(BackendConfig::keyPreference), QStringLiteral("pref-key"));
    }
    BackendConfig fromPrefs = BackendConfig::fromSettings();
    EXPECT_TRUE(fromPrefs.isConfigured());
    // The trailing slash stored in the preference is dropped from the base URL.
    EXPECT_EQ(fromPrefs.baseUrl.toString(), QStringLiteral("https://prefs.example.co"));
    EXPECT_EQ(fromPrefs.anonKey, QStringLiteral("pref-key"));

    // Environment values win over the preferences still stored from above.
    qputenv(BackendConfig::urlEnvVar, "http://127.0.0.1:5555");
    qputenv(BackendConfig::keyEnvVar, "env-key");
    const BackendConfig fromEnv = BackendConfig::fromSettings();
    // The variables are removed right after the read, so later tests do not pick them up.
    qunsetenv(BackendConfig::urlEnvVar);
    qunsetenv(BackendConfig::keyEnvVar);
    EXPECT_EQ(fromEnv.baseUrl.toString(), QStringLiteral("http://127.0.0.1:5555"));
    EXPECT_EQ(fromEnv.anonKey, QStringLiteral("env-key"));
}

} // namespace
} // namespace qv::backend::test
