// A page's own floating button and the frame's round "New Order" button
// never cover each other, on the sidebar's pages at wide widths and on the
// tabs at every width.
#include "frame_fixture.h"

#include "screens/frame/dashboard_screen.h"
#include "widgets/style/scales.h"

#include <QPushButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class FloatingButtonsTest : public FrameTest {
protected:
    // Gives position and size in the navigator's coordinates. A null or hidden widget gives an
    // empty rectangle, which fails the round button's check and never intersects anything.
    QRect inWindow(const QWidget *widget) const
    {
        if (!widget || !widget->isVisible())
            return {};
        return QRect(widget->mapTo(navigator.get(), QPoint(0, 0)), widget->size());
    }
};

TEST_F(FloatingButtonsTest, APagesButtonStandsClearOfTheRoundNewOrderButton)
{
    struct Case {
        const char *page;   // a sidebar screen, or empty for a tab
        int tab;
        const char *button; // the page's own floating button
        int width;
    };
    // Sidebar pages are tried at 1280 and 700, both in the wide layout with a sidebar. Tab pages
    // are tried at 360 and 500, in the narrow layout with a bottom bar.
    const Case cases[] = {
        {"InventoryListScreen", -1, "addProductFab", 1280},
        {"InventoryListScreen", -1, "addProductFab", 700},
        {"ExpenseListScreen", -1, "addExpenseFab", 1280},
        {"ExpenseListScreen", -1, "addExpenseFab", 700},
        {"EmployeeListScreen", -1, "addEmployeeFab", 1280},
        {"EmployeeListScreen", -1, "addEmployeeFab", 700},
        {"BranchManagementScreen", -1, "addBranchFab", 1280},
        {"BranchManagementScreen", -1, "addBranchFab", 700},
        {"ServicesScreen", -1, "addServiceFab", 1280},
        {"ServicesScreen", -1, "addServiceFab", 700},
        {"", 2, "addCustomerFab", 360},
        {"", 2, "addCustomerFab", 500},
        {"", 1, "orderListFab", 360},
        {"", 1, "orderListFab", 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.page) + " tab " + std::to_string(c.tab) + " at " + std::to_string(c.width));
        signInLocal(QStringLiteral("owner"));
        DashboardScreenOptions quiet;
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        // The push is replaced by a no-op so no sync runs while the buttons are measured.
        auto *frame = host(new DashboardScreen(*container, quiet), c.width, 640);
        // A tab page is reached by changeTab, a sidebar page by naming its screen as the overlay.
        if (c.tab >= 0)
            frame->changeTab(c.tab);
        else
            frame->setOverlayScreen(QString::fromLatin1(c.page));
        settle();
        QPushButton *own = nullptr;
        // The page's button may appear only after the page loads, so it is looked up again on each
        // poll.
        ASSERT_TRUE(waitUntil([&] {
            own = frame->findChild<QPushButton *>(QString::fromLatin1(c.button));
            return own && own->isVisible();
        }));
        // A second settle lets the layout place both buttons before they are measured.
        settle();
        const QRect round = inWindow(frame->newOrderButton());
        const QRect mine = inWindow(own);
        ASSERT_FALSE(round.isEmpty()) << "the frame's round button shows";
        EXPECT_FALSE(mine.intersects(round)) << "own " << mine.x() << "," << mine.y() << " " << mine.width() << "x"
                                             << mine.height() << ", round " << round.x() << "," << round.y();
        EXPECT_TRUE(QRect(QPoint(0, 0), navigator->size()).contains(mine)) << "the page's button is in the window";
        // A change of width keeps them apart too.
        resizeTo(c.width + 40, 600);
        EXPECT_FALSE(inWindow(own).intersects(inWindow(frame->newOrderButton())));
    }
}

} // namespace

// The Expenses page's plus looks like the round "New Order" plus, so on a
// wide window it stands beside it on its line, not stacked on it.
TEST_F(FloatingButtonsTest, TheExpensesPlusStandsBesideTheRoundPlus)
{
    // 700 is still the wide layout, so the sidebar layout is checked at two widths.
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        signInLocal(QStringLiteral("owner"));
        DashboardScreenOptions quiet;
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        auto *frame = host(new DashboardScreen(*container, quiet), width, 640);
        frame->setOverlayScreen(QStringLiteral("ExpenseListScreen"));
        settle();
        QPushButton *plus = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            plus = frame->findChild<QPushButton *>(QStringLiteral("addExpenseFab"));
            return plus && plus->isVisible();
        }));
        settle();
        EXPECT_EQ(plus->toolTip(), "Add Expense");
        EXPECT_EQ(plus->accessibleName(), "Add Expense");
        const QRect round = inWindow(frame->newOrderButton());
        const QRect mine = inWindow(plus);
        // Its right edge plus space::regular must still be left of the round button, so the gap
        // between them is more than that spacing.
        EXPECT_LT(mine.right() + space::regular, round.left()) << "left of the round button, with room between";
        // Equal vertical centres put the two buttons on one line.
        EXPECT_EQ(mine.center().y(), round.center().y()) << "on its line";
        EXPECT_TRUE(QRect(QPoint(0, 0), navigator->size()).contains(mine));
    }
}
