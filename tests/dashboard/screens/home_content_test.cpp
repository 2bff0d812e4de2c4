// The home page inside the frame: what each role sees, the figures it
// follows, its grids by width, and where its tiles, banner and bell lead.
#include "frame/frame_fixture.h"

#include "core/utils/clock.h"
#include "screens/dashboard/home_content.h"
#include "screens/dashboard/notification_popup_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "support/screen_looks.h"
#include "widgets/elided_label.h"
#include "widgets/style/theme.h"
#include "widgets/tile_grid.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture on top of FrameTest. It hosts a DashboardScreen and reaches into its home body by object
// names and the "tileLabel" property.
class HomeContentTest : public FrameTest {
protected:
    void TearDown() override
    {
        // Restores the theme before the base teardown, so a theme set during one test does not
        // carry into the next.
        Theme::apply(false);
        FrameTest::TearDown();
    }

    DashboardScreen *showFrame(int width = 1280)
    {
        DashboardScreenOptions options;
        // A no-op backgroundSync, so only the locally seeded rows feed the figures.
        options.backgroundSync = [](state::ProviderContainer &) {};
        return host(new DashboardScreen(*container, options), width);
    }
    DashboardScreen *frame() const { return qobject_cast<DashboardScreen *>(navigator->home()); }
    // The frame's body cast to HomeContent, which is null when the body is another widget.
    HomeContent *home() const { return qobject_cast<HomeContent *>(frame()->body()); }

    // The tile or quick action with this label.
    QPushButton *tile(const char *kind, const QString &label) const
    {
        // The object name picks the kind ("summaryTile" or "quickAction"), and the "tileLabel"
        // property picks the tile. Returns nullptr when nothing matches.
        for (QPushButton *b : home()->findChildren<QPushButton *>(QLatin1String(kind))) {
            if (b->property("tileLabel").toString() == label)
                return b;
        }
        return nullptr;
    }
    QString tileValue(const QString &label) const
    {
        // fullText rather than the shown text, since an ElidedLabel may cut the value to fit.
        return tile("summaryTile", label)->findChild<ElidedLabel *>("tileValue")->fullText();
    }
    // False before the home exists and while its figures are loading or have failed.
    bool figuresShown() const { return home() && home()->figures().stats.isData(); }
    bool shown(const char *name) const
    {
        auto *w = home()->findChild<QWidget *>(QLatin1String(name));
        // isVisible is false when any ancestor is hidden, so this checks the widget is actually on
        // screen.
        return w && w->isVisible();
    }
    void addStock(const QString &business, const QString &name, double qty, double minimum)
    {
        auto item = db::InventoryItemsCompanion::insert(business, name);
        item.currentQty = qty;
        item.minStockLevel = minimum;
        // branchIds grows with each sign-in. The last entry is a branch of the latest signed-in
        // shop.
        item.branchId = std::optional<QString>(branchIds.back()); // the shop signed in last
        await(database().insert(item));
    }
};

} // namespace

TEST_F(HomeContentTest, FinanceCardAndLowStockBannerForOwnersAndManagersOnly)
{
    struct Case {
        const char *role;
        bool admin;
    };
    // Each role signs in afresh within the one test, so every case gets its own business and
    // stock.
    for (const Case c : {Case{"owner", true}, Case{"manager", true}, Case{"cashier", false}, Case{"staff", false}}) {
        SCOPED_TRACE(c.role);
        const QString business = signInLocal(c.role);
        addStock(business, "Bleach", 1, 5);
        showFrame();
        // Waits for loaded figures, since the finance card and banner depend on the stats and the
        // role.
        ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
        EXPECT_EQ(shown("financeCard"), c.admin);
        EXPECT_EQ(shown("lowStockBanner"), c.admin);
        EXPECT_TRUE(shown("summaryGrid"));
        EXPECT_TRUE(shown("quickActions"));
    }
}

