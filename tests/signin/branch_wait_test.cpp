// An owner signs in (or starts again with the stored session) before the
// shop's branches have come from the cloud: the root view waits on its
// spinner page until a pull stores them, then shows the main frame on the
// one live branch (or the branch gate for several) - never the main frame
// without a branch nor the gate on the way - and stops waiting when the
// branches cannot come: the main frame then, which stays as it is when
// the one branch comes after all.
#include "signin/auth_fixture.h"
#include "support/root_view_host.h"
#include "support/screen_harness.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "providers/branch_management_provider.h"
#include "screens/frame/dashboard_screen.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

DevMatch readOf(const char *table)
{
    return DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/") + QString::fromLatin1(table)};
}

// What the root view showed, and whether a branch was active then. The
// spinner page stands for the start-up, a sign-in and the wait alike.
struct Shown {
    FirstScreen screen;
    bool withBranch;
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &shown)
{
    static const char *const names[] = {"loading", "offlineLogin", "login", "branchGate", "mainFrame", "dataFileProblem"};
    return out << names[int(shown.screen)] << (shown.withBranch ? "+branch" : "");
}

constexpr Shown kSpinner{FirstScreen::loading, false};
constexpr Shown kFrameOnBranch{FirstScreen::mainFrame, true};
constexpr Shown kFrameWithoutBranch{FirstScreen::mainFrame, false};
constexpr Shown kGate{FirstScreen::branchGate, false};
constexpr Shown kSignIn{FirstScreen::login, false};

class BranchWaitTest : public AuthTest {
protected:
    static constexpr const char *email = "boss@example.com";

    void SetUp() override
    {
        AuthTest::SetUp();
        ownerId = seedCloudOwner(*server, QString::fromLatin1(email), QString::fromLatin1(password));
        accounts.insert(QString::fromLatin1(email));
    }
    void TearDown() override
    {
        shown.clear();
        watch = {};
        app.reset();
        if (container)
            waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        AuthTest::TearDown();
    }

    // Quick retries: 200 ms, doubling up to 1.6 s.
    static SyncOptions quick()
    {
        SyncOptions options;
        options.pushIntervalMs = 60000;
        options.catchUpDelayMs = 100;
        options.retryFirstMs = 200;
        options.retryMaxMs = 1600;
        return options;
    }

    QString cloudBranch(const QString &name)
    {
        const QString id = Ids::uuidV4();
        server->seedRows(QStringLiteral("branches"),
                         json{{"id", id.toStdString()}, {"business_id", ownerId.toStdString()},
                              {"name", name.toStdString()}, {"address", ""},
                              {"created_at", 1767600000000},
                              {"updated_at", 1767600000000}, {"is_deleted", false}});
        return id;
    }

    // The program over `client`, its root view past the splash, and the
    // first screens it chooses from the start.
    // `beforeSignIn` writes local rows before the sign-in state is first read.
    void startProgram(backend::SupabaseClient &client, SyncOptions timings = quick(),
                      const std::function<void()> &beforeSignIn = {})
    {
        start(client);
        container->overrideWith(syncOptionsProvider,
                                state::Provider<SyncOptions>(
                                    "waitTimings", [timings](state::Ref) { return timings; },
                                    state::Lifetime::KeepAlive));
        if (beforeSignIn)
            beforeSignIn();
        pulls = std::make_unique<QSignalSpy>(&syncEngine(), &SyncEngine::pullFinished);
        // From the first value on, which is the start-up's spinner.
        watch = container->listen(
            firstScreenInputProvider,
            [this](const FirstScreenInput &input) {
                const Shown now{chooseFirstScreen(input), input.hasActiveBranch};
                if (shown.empty() || shown.back() != now)
                    shown.push_back(now);
            },
            true);
        showRootView(app, *container, QSize(900, 700));
    }

