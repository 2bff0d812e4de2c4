#include "signin/auth_fixture.h"

#include <QTest>

#include <functional>

using namespace qv;
using namespace qv::test;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {
// The error text the state carries when the look-up was answered but found no business for the
// account.
const QString kNoBusiness = QStringLiteral("No business profile found for this user.");
}

// ---- AuthState on its own ----

TEST(AuthStateCopy, ErrorIsNeverCarriedOverAndEmptyTextsKeepTheField)
{
    AuthState state = AuthState::loggedOut();
    EXPECT_FALSE(state.isLoading);
    AuthStateChanges set;
    // Every field named in the set is applied; the error given here stays on the result.
    set.businessId = "biz";
    set.role = "owner";
    set.error = "Bad";
    state = state.copyWith(set);
    EXPECT_EQ(state.error, "Bad");

    // An empty businessId and a true isLoading: the empty text leaves "biz" in place while the
    // flag is applied, and the error, not named, goes back to "".
    AuthStateChanges emptyBusiness;
    emptyBusiness.businessId = "";
    emptyBusiness.isLoading = true;
    const AuthState copy = state.copyWith(emptyBusiness);
    EXPECT_EQ(copy.businessId, "biz") << "an empty text cannot empty a field";
    EXPECT_EQ(copy.role, "owner");
    EXPECT_TRUE(copy.isLoading);
    EXPECT_EQ(copy.error, "") << "a copy that names no error has none";

    AuthStateChanges other;
    other.error = "Other";
    EXPECT_EQ(state.copyWith(other).error, "Other");
}

TEST(AuthStateCopy, FirstExceptionPrefixIsRemoved)
{
    EXPECT_EQ(withoutExceptionPrefix("Exception: No business"), "No business");
    // Only the first "Exception: " is cut, even in mid-text: "Failed: Exception: a Exception: b"
    // gives "Failed: a Exception: b".
    EXPECT_EQ(withoutExceptionPrefix("Failed: Exception: a Exception: b"), "Failed: a Exception: b");
    EXPECT_EQ(withoutExceptionPrefix("plain"), "plain");
}

// ---- Start-up without a stored session ----

TEST_F(AuthTest, WithoutSessionOrPinUsersTheComputerIsSignedOut)
{
    // A fresh client holds no session, so start-up can only look at local users.
    start(newClient());
    addLocalUser("nopin@example.com", "biz-1", "owner"); // no PIN: does not count
    const AuthState state = settled();
    EXPECT_EQ(state, AuthState::loggedOut());
    EXPECT_TRUE(auth().isInitialized());
}

TEST_F(AuthTest, WithoutSessionTheFirstPinUserMakesThePinScreenDue)
{
    start(newClient());
    addLocalUser("nopin@example.com", "biz-0", "owner");
    // Of the two PIN users the one added first is picked, so the state takes biz-1, Ana's role and
    // her full name as the label.
    addLocalUser("ana@example.com", "biz-1", "cashier", "1234", "Ana Cruz");
    addLocalUser("ben@example.com", "biz-2", "owner", "9999", "Ben Reyes");

    const AuthState state = settled();
    EXPECT_TRUE(state.requiresOfflineLogin);
    EXPECT_TRUE(state.isOfflineSession);
    EXPECT_FALSE(state.currentUser);
    EXPECT_EQ(state.businessId, "biz-1");
    EXPECT_EQ(state.localUserEmail, "Ana Cruz") << "the label of a local session is the full name";
    EXPECT_EQ(state.role, "cashier");
    EXPECT_FALSE(state.localUserId.isEmpty());
    EXPECT_EQ(syncEngine().startCount(), 0) << "nothing to sync for a PIN session";
}

// ---- Restored cloud sessions ----

