/*
 * Runs QuorvaneApp against a sign-in StateProvider that the test owns. Each set() reads the
 * current FirstScreenInput, changes it and writes it back through the notifier. The tests then
 * check which screen is the navigator's home by its object name. The splash comes first and leaves
 * only when tapped after its hint. After that the home follows the sign-in state, keeps the same
 * screen when the choice is unchanged, and leaves pushed pages in place. The theme mode provider
 * sets the applied palette.
 */
#include "app/root_view.h"
#include "providers/theme_provider.h"
#include "app/splash_screen.h"
#include "widgets/style/theme.h"
#include "support/await.h"
#include "support/temp_data_dir.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

class RootViewTest : public test::DataDirTest {
protected:
    void SetUp() override
    {
        // The options go to the app's constructor, so the zero hint delay must be set before the
        // app is built; it lets tapSplash tap at once.
        options.splashHintDelay = 0ms;
        app = std::make_unique<QuorvaneApp>(container, signIn, options);
        app->resize(900, 700);
        app->show();
    }
    // The app is destroyed before the base class's teardown runs.
    void TearDown() override { app.reset(); }

    void set(const std::function<void(FirstScreenInput &)> &change)
    {
        FirstScreenInput input = container.read(signIn);
        change(input);
        container.notifier(signIn)->setState(input);
    }

    // A tap counts only after the hint shows, so this waits for it before clicking.
    void tapSplash()
    {
        ASSERT_TRUE(app->isShowingSplash());
        auto *splash = app->navigator()->home();
        ASSERT_EQ(splash->objectName(), "splashScreen");
        ASSERT_TRUE(test::waitUntil([&] { return hintShown(); }));
        QTest::mouseClick(splash, Qt::LeftButton);
    }

    bool hintShown() const
    {
        auto *splash = qobject_cast<SplashScreen *>(app->navigator()->home());
        return splash && splash->isHintShown();
    }

    QString homeName() const { return app->navigator()->home()->objectName(); }

    state::ProviderContainer container;
    // Stands in for the sign-in state: starts loading, as it does at start-up.
    state::StateProvider<FirstScreenInput> signIn{"signIn", [](state::Ref) {
                                                      FirstScreenInput input;
                                                      input.isLoading = true;
                                                      return input;
                                                  }};
    QuorvaneAppOptions options;
    std::unique_ptr<QuorvaneApp> app;
};

} // namespace

// Settling the state behind the splash does not leave it. After the tap, no current user means
// login. With an owner but no active branch it goes to the branch gate, and with an active branch
// to the dashboard.
TEST_F(RootViewTest, SplashStaysUntilTappedThenTheFirstScreenFollowsTheSignInState)
{
    set([](auto &i) { i.isLoading = false; });
    EXPECT_TRUE(app->isShowingSplash()) << "the state settles behind the splash";
    EXPECT_EQ(homeName(), "splashScreen");

    tapSplash();
    EXPECT_FALSE(app->isShowingSplash());
    EXPECT_EQ(app->currentScreen(), FirstScreen::login);
    EXPECT_EQ(homeName(), "loginScreen");

    set([](auto &i) { i.isLoading = true; });
    EXPECT_EQ(homeName(), "loadingPage");
    set([](auto &i) {
        i.isLoading = false;
        i.hasCurrentUser = true;
        i.role = "owner";
    });
    EXPECT_EQ(homeName(), "branchGateScreen");
    set([](auto &i) { i.hasActiveBranch = true; });
    EXPECT_EQ(homeName(), "dashboardScreen");
    set([](auto &i) {
        // Starts from a default input, so only the two offline flags are set.
        i = FirstScreenInput{};
        i.requiresOfflineLogin = true;
        i.isOfflineSession = true;
    });
    EXPECT_EQ(homeName(), "offlineLoginScreen");
}

TEST_F(RootViewTest, LeavingTheSplashWhileLoadingShowsTheSpinnerPage)
{
    tapSplash();
    EXPECT_EQ(app->currentScreen(), FirstScreen::loading);
    EXPECT_EQ(homeName(), "loadingPage");
    EXPECT_NE(app->navigator()->home()->findChild<QWidget *>("spinner"), nullptr);
    set([](auto &i) { i.isLoading = false; });
    EXPECT_EQ(homeName(), "loginScreen");
}

// A role change that picks the same screen keeps the same widget; the QPointer would be null had
// it been deleted.
TEST_F(RootViewTest, SameScreenIsKeptAndPushedPagesStay)
{
    tapSplash();
    set([](auto &i) {
        i.isLoading = false;
        i.hasCurrentUser = true;
        i.hasActiveBranch = true;
        i.role = "cashier";
    });
    QPointer<QWidget> frame = app->navigator()->home();
    set([](auto &i) { i.role = "manager"; });
    EXPECT_EQ(app->navigator()->home(), frame.data()) << "a change that keeps the choice keeps the screen";

    // The pushed page stays above the home while the home is swapped, so depth stays 1.
    auto ignored = app->navigator()->push(new QLabel("settings"));
    set([](auto &i) { i.isLoading = true; });
    EXPECT_EQ(homeName(), "loadingPage");
    EXPECT_EQ(app->navigator()->depth(), 1) << "pages pushed above the first screen stay";
}

// Each theme mode switch must change both appliedDark and the application palette's window colour.
TEST_F(RootViewTest, AppliesTheChosenThemeMode)
{
    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::dark);
    EXPECT_TRUE(Theme::appliedDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF121212u);
    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::light);
    EXPECT_FALSE(Theme::appliedDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF5F7FAu);
}

TEST(RootViewOptions, SplashHintComesAfterThreeSeconds)
{
    EXPECT_EQ(QuorvaneAppOptions{}.splashHintDelay, 3000ms);
}