    void signInOwner()
    {
        ASSERT_TRUE(waitUntil([&] { return !authState().isLoading; }, 15000));
        await(auth().loginBusinessAccount(QString::fromLatin1(email), QString::fromLatin1(password)), 20000);
        ASSERT_EQ(authState().businessId, ownerId) << authState().error.toStdString();
        ASSERT_FALSE(authState().isLoading);
    }

    // What the view shows once the sign-in has settled: past the spinner.
    bool shows(const Shown &screen)
    {
        return waitUntil([&] { return !shown.empty() && shown.back() == screen; }, 20000);
    }
    bool anyPullCompleted() const
    {
        return std::any_of(pulls->begin(), pulls->end(), [](const QList<QVariant> &p) { return p.at(0).toBool(); });
    }
    QString home() const { return app->navigator()->home()->objectName(); }

    // The main frame shown without a branch, moved to another page; then
    // the branches answer again: the one branch is chosen in that same
    // frame, still on that page, with nothing else shown on the way.
    void expectTheBranchComesIntoTheFrame(const QString &branch)
    {
        constexpr int customersTab = 2;
        ASSERT_EQ(shown.back(), kFrameWithoutBranch);
        EXPECT_TRUE(activeBranch().followingBranches);
        auto *frame = qobject_cast<ui::DashboardScreen *>(app->navigator()->home());
        ASSERT_NE(frame, nullptr);
        frame->changeTab(customersTab);
        const QPointer<ui::DashboardScreen> kept(frame);
        std::vector<Shown> expected = shown;
        expected.push_back(kFrameOnBranch);

        server->clearFaults();
        ASSERT_TRUE(shows(kFrameOnBranch));
        EXPECT_EQ(shown, expected) << "no branch gate on the way";
        EXPECT_EQ(activeBranch().activeBranchId, branch);
        EXPECT_FALSE(activeBranch().followingBranches);
        ASSERT_TRUE(kept) << "the frame was built again";
        EXPECT_EQ(app->navigator()->home(), kept.data());
        EXPECT_EQ(kept->currentIndex(), customersTab);
    }

    QString ownerId;
    std::unique_ptr<ui::QuorvaneApp> app;
    std::unique_ptr<QSignalSpy> pulls;
    std::vector<Shown> shown;
    state::Subscription watch;
};

} // namespace

// The branches are answered 503 for the first reads: the owner waits on the
// spinner page, then gets the main frame on the shop's one branch as soon as
// a pull stores them - while a later table is still slow or refused, so no
// pull has completed yet.
TEST_F(BranchWaitTest, TheOneBranchComesWithTheBranchesNotWithTheWholePull)
{
    const struct {
        const char *name;
        bool restored;                                   // the session stored before, else a fresh sign-in
        std::function<void(devbackend::DevBackend &)> later; // what holds a later table back
    } cases[] = {
        {"a fresh sign-in, the orders slow",
         false, [](devbackend::DevBackend &s) { s.delayReplies(readOf("orders"), 2500); }},
        {"a restored session, a later table refused for good",
         true, [](devbackend::DevBackend &s) { s.failNext(readOf("inventory_movements"), 1000000, 404); }},
        {"a fresh sign-in, a table before the orders refused for good",
         false, [](devbackend::DevBackend &s) { s.failNext(readOf("expenses"), 1000000, 400); }},
    };
    const QString branch = cloudBranch("Main");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        // The sign-in's own attempt and two retries are refused for load.
        server->failNext(readOf("branches"), 3, 503);
        c.later(*server);
        auto &client = newClient();
        if (c.restored)
            signIn(client, QString::fromLatin1(email));
        startProgram(client);
        if (!c.restored)
            signInOwner();
        ASSERT_TRUE(waitUntil([&] { return authState().businessId == ownerId && !authState().isLoading; }, 20000));
        EXPECT_EQ(shown.back(), kSpinner) << "signed in, the branches not here yet";
        EXPECT_TRUE(activeBranch().awaitingBranches);
        EXPECT_EQ(home(), "loadingPage");

        ASSERT_TRUE(shows(kFrameOnBranch));
        EXPECT_EQ(activeBranch().activeBranchId, branch);
        EXPECT_EQ(home(), "dashboardScreen");
        EXPECT_FALSE(anyPullCompleted()) << "chosen before any pull completed";
        EXPECT_GE(server->requestCount(readOf("branches")), 3);
        // Not the frame without a branch, nor the gate, on the way.
        const std::vector<Shown> expected =
            c.restored ? std::vector<Shown>{kSpinner, kFrameOnBranch} : std::vector<Shown>{kSpinner, kSignIn, kSpinner, kFrameOnBranch};
        EXPECT_EQ(shown, expected);

        server->clearFaults();
        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        watch = {};
        app.reset();
        container.reset();
        shown.clear();
    }
}

