// Draws every screen of the frame in both themes, wide and narrow. The
// pictures go to QUORVANE_SHOTS_DIR when it is set, so they can be looked at.
#include "frame/frame_fixture.h"

#include "widgets/style/theme.h"
#include "screens/frame/app_settings_screen.h"
#include "screens/frame/branch_gate_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/more_screen.h"
#include "screens/frame/my_account_screen.h"
#include "screens/frame/settings_menu_screen.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class RenderTest : public FrameTest {
protected:
    // Goes back to the light theme so the next test does not start dark.
    void TearDown() override
    {
        Theme::apply(false);
        FrameTest::TearDown();
    }

    // Gives the shop a name, three customers, one service and three orders: an unpaid delivery and
    // a completed order in the last branch, and a cancelled one in the first.
    void seed(const QString &business)
    {
        auto shop = db::ShopSettingsCompanion::insert(business);
        shop.shopName = QStringLiteral("Sunshine Laundry");
        await(database().insert(shop));
        for (int i = 0; i < 3; ++i)
            await(database().insert(db::CustomersCompanion::insert(business, QStringLiteral("Customer %1").arg(i))));
        await(database().insert(db::ShopServicesCompanion::insert(business, QStringLiteral("Wash & Fold"))));
        addOrder(business, {.branchId = branchIds.back(), .status = "washing", .orderType = "delivery",
                                        .total = 45000, .balance = 45000});
        addOrder(business, {.branchId = branchIds.back(), .status = "completed", .total = 125050});
        addOrder(business, {.branchId = branchIds.front(), .status = "cancelled", .total = 9900});
    }

    // A PIN session of `role` in a shop of two branches, the second active,
    // with customers, a service and orders.
    void signInSeeded(const QString &role)
    {
        const QString business = signInLocal(role, 2);
        // The second branch is made active before seeding, so the frame opens past the branch
        // choice.
        container->notifier(activeBranchProvider)->setActiveBranch(branchIds.back());
        seed(business);
    }

    // The frame, with no sync started in the background.
    DashboardScreen *frame()
    {
        DashboardScreenOptions quiet;
        // A no-op background sync, so the pictures show only the seeded rows.
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        return new DashboardScreen(*container, quiet);
    }

    // Draws what the window shows now, with no one-line text cut; the
    // picture is checked to be drawn whole.
    void shoot(const QString &name)
    {
        const QImage image = render(navigator.get(), name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // The picture must cover the whole window at the device pixel ratio; for example, 1280 x
        // 800 at ratio 2 gives 2560 x 1600.
        EXPECT_EQ(image.size(), navigator->size() * image.devicePixelRatio());
    }

    template <typename Make>
    void shootBoth(const QString &name, Make make, const std::function<void()> &after = {},
                   std::initializer_list<int> extraWidths = {})
    {
        // For each look, the theme is applied, a fresh screen is hosted and `after` runs before
        // the shot. Widths 1280 and 500 use 800 px height and the look's own name; any other width
        // is 640 px high and named by width and theme, as in "_360_dark".
        for (const Look &look : looks(extraWidths)) {
            Theme::apply(look.dark);
            const bool extra = look.width != 1280 && look.width != 500;
            host(make(), look.width, extra ? 640 : 800);
            if (after)
                after();
            shoot(name + QLatin1Char('_')
                  + (extra ? QStringLiteral("%1_%2").arg(look.width).arg(look.dark ? "dark" : "light") : look.name()));
            // The screen is destroyed before the next look, so each look builds its own screen in
            // its theme.
            navigator->popToHome();
            navigator.reset();
            settle();
        }
    }
};

// Each role's frame and menus, one test each so they draw side by side.
class RoleRenderTest : public RenderTest, public testing::WithParamInterface<const char *> {
protected:
    QString role() const { return QString::fromLatin1(GetParam()); }
};

} // namespace

TEST_P(RoleRenderTest, TheFrame)
{
    signInSeeded(role());
    shootBoth(QStringLiteral("frame_") + role(), [&] { return frame(); });
}

TEST_P(RoleRenderTest, TheMoreMenu)
{
    signInSeeded(role());
    shootBoth(QStringLiteral("more_") + role(), [&] { return new MoreScreen(*container); }, {}, {360});
}

TEST_P(RoleRenderTest, TheSettingsMenu)
{
    signInSeeded(role());
    shootBoth(QStringLiteral("settings_") + role(), [&] { return new SettingsMenuScreen(*container); });
}

