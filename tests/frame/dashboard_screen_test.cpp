// The main frame: layouts by width, entries by role, the body rules, the
// bell badge, the home figures' refresh and the sync push.
#include "frame/frame_fixture.h"

#include "core/utils/clock.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/more_screen.h"
#include "screens/frame/nav_entries.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class DashboardScreenTest : public FrameTest {
protected:
    void TearDown() override
    {
        // Clears the fixed clock some tests set, so later tests do not inherit it.
        Clock::setSource({});
        FrameTest::TearDown();
    }

    DashboardScreen *showFrame(int width = 1280)
    {
        DashboardScreenOptions options;
        // The push only bumps a counter, so no sync runs and OnePushPerNewFrame can count how many
        // times a frame starts one.
        options.backgroundSync = [this](state::ProviderContainer &) { ++pushes; };
        return host(new DashboardScreen(*container, options), width);
    }

    // Returns null when the navigator's home is not a DashboardScreen.
    DashboardScreen *frame() const { return qobject_cast<DashboardScreen *>(navigator->home()); }

    QPushButton *button(const QString &name) const { return frame()->findChild<QPushButton *>(name); }

    // The entries of the bar now shown, by their accessible names.
    QStringList entries(bool bottom) const
    {
        QStringList list;
        // The sidebar is cast to a plain QWidget so both arms of the choice have one type.
        QWidget *bar = bottom ? frame()->bottomBar() : static_cast<QWidget *>(frame()->sidebar());
        for (QPushButton *b : bar->findChildren<QPushButton *>()) {
            // isVisibleTo the bar is used rather than isVisible, so a bar's entries can be listed
            // even while the bar itself is hidden at this width. Buttons marked navAction are not
            // entries and are left out.
            if (b->isVisibleTo(bar) && b->property("navItem").isValid() && !b->property("navAction").isValid())
                list << b->accessibleName();
        }
        return list;
    }

    QStringList selected() const
    {
        QStringList list;
        for (QPushButton *b : frame()->findChildren<QPushButton *>()) {
            // Requires real visibility, so after a layout change only the marked item of the bar
            // now shown is listed.
            if (b->property("selected").toBool() && b->isVisible())
                list << b->objectName();
        }
        return list;
    }

    // Counts the builds of the home figures (replaces their holder).
    void countStatsBuilds()
    {
        // The coroutine writes through a pointer to the fixture's field. Every build counts once
        // and yields empty DashboardStats.
        int *counter = &statsBuilds;
        container->overrideWith(dashboardStatsProvider,
                                state::FutureProvider<DashboardStats>(
                                    "countedStats", [counter](state::Ref) -> QCoro::Task<DashboardStats> {
                                        ++*counter;
                                        co_return DashboardStats{};
                                    }));
    }

    int pushes = 0;
    int statsBuilds = 0;
};

QDateTime at(int hour, int minute)
{
    // All times fall on one day in local time, so only the hour and minute change between readings
    // of the clock.
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

TEST_F(DashboardScreenTest, BottomBarUpTo600PxSidebarAbove)
{
    signInLocal("owner");
    // 600 is still the narrow layout and 601 the wide one.
    showFrame(600);
    EXPECT_FALSE(frame()->isWideLayout());
    EXPECT_TRUE(frame()->bottomBar()->isVisible());
    EXPECT_FALSE(frame()->sidebar()->isVisible());

    resizeTo(601);
    EXPECT_TRUE(frame()->isWideLayout());
    EXPECT_FALSE(frame()->bottomBar()->isVisible());
    EXPECT_TRUE(frame()->sidebar()->isVisible());
    EXPECT_TRUE(frame()->newOrderButton()->isVisible());
}

TEST_F(DashboardScreenTest, OpeningTabAndBarsByRole)
{
    struct Case {
        QString role;
        int openingTab;
        QStringList bottom;
        int sidebarEntries;
        bool newOrder;
    };
    // The user without a role first: later shops share the data folder.
    const std::vector<Case> cases{
        {"", 0, {"Dashboard", "Orders", "Customers", "More"}, 6, true},
        {"owner", 0, {"Dashboard", "Orders", "Customers", "More"}, 16, true},
        {"delivery", 1, {"Delivery", "More"}, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.isEmpty() ? "no role" : c.role.toStdString());
        // Each case signs in again inside the same fixture and hosts a fresh frame at 500, in the
        // narrow layout.
        signInLocal(c.role);
        showFrame(500);
        EXPECT_EQ(frame()->currentIndex(), c.openingTab);
        EXPECT_EQ(entries(true), c.bottom);
        EXPECT_EQ(frame()->newOrderButton()->isVisible(), c.newOrder);
        // Widening to 1280 switches to the sidebar, whose entries are counted; the New Order
        // button follows the role in both layouts.
        resizeTo(1280);
        EXPECT_EQ(entries(false).size(), c.sidebarEntries);
        EXPECT_EQ(frame()->newOrderButton()->isVisible(), c.newOrder);
        EXPECT_TRUE(button("settingsAction") && button("logoutAction"));
        if (c.role.isEmpty())
            EXPECT_EQ(entries(false), (QStringList{"Dashboard", "Orders", "Customers", "More", "Shifts", "My Account"}));
    }
}

TEST_F(DashboardScreenTest, SecondaryScreenSurvivesTheLayoutChangeUntilATabIsChosen)
{
    signInLocal("owner");
    showFrame(1280);
    click(button("sideMyAccountScreen"));
    // -1 means no tab is current while a sidebar screen fills the body.
    EXPECT_EQ(frame()->currentIndex(), -1);
    EXPECT_EQ(frame()->overlayScreen(), "MyAccountScreen");
    QWidget *account = frame()->body();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->objectName(), "myAccountScreen");
    EXPECT_EQ(selected(), QStringList{"sideMyAccountScreen"});

    resizeTo(500);
    EXPECT_EQ(frame()->body(), account) << "the same screen, with what was typed in it";
    EXPECT_TRUE(selected().isEmpty()) << "no bottom item is marked";

    // Choosing a tab drops the secondary screen; the selection then follows the layout, from
    // bottomTab2 to sideTab2.
    click(button("bottomTab2"));
    EXPECT_EQ(frame()->currentIndex(), 2);
    EXPECT_EQ(frame()->overlayScreen(), "");
    EXPECT_EQ(frame()->body()->property("screenName"), "CustomerListScreen");
    EXPECT_EQ(selected(), QStringList{"bottomTab2"});

    resizeTo(1280);
    EXPECT_EQ(selected(), QStringList{"sideTab2"});
}

