// An owner whose branches are not stored yet signs out while a retry of the
// sign-in's pull has its read of the branches on the wire, and signs in
// again before that answer comes: the new sign-in makes its own pull, and
// the shop's one branch becomes the owner's, at once or after its wait.
#include "signin/auth_fixture.h"

#include <QSignalSpy>

using namespace qv;
using namespace qv::test;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// Builds a match for GET requests on one table's REST path, so readOf("branches") matches GET
// /rest/v1/branches; the test uses it to refuse, hold and count the reads of that table.
DevMatch readOf(const char *table)
{
    return DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/") + QString::fromLatin1(table)};
}

class SignInAgainTest : public AuthTest {
protected:
    // The same address seeds the cloud owner, is recorded in accounts and is used to sign in, so
    // all three refer to one account.
    static constexpr const char *email = "boss@example.com";

    void SetUp() override
    {
        AuthTest::SetUp();
        ownerId = seedCloudOwner(*server, QString::fromLatin1(email), QString::fromLatin1(password));
        accounts.insert(QString::fromLatin1(email));
        branch = Ids::uuidV4();
        server->seedRows(QStringLiteral("branches"),
                         json{{"id", branch.toStdString()}, {"business_id", ownerId.toStdString()}, {"name", "Main"},
                              {"address", ""}, {"created_at", "2026-01-05T08:00:00.000Z"},
                              {"updated_at", "2026-01-05T08:00:00.000Z"}, {"is_deleted", false}});
    }
    // A pull can still be running when the test ends, so teardown waits up to 20 s for it before
    // the base fixture tears down; the guard skips the wait once a case has reset the container.
    void TearDown() override
    {
        if (container)
            waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        AuthTest::TearDown();
    }

    // Starts the program on a fresh client, then replaces the sync options with short retries: the
    // first retry after 200 ms, growing to at most 1600 ms. The push interval of a minute keeps
    // pushes out of the test's window, and KeepAlive holds the overridden options for the
    // container's life.
    void startProgram()
    {
        start(newClient());
        SyncOptions options;
        options.pushIntervalMs = 60000;
        options.catchUpDelayMs = 100;
        options.retryFirstMs = 200;
        options.retryMaxMs = 1600;
        container->overrideWith(syncOptionsProvider,
                                state::Provider<SyncOptions>(
                                    "quickRetries", [options](state::Ref) { return options; },
                                    state::Lifetime::KeepAlive));
    }
    // Waits up to 20 s for the owner's sign-in, then requires the seeded owner's id as business
    // id, printing the sign-in error if it differs, and loading to be over.
    void signInOwner()
    {
        await(auth().loginBusinessAccount(QString::fromLatin1(email), QString::fromLatin1(password)), 20000);
        ASSERT_EQ(authState().businessId, ownerId) << authState().error.toStdString();
        ASSERT_FALSE(authState().isLoading);
    }

    // ownerId comes from the backend seeding; branch is a fresh UUID for each SetUp.
    QString ownerId;
    QString branch;
};

} // namespace

TEST_F(SignInAgainTest, AnOwnerSigningInAgainWhileTheOldPullsAnswerIsOnTheWireGetsTheBranch)
{
    // Both cases share the start; they differ only in whether the read of the branches made by the
    // second sign-in fails once.
    const struct {
        const char *name;
        bool newPullRefused;  // the new sign-in's own read of the branches is refused once
    } cases[] = {
        {"the new sign-in's pull brings the branches", false},
        {"the new sign-in's pull is refused, its retry brings them", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        // Faults from the previous case are cleared, then every read of the branches is refused,
        // so the first sign-in's pull fails and leaves the owner waiting with a retry scheduled.
        server->clearFaults();
        server->failNext(readOf("branches"), 1000000, 503);
        startProgram();
        ASSERT_TRUE(waitUntil([&] { return !authState().isLoading; }, 15000));
        signInOwner();
        EXPECT_TRUE(activeBranch().awaitingBranches) << "no branch stored yet";
        // The retry must be pending before the held answer is set up, or the first read would be
        // held instead of the retry's.
        ASSERT_TRUE(waitUntil([&] { return syncEngine().pullRetryPending(); }, 10000));

        // The next retry's read of the branches is answered late.
        server->clearFaults();
        // Exactly one next read is held for 3000 ms, and the counts are reset so that the wait
        // below sees only that retry's read.
        server->holdAnswers(readOf("branches"), 3000, 1);
        server->resetRequestCounts();
        // A count of one means the retry's read has been sent and is held, so the sign-out lands
        // while that answer is on the wire.
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(readOf("branches")) >= 1; }, 10000));
        await(auth().logout());
        ASSERT_TRUE(syncEngine().isPulling()) << "the old pull's answer is still on the wire";
        // Signing out drops the waiting state even though the old pull has not finished.
        EXPECT_FALSE(activeBranch().awaitingBranches);
        // Only one read is refused, so the new sign-in's first read fails and its retry succeeds.
        if (c.newPullRefused)
            server->failNext(readOf("branches"), 1, 503);
        // The spy is made before signing in again so it records both the stopped old pull and the
        // new sign-in's pull, in that order.
        QSignalSpy pulls(&syncEngine(), &SyncEngine::pullFinished);
        signInOwner();
        ASSERT_GE(pulls.count(), 1);
        EXPECT_FALSE(pulls.first().at(0).toBool()) << "the old pull, stopped";
        EXPECT_GE(pulls.count(), 2) << "the sign-in's own pull";
        // With the refused read no branch is stored yet, so straight after the sign-in the owner
        // is still waiting and has no active branch.
        if (c.newPullRefused) {
            EXPECT_TRUE(activeBranch().awaitingBranches) << "the owner waits for the retry";
            EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());
        }
        // In both cases the seeded branch becomes active within 10 s; in the refused case this
        // needs the retry, which the short retry options keep quick.
        EXPECT_TRUE(waitUntil([&] { return activeBranch().activeBranchId == branch; }, 10000));
        EXPECT_FALSE(activeBranch().awaitingBranches);
        EXPECT_TRUE(waitUntil([&] { return !syncEngine().isPulling() && !syncEngine().pullRetryPending(); }, 10000));
        // The last pull reported must be a successful one, not the stopped old pull.
        EXPECT_TRUE(pulls.last().at(0).toBool());

        // The container is reset at the end of each case, so the next case starts a new program on
        // a new data folder, and teardown skips its wait.
        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        container.reset();
    }
}
