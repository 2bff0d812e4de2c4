// Draws the delivery board and the unpaid list in both themes, wide and
// narrow. The pictures go to QUORVANE_SHOTS_DIR when it is set.
#include "order_screens_fixture.h"

#include "widgets/style/theme.h"
#include "screens/orders/delivery_screen.h"
#include "screens/orders/unpaid_screen.h"
#include "widgets/elided_label.h"

#include <QImage>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture that renders the order screens once per look and puts the light theme back afterwards.
class OrderScreensRenderTest : public OrderScreensTest {
protected:
    void TearDown() override
    {
        // The light theme is set back before the base teardown so later tests do not inherit a
        // dark look.
        Theme::apply(false);
        OrderScreensTest::TearDown();
    }

    // Each look, with no one-line text cut. `ready` says when the page
    // shows what it read.
    void shootBoth(const QString &name, const std::function<QWidget *()> &make,
                   const std::function<bool(QWidget *)> &ready = {})
    {
        // looks() gives each combination of theme and width, along with the name used in the
        // picture's file name.
        for (const Look &look : looks()) {
            Theme::apply(look.dark);
            // Each look gets a new screen hosted at the look's width and 800 tall, built after the
            // theme is applied so it picks the theme up.
            QWidget *screen = host(make(), look.width, 800);
            if (ready) {
                // A page that never becomes ready is reported under its name, but it is still
                // rendered, so the picture shows what went wrong.
                EXPECT_TRUE(waitUntil([&] { return ready(screen); })) << name.toStdString();
            }
            // The whole navigator is rendered, not just the page, so the app bar and snack bars
            // are in the picture.
            const QImage image = render(navigator.get(), name + QLatin1Char('_') + look.name());
            ASSERT_FALSE(image.isNull());
            // The page and navigator are cleared and pending events settled so the next look
            // starts from an empty window.
            navigator->popToHome();
            navigator.reset();
            settle();
        }
    }
};

} // namespace

TEST_F(OrderScreensRenderTest, DeliveryBoardAndUnpaidOrders)
{
    // A spinner still showing means the screen has not finished its first read.
    const auto loaded = [](QWidget *screen) { return !showsSpinner(screen); };
    const auto unpaidLoaded = [](QWidget *screen) { return qobject_cast<UnpaidScreen *>(screen)->customersLoaded(); };
    // Customer names arrive after the orders, so the delivery board is ready only once a card
    // shows the full name; fullText is used because the label may elide it.
    const auto namesShown = [](QWidget *screen) {
        for (auto *name : screen->findChildren<ElidedLabel *>(QStringLiteral("deliveryCustomer")))
            if (name->fullText() == QStringLiteral("Jun Reyes"))
                return true;
        return false;
    };
    signInWith(QStringLiteral("owner"));
    // The empty states are rendered first, before any customer or order exists.
    shootBoth(QStringLiteral("delivery_empty"), [&] { return new DeliveryScreen(*container); }, loaded);
    shootBoth(QStringLiteral("unpaid_empty"), [&] { return new UnpaidScreen(*container); }, unpaidLoaded);

    // The long name and address make the cards elide text at the narrow width.
    const QString maria = addCustomer(QStringLiteral("Maria Santos dela Cruz-Villanueva"), QStringLiteral("0917 555 0101"));
    const QString jun = addCustomer(QStringLiteral("Jun Reyes"));
    addOrder({.customerId = maria, .status = QStringLiteral("ready"), .balance = 15000,
              .deliveryAddress = QStringLiteral("Unit 12B, Tower 3, Greenfield Residences, 1234 Shaw Boulevard, "
                                                "Barangay Wack-Wack, Mandaluyong City")});
    addOrder({.customerId = jun, .status = QStringLiteral("outForDelivery"), .balance = 750, .deliveryFee = 12000,
              .deliveryAddress = QStringLiteral("45 Rizal St.")});
    // This customer id does not exist, so the card has no customer record to draw from. The
    // six-digit balance, 1,234.56, tests how wide amounts fit.
    addOrder({.customerId = QStringLiteral("gone"), .status = QStringLiteral("washing"), .balance = 123456});
    shootBoth(QStringLiteral("delivery"), [&] { return new DeliveryScreen(*container, true); }, namesShown);
    shootBoth(QStringLiteral("unpaid"), [&] { return new UnpaidScreen(*container); }, unpaidLoaded);

    // The cashier's order is put on the last branch, so the cashier's board shows it.
    signInWith(QStringLiteral("cashier"));
    addOrder({.branchId = branchIds.back(), .status = QStringLiteral("outForDelivery")});
    shootBoth(QStringLiteral("delivery_cashier"), [&] { return new DeliveryScreen(*container); }, loaded);
}