// The sign-in's own pull stores the branches and then stops on a later
// table: the branch is the owner's at once, with no wait.
TEST_F(BranchWaitTest, BranchesStoredBeforeTheSignInsPullStopsGiveTheBranchAtOnce)
{
    const QString branch = cloudBranch("Main");
    server->failNext(readOf("orders"), 1000000, 503);
    startProgram(newClient());
    signInOwner();
    EXPECT_EQ(activeBranch().activeBranchId, branch);
    EXPECT_EQ(shown.back(), kFrameOnBranch) << "no wait after the sign-in";
    EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, kFrameOnBranch}), shown);
    EXPECT_FALSE(anyPullCompleted());
}

// The owner signs out while a retry of the sign-in's pull has its read of
// the branches on the wire, and signs in again before that answer comes:
// the new sign-in makes its own pull, and the shop's one branch becomes the
// owner's, at once or after its retry.
TEST_F(BranchWaitTest, SigningInAgainWhileTheOldPullsAnswerIsOnTheWireGetsTheBranch)
{
    const struct {
        const char *name;
        bool newPullRefused;  // the new sign-in's own read of the branches is refused once
    } cases[] = {
        {"the new sign-in's pull brings the branches", false},
        {"the new sign-in's pull is refused, its retry brings them", true},
    };
    const QString branch = cloudBranch("Main");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        server->failNext(readOf("branches"), 1000000, 503);
        startProgram(newClient());
        signInOwner();
        EXPECT_TRUE(activeBranch().awaitingBranches) << "no branch stored yet";
        ASSERT_TRUE(waitUntil([&] { return syncEngine().pullRetryPending(); }, 10000));

        // The next retry's read of the branches is answered late.
        server->clearFaults();
        server->holdAnswers(readOf("branches"), 3000, 1);
        server->resetRequestCounts();
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(readOf("branches")) >= 1; }, 10000));
        await(auth().logout());
        ASSERT_TRUE(syncEngine().isPulling()) << "the old pull's answer is still on the wire";
        EXPECT_FALSE(activeBranch().awaitingBranches);
        if (c.newPullRefused)
            server->failNext(readOf("branches"), 1, 503);
        QSignalSpy finished(&syncEngine(), &SyncEngine::pullFinished);
        signInOwner();
        ASSERT_GE(finished.count(), 1);
        EXPECT_FALSE(finished.first().at(0).toBool()) << "the old pull, stopped";
        EXPECT_GE(finished.count(), 2) << "the sign-in's own pull";
        if (c.newPullRefused) {
            EXPECT_TRUE(activeBranch().awaitingBranches) << "the owner waits for the retry";
            EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());
        }
        EXPECT_TRUE(waitUntil([&] { return activeBranch().activeBranchId == branch; }, 10000));
        EXPECT_FALSE(activeBranch().awaitingBranches);
        EXPECT_TRUE(shows(kFrameOnBranch));
        EXPECT_TRUE(waitUntil([&] { return !syncEngine().isPulling() && !syncEngine().pullRetryPending(); }, 10000));
        EXPECT_TRUE(finished.last().at(0).toBool());

        shown.clear();
        watch = {};
        app.reset();
        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        container.reset();
    }
}

