// The frame and the gate inside the root view, after a real sign-in.
#include "frame/frame_fixture.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "screens/frame/branch_gate_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/my_account_screen.h"
#include "widgets/common_widgets.h"

#include <QPushButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

class RootFlowTest : public FrameTest {
protected:
    void TearDown() override
    {
        if (app)
            app->navigator()->popToHome();
        settle();
        app.reset();
        FrameTest::TearDown();
    }

    void showApp()
    {
        QuorvaneAppOptions options;
        options.splashHintDelay = 0ms;
        app = std::make_unique<QuorvaneApp>(*container, firstScreenInputProvider, options);
        app->resize(1280, 800);
        app->show();
        ASSERT_TRUE(waitUntil([&] {
            auto *splash = qobject_cast<SplashScreen *>(app->navigator()->home());
            return splash && splash->isHintShown();
        }));
        QTest::mouseClick(app->navigator()->home(), Qt::LeftButton);
    }

    QWidget *home() const { return app->navigator()->home(); }
    QString snackText() const
    {
        SnackBar *bar = SnackBar::current(app.get());
        return bar ? bar->text() : QString();
    }

    std::unique_ptr<QuorvaneApp> app;
};

} // namespace

TEST_F(RootFlowTest, GateThenFrameAndThePinMessageOutlivesTheSpinner)
{
    signInLocal("owner", 2);
    showApp();
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "branchGateScreen"; }));
    auto *gate = qobject_cast<BranchGateScreen *>(home());
    ASSERT_TRUE(waitUntil([&] { return gate->cardNames().size() == 2; }));
    QTest::mouseClick(gate->findChildren<QPushButton *>("branchCard").at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));

    auto *frame = qobject_cast<DashboardScreen *>(home());
    QTest::mouseClick(frame->findChild<QPushButton *>("sideMyAccountScreen"), Qt::LeftButton);
    auto *account = qobject_cast<MyAccountScreen *>(frame->body());
    ASSERT_TRUE(account);
    account->currentField()->setText("4321");
    account->newField()->setText("2468");
    account->confirmField()->setText("2468");
    QTest::mouseClick(account->submitButton(), Qt::LeftButton);

    // The spinner page replaces the frame while the PIN changes; the message still shows.
    EXPECT_TRUE(waitUntil([&] { return snackText() == "PIN changed successfully"; }, 15000)) << snackText().toStdString();
    EXPECT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));
}