TEST_F(HomeContentTest, FollowsTheFiguresAsOrdersAndPaymentsAreWritten)
{
    const QString business = signInLocal("owner");
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
    EXPECT_EQ(tileValue("Pending"), "0");
    for (int i = 0; i < 3; ++i)
        addOrder(business, {.branchId = branchIds.front(), .status = "received"});
    for (int i = 0; i < 2; ++i)
        addOrder(business, {.branchId = branchIds.front(), .status = "washing", .total = 5000, .balance = 2500});
    // Pending counts the three received orders. Active counts all five.
    EXPECT_TRUE(waitUntil([&] { return tileValue("Pending") == "3" && tileValue("Active") == "5"; }));
    // Amounts are in hundredths: two balances of 2500 give ₱50.00.
    EXPECT_TRUE(waitUntil([&] { return tileValue("Unpaid") == "₱50.00"; }));
    auto *sales = home()->findChildren<ElidedLabel *>("financeValue").front();
    EXPECT_EQ(sales->fullText(), "₱400.00");
    EXPECT_EQ(home()->findChildren<ElidedLabel *>("financeLine").front()->fullText(), "5 Orders Created");
}

TEST_F(HomeContentTest, GridColumnsAndHeaderButtonsByWidth)
{
    signInLocal("owner");
    showFrame(600);
    ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
    struct Case {
        int width;
        int summary;
        int quick;
        bool headerActions;
    };
    // 600 px and below is narrow: 2 summary and 3 quick columns, with settings and logout in the
    // header. 601 px switches to 4 and 6 and hides them. Going back to 360 checks that shrinking
    // is followed too.
    for (const Case c : {Case{600, 2, 3, true}, Case{601, 4, 6, false}, Case{1280, 4, 6, false}, Case{360, 2, 3, true}}) {
        resizeTo(c.width);
        EXPECT_EQ(home()->findChild<TileGrid *>("summaryGrid")->columnCount(), c.summary) << c.width;
        EXPECT_EQ(home()->findChild<TileGrid *>("quickActions")->columnCount(), c.quick) << c.width;
        EXPECT_EQ(shown("homeSettings"), c.headerActions) << c.width;
        EXPECT_EQ(shown("homeLogout"), c.headerActions) << c.width;
    }
}

TEST_F(HomeContentTest, GreetingChipAndBadges)
{
    // Two branches and a full name. The greeting is still "User" because the local sign-in counts
    // as offline.
    const QString business = signInLocal("owner", 2, "Ana Cruz");
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds.back());
    // A fixed 10:00, before the evening reminders, so the bell counts only reminders coming from
    // data.
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); });
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
    EXPECT_EQ(home()->findChild<ElidedLabel *>("homeGreeting")->fullText(), "User") << "signed in offline";
    ASSERT_TRUE(waitUntil([&] { return shown("branchChip"); }));
    EXPECT_EQ(home()->findChild<ElidedLabel *>("branchChipName")->fullText(), "Branch B");
    EXPECT_FALSE(shown("bellBadge")) << "nothing to remind of";
    auto quickBadge = [&](const char *caption) { return tile("quickAction", caption)->findChild<QLabel *>("quickBadge"); };
    EXPECT_FALSE(quickBadge("Delivery")->isVisible());
    EXPECT_FALSE(quickBadge("Unpaid")->isVisible());

    // A delivery order with a balance counts once as unpaid and once as a delivery. That lights
    // both quick badges and makes the bell show 2.
    addOrder(business, {.branchId = branchIds.back(), .status = "washing", .orderType = "delivery", .balance = 100});
    EXPECT_TRUE(waitUntil([&] { return quickBadge("Unpaid")->isVisible() && quickBadge("Delivery")->isVisible(); }));
    EXPECT_EQ(quickBadge("Delivery")->text(), "1");
    EXPECT_TRUE(waitUntil([&] { return shown("bellBadge"); }));
    EXPECT_EQ(home()->findChild<QLabel *>("bellBadge")->text(), "2");
    // An empty source returns Clock to its default source for later tests.
    Clock::setSource({});
}