TEST_F(DashboardScreenTest, BodyRules)
{
    signInLocal("manager");
    showFrame();
    const std::vector<std::pair<int, QString>> tabs{
        {0, "HomeContent"}, {1, "OrderListScreen"}, {2, "CustomerListScreen"}, {4, "MoreScreen"}};
    for (const auto &[tab, screen] : tabs) {
        frame()->changeTab(tab);
        EXPECT_EQ(frame()->body()->property("screenName").toString(), screen) << tab;
    }
    // The body for tab 3 is a QLabel rather than a named screen.
    frame()->changeTab(3);
    auto *soon = qobject_cast<QLabel *>(frame()->body());
    ASSERT_TRUE(soon);
    EXPECT_EQ(soon->text(), "Coming Soon");

    // The secondary screen already shown keeps its contents when tapped again.
    click(button("sideShiftScreen"));
    QWidget *shifts = frame()->body();
    EXPECT_EQ(shifts->property("screenName"), "ShiftScreen");
    // A second click on the shown secondary screen keeps the same widget instead of building a new
    // one.
    click(button("sideShiftScreen"));
    EXPECT_EQ(frame()->body(), shifts);
    EXPECT_FALSE(button("sideBranchManagementScreen")) << "a manager has no branch management";
}

// No menu leads nowhere: every entry a role is shown opens a screen, the
// tabs in the frame's body and the other entries by their screen's name.
TEST_F(DashboardScreenTest, EveryEntryOfEverySurfaceHasAScreen)
{
    // Entries off the tab surface are checked by screen name alone, independent of any role.
    for (const NavEntry &entry : navEntries()) {
        if (entry.surface != NavSurface::tab)
            EXPECT_TRUE(hasScreen(entry.screen)) << entry.title.toStdString() << " opens " << entry.screen.toStdString();
    }
    for (const UserRole role : {UserRole::owner, UserRole::manager, UserRole::cashier, UserRole::staff, UserRole::delivery}) {
        SCOPED_TRACE(enumName(role).toStdString());
        signInLocal(enumName(role));
        showFrame();
        // Tabs are checked through the body each one actually shows for the signed-in role.
        for (const NavEntry &entry : navEntries(NavSurface::tab, role)) {
            frame()->changeTab(entry.tab);
            const QString shown = frame()->body()->property("screenName").toString();
            EXPECT_TRUE(hasScreen(shown)) << entry.title.toStdString() << " shows " << shown.toStdString();
        }
    }
}

// The figures follow the tables they read (orders, payments, stock: the
// dashboard figures tests), so no tab and no page reads them again by hand.
TEST_F(DashboardScreenTest, TabsAndTheNewOrderPageLeaveTheHomeFiguresToTheirTables)
{
    signInLocal("owner");
    countStatsBuilds();
    showFrame(1280);
    // The one build is the frame's first read of the figures.
    ASSERT_TRUE(waitUntil([&] { return statsBuilds == 1; }));

    // Visits the other tabs, a secondary screen and Dashboard again, then the narrow layout and
    // the New Order page. None of these may build the figures again.
    for (const char *name : {"sideTab1", "sideTab2", "sideTab4", "sideShiftScreen", "sideTab0"})
        click(button(name));
    resizeTo(500);
    click(button("bottomTab0"));
    click(frame()->newOrderButton());
    ASSERT_EQ(top()->objectName(), "newOrderScreen");
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return top() == frame(); }));
    QTest::qWait(30); // bounded on purpose: no build may follow
    EXPECT_EQ(statsBuilds, 1);
}

