// The delivery board: tabs, the status button's rule and rights, calling
// the customer and opening the map, and a refused status change.
#include "order_screens_fixture.h"

#include "providers/customer_provider.h"
#include "providers/order_read_providers.h"
#include "screens/orders/delivery_links.h"
#include "screens/orders/delivery_screen.h"
#include "widgets/common_widgets.h"
#include "screens/frame/nav_entries.h"
#include "widgets/elided_label.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// The helpers below find widgets by their object names inside the board's cards, so renaming an
// object name in the screen breaks these lookups.
class DeliveryScreenTest : public OrderScreensTest {
protected:
    // Waits until the tab bar exists, because the board builds its tabs only after its first load.
    // Callers can then use shownOrderIds and look for cards straight away.
    DeliveryScreen *show(int width = 1280)
    {
        auto *screen = host(new DeliveryScreen(*container), width);
        EXPECT_TRUE(waitUntil([&] { return screen->tabBar() != nullptr; }));
        return screen;
    }

    // Returns the deliveryCard on page `tab` whose orderId property matches, or null when the
    // visible stack or the card is missing.
    QWidget *card(DeliveryScreen *screen, const QString &orderId, int tab = 0)
    {
        // The shown pages; those of an earlier render linger hidden until deleted.
        QStackedWidget *pages = nullptr;
        // Keeps the visible stack only, since a hidden stack from an earlier render may still be a
        // child of the screen.
        for (auto *found : screen->findChildren<QStackedWidget *>(QStringLiteral("deliveryPages"))) {
            if (found->isVisibleTo(screen))
                pages = found;
        }
        if (!pages)
            return nullptr;
        for (QWidget *c : pages->widget(tab)->findChildren<QWidget *>(QStringLiteral("deliveryCard"))) {
            if (c->property("orderId").toString() == orderId)
                return c;
        }
        return nullptr;
    }

