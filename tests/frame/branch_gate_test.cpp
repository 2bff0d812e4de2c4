// The branch gate and this month's figures per branch.
#include "frame/frame_fixture.h"

#include "core/utils/clock.h"
#include "providers/branch_stats_provider.h"
#include "screens/frame/branch_gate_screen.h"

#include <QPushButton>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Times are built in local time, so the month bounds in these tests follow the local calendar.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

class BranchGateTest : public FrameTest {
protected:
    void TearDown() override
    {
        // Clears the clock source these tests set, so later tests do not keep a fixed now.
        Clock::setSource({});
        FrameTest::TearDown();
    }

    // Awaits the provider's future rather than taking its current read, so the comparison waits
    // for the figures to be built.
    std::vector<BranchStat> stats() { return await(container->future(branchStatsProvider)); }
};

} // namespace

TEST(BranchMonthTest, FromTheFirstDayToTheFirstOfTheNext)
{
    struct Case {
        QDateTime now, start, end;
    };
    // The start is inclusive and the end is the first instant of the next month. The last minute
    // of December ends on 1 January of the next year, and midnight on the first is its own month's
    // start.
    const std::vector<Case> cases{
        {local(2026, 3, 14, 15), local(2026, 3, 1), local(2026, 4, 1)},
        {local(2026, 12, 31, 23, 59), local(2026, 12, 1), local(2027, 1, 1)},
        {local(2026, 2, 1, 0), local(2026, 2, 1), local(2026, 3, 1)},
    };
    for (const Case &c : cases) {
        const auto [start, end] = monthAround(c.now);
        EXPECT_EQ(start, c.start) << c.now.toString().toStdString();
        EXPECT_EQ(end, c.end) << c.now.toString().toStdString();
    }
}

TEST_F(BranchGateTest, FiguresOfTheMonthPerBranch)
{
    const QString business = signInLocal("owner", 2);
    const QString a = branchIds[0];
    const QString b = branchIds[1];
    // Now is 14 March 2026, so the month runs from 1 March to 1 April.
    Clock::setSource([] { return local(2026, 3, 14, 10); });
    // Branch a counts four rows: 00:00 on 1 March, 23:59 on 31 March, the cancelled one and the
    // delivered one, giving 10000 + 25050 + 5000 + 1000 = 41050. Midnight on 1 April and 28
    // February fall outside the month. The deleted row, the row without a branch and the row of an
    // unlisted branch are not counted.
    const std::vector<OrderRow> orders{
        {.branchId = a, .status = "received", .total = 10000, .createdAt = local(2026, 3, 1, 0, 0)},
        {.branchId = a, .status = "completed", .total = 25050, .createdAt = local(2026, 3, 31, 23, 59)},
        {.branchId = a, .status = "cancelled", .total = 5000, .createdAt = local(2026, 3, 10)}, // counted in Sales
        {.branchId = a, .status = "delivered", .total = 1000, .createdAt = local(2026, 3, 10)},
        {.branchId = a, .status = "washing", .total = 7000, .createdAt = local(2026, 4, 1, 0, 0)},  // next month
        {.branchId = a, .status = "washing", .total = 7000, .createdAt = local(2026, 2, 28, 23, 59)}, // last month
        {.branchId = a, .status = "washing", .total = 9000, .createdAt = local(2026, 3, 5), .deleted = true},
        {.branchId = "", .status = "washing", .total = 9000, .createdAt = local(2026, 3, 5)},        // no branch
        {.branchId = "closed", .status = "washing", .total = 9000, .createdAt = local(2026, 3, 5)},  // not listed
        {.branchId = b, .status = "completed", .total = 30000, .createdAt = local(2026, 3, 2)},
    };
    for (const OrderRow &order : orders)
        addOrder(business, order);
    // This order has the same branch id but belongs to another business, so it is left out of a's
    // figures.
    addOrder("other-shop", {.branchId = a, .total = 999, .createdAt = local(2026, 3, 5)});

    // Of a's four counted orders, received and delivered are active and completed is done; the
    // cancelled one is in neither.
    const std::vector<BranchStat> expected{
        {.branchId = a, .revenue = 41050, .totalOrders = 4, .activeOrders = 2, .doneOrders = 1},
        {.branchId = b, .revenue = 30000, .totalOrders = 1, .activeOrders = 0, .doneOrders = 1},
    };
    EXPECT_EQ(stats(), expected);

    // A new order is counted at once.
    addOrder(business, {.branchId = b, .status = "ready", .total = 500, .createdAt = local(2026, 3, 14)});
    // Branch b is second in the list, so the new order makes its total 2 once the provider
    // rebuilds.
    EXPECT_TRUE(waitUntil([&] {
        const auto value = container->read(branchStatsProvider);
        return value.isData() && value.value().size() == 2 && value.value()[1].totalOrders == 2;
    }));
}