// Several live branches: the gate, once they are stored; none: the main
// frame, once the (empty) branches are stored. Never a screen in between.
TEST_F(BranchWaitTest, SeveralBranchesGiveTheGateAndNoneTheFrameOnceStored)
{
    const struct {
        const char *name;
        int branches;
        Shown last;
    } cases[] = {
        {"no branch: the main frame", 0, kFrameWithoutBranch},
        {"two branches: the gate", 2, kGate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        for (int i = 0; i < c.branches; ++i)
            cloudBranch(QStringLiteral("Branch %1 of %2").arg(i).arg(c.name));
        server->failNext(readOf("branches"), 2, 503);
        startProgram(newClient());
        signInOwner();
        EXPECT_EQ(shown.back(), kSpinner);
        ASSERT_TRUE(shows(c.last));
        EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, c.last}), shown);
        EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());

        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        watch = {};
        app.reset();
        container.reset();
        shown.clear();
        server->clearFaults();
    }
}

// The branches cannot come: refused for good, the backend out of reach
// (connections dropped), or refusing for load until the retries are at
// their longest. The owner gets the main frame without a branch at once,
// whether that is known during the sign-in's own pull or after it; the
// one branch is still chosen if the branches come later, in the frame the
// owner is in.
TEST_F(BranchWaitTest, BranchesThatCannotComeHoldNobodyWaiting)
{
    const struct {
        const char *name;
        int waitFirst;    // 503s before the branches cannot come (0: known in the sign-in's pull)
        int status;       // how they cannot come: 404, 0 (dropped), 503 (for load, every time)
    } cases[] = {
        {"refused for good in the sign-in's pull", 0, 404},
        {"refused for good after a wait", 2, 404},
        {"connections dropped in the sign-in's pull", 0, 0},
        {"connections dropped after a wait", 2, 0},
        {"refused for load until the retries are at their longest", 0, 503},
    };
    const QString branch = cloudBranch("Main");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        if (c.waitFirst > 0)
            server->failNext(readOf("branches"), c.waitFirst, 503);
        server->failNext(readOf("branches"), 1000000, c.status);
        startProgram(newClient());
        signInOwner();
        if (c.waitFirst > 0 || c.status == 503)
            EXPECT_TRUE(activeBranch().awaitingBranches) << "a wait that may end well";
        else
            EXPECT_FALSE(activeBranch().awaitingBranches) << "known in the sign-in's pull: no wait at all";
        ASSERT_TRUE(shows(kFrameWithoutBranch));
        EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());
        EXPECT_FALSE(activeBranch().awaitingBranches);
        EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, kFrameWithoutBranch}), shown);
        EXPECT_EQ(home(), "dashboardScreen");

        expectTheBranchComesIntoTheFrame(branch);

        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        watch = {};
        app.reset();
        container.reset();
        shown.clear();
    }
}

// A restored session whose look-up went unanswered is set up from the
// owner's rows kept here, with no pull to wait for: the main frame at once,
// and the one branch in that frame once a later pull brings it.
TEST_F(BranchWaitTest, TheBranchOfASessionSetUpWithoutAPullComesIntoTheFrame)
{
    const QString branch = cloudBranch("Main");
    auto &client = newClient();
    signIn(client, QString::fromLatin1(email));
    server->failNext(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/businesses")}, 1, 503);
    server->failNext(readOf("branches"), 1000000, 404);
    startProgram(client, quick(), [&] { addLocalUser(QString::fromLatin1(email), ownerId, QStringLiteral("owner")); });
    ASSERT_TRUE(shows(kFrameWithoutBranch));
    EXPECT_EQ(authState().businessId, ownerId);
    EXPECT_EQ((std::vector<Shown>{kSpinner, kFrameWithoutBranch}), shown);
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(readOf("branches")) >= 1; }, 20000));
    expectTheBranchComesIntoTheFrame(branch);
}