// Each role's name becomes its test's suffix.
INSTANTIATE_TEST_SUITE_P(Roles, RoleRenderTest, testing::Values("owner", "manager", "cashier", "delivery"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST_F(RenderTest, TheOwnersFrameUnderMyAccount)
{
    signInSeeded(QStringLiteral("owner"));
    // MyAccountScreen shown over the frame instead of pushed as a page.
    shootBoth(QStringLiteral("frame_owner_account"), [&] { return frame(); }, [&] {
        qobject_cast<DashboardScreen *>(navigator->home())->setOverlayScreen(QStringLiteral("MyAccountScreen"));
    });
}

// The Expenses page's own plus button beside the frame's round one.
TEST_F(RenderTest, TheOwnersExpensesPage)
{
    signInSeeded(QStringLiteral("owner"));
    shootBoth(QStringLiteral("frame_owner_expenses"), [&] { return frame(); }, [&] {
        qobject_cast<DashboardScreen *>(navigator->home())->setOverlayScreen(QStringLiteral("ExpenseListScreen"));
        // The expenses page adds its button later, so the shot waits until it exists.
        waitUntil([&] { return navigator->findChild<QWidget *>(QStringLiteral("addExpenseFab")) != nullptr; });
    }, {360});
}

TEST_F(RenderTest, TheOwnersOrdersTab)
{
    signInSeeded(QStringLiteral("owner"));
    // Tab index 1 is the orders tab.
    shootBoth(QStringLiteral("frame_owner_orders"), [&] { return frame(); },
              [&] { qobject_cast<DashboardScreen *>(navigator->home())->changeTab(1); }, {360});
}

TEST_F(RenderTest, TheOwnersMoreTabAtItsEnd)
{
    // Scrolled to its end, above the bottom bar on narrow windows.
    signInSeeded(QStringLiteral("owner"));
    shootBoth(QStringLiteral("frame_owner_more_end"), [&] { return frame(); },
              [&] {
                  qobject_cast<DashboardScreen *>(navigator->home())->changeTab(4);
                  settle();
                  auto *more = navigator->home()->findChild<MoreScreen *>();
                  ASSERT_TRUE(more);
                  QScrollBar *bar = more->findChild<QScrollArea *>()->verticalScrollBar();
                  // Scrolled to the end, so the shot shows the bottom margin above the bar.
                  bar->setValue(bar->maximum());
              },
              {360});
}

TEST_F(RenderTest, TheAppSettings)
{
    signInSeeded(QStringLiteral("owner"));
    shootBoth(QStringLiteral("app_settings"), [&] { return new AppSettingsScreen(*container); });
}

TEST_F(RenderTest, MyAccountOffline)
{
    signInSeeded(QStringLiteral("owner"));
    shootBoth(QStringLiteral("my_account_offline"), [&] { return new MyAccountScreen(*container, true); });
}

TEST_F(RenderTest, TheBranchGate)
{
    signInSeeded(QStringLiteral("owner"));
    shootBoth(QStringLiteral("branch_gate"), [&] { return new BranchGateScreen(*container); });
}

TEST_F(RenderTest, TheGateAndTheChipAfterTheActiveBranchIsDeleted)
{
    // Three branches with the third active, which is then soft-deleted.
    const QString business = signInLocal("owner", 3);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds.back());
    seed(business);
    db::BranchesCompanion gone;
    gone.isDeleted = true;
    // The update carries only isDeleted, applied to the active branch's row.
    await(database().update(gone, database().branches().id.eq(branchIds.back())));
    // Deleting the active branch clears the active branch id, so the gate is shown again.
    ASSERT_TRUE(waitUntil([&] { return container->read(activeBranchProvider).activeBranchId.isEmpty(); }));
    shootBoth(QStringLiteral("branch_gate_after_delete"), [&] { return new BranchGateScreen(*container); }, {}, {360});
    // Choosing the first branch, named "Branch A" by signInLocal, which the frame's branch chip
    // must then show.
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds.front());
    shootBoth(QStringLiteral("frame_after_delete"), [&] { return frame(); },
              [&] {
                  ASSERT_TRUE(waitUntil([&] {
                      auto *name = navigator->home()->findChild<QLabel *>("branchChipName");
                      return name && name->text() == "Branch A";
                  }));
              },
              {360});
}
