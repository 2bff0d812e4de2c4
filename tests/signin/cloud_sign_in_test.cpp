// Owner and employee sign-in, the account service's checks and employee
// creation against the stand-in backend.
#include "signin/auth_fixture.h"

#include <QTest>

using namespace qv;
using namespace qv::test;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// kOwnerEmail is the default account of seedOwner and the e-mail the single-owner tests sign in
// with; kShortId is the short business ID given to that owner's business, which the employee tab
// is typed with.
const QString kOwnerEmail = QStringLiteral("boss@example.com");
const QString kShortId = QStringLiteral("SHOP01");

// Helpers shared by the sign-in tests, built on the AuthTest members used throughout (server,
// newClient, start, settled, await, auth, container, password). Each test seeds rows straight into
// the server, then drives a client and checks the resulting AuthState.
class CloudSignInTest : public AuthTest {
protected:
    // An owner account and its business (whose id is the account's id, as
    // the backend makes them) with the short business ID kShortId.
    QString seedOwner(const QString &email = kOwnerEmail, const QString &shortId = kShortId)
    {
        // The account is created with the fixture's shared password, and its returned id becomes
        // the business row's id. That is why the tests expect businessId to equal the owner's user
        // id.
        const QString id = server->createUser(email, QString::fromLatin1(password));
        accounts.insert(email);
        server->seedRows(QStringLiteral("businesses"), json{{"id", id.toStdString()},
                                                            {"business_id", shortId.toStdString()},
                                                            {"name", "Shop"},
                                                            {"email", email.toStdString()}});
        return id;
    }
    // Like seedOwner but with no business row: the account owns nothing, and any business it
    // belongs to comes only from a later seedMember call.
    QString seedAccount(const QString &email)
    {
        accounts.insert(email);
        return server->createUser(email, QString::fromLatin1(password));
    }

    // The fixture's client, signed out, with the sign-in state settled.
    backend::SupabaseClient &startSignedOut()
    {
        // Fails the calling test if the fresh client comes up with a session already present, so
        // every case starts from loggedOut.
        auto &client = newClient();
        start(client);
        EXPECT_EQ(settled(), AuthState::loggedOut());
        return client;
    }

    // Scans the whole profiles table and returns the first row whose email matches, or nullopt.
    // Rows without an email compare as an empty string and so never match a non-empty address.
    std::optional<json> profileByEmail(const QString &email)
    {
        for (const json &row : server->rows(QStringLiteral("profiles")))
            if (row.value("email", "") == email.toStdString())
                return row;
        return std::nullopt;
    }
};

} // namespace

// ---- Owner tab ----

TEST_F(CloudSignInTest, OwnerTabOutcomes)
{
    // One row per owner-tab outcome: memberRole, ownsBusiness and password set up the account;
    // error is the exact text expected in AuthState.
    struct Case {
        const char *name;
        QString memberRole;  // empty: no membership row
        bool ownsBusiness;
        QString password;
        QString error;       // empty: signed in
    };
    const std::vector<Case> cases{
        {"owner by business e-mail", "", true, password, ""},
        {"listed as owner", "owner", true, password, ""},
        // An account that owns a business signs in to it as its owner,
        // whatever a membership row says.
        {"owner listed as manager", "manager", true, password, ""},
        {"listed as staff", "staff", false, password, "Access denied. Please use the Employee login tab."},
        {"wrong password", "", true, "wrong-pass", "Incorrect email or password. Please try again."},
        {"no business anywhere", "", false, password, "No business profile found for this user."},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &client = newClient();
        start(client);
        ASSERT_EQ(settled(), AuthState::loggedOut());
        const QString email = QStringLiteral("owner%1@example.com").arg(++n);
        const QString id = c.ownsBusiness ? seedOwner(email, QStringLiteral("S%1").arg(n)) : seedAccount(email);
        const QString businessId = c.ownsBusiness ? id : QStringLiteral("other-biz-%1").arg(n);
        if (!c.memberRole.isEmpty())
            seedMember(businessId, id, c.memberRole);

        await(auth().loginBusinessAccount(email, c.password));
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        EXPECT_EQ(state.error, c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(state.currentUser);
            EXPECT_EQ(state.currentUser->id, id);
            // The business id equals the user id because seedOwner gives the business row the
            // account's own id.
            EXPECT_EQ(state.businessId, id);
            EXPECT_EQ(state.role, "owner");
            EXPECT_FALSE(state.isOfflineSession);
            EXPECT_TRUE(client.auth().hasSession());
            // Logout is only exercised after a successful sign-in. The state must return exactly
            // to loggedOut, and the client must drop its session.
            await(auth().logout());
            EXPECT_EQ(authState(), AuthState::loggedOut()) << "log-out of a cloud session";
            EXPECT_FALSE(client.auth().hasSession());
        } else {
            EXPECT_FALSE(state.currentUser);
            EXPECT_EQ(state.businessId, "");
            EXPECT_FALSE(client.auth().hasSession()) << "nobody stays signed in after a refusal";
        }
        // Spinning the event loop lets any queued auth events arrive after the awaited call. The
        // error text from the sign-in must survive them.
        QTest::qWait(20); // bounded on purpose: late sign-in events must change nothing
        EXPECT_EQ(authState().error, c.error) << "late sign-in events change nothing";
        // Drops the per-case container before the next iteration builds a new client on the same
        // server.
        container.reset();
    }
}