// After the wait ended, several branches that come give the gate, as at a
// sign-in; so does the first branch the owner creates while the late ones
// are still followed.
TEST_F(BranchWaitTest, AfterTheWaitSeveralBranchesOrTheOwnersOwnGiveTheGate)
{
    const struct {
        const char *name;
        int cloudBranches;
        bool ownerCreates;  // else the branches answer again
    } cases[] = {
        {"the owner creates the first branch", 0, true},
        {"two branches come", 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        for (int i = 0; i < c.cloudBranches; ++i)
            cloudBranch(QStringLiteral("Branch %1").arg(i));
        server->failNext(readOf("branches"), 1000000, 404);
        startProgram(newClient());
        signInOwner();
        ASSERT_TRUE(shows(kFrameWithoutBranch));
        EXPECT_TRUE(activeBranch().followingBranches);
        if (c.ownerCreates)
            await(container->notifier(branchNotifierProvider)->createBranch(QStringLiteral("Downtown"), QString()));
        else
            server->clearFaults();
        ASSERT_TRUE(shows(kGate));
        EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, kFrameWithoutBranch, kGate}), shown);
        EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());
        EXPECT_FALSE(activeBranch().followingBranches);
        EXPECT_EQ(home(), "branchGateScreen");

        server->clearFaults();
        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        watch = {};
        app.reset();
        container.reset();
        shown.clear();
    }
}

// The owner is in the main frame with the branches still followed after the
// wait and runs an account step whose backend answer is held; meanwhile a
// retry stores the shop's one branch. When the step ends, well or refused,
// the branch is the owner's, with no branch gate on the way.
TEST_F(BranchWaitTest, AnAccountStepWhileTheBranchIsStoredChoosesIt)
{
    const QString newPassword = QStringLiteral("another456");
    const struct {
        const char *name;
        DevMatch held;  // the step's request whose answer is held
        std::function<QCoro::Task<>(AuthNotifier &)> step;
        bool refused;
    } cases[] = {
        {"a password change with a wrong current password",
         DevMatch{QStringLiteral("POST"), QStringLiteral("/auth/v1/token")},
         [newPassword](AuthNotifier &a) { return a.changePassword(QStringLiteral("not-the-password"), newPassword); },
         true},
        {"a new employee", DevMatch{QStringLiteral("POST"), QStringLiteral("/auth/v1/signup")},
         [](AuthNotifier &a) {
             return a.createEmployee(std::nullopt, QStringLiteral("new.staff@example.com"), QStringLiteral("New Staff"),
                                     password, QStringLiteral("temporary1"));
         },
         false},
        // Last: the owner's password is another one afterwards.
        {"a password change", DevMatch{QStringLiteral("PUT"), QStringLiteral("/auth/v1/user")},
         [newPassword](AuthNotifier &a) { return a.changePassword(password, newPassword); }, false},
    };
    const QString branch = cloudBranch("Main");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        server->clearFaults();
        server->failNext(readOf("branches"), 1000000, 404);
        startProgram(newClient());
        signInOwner();
        ASSERT_TRUE(shows(kFrameWithoutBranch));
        ASSERT_TRUE(activeBranch().followingBranches);

        std::optional<bool> storedWhileLoading;
        QObject scope;
        QObject::connect(&syncEngine(), &SyncEngine::pullStepEnded, &scope,
                         [&](const QString &, const QString &step, SyncEngine::PullStepEnd end) {
                             if (step == QLatin1String("branches") && end == SyncEngine::PullStepEnd::Stored)
                                 storedWhileLoading = authState().isLoading;
                         });
        server->holdAnswers(c.held, 4000, 1);
        server->resetRequestCounts();
        QCoro::Task<> running = c.step(auth());
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(c.held) >= 1; }, 10000));
        ASSERT_TRUE(authState().isLoading);
        // The branches answer again: the next retry stores them while the step waits.
        server->clearFaults();
        ASSERT_TRUE(waitUntil([&] { return storedWhileLoading.has_value(); }, 10000));
        EXPECT_TRUE(*storedWhileLoading) << "stored while the step ran";

        if (c.refused) {
            EXPECT_FALSE(failureText(std::move(running)).isEmpty());
            EXPECT_FALSE(authState().error.isEmpty());
        } else {
            await(std::move(running), 20000);
            EXPECT_EQ(authState().error, "");
        }
        EXPECT_FALSE(authState().isLoading);
        EXPECT_EQ(authState().businessId, ownerId);
        EXPECT_TRUE(shows(kFrameOnBranch));
        EXPECT_EQ(activeBranch().activeBranchId, branch);
        EXPECT_FALSE(activeBranch().followingBranches);
        EXPECT_FALSE(activeBranch().awaitingBranches);
        EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, kFrameWithoutBranch, kSpinner, kFrameOnBranch}),
                  shown)
            << "no branch gate on the way";

        waitUntil([&] { return !syncEngine().isPulling(); }, 20000);
        watch = {};
        app.reset();
        container.reset();
        shown.clear();
    }
    // The changed password is the owner's now.
    auto &client = newClient();
    EXPECT_NO_THROW(await(client.auth().signInWithPassword(QString::fromLatin1(email), newPassword)));
}

