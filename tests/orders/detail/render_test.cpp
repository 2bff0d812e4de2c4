// Draws the order detail page and the payment dialog in both themes, wide
// and narrow, and checks that no one-line text is cut. The pictures go to
// QUORVANE_SHOTS_DIR when it is set, so they can be looked at.
#include "detail_fixture.h"

#include "widgets/style/theme.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the drawn pictures of the detail page. TearDown restores the light theme before the
// base teardown, so no test is left in dark.
class DetailRenderTest : public DetailTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        DetailTest::TearDown();
    }

    // A delivery order in washing with every kind of line, two payments,
    // notes, and another open order of the same customer.
    QString seedBusyOrder()
    {
        const QString customer = addCustomer(QStringLiteral("Maria Clara Santos"), QStringLiteral("0917 555 0101"));
        // A washing order, then a second update for the delivery fields, notes and release date
        // that the helper does not set.
        const QString id = addOrderFor(customer, QStringLiteral("washing"), 12550, "QV-BIZ1-20260314-093015", "Ab3xQ9");
        db::OrdersCompanion more;
        more.orderType = QStringLiteral("delivery");
        more.deliveryAddress = QStringLiteral("12 Rizal St., Brgy. San Roque, Quezon City");
        more.deliveryFee = 5000;
        more.specialInstructions = QStringLiteral("Separate the whites; hang dry the blouses.");
        more.conditionNotes = QStringLiteral("Small tear on the blue shirt collar.");
        more.releaseDate = now.addDays(1);
        await(database().update(more, database().orders().id.eq(id)));
        addItem(id, QStringLiteral("regularClothes"), 4.0, 2500, 10000);
        addItem(id, QStringLiteral("bedsheets"), 2.5, 2500, 7500);
        seeds.orderService(id, QStringLiteral("Wash & Fold"), QStringLiteral("per_load"), 2, 3000);
        seeds.orderAddOn(id, QStringLiteral("Fabric Softener"), 2, 1500);
        // Two payments, 8000 cash and 4450 GCash, dated 8 and 4 hours before now, since amount /
        // 1000 uses integer division.
        for (const auto &[amount, method] : {std::pair<qint64, const char *>{8000, "cash"}, {4450, "gcash"}})
            seeds.payment(id, amount, QString::fromLatin1(method), now.addSecs(-3600 * (amount / 1000)),
                          QStringLiteral("owner-1"));
        // A second open order for the same customer, owing 0.
        addOrderFor(customer, QStringLiteral("ready"), 0, "QV-BIZ1-20260313-101500", "Cd4yR8");
        return id;
    }

    // One-line labels and buttons shown narrower than their text.
    QStringList cutTexts(QWidget *root) const { return clippedTexts(root); }

    // Each look, the picture saved; a long page's lower half as well.
    void shoot(const QString &name)
    {
        // Both themes at three sizes give six pictures. Animations are settled and a still picture
        // is awaited first, so the cut-text check sees the final layout.
        for (bool dark : {false, true}) {
            Theme::apply(dark);
            for (const QSize size : {QSize(1280, 800), QSize(500, 800), QSize(360, 640)}) {
                navigator->resize(size);
                const QString shot = QStringLiteral("%1-%2-%3").arg(name, dark ? "dark" : "light").arg(size.width());
                SCOPED_TRACE(shot.toStdString());
                settleAnimations(navigator.get());
                waitForStillPicture(navigator.get());
                EXPECT_EQ(cutTexts(navigator.get()), QStringList());
                saveShot(navigator->grab().toImage(), shot);
                // Only when the page scrolls and no dialog is open, it jumps to the bottom for a
                // second picture, then back to the top so the next look starts there.
                if (auto *scroll = top()->findChild<QScrollArea *>(QStringLiteral("orderDetailScroll")); scroll && !dialog()) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    settle();
                    saveShot(navigator->grab().toImage(), shot + QStringLiteral("-end"));
                    scroll->verticalScrollBar()->setValue(0);
                }
            }
        }
    }
};

} // namespace