TEST_F(HomeContentTest, BranchChipShowsTheActiveBranchAndHidesWhenLockedOrNotListed)
{
    struct Case {
        const char *role;
        int chosen; // index of the branch chosen, -1 for one that is not in the list
        QString expected; // empty: no chip
    };
    const std::vector<Case> cases{
        {"owner", 1, "Branch B"},
        {"owner", -1, ""}, // the figures are of a branch not listed here: no other branch is named
        {"cashier", 1, ""}, // locked to the assigned branch
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + std::to_string(c.chosen));
        signInLocal(c.role, 2);
        // Index of the first of the two branches created by this sign-in, since branchIds keeps
        // those of earlier cases.
        const std::size_t first = branchIds.size() - 2;
        container->notifier(activeBranchProvider)
            ->setActiveBranch(c.chosen < 0 ? QStringLiteral("gone") : branchIds[first + std::size_t(c.chosen)]);
        showFrame(500);
        // The chip depends on both the figures and the branch list, so the test waits for both.
        ASSERT_TRUE(waitUntil([&] { return figuresShown() && container->read(branchListProvider).isData(); }));
        // Lets pending layout and visibility changes apply before checking the chip.
        settle();
        EXPECT_EQ(shown("branchChip"), !c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(home()->findChild<ElidedLabel *>("branchChipName")->fullText(), c.expected);
        }
    }
}

TEST_F(HomeContentTest, LowStockBannerOpensTheItemOrTheList)
{
    const QString business = signInLocal("owner");
    addStock(business, "Bleach", 2.5, 5);
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return shown("lowStockBanner"); }));
    // The unit falls back to "piece", and 2.5 is written with two decimals.
    EXPECT_EQ(home()->findChild<QLabel *>("lowStockText")->text(), "Bleach (2.50 piece)");
    // With one low item, the banner opens that item's detail screen.
    click(home()->findChild<QPushButton *>("lowStockBanner"));
    EXPECT_EQ(top()->metaObject()->className(), std::string("qv::ui::InventoryDetailScreen"));
    navigator->pop();
    settle();

    addStock(business, "Soap", 3, 5);
    // Waits for the second item to reach the figures before reading the banner. With two items, it
    // opens the list.
    ASSERT_TRUE(waitUntil([&] { return home()->figures().stats.value().lowStockItems.size() == 2; }));
    EXPECT_EQ(home()->findChild<QLabel *>("lowStockText")->text(), "Bleach (2.50 piece), Soap (3 piece)");
    click(home()->findChild<QPushButton *>("lowStockBanner"));
    EXPECT_EQ(top()->property("screenName"), "InventoryListScreen");
}

TEST_F(HomeContentTest, TilesAndQuickActionsLeadToTheirScreens)
{
    signInLocal("owner");
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
    const std::vector<std::pair<QPushButton *, QString>> cases{
        {tile("summaryTile", "Pending"), "OrderListScreen"}, {tile("summaryTile", "Ready"), "OrderListScreen"},
        {tile("summaryTile", "Unpaid"), "UnpaidScreen"},     {tile("quickAction", "Inventory"), "InventoryListScreen"},
        {tile("quickAction", "Delivery"), "DeliveryScreen"}, {tile("quickAction", "Unpaid"), "UnpaidScreen"},
    };
    for (const auto &[button, screen] : cases) {
        click(button);
        EXPECT_EQ(top()->property("screenName").toString(), screen);
        navigator->pop();
        settle();
    }
    click(tile("quickAction", "Find Order"));
    // Find Order switches the frame to its second tab instead of pushing a screen, so the frame
    // stays on top.
    EXPECT_EQ(frame()->currentIndex(), 1);
    EXPECT_EQ(top(), frame());
}

