/*
 * Builds a shown test window for the order detail page on top of the OrdersTest shop, with branchA
 * chosen and the link launcher swapped for a recorder the tests can inspect. SetUp registers the
 * launcher override before OrdersTest::SetUp runs and lengthens snack display; TearDown undoes
 * this in reverse: overlays, pages, navigator, then the base. Tests seed orders with addOrderWith
 * or addOrderFor, open them with openDetail, then drive the page by object name through find,
 * click and textOf, which look in an open dialog before the page.
 */
#pragma once

#include "orders/model/orders_fixture.h"

#include "screens/orders/order_detail_cards.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/record_payment_dialog.h"
#include "support/recording_launcher.h"
#include "support/screen_harness.h"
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
        // The lambda captures this copy of the shared pointer, so the provider hands out the very
        // recorder the tests read through `launcher`.
        const std::shared_ptr<UrlLauncher> stand = launcher;
        container->overrideWith(urlLauncherProvider,
                                state::Provider<std::shared_ptr<UrlLauncher>>(
                                    "urlLauncherProvider", [stand](state::Ref) { return stand; },
                                    state::Lifetime::KeepAlive));
        OrdersTest::SetUp();
        chooseBranch(branchA);
        // A snack stays up for a minute so waitForSnack and snack() can still read it after slow
        // steps; TearDown sets it back to 4000 ms.
        ui::SnackBar::setDisplayDuration(std::chrono::milliseconds(60000));
        navigator = std::make_unique<ui::Navigator>();
        navigator->setHome(new QWidget);
        // 1280 is wider than 600, so detail pages open in their two-column layout; the window is
        // shown so isVisible checks can pass.
        navigator->resize(1280, 800);
        navigator->show();
    }
    void TearDown() override
    {
        // Loops until no overlay is current, so stacked dialogs are all closed before the pages
        // under them are popped.
        while (ui::ModalOverlay *overlay = ui::ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        navigator->popToHome();
        settle();
        // The navigator is destroyed before OrdersTest::TearDown runs.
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
        // Total is fixed at 25000 and paid is derived from `balance`: for example 15000 gives paid
        // 10000 and "partial", 0 gives "paid" and 25000 gives "unpaid". Tests adding a second
        // order pass their own number and claim in place of the defaults.
        return seeds.order({.customerId = customerId,
                            .branch = branchA,
                            .number = number,
                            .claim = claim,
                            .status = status,
                            .total = 25000,
                            .balance = balance,
                            .paid = 25000 - balance,
                            .paymentStatus = balance == 0 ? QStringLiteral("paid")
                                                          : (balance == 25000 ? QStringLiteral("unpaid") : QStringLiteral("partial")),
                            .createdAt = now.addDays(-1),
                            .updatedAt = now.addDays(-1),
                            .createdBy = QStringLiteral("owner-1")});
    }

    // A weighed line of `orderId`.
    void addItem(const QString &orderId, const QString &category, double weight, qint64 pricePerKg, qint64 subtotal)
    {
        seeds.orderItem(orderId, category, weight, pricePerKg, subtotal);
    }

    ui::OrderDetailScreen *openDetail(const QString &orderId)
    {
        auto *screen = new ui::OrderDetailScreen(*container, orderId);
        navigator->push(screen);
        // EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void;
        // on a timeout the test goes on with the page as it is. The wait lasts until the order and
        // both the items and payments of this id have finished loading.
        EXPECT_TRUE(waitUntil([&] { return screen->order().has_value() && lineHoldersSettled(orderId); }));
        settle();
        return screen;
    }
    bool lineHoldersSettled(const QString &orderId)
    {
        return !container->read(orderItemsProvider(orderId)).isLoading()
            && !container->read(orderPaymentsProvider(orderId)).isLoading();
    }

    QWidget *top() const { return navigator->top(); }
    ScreenDriver driver() const { return ScreenDriver(navigator.get(), top()); }
    QWidget *dialog() const { return driver().dialog(); }
    // In the open dialog, shown or not; else shown on the page.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // A widget in the dialog wins over one of the same name on the page under it.
        if (T *inDialog = driver().inDialog<T>(name))
            return inDialog;
        return driver().find<T>(name);
    }
    bool shows(const QString &name) const
    {
        QWidget *widget = find(name);
        // A missing widget counts as not shown.
        return widget && widget->isVisible();
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        // The name is streamed into the failure message; a failed ASSERT returns from this helper
        // only, and the calling test carries on.
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        ScreenDriver::click(button);
    }
    QString textOf(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        // An empty string when no such label exists, so comparisons fail instead of crashing.
        return label ? label->text() : QString();
    }
    QString snack() const { return driver().snack(); }
    bool waitForSnack(const QString &text) { return driver().waitForSnack(text); }
    bool waitForSnackStarting(const QString &text) { return driver().waitForSnackStarting(text); }

    // The page's current order as read from the database.
    QString statusOf(const QString &orderId) { return order(orderId).status; }

    // Refuses every update of orders from now on, with the message "refused".
    void refuseOrderUpdates()
    {
        // Tests lift the refusal with "DROP TRIGGER refuse_orders", so the trigger name must stay
        // as it is.
        sql("CREATE TRIGGER refuse_orders BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    // Created with the fixture, before SetUp, so SetUp can capture it.
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::unique_ptr<ui::Navigator> navigator;
};

} // namespace qv::test