// The first GET on businesses answers 500 with a given text. The owner-tab sign-in must report
// that server text as its error and must not keep the session it obtained from the password step.
TEST_F(CloudSignInTest, OwnerTabSignsOutWhenTheRoleCannotBeRead)
{
    auto &client = startSignedOut();
    seedOwner();
    server->failNext(DevMatch{"GET", "/rest/v1/businesses"}, 1, 500, "Database unavailable");
    await(auth().loginBusinessAccount(kOwnerEmail, QString::fromLatin1(password)));
    EXPECT_EQ(authState().error, "Database unavailable");
    EXPECT_FALSE(authState().isLoading);
    EXPECT_FALSE(authState().currentUser);
    EXPECT_FALSE(client.auth().hasSession());
}

// The owner tab's check has passed on a computer that holds nothing of the
// account, and the look-up of its business that follows goes unanswered:
// the sign-in fails with that failure's own text - the one the check shows
// when the same read goes unanswered - and nobody stays signed in. Only an
// answer that the account has no business says so.
TEST_F(CloudSignInTest, AFailedBusinessLookUpFailsWithItsOwnText)
{
    // Both paths are read twice during an owner-tab sign-in, per the cases' path comment: once by
    // the check and once by the business look-up. noBusiness is the text reserved for an answer
    // that really found no business.
    const QString businesses = QStringLiteral("/rest/v1/businesses");
    const QString members = QStringLiteral("/rest/v1/business_members");
    const QString noBusiness = QStringLiteral("No business profile found for this user.");
    // Refused503 and Refused400 answer with that status; Dropped fails with status 0; TooLate
    // delays the reply past the client's timeout; None leaves the read untouched.
    enum class Fault { None, Refused503, Refused400, Dropped, TooLate };
    seedOwner();
    const QString nobody = QStringLiteral("nobody@example.com");
    seedAccount(nobody);
    // A copy of the fixture config with a 1500 ms request timeout, so the 3000 ms delay of TooLate
    // counts as no answer, well inside the 15000 ms await.
    auto quickTimeout = config();
    quickTimeout.requestTimeoutMs = 1500;

    // The `nth` read of `path` goes unanswered as `fault` says.
    const auto failRead = [&](QObject &scope, const QString &path, int nth, Fault fault) {
        // arm installs the chosen fault on the next GET of path. TooLate delays a single reply by
        // 3000 ms, longer than quickTimeout allows.
        const auto arm = [this, path, fault] {
            const DevMatch read{QStringLiteral("GET"), path};
            if (fault == Fault::Refused503)
                server->failNext(read, 1, 503, QStringLiteral("Service unavailable"));
            else if (fault == Fault::Refused400)
                server->failNext(read, 1, 400, QStringLiteral("Bad request"));
            else if (fault == Fault::Dropped)
                server->failNext(read, 2, 0); // Qt resends once on a dropped connection
            else if (fault == Fault::TooLate)
                server->delayReplies(read, 3000, 1);
        };
        // nth == 1 targets the very first read, so the fault is armed before the sign-in starts.
        if (nth == 1) {
            arm();
            return;
        }
        // For a later read, a counter shared through shared_ptr (the lambda is copied into the
        // connection) counts handled GETs on path. It arms the fault once nth-1 have been served;
        // with nth = 2, the first GET makes seen 1, arm runs, and the second read meets the fault.
        // Because the connection's context is scope, it ends when signInWith returns.
        auto seen = std::make_shared<int>(0);
        QObject::connect(server.get(), &qv::devbackend::DevBackend::requestHandled, &scope,
                         [path, nth, seen, arm](const QString &method, const QString &handled, int) {
                             // The equality holds for a single count only, so arm runs at most
                             // once per call.
                             if (method == QLatin1String("GET") && handled == path && ++*seen == nth - 1)
                                 arm();
                         });
    };
    // The error of an owner-tab sign-in on a fresh computer with that read
    // unanswered.
    const auto signInWith = [&](const QString &email, const QString &path, int nth, Fault fault) {
        // A temporary data folder per call, matching the test's premise of a computer holding
        // nothing of the account.
        TempDataDir folder;
        auto &client = newClient(quickTimeout);
        start(client);
        settled();
        QObject scope;
        failRead(scope, path, nth, fault);
        // The 15000 ms bound leaves room for the 3000 ms delayed reply and the 1500 ms timeout.
        await(auth().loginBusinessAccount(email, QString::fromLatin1(password)), 15000);
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        EXPECT_FALSE(state.currentUser);
        EXPECT_EQ(state.businessId, "");
        EXPECT_FALSE(client.auth().hasSession()) << "nobody stays signed in";
        // At least nth GETs on the path proves the sign-in actually reached the read the fault was
        // aimed at, so the error compared below comes from that read.
        if (fault != Fault::None) {
            EXPECT_GE(server->requestCount(DevMatch{QStringLiteral("GET"), path}), nth);
        }
        // Clearing faults and counts keeps a leftover delay or count from shifting which read the
        // next call's fault lands on.
        server->clearFaults();
        server->resetRequestCounts();
        container.reset();
        return state.error;
    };

    const struct {
        const char *name;
        QString email;
        QString path;  // read by the check, then by the look-up
        Fault fault;
    } cases[] = {
        {"the owned business answered 503", kOwnerEmail, businesses, Fault::Refused503},
        {"the owned business dropped", kOwnerEmail, businesses, Fault::Dropped},
        {"the owned business answered too late", kOwnerEmail, businesses, Fault::TooLate},
        {"the memberships answered 503", nobody, members, Fault::Refused503},
        {"the owned business refused", kOwnerEmail, businesses, Fault::Refused400},
    };
    // Each case signs in twice: once with the check's read failing (nth 1) and once with the
    // look-up's read failing (nth 2). The look-up's error must be non-empty, must not claim there
    // is no business, and must match the check's text for the same failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string check = signInWith(c.email, c.path, 1, c.fault).toStdString();
        const std::string lookUp = signInWith(c.email, c.path, 2, c.fault).toStdString();
        EXPECT_FALSE(lookUp.empty());
        EXPECT_NE(lookUp, noBusiness.toStdString());
        EXPECT_EQ(lookUp, check) << "the same text as the check's for the same failure";
    }
    // Without a fault, the second read of business_members really answers that nobody has no
    // membership. Only this case yields the no-business text.
    EXPECT_EQ(signInWith(nobody, members, 2, Fault::None).toStdString(), noBusiness.toStdString())
        << "answered: no business";
}