    template <typename T = QAbstractButton>
    T *button(DeliveryScreen *screen, const QString &orderId, const char *name)
    {
        QWidget *c = card(screen, orderId);
        // The lookup uses the object name inside the card. T defaults to QAbstractButton, so the
        // callers can use text() and isEnabled() on the result.
        return c ? c->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // Reads fullText rather than the elided text, so the comparison does not depend on how wide
    // the card is. It returns an empty string when the card or the label is missing.
    QString customerShown(DeliveryScreen *screen, const QString &orderId)
    {
        QWidget *c = card(screen, orderId);
        auto *label = c ? c->findChild<ElidedLabel *>(QStringLiteral("deliveryCustomer")) : nullptr;
        return label ? label->fullText() : QString();
    }
};

// nextStatus sends outForDelivery to delivered and every other status, unknown ones included, to
// outForDelivery. mayChangeStatus is case-sensitive: "Owner" and the empty role are refused.
TEST_F(DeliveryScreenTest, NextStatusAndWhoMayPressIt)
{
    const struct {
        const char *from;
        const char *to;
    } moves[] = {{"outForDelivery", "delivered"}, {"ready", "outForDelivery"},   {"delivered", "outForDelivery"},
                 {"onHold", "outForDelivery"},    {"received", "outForDelivery"}, {"bogus", "outForDelivery"}};
    for (const auto &m : moves)
        EXPECT_EQ(DeliveryScreen::nextStatus(QString::fromLatin1(m.from)), QString::fromLatin1(m.to)) << m.from;

    for (const char *role : {"owner", "manager", "staff", "delivery"})
        EXPECT_TRUE(DeliveryScreen::mayChangeStatus(QString::fromLatin1(role))) << role;
    for (const char *role : {"cashier", "", "Owner", "rider"})
        EXPECT_FALSE(DeliveryScreen::mayChangeStatus(QString::fromLatin1(role))) << role;
}

// Six orders are added, but only four should appear on the board: the completed order and the
// walk-in one are left out. The order whose customer no longer exists is still listed.
TEST_F(DeliveryScreenTest, TabsSplitTheOpenDeliveryOrdersNewestFirst)
{
    signInWith(QStringLiteral("owner"));
    const QString maria = addCustomer(QStringLiteral("Maria Santos"), QStringLiteral("0917 555 0101"));
    const QString ready = addOrder({.customerId = maria, .status = QStringLiteral("ready")});
    const QString out = addOrder({.customerId = maria, .status = QStringLiteral("outForDelivery")});
    const QString done = addOrder({.customerId = maria, .status = QStringLiteral("delivered")});
    addOrder({.customerId = maria, .status = QStringLiteral("completed")});
    addOrder({.customerId = maria, .status = QStringLiteral("ready"), .orderType = QStringLiteral("walkin")});
    const QString stranger = addOrder({.customerId = QStringLiteral("gone"), .status = QStringLiteral("washing")});

    DeliveryScreen *screen = show();
    // Tab 0 lists all four, newest first, so the last order added comes first. Tab 1 holds only
    // outForDelivery and tab 2 only ready, so the delivered order appears on tab 0 alone.
    EXPECT_EQ(screen->shownOrderIds(0), (QStringList{stranger, done, out, ready}));
    EXPECT_EQ(screen->shownOrderIds(1), QStringList{out});
    EXPECT_EQ(screen->shownOrderIds(2), QStringList{ready});
    EXPECT_EQ(screen->tabBar()->tabText(2), "Ready for Pickup");

    // Names load after the cards do, hence the wait. The "gone" customer has no row, so its card
    // keeps the loading text.
    ASSERT_TRUE(waitUntil([&] { return customerShown(screen, ready) == "Maria Santos"; }));
    EXPECT_EQ(customerShown(screen, stranger), "Loading...");
    // The button's text follows nextStatus: an order out for delivery offers "Mark Delivered",
    // while ready and delivered orders both offer "Out for Delivery".
    EXPECT_EQ(button(screen, out, "statusButton")->text(), "Mark Delivered");
    EXPECT_EQ(button(screen, ready, "statusButton")->text(), "Out for Delivery");
    EXPECT_EQ(button(screen, done, "statusButton")->text(), "Out for Delivery");
    QLabel *fee = card(screen, ready)->findChild<QLabel *>(QStringLiteral("deliveryFee"));
    // The order was added without a fee, a date or an address, so these three labels show what
    // addOrder fills in by default.
    EXPECT_EQ(fee->text(), QString::fromUtf8("Delivery Fee: ₱50.00"));
    EXPECT_EQ(card(screen, ready)->findChild<QLabel *>(QStringLiteral("deliveryEta"))->text(), "ETA: 03/20/2026");
    EXPECT_EQ(card(screen, ready)->findChild<QLabel *>(QStringLiteral("deliveryAddress"))->text(),
              "No address provided");
}

// The names are those of the board's customers, read by their ids (not the
// list of every customer of the business), and follow a new name.
TEST_F(DeliveryScreenTest, TheNamesFollowTheBoardsCustomers)
{
    // Zed never appears on the board. This gives the business a customer that a read of every
    // customer would fetch.
    signInWith(QStringLiteral("owner"));
    addCustomer(QStringLiteral("Zed"));
    const QString maria = addCustomer(QStringLiteral("Maria Santos"), QStringLiteral("0917 555 0101"));
    const QString ready = addOrder({.customerId = maria, .status = QStringLiteral("ready")});
    DeliveryScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return customerShown(screen, ready) == "Maria Santos"; }));

    // The companion sets only the name, so the update by id changes nothing else of the customer.
    db::CustomersCompanion renamed;
    renamed.name = QStringLiteral("Maria Reyes");
    await(database().update(renamed, database().customers().id.eq(maria)));
    EXPECT_TRUE(waitUntil([&] { return customerShown(screen, ready) == "Maria Reyes"; }));
    // The provider of every customer was never created, so the board read its names by id only.
    EXPECT_FALSE(container->contains(customerListProvider));
}

