// The order list inside the frame at the widths of a small window: which
// "New Order" button shows, where the floating one stands, and the tab bar's
// scroll arrows on the bar's colour.
#include "order_screens_fixture.h"

#include "screens/frame/dashboard_screen.h"
#include "screens/orders/order_list_screen.h"
#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class OrderListWidthsTest : public OrderScreensTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        OrderScreensTest::TearDown();
    }

    // The frame on its Orders tab in a window `width` wide, with two orders
    // listed so the pager shows.
    OrderListScreen *showOrders(int width)
    {
        if (business.isEmpty()) {
            signInWith(QStringLiteral("owner"));
            addOrder({.status = QStringLiteral("washing")});
            addOrder({.status = QStringLiteral("ready")});
        }
        DashboardScreenOptions quiet;
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        auto *frame = host(new DashboardScreen(*container, quiet), width, 640);
        frame->changeTab(1);
        settle();
        auto *list = frame->findChild<OrderListScreen *>();
        EXPECT_TRUE(list);
        EXPECT_TRUE(waitUntil([&] { return list && list->findChild<QWidget *>("orderListFooter")->isVisible(); }));
        settle();
        return list;
    }

    // Where `widget` stands in the window; empty when it is not shown.
    QRect inWindow(const QWidget *widget) const
    {
        if (!widget || !widget->isVisible())
            return {};
        return QRect(widget->mapTo(navigator.get(), QPoint(0, 0)), widget->size());
    }
};

TEST_F(OrderListWidthsTest, OneNewOrderButtonPerCornerAndThePagerInSight)
{
    struct Case {
        int window;
        bool listFloats; // the list's own floating button, else its app-bar action
    };
    for (const Case c : {Case{360, true}, Case{500, true}, Case{600, true}, Case{601, false}, Case{700, false},
                         Case{840, false}, Case{1280, false}}) {
        SCOPED_TRACE(c.window);
        OrderListScreen *list = showOrders(c.window);
        ASSERT_TRUE(list);
        auto *frame = qobject_cast<DashboardScreen *>(navigator->home());
        const QRect round = inWindow(frame->newOrderButton());
        const QRect floating = inWindow(list->findChild<QPushButton *>("orderListFab"));
        EXPECT_FALSE(round.isEmpty()) << "the frame's round button";
        EXPECT_EQ(!floating.isEmpty(), c.listFloats);
        EXPECT_EQ(list->findChild<QToolButton *>("orderListNewOrderAction")->isVisible(), !c.listFloats);
        EXPECT_FALSE(floating.intersects(round)) << "floating " << floating.x() << "," << floating.y() << " round "
                                                 << round.x() << "," << round.y();
        for (const char *pager : {"orderPageLabel", "orderPreviousPage", "orderNextPage", "orderListTotal"}) {
            const QRect part = inWindow(list->findChild<QWidget *>(pager));
            ASSERT_FALSE(part.isEmpty()) << pager;
            EXPECT_FALSE(part.intersects(floating)) << pager << " under the list's floating button";
            EXPECT_FALSE(part.intersects(round)) << pager << " under the frame's round button";
        }
    }
}

// The sort menu opens inside the window at every width, in both themes: at
// 360 the button's own menu ran past the window's right edge.
TEST_F(OrderListWidthsTest, TheSortMenuOpensInsideTheWindow)
{
    for (const Look &look : looks({360})) {
        const QString name = QStringLiteral("orders_sort_menu_%1_%2").arg(look.width).arg(look.dark ? "dark" : "light");
        SCOPED_TRACE(name.toStdString());
        Theme::apply(look.dark);
        OrderListScreen *list = showOrders(look.width);
        ASSERT_TRUE(list);
        auto *button = list->findChild<QToolButton *>(QStringLiteral("orderSortButton"));
        ASSERT_TRUE(button && button->isVisible());
        ASSERT_TRUE(ScreenDriver::click(button));
        auto *menu = list->findChild<QMenu *>(QStringLiteral("orderSortMenu"));
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        EXPECT_TRUE(insideWindow(menu, navigator.get()));
        saveShot(withPopup(navigator.get(), menu), name);
        menu->close();
        navigator->popToHome();
        navigator.reset();
        settle();
    }
}

TEST_F(OrderListWidthsTest, TabScrollArrowsAreDrawnInTheBarsTextColour)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::apply(dark);
        OrderListScreen *list = showOrders(360);
        ASSERT_TRUE(list);
        QTabBar *tabs = list->tabBar();
        const QList<QToolButton *> arrows = tabs->findChildren<QToolButton *>();
        ASSERT_EQ(arrows.size(), 2) << "the tab bar's two scroll buttons";
        const ThemeColors palette = Theme::colors(dark);
        for (QToolButton *arrow : arrows) {
            ASSERT_TRUE(arrow->isVisible()) << "four tabs do not fit 360 px";
            const QImage image = arrow->grab().toImage();
            // The arrow's own pixels: close to the bar's text colour, at full
            // strength on the arrow that can scroll, dimmed on the other.
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    const QColor bar = palette.appBar;
                    const int lift = std::abs(pixel.red() - bar.red()) + std::abs(pixel.green() - bar.green())
                        + std::abs(pixel.blue() - bar.blue());
                    strongest = std::max(strongest, lift);
                }
            }
            const QColor text = palette.onAppBar;
            const int full = std::abs(text.red() - palette.appBar.red()) + std::abs(text.green() - palette.appBar.green())
                + std::abs(text.blue() - palette.appBar.blue());
            if (arrow->isEnabled())
                EXPECT_GE(strongest, full * 9 / 10) << "the arrow stands out as the bar's text does";
            else
                EXPECT_GE(strongest, full / 4) << "a dimmed arrow is still seen";
        }
        navigator->popToHome();
        navigator.reset();
        settle();
    }
}

} // namespace
