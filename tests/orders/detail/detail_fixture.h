#pragma once

#include "orders/model/orders_fixture.h"

#include "screens/orders/order_detail_cards.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/record_payment_dialog.h"
#include "support/recording_launcher.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "providers/url_launcher_provider.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace qv::test {

// The owner's shop of OrdersTest with a window holding a navigator, the
// link launcher replaced by a recorder, and helpers to open an order's page
// and work it like a user.
class DetailTest : public OrdersTest {
protected:
    void SetUp() override
    {
        const std::shared_ptr<UrlLauncher> stand = launcher;
        container->overrideWith(urlLauncherProvider,
                                state::Provider<std::shared_ptr<UrlLauncher>>(
                                    "urlLauncherProvider", [stand](state::Ref) { return stand; },
                                    state::Lifetime::KeepAlive));
        OrdersTest::SetUp();
        chooseBranch(branchA);
        ui::SnackBar::setDisplayDuration(std::chrono::milliseconds(60000));
        navigator = std::make_unique<ui::Navigator>();
        navigator->setHome(new QWidget);
        navigator->resize(1280, 800);
        navigator->show();
    }
    void TearDown() override
    {
        while (ui::ModalOverlay *overlay = ui::ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        navigator->popToHome();
        QTest::qWait(20);
        navigator.reset();
        ui::SnackBar::setDisplayDuration(std::chrono::milliseconds(4000));
        OrdersTest::TearDown();
    }

    // An order of `status` with `balance` left of a 25000 total.
    QString addOrderWith(const QString &status, qint64 balance, const QString &customerPhone = QStringLiteral("0917 555 0101"),
                         const QString &customer = QStringLiteral("Maria Santos"))
    {
        const QString customerId = addCustomer(customer, customerPhone);
        return addOrderFor(customerId, status, balance);
    }
    QString addOrderFor(const QString &customerId, const QString &status, qint64 balance,
                        const QString &number = QStringLiteral("QV-1"), const QString &claim = QStringLiteral("Ab3xQ9"))
    {
        db::OrdersCompanion o;
        o.businessId = QString::fromLatin1(business);
        o.branchId = branchA;
        o.orderNumber = number;
        o.claimNumber = claim;
        o.customerId = customerId;
        o.status = status;
        o.totalAmount = 25000;
        o.amountPaid = 25000 - balance;
        o.balance = balance;
        o.paymentStatus = balance == 0 ? QStringLiteral("paid")
                                       : (balance == 25000 ? QStringLiteral("unpaid") : QStringLiteral("partial"));
        o.createdAt = now.addDays(-1);
        o.updatedAt = now.addDays(-1);
        o.createdBy = QStringLiteral("owner-1");
        return await(database().insertReturning(o)).id;
    }

    // A weighed line of `orderId`.
    void addItem(const QString &orderId, const QString &category, double weight, qint64 pricePerKg, qint64 subtotal)
    {
        db::OrderItemsCompanion item;
        item.businessId = QString::fromLatin1(business);
        item.orderId = orderId;
        item.category = category;
        item.weight = weight;
        item.pricePerKg = pricePerKg;
        item.subtotal = subtotal;
        await(database().insert(item));
    }

    ui::OrderDetailScreen *openDetail(const QString &orderId)
    {
        auto *screen = new ui::OrderDetailScreen(*container, orderId);
        navigator->push(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->order().has_value() && lineHoldersSettled(orderId); }));
        QTest::qWait(30);
        return screen;
    }
    bool lineHoldersSettled(const QString &orderId)
    {
        return !container->read(orderItemsProvider(orderId)).isLoading()
            && !container->read(orderPaymentsProvider(orderId)).isLoading();
    }

    QWidget *top() const { return navigator->top(); }
    QWidget *dialog() const
    {
        ui::ModalOverlay *overlay = ui::ModalOverlay::current(navigator.get());
        return overlay ? overlay->content() : nullptr;
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        if (QWidget *d = dialog()) {
            if (d->objectName() == name)
                return qobject_cast<T *>(d);
            if (T *inDialog = d->findChild<T *>(name))
                return inDialog;
        }
        for (T *widget : top()->findChildren<T *>(name))
            if (widget->isVisibleTo(top()))
                return widget;
        return nullptr;
    }
    bool shows(const QString &name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisible();
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        QTest::qWait(10);
    }
    QString textOf(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    QString snack() const
    {
        ui::SnackBar *bar = ui::SnackBar::current(navigator.get());
        return bar ? bar->text() : QString();
    }
    bool waitForSnack(const QString &text) { return waitUntil([&] { return snack() == text; }); }
    bool waitForSnackStarting(const QString &text) { return waitUntil([&] { return snack().startsWith(text); }); }

    // The page's current order as read from the database.
    QString statusOf(const QString &orderId) { return order(orderId).status; }

    // Refuses every update of orders from now on, with the message "refused".
    void refuseOrderUpdates()
    {
        sql("CREATE TRIGGER refuse_orders BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::unique_ptr<ui::Navigator> navigator;
};

} // namespace qv::test