TEST_F(DeliveryScreenTest, PressingTheButtonMovesTheOrderAlongAndReloads)
{
    // The delivery role is one that mayChangeStatus allows.
    signInWith(QStringLiteral("delivery"));
    const QString ready = addOrder({.status = QStringLiteral("ready")});
    const QString done = addOrder({.status = QStringLiteral("delivered")});
    DeliveryScreen *screen = show();

    // ready moves to outForDelivery. After the reload the order is on tab 1, and the Ready tab is
    // empty.
    click(button(screen, ready, "statusButton"));
    ASSERT_TRUE(waitUntil([&] { return screen->shownOrderIds(1).contains(ready); }));
    EXPECT_EQ(statusOf(ready), "outForDelivery");
    EXPECT_EQ(snack(), "Status updated to outForDelivery");
    EXPECT_TRUE(screen->shownOrderIds(2).isEmpty());

    // The button is looked up again because the reload may have rebuilt the card.
    click(button(screen, ready, "statusButton"));
    ASSERT_TRUE(waitUntil([&] { return statusOf(ready) == "delivered"; }));
    ASSERT_TRUE(waitUntil([&] { return snack() == "Status updated to delivered"; }));

    // A delivered order stays on the board and can go out again.
    click(button(screen, done, "statusButton"));
    // delivered goes back to outForDelivery, the same step as from ready.
    ASSERT_TRUE(waitUntil([&] { return statusOf(done) == "outForDelivery"; }));
}

TEST_F(DeliveryScreenTest, ACashierMayCallAndOpenTheMapButNotChangeTheStatus)
{
    // A cashier may not change the status, so the button is disabled, but calling the customer and
    // opening the map still work.
    signInWith(QStringLiteral("cashier"));
    const QString maria = addCustomer(QStringLiteral("Maria"), QStringLiteral("+63 917 555 0101"));
    const QString order = addOrder({.customerId = maria, .status = QStringLiteral("ready"),
                                    .deliveryAddress = QStringLiteral("12 Rizal St., Brgy. Niño & Sons")});
    DeliveryScreen *screen = show();

    EXPECT_FALSE(button(screen, order, "statusButton")->isEnabled());
    click(button(screen, order, "callButton"));
    // The call click is asynchronous, so the test waits until the launcher records the tel link.
    ASSERT_TRUE(waitUntil([&] { return !launcher->opened.empty(); }));
    click(button(screen, order, "mapsButton"));
    // Spaces become %20 in both links. In the address, the comma is %2C, "&" is %26 and "ñ" is its
    // UTF-8 bytes %C3%B1, while the periods stay as they are.
    EXPECT_EQ(linksOpened(),
              (QStringList{QStringLiteral("tel:+63%20917%20555%200101"),
                           QStringLiteral("https://www.google.com/maps/search/?api=1&query=12%20Rizal%20St.%2C%20Brgy."
                                          "%20Ni%C3%B1o%20%26%20Sons")}));
    // Neither link changes the order: it is still ready.
    EXPECT_EQ(statusOf(order), "ready");
}

TEST_F(DeliveryScreenTest, MissingPhoneAddressOrAppIsSaid)
{
    signInWith(QStringLiteral("owner"));
    const QString silent = addCustomer(QStringLiteral("No Phone"));
    const QString phoned = addCustomer(QStringLiteral("Phoned"), QStringLiteral("0917"));
    // Order a has a customer without a phone and no address; order b has both.
    const QString a = addOrder({.customerId = silent});
    const QString b = addOrder({.customerId = phoned, .deliveryAddress = QStringLiteral("Main St")});
    DeliveryScreen *screen = show();

    click(button(screen, a, "callButton"));
    ASSERT_TRUE(waitUntil([&] { return snack() == "No phone number available"; }));
    click(button(screen, a, "mapsButton"));
    // This is read without waiting, so the maps warning must show by the time the click returns.
    // Warnings about missing data are orange.
    EXPECT_EQ(snack(), "No address available to open in maps");
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::orange));

    // The launcher now reports that it has no app for tel links. The message keeps the number and
    // adds the reason, shown in red.
    launcher->missingSchemes.insert(QStringLiteral("tel"));
    click(button(screen, b, "callButton"));
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith("Could not launch dialer for 0917"); }));
    EXPECT_EQ(snack(), "Could not launch dialer for 0917. This computer has no app for tel: links.");
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::red));

    // With opens false the launcher refuses the link, and the reason is appended after the main
    // message.
    launcher->opens = false;
    click(button(screen, b, "mapsButton"));
    EXPECT_EQ(snack(), "Could not open maps. The system did not open the link.");
    // Of the four clicks, the launcher records exactly one link.
    EXPECT_TRUE(launcher->opened.size() == 1);
}