// ---- Employee tab ----

TEST_F(CloudSignInTest, EmployeeTabOutcomes)
{
    // Two businesses. Staff is a cashier of the first, at branch-7. Outsider is staff of the
    // second only, so it has an account but no place in kShortId's business.
    const QString ownerId = seedOwner();
    const QString otherOwner = seedOwner("other@example.com", "OTHER1");
    const QString staffId = seedAccount("staff@example.com");
    seedMember(ownerId, staffId, "cashier", "branch-7");
    const QString outsiderId = seedAccount("outsider@example.com");
    seedMember(otherOwner, outsiderId, "staff");

    struct Case {
        const char *name;
        QString shortId;
        QString email;
        QString password;
        QString error;
    };
    const std::vector<Case> cases{
        {"member", kShortId, "staff@example.com", password, ""},
        {"member, ID typed in lower case with spaces", " " + QString(kShortId).toLower() + " ", "staff@example.com",
         password, ""},
        {"wrong password", kShortId, "staff@example.com", "wrong-pass", "Incorrect Business ID, email, or password."},
        {"unknown e-mail", kShortId, "nobody@example.com", password, "Incorrect Business ID, email, or password."},
        {"unknown business ID", "NOPE99", "staff@example.com", password, "Business ID not found."},
        {"member of another business", kShortId, "outsider@example.com", password,
         "You are not authorized to access this business."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &client = newClient();
        start(client);
        ASSERT_EQ(settled(), AuthState::loggedOut());

        await(auth().loginEmployeeAccount(c.shortId, c.email, c.password));
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        EXPECT_EQ(state.error, c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(state.currentUser);
            // On success, role and branch come from the membership row seeded above, and the
            // business is the owner's id rather than the short ID.
            EXPECT_EQ(state.currentUser->id, staffId);
            EXPECT_EQ(state.businessId, ownerId);
            EXPECT_EQ(state.role, "cashier");
            EXPECT_EQ(state.branchId, "branch-7");
            EXPECT_TRUE(client.auth().hasSession());
            await(auth().logout());
            EXPECT_EQ(authState(), AuthState::loggedOut());
        } else {
            EXPECT_FALSE(state.currentUser);
            EXPECT_FALSE(client.auth().hasSession());
        }
        container.reset();
    }
}

// Someone else's business cannot take over an owner's sign-in: not by a
// membership made for the owner's account (the backend refuses one now;
// rows from before it did may remain), nor by a copy of the owner's
// address in its business row. The owner signs in to its own business
// with its own role, and nothing of the other business comes here.
TEST_F(CloudSignInTest, AnotherBusinessCannotTakeOverAnOwnersSignIn)
{
    // Two owners. A customers row of the second business is seeded to show later that none of its
    // data reaches the first owner's local database. The copycat business row copies the first
    // owner's e-mail address.
    const QString victim = seedOwner(QStringLiteral("victim@example.com"), QStringLiteral("VICT01"));
    const QString attacker = seedOwner(QStringLiteral("attacker@example.com"), QStringLiteral("ATTK01"));
    server->seedRows(QStringLiteral("customers"),
                     json{{"id", "their-customer"}, {"business_id", attacker.toStdString()}, {"name", "Theirs"}});
    server->seedRows(QStringLiteral("businesses"), json{{"id", "copycat"},
                                                        {"business_id", "COPY01"},
                                                        {"email", "victim@example.com"}});

    // Through the backend the attacker can no longer do it.
    auto &attackerClient = newClient();
    // Signed in as the second owner on a separate client, each of three routes to attach the first
    // owner's account must be refused by the backend with BackendException: the link RPC, a direct
    // membership insert, and rewriting its own business e-mail.
    await(attackerClient.auth().signInWithPassword(QStringLiteral("attacker@example.com"), QString::fromLatin1(password)));
    EXPECT_THROW(await(attackerClient.rpc(QStringLiteral("link_existing_employee"),
                                          json{{"p_email", "victim@example.com"},
                                               {"p_business_id", attacker.toStdString()},
                                               {"p_role", "cashier"}})),
                 backend::BackendException);
    EXPECT_THROW(await(attackerClient.from(QStringLiteral("business_members"))
                           .insert(json{{"business_id", attacker.toStdString()},
                                        {"user_id", victim.toStdString()},
                                        {"role", "cashier"}})
                           .execute()),
                 backend::BackendException);
    EXPECT_THROW(await(attackerClient.from(QStringLiteral("businesses"))
                           .update(json{{"email", "victim@example.com"}})
                           .eq(QStringLiteral("id"), attacker)
                           .execute()),
                 backend::BackendException);
    // Rows made before the backend refused them.
    seedMember(attacker, victim, "cashier");
    seedMember(QStringLiteral("copycat"), victim, "manager");

    const struct {
        const char *how;
        bool restored;  // a session stored by an earlier run, else the owner tab
    } ways[] = {{"owner tab", false}, {"restored session", true}};
    // The same expectations hold whether the sign-in comes from the owner tab or from a session
    // stored by signIn and picked up by a second client started in the same folder.
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        TempDataDir folder;
        auto &client = newClient();
        if (way.restored) {
            signIn(client, QStringLiteral("victim@example.com"));
            start(newClient());
            settled();
        } else {
            start(client);
            settled();
            await(auth().loginBusinessAccount(QStringLiteral("victim@example.com"), QString::fromLatin1(password)));
        }
        const AuthState state = authState();
        EXPECT_EQ(state.error, "");
        ASSERT_TRUE(state.currentUser);
        EXPECT_EQ(state.currentUser->id, victim);
        EXPECT_EQ(state.businessId, victim);
        EXPECT_EQ(state.role, "owner");
        EXPECT_FALSE(state.isOfflineSession);

        // Every local user row must belong to some business other than the second owner's; users
        // with no business read as an empty id.
        const auto users = await(database().select<db::User>(db::SelectOptions{}));
        for (const db::User &user : users)
            EXPECT_NE(user.businessId.value_or(QString()), attacker) << user.id.toStdString();
        EXPECT_FALSE(await(database().holdsBusiness(attacker))) << "nothing of the other business is pulled";
        container.reset();
    }
}

