// Draws the delivery board and the unpaid list in both themes, wide and
// narrow. The pictures go to QUORVANE_SHOTS_DIR when it is set.
#include "order_screens_fixture.h"

#include "widgets/style/theme.h"
#include "screens/orders/delivery_screen.h"
#include "screens/orders/unpaid_screen.h"

#include <QDir>
#include <QImage>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class OrderScreensRenderTest : public OrderScreensTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        OrderScreensTest::TearDown();
    }

    void shootBoth(const QString &name, const std::function<QWidget *()> &make)
    {
        for (const bool dark : {false, true}) {
            for (const int width : {1280, 500}) {
                Theme::apply(dark);
                host(make(), width, 800);
                QTest::qWait(300);
                const QImage image = navigator->grab().toImage();
                ASSERT_FALSE(image.isNull());
                const QString folder = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
                if (!folder.isEmpty()) {
                    QDir().mkpath(folder);
                    image.save(QDir(folder).filePath(
                        QStringLiteral("%1_%2_%3.png").arg(name, width == 1280 ? "wide" : "narrow", dark ? "dark" : "light")));
                }
                navigator->popToHome();
                navigator.reset();
                QTest::qWait(10);
            }
        }
    }
};

} // namespace

TEST_F(OrderScreensRenderTest, DeliveryBoardAndUnpaidOrders)
{
    signInWith(QStringLiteral("owner"));
    shootBoth(QStringLiteral("delivery_empty"), [&] { return new DeliveryScreen(*container); });
    shootBoth(QStringLiteral("unpaid_empty"), [&] { return new UnpaidScreen(*container); });

    const QString maria = addCustomer(QStringLiteral("Maria Santos dela Cruz-Villanueva"), QStringLiteral("0917 555 0101"));
    const QString jun = addCustomer(QStringLiteral("Jun Reyes"));
    addOrder({.customerId = maria, .status = QStringLiteral("ready"), .balance = 15000,
              .deliveryAddress = QStringLiteral("Unit 12B, Tower 3, Greenfield Residences, 1234 Shaw Boulevard, "
                                                "Barangay Wack-Wack, Mandaluyong City")});
    addOrder({.customerId = jun, .status = QStringLiteral("outForDelivery"), .balance = 750, .deliveryFee = 12000,
              .deliveryAddress = QStringLiteral("45 Rizal St.")});
    addOrder({.customerId = QStringLiteral("gone"), .status = QStringLiteral("washing"), .balance = 123456});
    shootBoth(QStringLiteral("delivery"), [&] { return new DeliveryScreen(*container, true); });
    shootBoth(QStringLiteral("unpaid"), [&] { return new UnpaidScreen(*container); });

    signInWith(QStringLiteral("cashier"));
    addOrder({.branchId = branchIds.back(), .status = QStringLiteral("outForDelivery")});
    shootBoth(QStringLiteral("delivery_cashier"), [&] { return new DeliveryScreen(*container); });
}