TEST_F(AuthTest, MemberGetsTheMembershipsBusinessRoleAndBranch)
{
    auto &client = newClient();
    // The client is signed in before start(), so the container finds a session to restore.
    const QString userId = signIn(client, "cashier@example.com");
    seedBusiness("biz-9", "owner9@example.com");
    start(client);
    // Branches go in after start() because the seeds write to the container's database.
    const QString branchA = addBranch("biz-9", "Alpha");
    addBranch("biz-9", "Beta");
    // The membership's branch becomes the state's branch, and the active branch is set to it and
    // locked.
    seedMember("biz-9", userId, "cashier", branchA);

    const AuthState state = settled();
    ASSERT_TRUE(state.currentUser);
    EXPECT_EQ(state.currentUser->id, userId);
    EXPECT_EQ(state.localUserId, userId);
    EXPECT_EQ(state.localUserEmail, "cashier@example.com");
    EXPECT_EQ(state.businessId, "biz-9");
    EXPECT_EQ(state.role, "cashier");
    EXPECT_EQ(state.branchId, branchA);
    EXPECT_FALSE(state.isOfflineSession);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(activeBranch(), (ActiveBranchState{branchA, branchA, true}));
    EXPECT_EQ(syncEngine().startCount(), 1) << "a cloud session starts the sync";
}

TEST_F(AuthTest, AccountOwningABusinessIsItsOwner)
{
    auto &client = newClient();
    const QString userId = signIn(client, "boss@example.com");
    // The business id equals the account id, which makes the account its owner.
    seedBusiness(userId, "boss@example.com");
    start(client);
    const QString only = addBranch(userId, "Main Branch");
    // The deleted branch is not counted, so "Main Branch" is the only live one; the owner's state
    // names no branch but the active one is chosen.
    addBranch(userId, "Closed", true);

    const AuthState state = settled();
    EXPECT_TRUE(state.currentUser);
    EXPECT_EQ(state.businessId, userId);
    EXPECT_EQ(state.role, "owner");
    EXPECT_EQ(state.branchId, "");
    EXPECT_FALSE(state.isOfflineSession);
    EXPECT_EQ(activeBranch(), (ActiveBranchState{only, "", false})) << "the one live branch becomes active";
}

// A business is its owner's by its id; a row that merely carries the
// account's e-mail address is someone else's.
TEST_F(AuthTest, ABusinessRowWithTheAccountsAddressIsNotItsBusiness)
{
    auto &client = newClient();
    signIn(client, "boss@example.com");
    // Same e-mail address, other id: the look-up finds no business of this account.
    seedBusiness("someone-elses", "boss@example.com");
    start(client);

    const AuthState state = settled();
    EXPECT_EQ(state.error, kNoBusiness);
    EXPECT_EQ(state.businessId, "");
    // An answered look-up without a business signs the backend client out.
    EXPECT_FALSE(client.auth().hasSession());
}

TEST_F(AuthTest, SessionStoredByAnEarlierRunIsRestored)
{
    auto &first = newClient();
    const QString userId = signIn(first, "boss@example.com");
    seedBusiness(userId, "boss@example.com");

    // This client reads the session the first one stored in the data folder.
    auto &restored = newClient(); // reads the stored session, as start-up does
    ASSERT_TRUE(restored.auth().hasSession());
    start(restored);
    const AuthState state = settled();
    EXPECT_EQ(state.businessId, userId);
    EXPECT_EQ(state.role, "owner");
}

TEST_F(AuthTest, AnsweredLookupWithoutBusinessSignsOutEvenWhenALocalUserMatches)
{
    auto &client = newClient();
    signIn(client, "former@example.com");
    start(client);
    // Even a matching local user does not keep the session once the look-up has answered that
    // there is no business.
    addLocalUser("former@example.com", "biz-old", "manager");

    const AuthState state = settled();
    EXPECT_EQ(state.error, kNoBusiness);
    EXPECT_FALSE(state.currentUser);
    EXPECT_EQ(state.businessId, "");
    EXPECT_FALSE(state.isOfflineSession);
    EXPECT_FALSE(client.auth().hasSession()) << "the backend client is signed out";
    EXPECT_EQ(syncEngine().startCount(), 0);
}