TEST_F(DetailRenderTest, BusyOrder)
{
    openDetail(seedBusyOrder());
    shoot(QStringLiteral("detail-washing"));
}

TEST_F(DetailRenderTest, NothingRunsPastTheRightEdgeOfASmallWindow)
{
    // The busiest page, one with Complete Order and the payment action, and
    // a finished one with its banner.
    const QString busy = seedBusyOrder();
    const QString ready = addOrderFor(addCustomer(QStringLiteral("Francisco Baltazar de los Santos"),
                                                  QStringLiteral("0917 555 0199")),
                                      QStringLiteral("ready"), 10500, "QV-BIZ1-20260314-101010", "Ef5zS7");
    const QString done = addOrderFor(addCustomer(QStringLiteral("Bea")), QStringLiteral("completed"), 5000,
                                     "QV-BIZ1-20260314-111111", "Gh6aT8");
    for (const QString &id : {busy, ready, done}) {
        openDetail(id);
        SCOPED_TRACE(order(id).orderNumber.toStdString());
        // At 360 px the scroll content's minimum width must fit the viewport, and the horizontal
        // scroll bar must have no range.
        navigator->resize(360, 640);
        settle();
        auto *scroll = top()->findChild<QScrollArea *>(QStringLiteral("orderDetailScroll"));
        ASSERT_TRUE(scroll);
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "no sideways scroll";
        // Popping and settling let the next order open on a fresh page.
        navigator->pop();
        settle();
    }
}

TEST_F(DetailRenderTest, FinalOrders)
{
    openDetail(addOrderWith(QStringLiteral("completed"), 5000));
    shoot(QStringLiteral("detail-completed-unpaid"));
    navigator->pop();
    openDetail(addOrderFor(addCustomer(QStringLiteral("Bea")), QStringLiteral("cancelled"), 0, "QV-2", "Zz9"));
    shoot(QStringLiteral("detail-cancelled"));
}

TEST_F(DetailRenderTest, PaymentDialog)
{
    auto shop = db::ShopSettingsCompanion::insert(QString::fromLatin1(business));
    // The GCash QR path points into the data directory, but this test writes no image there.
    shop.gcashQrPath = dataDir.filePath(QStringLiteral("gcash.png"));
    await(database().insert(shop));
    openDetail(addOrderWith(QStringLiteral("ready"), 25000));
    click("paymentAction");
    shoot(QStringLiteral("payment-dialog-empty")); // as opened: the peso sign beside the "0.00" hint
    click("method_gcash");
    // setText fills the field without keystrokes before the second set of pictures.
    find<QLineEdit>("paymentAmountField")->setText(QStringLiteral("300"));
    shoot(QStringLiteral("payment-dialog"));
}

TEST_F(DetailRenderTest, CancelDialog)
{
    openDetail(addOrderWith(QStringLiteral("received"), 25000));
    click("cancelOrderButton");
    shoot(QStringLiteral("cancel-dialog"));
}

TEST_F(DetailRenderTest, ReleaseDatePickers)
{
    // A completed order with its release date stamped as now.
    const QString id = addOrderWith(QStringLiteral("completed"), 0);
    db::OrdersCompanion stamp;
    stamp.releaseDate = now;
    await(database().update(stamp, database().orders().id.eq(id)));
    openDetail(id);
    // Clicking the release date row opens the date picker, and its OK opens the time picker.
    QTest::mouseClick(find<QFrame>("releaseDateRow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QCalendarWidget>("datePickerCalendar") != nullptr; }));
    shoot(QStringLiteral("date-picker"));
    click("pickerOk");
    ASSERT_TRUE(waitUntil([&] { return find<QTimeEdit>("timePickerEdit") != nullptr; }));
    shoot(QStringLiteral("time-picker"));
}