// An employee's sign-in goes to the business whose code it confirmed, even
// where older rows list the account in another business too.
TEST_F(CloudSignInTest, EmployeeSignInLoadsTheBusinessOfTheCodeItConfirmed)
{
    // One account with a membership in each business, each with its own role and branch. The code
    // typed decides which membership is loaded.
    const QString first = seedOwner(QStringLiteral("first@example.com"), QStringLiteral("FIRST1"));
    const QString second = seedOwner(QStringLiteral("second@example.com"), QStringLiteral("SECND1"));
    const QString staff = seedAccount(QStringLiteral("both@example.com"));
    seedMember(first, staff, "cashier", "first-branch");
    seedMember(second, staff, "delivery", "second-branch");

    const struct {
        QString code;
        QString business;
        QString role;
        QString branch;
    } cases[] = {
        {QStringLiteral("FIRST1"), first, QStringLiteral("cashier"), QStringLiteral("first-branch")},
        {QStringLiteral("SECND1"), second, QStringLiteral("delivery"), QStringLiteral("second-branch")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        TempDataDir folder;
        start(newClient());
        settled();
        await(auth().loginEmployeeAccount(c.code, QStringLiteral("both@example.com"), QString::fromLatin1(password)));
        const AuthState state = authState();
        EXPECT_EQ(state.error, "");
        EXPECT_EQ(state.businessId, c.business);
        EXPECT_EQ(state.role, c.role);
        EXPECT_EQ(state.branchId, c.branch);
        container.reset();
    }
}

// The code-to-business RPC answers 500. The error is the server's text, and the session created by
// the password step must be dropped.
TEST_F(CloudSignInTest, EmployeeTabSignsOutWhenTheBusinessCannotBeChecked)
{
    const QString ownerId = seedOwner();
    const QString staffId = seedAccount("staff@example.com");
    seedMember(ownerId, staffId, "staff");
    auto &client = startSignedOut();
    server->failNext(DevMatch{"POST", "/rest/v1/rpc/business_id_for_code"}, 1, 500, "Database unavailable");
    await(auth().loginEmployeeAccount(kShortId, "staff@example.com", QString::fromLatin1(password)));
    EXPECT_EQ(authState().error, "Database unavailable");
    EXPECT_FALSE(authState().isLoading);
    EXPECT_FALSE(client.auth().hasSession()) << "no unchecked session stays";
}

// SupabaseService is used directly, outside the auth state. Check failures are thrown as
// AccountError carrying their message, success returns an AuthResponse with the user, and a wrong
// password throws BackendException instead.
TEST_F(CloudSignInTest, ServiceGivesTheCheckFailuresAsTheirOwnMessages)
{
    const QString ownerId = seedOwner();
    seedAccount("outsider@example.com");
    auto &client = newClient();
    SupabaseService service(client);

    try {
        await(service.loginEmployeeAccount("NOPE99", "outsider@example.com", QString::fromLatin1(password)));
        FAIL() << "expected a failure";
    } catch (const AccountError &e) {
        EXPECT_STREQ(e.what(), "Business ID not found.");
    }
    EXPECT_FALSE(client.auth().hasSession());

    const backend::AuthResponse owner = await(service.loginBusinessAccount(kOwnerEmail, QString::fromLatin1(password)));
    ASSERT_TRUE(owner.user);
    EXPECT_EQ(owner.user->id, ownerId);
    EXPECT_THROW(await(service.loginBusinessAccount(kOwnerEmail, "wrong-pass")), backend::BackendException);
}

// ---- Employee creation ----

class CreateEmployeeTest : public CloudSignInTest {
protected:
    // Every employee-creation test starts with the owner signed in through the owner tab. Request
    // counts are reset afterwards, so a test's count covers only what createEmployee sends; for
    // example, exactly one link call is expected below.
    void SetUp() override
    {
        CloudSignInTest::SetUp();
        ownerId = seedOwner();
        client = &startSignedOut();
        await(auth().loginBusinessAccount(kOwnerEmail, QString::fromLatin1(password)));
        ASSERT_EQ(authState().businessId, ownerId);
        // The owner's access token is kept so later checks can prove createEmployee left the
        // owner's own session in place.
        ownerToken = client->auth().currentSession()->accessToken;
        server->resetRequestCounts();
    }

    // The owner is still signed in, in the state and on the client, with
    // the same session throughout.
    void expectOwnerStillSignedIn()
    {
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        ASSERT_TRUE(state.currentUser);
        EXPECT_EQ(state.currentUser->id, ownerId);
        EXPECT_EQ(state.businessId, ownerId);
        ASSERT_TRUE(client->auth().hasSession());
        EXPECT_EQ(client->auth().currentSession()->user.id, ownerId);
        EXPECT_EQ(client->auth().currentSession()->accessToken, ownerToken);
        // The owner's token still works (the sign-up's own session was the
        // only one revoked).
        const json rows = await(client->from("businesses").select("id").eq("id", ownerId).execute());
        EXPECT_EQ(rows.size(), 1u);
    }

    // ownerId doubles as the business id. client points at the fixture's client set in SetUp and
    // is not owned here.
    QString ownerId;
    QString ownerToken;
    backend::SupabaseClient *client = nullptr;
};

TEST_F(CreateEmployeeTest, NewAccountBecomesStaffWithTheChosenBranch)
{
    // Arguments are branch, e-mail, full name, the password the owner signed in with, and the new
    // employee's password. A new account gets the role staff.
    await(auth().createEmployee(QStringLiteral("branch-2"), "ana@example.com", "Ana Cruz", password, "ana-pass1"));
    expectOwnerStillSignedIn();
    EXPECT_EQ(authState().error, "");

    const auto profile = profileByEmail("ana@example.com");
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["full_name"], "Ana Cruz");
    const auto members = membersOf(*server, ownerId);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["user_id"], (*profile)["id"]);
    EXPECT_EQ(members[0]["role"], "staff");
    EXPECT_EQ(members[0]["branch_id"], "branch-2");

    // The employee can sign in on the employee tab with the new password.
    auto &other = newClient();
    SupabaseService service(other);
    // A separate client signs in on the employee tab with kShortId and the new password, proving
    // the membership and password both took.
    const auto response = await(service.loginEmployeeAccount(kShortId, "ana@example.com", "ana-pass1"));
    EXPECT_TRUE(response.user);
}