TEST_F(DashboardScreenTest, BadgeAndFiguresFromTheOrders)
{
    const QString business = signInLocal("owner");
    struct Row {
        const char *type;
        const char *status;
        qint64 balance;
    };
    // Delivered still counts as an active delivery; completed and cancelled do not.
    const std::vector<Row> rows{
        {"delivery", "delivered", 0},  {"delivery", "outForDelivery", 2500}, {"delivery", "completed", 0},
        {"delivery", "cancelled", 0}, {"walkin", "washing", 10000},
    };
    for (const Row &row : rows) {
        addOrder(business,
                 {.branchId = branchIds.front(), .status = row.status, .orderType = row.type, .balance = row.balance});
    }
    Clock::setSource([] { return at(20, 59); });
    showFrame();
    ASSERT_TRUE(waitUntil([&] { return frame()->homeFigures().unpaidCount == 2; }));
    const HomeFigures figures = frame()->homeFigures();
    EXPECT_EQ(figures.activeDeliveries, 2);
    EXPECT_EQ(figures.unpaidTotal, 12500);
    EXPECT_TRUE(figures.isWide);
    EXPECT_EQ(figures.badge, 2) << "deliveries and unpaid orders, no low stock";

    // From 21:00 three end-of-day entries join; a low stock item adds one.
    Clock::setSource([] { return at(21, 0); });
    auto item = db::InventoryItemsCompanion::insert(business, "Detergent");
    item.currentQty = 1.0;
    // A quantity of 1 under a minimum of 5 makes the item low stock.
    item.minStockLevel = 5.0;
    item.branchId = std::optional<QString>(branchIds.front());
    await(database().insert(item));
    frame()->changeTab(0);
    EXPECT_TRUE(waitUntil([&] { return frame()->homeFigures().badge == 6; }));
}

TEST(BellBadgeTest, CountsEachKindOnceAndThreeFrom2100)
{
    struct Case {
        bool lowStock;
        int deliveries;
        int unpaid;
        int hour;
        int expected;
    };
    // Each kind adds 1 however many there are, so 5 deliveries give 1. Hours 21 to 23 add 3 and
    // hour 0 adds none, so all three kinds at 22 give 1 + 1 + 1 + 3 = 6.
    const std::vector<Case> cases{
        {false, 0, 0, 20, 0}, {false, 0, 0, 21, 3}, {false, 0, 0, 23, 3}, {false, 0, 0, 0, 0},
        {true, 0, 0, 9, 1},   {false, 5, 0, 9, 1},  {false, 0, 7, 9, 1},  {true, 2, 3, 22, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DashboardScreen::notificationCount(c.lowStock, c.deliveries, c.unpaid, c.hour), c.expected)
            << c.lowStock << " " << c.deliveries << " " << c.unpaid << " at " << c.hour;
    }
}

TEST_F(DashboardScreenTest, OnePushPerNewFrame)
{
    signInLocal("cashier");
    showFrame();
    // The first show of the frame starts the one push.
    ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
    // Hiding, showing and changing tab on the same frame must start nothing.
    navigator->hide();
    navigator->show();
    frame()->changeTab(2);
    QTest::qWait(30); // bounded on purpose: no second push may start
    EXPECT_EQ(pushes, 1) << "showing the same frame again starts no push";

    // A new frame with the same counting callback starts a second push.
    navigator->setHome(new DashboardScreen(*container, {[this](state::ProviderContainer &) { ++pushes; }}));
    EXPECT_TRUE(waitUntil([&] { return pushes == 2; }));
}

TEST_F(DashboardScreenTest, SettingsIsAPageAndLogoutEndsTheSession)
{
    signInLocal("staff");
    showFrame();
    // Settings opens as a page on the navigator, not in the frame's body.
    click(button("settingsAction"));
    EXPECT_EQ(top()->objectName(), "settingsMenuScreen");
    navigator->pop();
    // Lets the pop finish before logout is clicked.
    settle();

    click(button("logoutAction"));
    EXPECT_TRUE(waitUntil([&] { return authState().requiresOfflineLogin; })) << "back to the PIN screen";
}

TEST_F(DashboardScreenTest, MoreSearchIsLostWhenLeavingTheTabOrChangingLayout)
{
    signInLocal("owner");
    showFrame(500);
    click(button("bottomTab4"));
    // The search field is found again at each call because the body's MoreScreen can be rebuilt.
    auto search = [&] { return frame()->body()->findChild<QLineEdit *>("moreSearch"); };
    QTest::keyClicks(search(), "shi");
    ASSERT_EQ(qobject_cast<MoreScreen *>(frame()->body())->searchQuery(), "shi");

    click(button("bottomTab4"));
    EXPECT_EQ(search()->text(), "shi") << "tapping the tab shown keeps it";
    // Leaving for tab 2 and coming back to the tab clears the query.
    click(button("bottomTab2"));
    click(button("bottomTab4"));
    EXPECT_EQ(search()->text(), "");

    QTest::keyClicks(search(), "inv");
    // A change to the wide layout clears it too.
    resizeTo(1280);
    EXPECT_EQ(search()->text(), "");
}