// Signing out while the owner waits: the sign-in screen, and branches that
// a pull brings afterwards choose nothing for the session that ended.
TEST_F(BranchWaitTest, SigningOutWhileWaitingEndsTheWaitAndChoosesNothing)
{
    cloudBranch("Main");
    // The sign-in's attempt is refused; the retry's answer comes late.
    server->failNext(readOf("branches"), 1, 503);
    server->delayReplies(readOf("branches"), 1500, 1);
    startProgram(newClient());
    signInOwner();
    EXPECT_EQ(shown.back(), kSpinner);
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(readOf("branches")) >= 2; }, 10000));
    await(auth().logout());
    EXPECT_EQ(shown.back(), kSignIn);
    EXPECT_EQ(home(), "loginScreen");
    ASSERT_TRUE(waitUntil([&] { return !syncEngine().isPulling(); }, 20000));
    settle();
    EXPECT_TRUE(activeBranch().activeBranchId.isEmpty());
    EXPECT_FALSE(activeBranch().awaitingBranches);
    EXPECT_EQ((std::vector<Shown>{kSpinner, kSignIn, kSpinner, kSignIn}), shown);
}

// An employee locked to the assigned branch never waits for the branches.
TEST_F(BranchWaitTest, AnEmployeeWithAnAssignedBranchIsNotHeld)
{
    const QString branch = cloudBranch("Main");
    auto &client = newClient();
    const QString staffId = signIn(client, QStringLiteral("staff@example.com"));
    seedMember(ownerId, staffId, QStringLiteral("cashier"), branch);
    server->failNext(readOf("branches"), 1000000, 503);
    startProgram(client);
    ASSERT_TRUE(shows(kFrameOnBranch));
    EXPECT_EQ((std::vector<Shown>{kSpinner, kFrameOnBranch}), shown);
    EXPECT_EQ(activeBranch().activeBranchId, branch);
    EXPECT_TRUE(activeBranch().isLocked);
}

// The waiting page as the owner sees it, in both themes, wide and narrow.
TEST_F(BranchWaitTest, TheWaitingPageInBothThemes)
{
    cloudBranch("Main");
    server->failNext(readOf("branches"), 1000000, 503);
    startProgram(newClient(), [] {
        SyncOptions options = quick();
        options.retryMaxMs = 60000;
        return options;
    }());
    signInOwner();
    ASSERT_EQ(home(), "loadingPage");
    const QString folder = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
    for (const bool dark : {false, true}) {
        for (const int width : {1280, 500, 360}) {
            ui::Theme::apply(dark);
            app->resize(width, 760);
            settle();
            const QImage image = app->grab().toImage();
            EXPECT_FALSE(image.isNull());
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                image.save(QDir(folder).filePath(
                    QStringLiteral("branch_wait_%1_%2.png").arg(width).arg(dark ? "dark" : "light")));
            }
        }
    }
    ui::Theme::apply(false);
    EXPECT_EQ(home(), "loadingPage");
}