TEST_F(CreateEmployeeTest, WithoutBranchTheMembershipHasNone)
{
    await(auth().createEmployee(std::nullopt, "ben@example.com", "Ben", password, "ben-pass1"));
    expectOwnerStillSignedIn();
    const auto members = membersOf(*server, ownerId);
    ASSERT_EQ(members.size(), 1u);
    // Passing nullopt as the branch stores branch_id as JSON null.
    EXPECT_TRUE(members[0]["branch_id"].is_null());
}

TEST_F(CreateEmployeeTest, AlreadyRegisteredAccountOfNoBusinessIsLinkedWithTheBranch)
{
    // The account already exists and belongs to no business, so createEmployee links it with a
    // single link_existing_employee call rather than registering it. The password whatever1 plays
    // no part.
    const QString existing = seedAccount("ana@example.com");

    await(auth().createEmployee(QStringLiteral("our-branch"), "ana@example.com", "Ana", password, "whatever1"));
    expectOwnerStillSignedIn();
    EXPECT_EQ(server->requestCount(DevMatch{"POST", "/rest/v1/rpc/link_existing_employee"}), 1);

    const auto ours = membersOf(*server, ownerId);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0]["user_id"], existing.toStdString());
    EXPECT_EQ(ours[0]["role"], "staff");
    EXPECT_EQ(ours[0]["branch_id"], "our-branch");
}