TEST_F(AuthTest, FailedLookupFallsBackToTheLocalUserAndStaysACloudSession)
{
    const struct {
        const char *what;
        QString path;
        int status;
        int count;
    } cases[] = {
        {"server error on the membership", "/rest/v1/business_members", 503, 1},
        {"no answer on the membership", "/rest/v1/business_members", 0, 2},
        {"server error on the business", "/rest/v1/businesses", 500, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so no database rows or stored session carry over.
        TempDataDir folder; // a fresh database and session store per case
        auto &client = newClient();
        const QString userId = signIn(client, "counter@example.com");
        start(client);
        addLocalUser("counter@example.com", "biz-local", "manager");
        const QString branch = addBranch("biz-local", "Only");
        // Armed before settled() first reads the state, so the fault hits the look-up that read
        // starts.
        server->failNext(DevMatch{"GET", c.path}, c.count, c.status);

        const AuthState state = settled();
        // Faults not used up are dropped so they cannot reach the next case.
        server->clearFaults();
        ASSERT_TRUE(state.currentUser);
        EXPECT_EQ(state.currentUser->id, userId);
        EXPECT_EQ(state.businessId, "biz-local");
        EXPECT_EQ(state.role, "manager");
        EXPECT_FALSE(state.isOfflineSession) << "the sync resumes when the backend answers again";
        EXPECT_EQ(state.error, "");
        // Without a membership there is no branch to lock to, so the active branch is empty but
        // locked.
        EXPECT_EQ(activeBranch(), (ActiveBranchState{"", "", true})) << "no membership branch: locked to none";
        EXPECT_NE(branch, "");
        EXPECT_EQ(syncEngine().startCount(), 1);
        EXPECT_TRUE(client.auth().hasSession());
        // The container goes before the folder, so the next start() builds over the new one.
        container.reset();
    }
}

// Unanswered, the look-up said nothing of the account's business: its own
// failure shows, not that there is none.
TEST_F(AuthTest, FailedLookupWithoutLocalUserSignsOut)
{
    auto &client = newClient();
    signIn(client, "stranger@example.com");
    start(client);
    // The reply text given here is what the state shows as its error.
    server->failNext(DevMatch{"GET", "/rest/v1/business_members"}, 1, 502, "Bad gateway");

    const AuthState state = settled();
    EXPECT_EQ(state.error, "Bad gateway");
    EXPECT_FALSE(state.currentUser);
    EXPECT_FALSE(client.auth().hasSession());
}

// ---- Sign-in events ----

TEST_F(AuthTest, SignInEventWhileLoadingIsIgnored)
{
    auto &client = newClient();
    const QString ownerId = signIn(client, "boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    const QString otherId = [&] {
        // A second client signs the other account in so it exists and owns a business.
        auto &other = newClient();
        const QString id = signIn(other, "other@example.com");
        seedBusiness(id, "other@example.com");
        return id;
    }();
    // A colleague of the same shop, so the backend lets the requests that
    // go out under the new session see the owner's business.
    seedMember(ownerId, otherId, "staff");
    start(client);
    // The businesses reply is held back 300 ms, so the restore is still loading when the event
    // comes.
    server->delayReplies(DevMatch{"GET", "/rest/v1/businesses"}, 300, 1);

    ASSERT_TRUE(authState().isLoading);
    // Another account signs in on the same client while the restore runs.
    await(client.auth().signInWithPassword("other@example.com", QString::fromLatin1(password)));
    const AuthState state = settled();
    ASSERT_TRUE(state.currentUser);
    // The event is dropped, not queued: the owner's restore finishes and the business stays the
    // owner's.
    EXPECT_EQ(state.currentUser->id, ownerId) << "the running step completes the session itself";
    EXPECT_EQ(state.businessId, ownerId);
    QTest::qWait(200); // bounded on purpose: a late event must change nothing
    EXPECT_EQ(authState().businessId, ownerId) << "the event was not handled later either";
    EXPECT_NE(otherId, ownerId);
}

TEST_F(AuthTest, SignInEventWhenSignedOutSetsUpTheSessionAndSignOutEventEndsIt)
{
    auto &client = newClient();
    // The account is made without signing in, so start-up finds no session; listing it in accounts
    // keeps signIn() from making it again.
    const QString ownerId = server->createUser("boss@example.com", QString::fromLatin1(password));
    accounts.insert("boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    start(client);
    EXPECT_EQ(settled(), AuthState::loggedOut());

    signIn(client, "boss@example.com");
    // settled() alone would pass at once on the signed-out state, so the wait also needs a user.
    ASSERT_TRUE(waitUntil([&] { return authState().currentUser.has_value() && !authState().isLoading; }, 15000));
    const AuthState state = authState();
    EXPECT_EQ(state.businessId, ownerId);
    EXPECT_EQ(state.role, "owner");
    EXPECT_EQ(syncEngine().startCount(), 1);

    // A sign-out from the backend client brings the state back to signed out.
    await(client.auth().signOut());
    ASSERT_TRUE(waitUntil([&] { return authState() == AuthState::loggedOut(); }));
}

TEST_F(AuthTest, SignOutEventEndsAPinSessionToo)
{
    auto &client = newClient();
    start(client);
    addLocalUser("ana@example.com", "biz-1", "owner", "1234");
    ASSERT_TRUE(settled().requiresOfflineLogin);

    // A sign-out announced by the backend client while nothing is loading.
    await(client.auth().signOut());
    ASSERT_TRUE(waitUntil([&] { return authState() == AuthState::loggedOut(); }));
}

TEST_F(AuthTest, LoadingTheSameAccountTwiceAtOnceRunsOnce)
{
    auto &client = newClient();
    const QString ownerId = signIn(client, "boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    start(client);
    ASSERT_TRUE(settled().currentUser);

    const backend::User account = *authState().currentUser;
    // The membership reply is held 200 ms so the first call is still running when the second
    // comes.
    server->delayReplies(DevMatch{"GET", "/rest/v1/business_members"}, 200, 1);
    auto first = auth().loadUserContextManually(account);
    // A second call for the same account returns false at once, while the first ends true.
    const bool second = await(auth().loadUserContextManually(account));
    EXPECT_FALSE(second) << "the same account is being set up already";
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_FALSE(authState().isLoading);
}

// ---- Log-out, switch, declared operations ----

TEST_F(AuthTest, LogoutOfACloudSessionSignsOutAndClearsTheBranch)
{
    auto &client = newClient();
    const QString ownerId = signIn(client, "boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    start(client);
    addBranch(ownerId, "Main");
    ASSERT_FALSE(settled().businessId.isEmpty());
    ASSERT_FALSE(activeBranch().activeBranchId.isEmpty());

    // The backend sign-out is refused, yet the local log-out still happens.
    server->failNext(DevMatch{"POST", "/auth/v1/logout"}, 1, 500);
    await(auth().logout());
    EXPECT_EQ(authState(), AuthState::loggedOut()) << "even when the backend sign-out fails";
    EXPECT_FALSE(client.auth().hasSession());
    // Log-out also puts the active branch back to its default.
    EXPECT_EQ(activeBranch(), ActiveBranchState{});
    QTest::qWait(100); // bounded on purpose: no late event signs anyone back in
    EXPECT_EQ(authState(), AuthState::loggedOut());
}

TEST_F(AuthTest, LogoutOfALocalSessionReturnsToThePinScreenOfTheBusiness)
{
    start(newClient());
    addLocalUser("ana@example.com", "biz-1", "owner", "1234", "Ana");
    ASSERT_TRUE(settled().isOfflineSession);

    await(auth().logout());
    // A local log-out keeps the business and returns to its PIN screen rather than fully signing
    // out.
    AuthState expected = AuthState::loggedOut();
    expected.businessId = "biz-1";
    expected.isOfflineSession = true;
    expected.requiresOfflineLogin = true;
    EXPECT_EQ(authState(), expected);

    // Leaving the PIN screen for the cloud sign-in clears the business too.
    auth().switchToCloudLogin();
    EXPECT_EQ(authState(), AuthState::loggedOut());
}

TEST_F(AuthTest, ClearErrorKeepsEverythingElse)
{
    auto &client = newClient();
    signIn(client, "nobody@example.com");
    start(client);
    ASSERT_EQ(settled().error, kNoBusiness);
    // Only the error changed, so clearing it yields exactly the signed-out state.
    auth().clearError();
    EXPECT_EQ(authState(), AuthState::loggedOut());
}