TEST_F(DeliveryScreenTest, ARefusedStatusChangeSaysWhyAndKeepsTheStatus)
{
    signInWith(QStringLiteral("owner"));
    const QString order = addOrder({.status = QStringLiteral("ready")});
    DeliveryScreen *screen = show();
    // Updates are refused only after show, so the board's first load still works.
    refuseOrderUpdates();

    click(button(screen, order, "statusButton"));
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith("Failed to update the status: "); }));
    // The snack carries the database's own error after the fixed prefix.
    EXPECT_TRUE(snack().contains("disk is full")) << snack().toStdString();
    EXPECT_EQ(statusOf(order), "ready");
    // The button is enabled again after the failure, so the user can retry.
    EXPECT_TRUE(button(screen, order, "statusButton")->isEnabled());
}

// A tab that holds none of the board's orders has an empty view of its own;
// the board-wide one is for a board without any.
TEST_F(DeliveryScreenTest, ATabWithoutOrdersSaysSoInItsOwnEmptyView)
{
    signInWith(QStringLiteral("owner"));
    // The only order is out for delivery, so tabs 0 and 1 hold it and only tab 2 is empty.
    addOrder({.customerId = QStringLiteral("gone"), .status = QStringLiteral("outForDelivery")});
    DeliveryScreen *screen = show();
    ASSERT_EQ(screen->shownOrderIds(1).size(), 1);
    const auto empties = screen->findChildren<EmptyState *>(QStringLiteral("deliveryNoneInTab"));
    ASSERT_EQ(empties.size(), 1) << "the Ready for Pickup tab only";
    EXPECT_EQ(empties.front()->message(), "No orders in this category.");
    // The board-wide empty view must not appear while any tab holds an order.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("deliveryEmpty")), nullptr);
}

TEST_F(DeliveryScreenTest, AnEmptyBoardAndTheFrameRows)
{
    signInWith(QStringLiteral("owner"));
    // No orders at all: the board shows its own empty view, and no tab adds one of its own.
    DeliveryScreen *screen = show(500);
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("deliveryEmpty")));
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("deliveryNoneInTab")) == nullptr);

    // The frame builds screens by class name in body or page mode. The unique_ptrs own them
    // because they are never hosted.
    std::unique_ptr<QWidget> body(makeScreen(QStringLiteral("DeliveryScreen"), *container, ScreenMode::body));
    std::unique_ptr<QWidget> page(makeScreen(QStringLiteral("UnpaidScreen"), *container, ScreenMode::page));
    EXPECT_TRUE(qobject_cast<DeliveryScreen *>(body.get()));
    EXPECT_EQ(page->objectName(), "unpaidScreen");
}

TEST(DeliveryLinks, ComponentEncodingAndReasons)
{
    // The characters ! ~ * ' ( ) stay as they are, while space, &, = and / are escaped, and é
    // becomes its UTF-8 bytes.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("a b&c=d/é!~*'()")), "a%20b%26c%3Dd%2F%C3%A9!~*'()");
    EXPECT_EQ(withReason(QStringLiteral("Could not open SMS app."), {}), "Could not open SMS app.");
    EXPECT_EQ(withReason(QStringLiteral("Could not open SMS app."), QStringLiteral("Why.")),
              "Could not open SMS app. Why.");
    // With an empty reason the message is unchanged. Otherwise the two are joined with one space,
    // and a message without a final period gets one, as with "Could not open maps".
    EXPECT_EQ(withReason(QStringLiteral("Could not open maps"), QStringLiteral("Why.")), "Could not open maps. Why.");
}

} // namespace