// An account that owns a business or works for another is linked to none:
// one account, one business.
TEST_F(CreateEmployeeTest, AnAccountOfAnotherBusinessIsNotLinked)
{
    const QString otherOwner = seedOwner("other@example.com", "OTHER1");
    const QString theirStaff = seedAccount("ana@example.com");
    seedMember(otherOwner, theirStaff, "cashier", "their-branch");

    // Both an employee of another business and another business's owner are refused with one text,
    // and the owner stays signed in after each.
    for (const char *email : {"ana@example.com", "other@example.com"}) {
        SCOPED_TRACE(email);
        const QString failure =
            failureText(auth().createEmployee(QStringLiteral("our-branch"), email, "Someone", password, "whatever1"));
        EXPECT_EQ(failure, "This account belongs to another business");
        expectOwnerStillSignedIn();
    }
    EXPECT_TRUE(membersOf(*server, ownerId).empty());
    const auto theirs = membersOf(*server, otherOwner);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["role"], "cashier") << "another business's membership is not touched";
    EXPECT_EQ(theirs[0]["branch_id"], "their-branch");
}

namespace {
// A Qt message handler is a plain function pointer with no context, so captured lines go to this
// global. Only QtDebugMsg lines are kept.
QStringList debugLines;
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}
} // namespace