TEST_F(BranchGateTest, CardsChooseTheBranchAndAPushedGateCloses)
{
    const QString business = signInLocal("owner", 2);
    // 125050 is shown as ₱1,250.50; the other branch has no orders and shows ₱0.00.
    addOrder(business, {.branchId = branchIds[1], .status = "completed", .total = 125050});
    auto *screen = host(new BranchGateScreen(*container));
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames().size() == 2; }));
    EXPECT_EQ(screen->cardNames(), (QStringList{"Branch A", "Branch B"}));
    EXPECT_FALSE(screen->findChild<QWidget *>("appBarBack")->isVisibleTo(screen)) << "no back control";
    ASSERT_TRUE(waitUntil([&] { return screen->findChildren<QLabel *>("salesAmount").size() == 2; }));
    QStringList amounts;
    for (QLabel *label : screen->findChildren<QLabel *>("salesAmount"))
        amounts << label->text();
    // Sorted so the check holds whatever order the labels are found in.
    amounts.sort();
    EXPECT_EQ(amounts, (QStringList{"₱0.00", "₱1,250.50"}));

    // As the root view's choice it stays; the root view moves on.
    click(screen->findChildren<QPushButton *>("branchCard").at(1));
    EXPECT_EQ(activeBranch().activeBranchId, branchIds[1]);
    EXPECT_EQ(top(), screen);

    // Pushed as a page, it closes once a branch is chosen.
    auto *pushed = new BranchGateScreen(*container);
    navigator->push(pushed);
    settle();
    ASSERT_EQ(top(), pushed);
    ASSERT_TRUE(waitUntil([&] { return pushed->cardNames().size() == 2; }));
    click(pushed->findChildren<QPushButton *>("branchCard").at(0));
    EXPECT_EQ(activeBranch().activeBranchId, branchIds[0]);
    // The pushed gate pops itself, leaving the root gate on top again.
    EXPECT_EQ(top(), screen);
}

TEST_F(BranchGateTest, LockedMemberCanOnlySignOut)
{
    signInLocal("cashier", 0);
    auto *screen = host(new BranchGateScreen(*container));
    // The branch is added after the gate is shown, so the single card must come from the screen
    // following the table.
    addBranch(QString(authState().businessId), "Late Branch");
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames().size() == 1; }));
    click(screen->findChild<QPushButton *>("branchCard"));
    EXPECT_EQ(activeBranch().activeBranchId, "") << "the choice is locked";

    click(screen->findChild<QToolButton *>("gateSignOut"));
    EXPECT_TRUE(waitUntil([&] { return authState().requiresOfflineLogin; }));
}

TEST_F(BranchGateTest, NoBranchesAndTheColumnsByWidth)
{
    signInLocal("manager", 0);
    auto *screen = host(new BranchGateScreen(*container));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel *>("noBranchesTitle") != nullptr; }));
    EXPECT_EQ(screen->findChild<QLabel *>("noBranchesTitle")->text(), "No Branches Found");

    const QString business = authState().businessId;
    addBranch(business, "North");
    addBranch(business, "South");
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames().size() == 2; }));
    // Up to 800 px wide there is one column, with cards no wider than 600. At 801 there are two
    // columns, side by side on one row, each card about 2.2 times as wide as it is tall.
    resizeTo(800);
    EXPECT_EQ(screen->columnCount(), 1);
    auto cards = screen->findChildren<QPushButton *>("branchCard");
    EXPECT_LE(cards.at(0)->width(), 600);
    resizeTo(801);
    EXPECT_EQ(screen->columnCount(), 2);
    cards = screen->findChildren<QPushButton *>("branchCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0)->y(), cards.at(1)->y());
    EXPECT_NEAR(double(cards.at(0)->width()) / cards.at(0)->height(), 2.2, 0.05);
}
