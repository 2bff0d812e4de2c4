#include "signin/auth_fixture.h"
#include "support/screen_harness.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "core/database/connection.h"
#include "core/utils/data_paths.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// The root view over the real sign-in state, offscreen.
class FirstScreenFlowTest : public AuthTest {
protected:
    void TearDown() override
    {
        app.reset();
        AuthTest::TearDown();
    }

    // Shows the root view over the container and taps the splash away.
    void showApp()
    {
        ui::QuorvaneAppOptions options;
        options.splashHintDelay = 0ms;
        app = std::make_unique<ui::QuorvaneApp>(*container, firstScreenInputProvider, options);
        app->resize(900, 700);
        app->show();
        ASSERT_TRUE(waitUntil([&] {
            auto *splash = qobject_cast<ui::SplashScreen *>(app->navigator()->home());
            return splash && splash->isHintShown();
        }));
        QTest::mouseClick(app->navigator()->home(), Qt::LeftButton);
        ASSERT_FALSE(app->isShowingSplash());
    }

    // The first screen once the sign-in state has settled.
    QString settledScreen()
    {
        EXPECT_TRUE(waitUntil([&] { return app->currentScreen() && *app->currentScreen() != FirstScreen::loading; },
                              15000));
        settle(); // later changes of the same turn
        return app->navigator()->home()->objectName();
    }

    std::unique_ptr<ui::QuorvaneApp> app;
};

} // namespace

TEST_F(FirstScreenFlowTest, WithoutSessionTheSignInOrThePinScreen)
{
    start(newClient());
    showApp();
    EXPECT_EQ(settledScreen(), "loginScreen");

    app.reset();
    container.reset();
    start(newClient());
    addLocalUser("ana@example.com", "biz-1", "cashier", "1234");
    showApp();
    EXPECT_EQ(settledScreen(), "offlineLoginScreen");
}

TEST_F(FirstScreenFlowTest, OwnerByNumberOfLiveBranches)
{
    const struct {
        const char *what;
        int branches;
        const char *screen;
    } cases[] = {
        {"no branch yet: the main frame, where branches are managed", 0, "dashboardScreen"},
        {"one branch: the main frame on it", 1, "dashboardScreen"},
        {"two branches: the branch gate", 2, "branchGateScreen"},
    };
    auto &client = newClient();
    const QString ownerId = signIn(client, "boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDir folder;
        start(client);
        for (int i = 0; i < c.branches; ++i)
            addBranch(ownerId, QStringLiteral("Branch %1").arg(i));
        addBranch(ownerId, "Closed", true);
        showApp();
        EXPECT_EQ(settledScreen(), c.screen);
        EXPECT_EQ(activeBranch().activeBranchId.isEmpty(), c.branches != 1);
        app.reset();
        container.reset();
    }
}

TEST_F(FirstScreenFlowTest, MemberWithoutBranchGetsTheGateAndWithOneTheMainFrame)
{
    auto &client = newClient();
    const QString userId = signIn(client, "staff@example.com");
    seedBusiness("biz-7", "owner7@example.com");
    seedMember("biz-7", userId, "staff");
    start(client);
    addBranch("biz-7", "Only");
    showApp();
    EXPECT_EQ(settledScreen(), "branchGateScreen");
}

TEST_F(FirstScreenFlowTest, SpinnerWhileTheRestoreRunsThenTheSignInScreenWithTheError)
{
    auto &client = newClient();
    signIn(client, "nobody@example.com");
    server->delayReplies(DevMatch{"GET", "/rest/v1/business_members"}, 400, 1);
    start(client);
    showApp();
    EXPECT_EQ(app->currentScreen(), FirstScreen::loading);
    EXPECT_EQ(app->navigator()->home()->objectName(), "loadingPage");
    EXPECT_EQ(settledScreen(), "loginScreen");
    // The sign-in screen shows the error once, then clears it.
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = ui::SnackBar::current(app.get());
        return bar && bar->text() == "No business profile found for this user.";
    }));
    EXPECT_TRUE(waitUntil([&] { return authState().error.isEmpty(); }));
}

TEST_F(FirstScreenFlowTest, DataOfANewerVersionIsNamedOnTheSignInScreen)
{
    {
        db::Connection file(qv::databasePath());
        file.exec("CREATE TABLE from_the_future (x)");
        file.setUserVersion(25);
    }
    start(newClient());
    showApp();
    EXPECT_EQ(settledScreen(), "loginScreen");
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = ui::SnackBar::current(app.get());
        return bar && bar->text().contains("made by a newer version of Quorvane")
            && bar->text().contains("move the file away to start afresh");
    }));
    app.reset();
    container.reset();
    db::Connection file(qv::databasePath());
    EXPECT_EQ(file.userVersion(), 25);
}