TEST_F(CreateEmployeeTest, RefusedMembershipInsertLeavesTheAccountUnlinked)
{
    // The first membership insert answers 403. The handler is installed just around the call and
    // restored right after, so only its output is captured.
    server->failNext(DevMatch{"POST", "/rest/v1/business_members"}, 1, 403, "permission denied");
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    const QString failure =
        failureText(auth().createEmployee(QStringLiteral("branch-2"), "cy@example.com", "Cy", password, "cy-pass12"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(failure, "Failed to link employee to business: permission denied");
    // The expected log block is a line of 50 '=' characters, the failure line, then the same rule
    // again. indexOf finds the first rule, and ASSERT_LT guards the two lines read after it.
    const QString rule(50, QLatin1Char('='));
    const qsizetype at = debugLines.indexOf(rule);
    ASSERT_GE(at, 0) << debugLines.join('\n').toStdString();
    ASSERT_LT(at + 2, debugLines.size());
    EXPECT_EQ(debugLines[at + 1], QStringLiteral("❌❌❌ FAILED TO INSERT INTO business_members: permission denied"));
    EXPECT_EQ(debugLines[at + 2], rule);
    EXPECT_EQ(authState().error, failure);
    expectOwnerStillSignedIn();
    // Registration happened before the insert failed, so the account remains even though it is
    // linked to nothing.
    EXPECT_TRUE(profileByEmail("cy@example.com")) << "the account stays registered";
    EXPECT_TRUE(membersOf(*server, ownerId).empty());
}

TEST_F(CreateEmployeeTest, RefusedLinkOfAnExistingAccountIsPassedOn)
{
    // An existing account takes the link path. When the RPC answers 403, its message reaches both
    // the thrown failure and AuthState unchanged.
    seedAccount("dee@example.com");
    server->failNext(DevMatch{"POST", "/rest/v1/rpc/link_existing_employee"}, 1, 403, "linking refused");
    const QString failure = failureText(auth().createEmployee(std::nullopt, "dee@example.com", "Dee", password, "x12345"));
    EXPECT_EQ(failure, "linking refused");
    EXPECT_EQ(authState().error, "linking refused");
    expectOwnerStillSignedIn();
    EXPECT_TRUE(membersOf(*server, ownerId).empty());
}

TEST_F(CreateEmployeeTest, BranchThatCannotBeAssignedIsAFailure)
{
    // A stray profile with the same e-mail address is found first: the
    // membership update then matches no row of this business. The owner
    // sees it through another business both belong to.
    server->seedRows(QStringLiteral("profiles"),
                     json{{"id", "ghost-id"}, {"full_name", "Ghost"}, {"email", "eve@example.com"}});
    // After the update misses, a membership row still exists for this business with a null
    // branch_id, so the employee is linked but unassigned.
    seedMember(QStringLiteral("other-business"), ownerId, "staff");
    seedMember(QStringLiteral("other-business"), QStringLiteral("ghost-id"), "staff");
    const QString failure =
        failureText(auth().createEmployee(QStringLiteral("branch-2"), "eve@example.com", "Eve", password, "eve-pass1"));
    EXPECT_EQ(failure, "The employee was created, but the branch could not be assigned.");
    EXPECT_EQ(authState().error, failure);
    expectOwnerStillSignedIn();
    const auto members = membersOf(*server, ownerId);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_TRUE(members[0]["branch_id"].is_null());
}

TEST_F(CloudSignInTest, CreateEmployeeNeedsASignedInOwner)
{
    // With nobody signed in, createEmployee fails before registering anyone: the same text is
    // thrown and kept in AuthState, and no profile appears.
    startSignedOut();
    const QString failureText = "Owner context missing. Please log in again.";
    try {
        await(auth().createEmployee(std::nullopt, "e@example.com", "E", password, "pw1234"));
        FAIL() << "expected a failure";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), failureText);
    }
    EXPECT_EQ(authState().error, failureText);
    EXPECT_FALSE(authState().isLoading);
    EXPECT_FALSE(profileByEmail("e@example.com"));
}

