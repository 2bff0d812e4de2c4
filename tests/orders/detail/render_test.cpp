// Draws the order detail page and the payment dialog in both themes, wide
// and narrow, and checks that no one-line text is cut. The pictures go to
// QUORVANE_SHOTS_DIR when it is set, so they can be looked at.
#include "detail_fixture.h"

#include "widgets/style/theme.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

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
        db::OrderServicesCompanion service;
        service.businessId = QString::fromLatin1(business);
        service.orderId = id;
        service.serviceName = QStringLiteral("Wash & Fold");
        service.pricingType = QStringLiteral("per_load");
        service.quantity = 2;
        service.price = 3000;
        service.subtotal = 6000;
        await(database().insert(service));
        db::OrderAddOnsCompanion addOn;
        addOn.businessId = QString::fromLatin1(business);
        addOn.orderId = id;
        addOn.productName = QStringLiteral("Fabric Softener");
        addOn.quantity = 2;
        addOn.unitPrice = 750;
        addOn.totalPrice = 1500;
        await(database().insert(addOn));
        for (const auto &[amount, method] : {std::pair<qint64, const char *>{8000, "cash"}, {4450, "gcash"}}) {
            db::PaymentsCompanion p;
            p.businessId = QString::fromLatin1(business);
            p.orderId = id;
            p.amount = amount;
            p.method = QString::fromLatin1(method);
            p.paymentDate = now.addSecs(-3600 * (amount / 1000));
            p.recordedBy = QStringLiteral("owner-1");
            await(database().insert(p));
        }
        addOrderFor(customer, QStringLiteral("ready"), 0, "QV-BIZ1-20260313-101500", "Cd4yR8");
        return id;
    }

    // One-line labels shown narrower than their text.
    QStringList cutTexts(QWidget *root) const
    {
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            if (label->width() + 1 < label->fontMetrics().horizontalAdvance(label->text()))
                out << label->text();
        }
        return out;
    }

    void shoot(const QString &name)
    {
        const QByteArray folder = qgetenv("QUORVANE_SHOTS_DIR");
        for (bool dark : {false, true}) {
            Theme::apply(dark);
            for (const QSize size : {QSize(1280, 800), QSize(500, 800)}) {
                navigator->resize(size);
                QTest::qWait(60);
                const QString shot = QStringLiteral("%1-%2-%3").arg(name, dark ? "dark" : "light").arg(size.width());
                SCOPED_TRACE(shot.toStdString());
                EXPECT_EQ(cutTexts(navigator.get()), QStringList());
                if (folder.isEmpty())
                    continue;
                navigator->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(shot + QStringLiteral(".png")));
                // The lower half of a long page as well.
                if (auto *scroll = top()->findChild<QScrollArea *>(QStringLiteral("orderDetailScroll")); scroll && !dialog()) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    QTest::qWait(30);
                    navigator->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(shot + QStringLiteral("-end.png")));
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
    shop.gcashQrPath = dataDir.filePath(QStringLiteral("gcash.png"));
    await(database().insert(shop));
    openDetail(addOrderWith(QStringLiteral("ready"), 25000));
    click("paymentAction");
    click("method_gcash");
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
    const QString id = addOrderWith(QStringLiteral("completed"), 0);
    db::OrdersCompanion stamp;
    stamp.releaseDate = now;
    await(database().update(stamp, database().orders().id.eq(id)));
    openDetail(id);
    QTest::mouseClick(find<QFrame>("releaseDateRow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QCalendarWidget>("datePickerCalendar") != nullptr; }));
    shoot(QStringLiteral("date-picker"));
    click("pickerOk");
    ASSERT_TRUE(waitUntil([&] { return find<QTimeEdit>("timePickerEdit") != nullptr; }));
    shoot(QStringLiteral("time-picker"));
}
