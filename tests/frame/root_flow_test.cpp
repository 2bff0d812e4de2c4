// The frame and the gate inside the root view, after a real sign-in.
#include "frame/frame_fixture.h"

#include "app/root_view.h"
#include "providers/branch_management_provider.h"
#include "providers/order_provider.h"
#include "app/splash_screen.h"
#include "support/root_view_host.h"
#include "screens/frame/branch_gate_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/my_account_screen.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"

#include <QPushButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

// Fixture that owns the whole app. Each test builds the app through showApp after signing in.
// TearDown takes the app apart before the base fixture's own teardown runs.
class RootFlowTest : public FrameTest {
protected:
    void TearDown() override
    {
        // app is still null if a test stopped before showApp, so navigation is reset only when the
        // app exists. Popping to home first means no pushed screen is left on the stack when the
        // app is destroyed.
        if (app)
            app->navigator()->popToHome();
        // Pending work is settled before the app is destroyed. The app is released before
        // FrameTest::TearDown, so it goes before anything the base fixture owns.
        settle();
        app.reset();
        FrameTest::TearDown();
    }

    void showApp()
    {
        showRootView(app, *container, QSize(1280, 800));
    }

    QWidget *home() const { return app->navigator()->home(); }
    // Text of the snack bar now shown over the app, or an empty string when there is none, so
    // waits can also compare against no message.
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
    // After this sign-in the home screen is first the branch gate. Its cards fill in later, which
    // is why a second wait looks for two of them.
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "branchGateScreen"; }));
    auto *gate = qobject_cast<BranchGateScreen *>(home());
    ASSERT_TRUE(waitUntil([&] { return gate->cardNames().size() == 2; }));
    // Choosing the first card replaces the gate with the dashboard as the navigator's home.
    QTest::mouseClick(gate->findChildren<QPushButton *>("branchCard").at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));

    auto *frame = qobject_cast<DashboardScreen *>(home());
    // The side entry swaps the dashboard body for the account screen. The cast result is asserted
    // because any other widget in body() would be null after the cast.
    QTest::mouseClick(frame->findChild<QPushButton *>("sideMyAccountScreen"), Qt::LeftButton);
    auto *account = qobject_cast<MyAccountScreen *>(frame->body());
    ASSERT_TRUE(account);
    // The test expects the change to succeed, so the current PIN typed here must be the one this
    // sign-in set up.
    account->currentField()->setText("4321");
    account->newField()->setText("2468");
    account->confirmField()->setText("2468");
    QTest::mouseClick(account->submitButton(), Qt::LeftButton);

    // The spinner page replaces the frame while the PIN changes; the message still shows.
    EXPECT_TRUE(waitUntil([&] { return snackText() == "PIN changed successfully"; }, 15000)) << snackText().toStdString();
    // Once the spinner page is gone, the dashboard is home again.
    EXPECT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));
}

TEST_F(RootFlowTest, DeletingTheActiveBranchLeadsToTheGateAndTheChipNamesOnlyTheBranchShown)
{
    signInLocal("owner", 2);
    showApp();
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "branchGateScreen"; }));
    auto *gate = qobject_cast<BranchGateScreen *>(home());
    ASSERT_TRUE(waitUntil([&] { return gate->cardNames() == QStringList{"Branch A", "Branch B"}; }));
    // The second card, Branch B, becomes the active branch, so the deletion below removes the
    // branch in use.
    QTest::mouseClick(gate->findChildren<QPushButton *>("branchCard").at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));
    // Returns the chip's full name rather than its elided text, and only while the chip is visible
    // within home. Otherwise it returns empty, so a hidden chip with a stale name fails the wait.
    const auto chipText = [&]() -> QString {
        auto *chip = home()->findChild<QWidget *>("branchChip");
        auto *name = home()->findChild<ElidedLabel *>("branchChipName");
        return chip && name && chip->isVisibleTo(home()) ? name->fullText() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return chipText() == "Branch B"; })) << chipText().toStdString();

    // Branch B deleted on this computer: the gate, as at a first start,
    // offering only Branch A; the frame never shows B's figures as A's.
    db::SelectOptions byId;
    // The branch row is loaded by id and handed whole to the notifier, which deletes it by that
    // row.
    byId.where = database().branches().id.eq(branchIds[1]);
    const db::Branch b = *await(database().selectFirst<db::Branch>(byId));
    await(container->notifier(branchNotifierProvider)->deleteBranch(b));
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "branchGateScreen"; }));
    // Deleting the active branch resets the active branch state to its default, empty value.
    EXPECT_EQ(container->read(activeBranchProvider), ActiveBranchState{});
    gate = qobject_cast<BranchGateScreen *>(home());
    ASSERT_TRUE(waitUntil([&] { return gate->cardNames() == QStringList{"Branch A"}; }));
    QTest::mouseClick(gate->findChildren<QPushButton *>("branchCard").at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->objectName() == "dashboardScreen"; }));
    EXPECT_TRUE(waitUntil([&] { return chipText() == "Branch A"; })) << chipText().toStdString();

    // A sale made now goes into Branch A.
    CreateOrderArgs sale;
    // No branch is set on the sale, so the stored order's branch can only come from the branch
    // chosen at the gate.
    sale.businessId = container->read(authProvider).businessId;
    sale.customerName = QStringLiteral("Walk-in");
    sale.orderType = QStringLiteral("walkin");
    sale.paidAmount = 1000;
    sale.paymentMethod = QStringLiteral("cash");
    sale.priority = QStringLiteral("normal");
    sale.totalAmount = 1000;
    await(container->notifier(orderListProvider)->createOrder(sale));
    const auto orders = await(database().select<db::Order>());
    // Exactly one order exists, so the check below reads the sale just made.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().branchId, std::optional<QString>(branchIds[0]));
}