// ---- Password change ----

TEST_F(CloudSignInTest, ChangePasswordChecksTheCurrentOne)
{
    // Changing the password while signed out fails at once with its own text.
    auto &client = startSignedOut();
    EXPECT_THROW(await(auth().changePassword(password, "newpass1")), std::exception);
    EXPECT_EQ(authState().error, "No online user found.");

    seedOwner();
    await(auth().loginBusinessAccount(kOwnerEmail, QString::fromLatin1(password)));
    ASSERT_TRUE(authState().currentUser);

    // A wrong current password fails with the sign-in error's own message, and loading is cleared
    // afterwards.
    EXPECT_THROW(await(auth().changePassword("wrong-pass", "newpass1")), std::exception);
    EXPECT_EQ(authState().error, "Invalid login credentials") << "the sign-in failure's own message";
    EXPECT_FALSE(authState().isLoading);

    await(auth().changePassword(password, "newpass1"));
    EXPECT_EQ(authState().error, "");
    EXPECT_FALSE(authState().isLoading);
    EXPECT_TRUE(authState().currentUser);
    EXPECT_TRUE(client.auth().hasSession());

    // A new client proves the change reached the backend: the old password is refused and the new
    // one signs in.
    auto &other = newClient();
    EXPECT_THROW(await(other.auth().signInWithPassword(kOwnerEmail, password)), backend::BackendException);
    EXPECT_TRUE(await(other.auth().signInWithPassword(kOwnerEmail, "newpass1")).user);
}