TEST_F(HomeContentTest, BellListsTheRemindersAndViewDetailsReplacesTheDetailPage)
{
    const QString business = signInLocal("owner");
    addOrder(business, {.branchId = branchIds.front(), .status = "washing", .balance = 100});
    // 21:05 falls in the evening window, so one unpaid order gives four reminders: unpaid plus the
    // evening three.
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 14), QTime(21, 5)); });
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return home()->figures().unpaidCount == 1; }));
    click(home()->findChild<QToolButton *>("bellButton"));
    auto *list = qobject_cast<NotificationPopupScreen *>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->notifications().size(), 4u);
    QStringList cards;
    for (QPushButton *card : list->findChildren<QPushButton *>("notificationCard"))
        cards << card->accessibleName();
    EXPECT_EQ(cards, (QStringList{"Unpaid Orders Reminder", "End of Day Reports", "Daily Expense Report",
                                  "Final Unpaid Reminder"}));

    click(list->findChildren<QPushButton *>("notificationCard").front());
    ASSERT_EQ(top()->objectName(), "notificationDetailScreen");
    // The unpaid reminder is dated an hour before the clock, so the detail page shows "1h ago".
    EXPECT_EQ(top()->findChild<QLabel *>("notificationTime")->text(), "1h ago");
    click(top()->findChild<QPushButton *>("viewDetailsButton"));
    EXPECT_TRUE(waitUntil([&] { return top()->property("screenName") == "OrderListScreen"; }));
    navigator->pop();
    settle();
    // View details replaced the detail page, so popping the order list returns to the reminder
    // list.
    EXPECT_EQ(top(), list) << "back from there is the list";
    Clock::setSource({});
}

TEST_F(HomeContentTest, EmptyNotificationList)
{
    signInLocal("cashier");
    // 20:59 is one minute before the evening reminders, and the cashier has no data to remind of,
    // so the list is empty.
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 14), QTime(20, 59)); });
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return figuresShown(); }));
    click(home()->findChild<QToolButton *>("bellButton"));
    ASSERT_EQ(top()->objectName(), "notificationPopupScreen");
    EXPECT_TRUE(top()->findChild<QWidget *>("noNotifications")->isVisible());
    Clock::setSource({});
}

TEST_F(HomeContentTest, Looks)
{
    const QString business = signInLocal("owner", 2);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds.back());
    for (const char *status : {"received", "received", "washing", "ready"})
        addOrder(business, {.branchId = branchIds.back(), .status = status, .orderType = "delivery",
                            .total = 125050, .balance = 45000});
    // Paid in full by the two payments below: 50000 + 48000 = 98000.
    const QString paid = seeds.order({.branch = branchIds.back(), .total = 98000, .business = business});
    seeds.business = business;
    seeds.payment(paid, 50000, "cash", QDateTime::currentDateTime());
    seeds.payment(paid, 48000, "gcash", QDateTime::currentDateTime());
    addStock(business, "Liquid Detergent", 2.5, 5);
    addStock(business, "Fabric Softener", 1, 4);
    addStock(business, "Plastic Bags", 0, 50);
    renderScreenLooks(navigator, "home_content", [&](const Look &look) {
        host(new DashboardScreen(*container, {[](state::ProviderContainer &) {}}), look.width,
             look.width == 360 ? 740 : 800);
        // Each look is captured only after all four orders with a balance show as unpaid.
        waitUntil([&] { return figuresShown() && home()->figures().unpaidCount == 4; });
    });
    DashboardStats low;
    // Three default items are enough for the low-stock reminder, whose text shows only the count.
    low.lowStockItems.resize(3);
    // 21:10, so the popup looks include the evening reminders.
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 14), QTime(21, 10)); });
    renderScreenLooks(navigator, "notifications", [&](const Look &look) {
        host(new NotificationPopupScreen(*container, 4, 2, low), look.width, 800);
    });
    renderScreenLooks(
        navigator, "notification_detail",
        [&](const Look &look) { host(new NotificationPopupScreen(*container, 4, 2, low), look.width, 800); },
        [&] {
            return ScreenDriver::click(navigator->top()->findChildren<QPushButton *>("notificationCard").front())
                   && navigator->top()->objectName() == QLatin1String("notificationDetailScreen");
        });
    Clock::setSource({});
}
