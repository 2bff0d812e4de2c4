// The order detail page worked like a user: what it offers, its actions,
// and the messages of their failures.
#include "detail_fixture.h"

#include "screens/orders/order_navigation.h"
#include "screens/orders/qr_display_screen.h"
#include "screens/receipts/receipt_preview_screen.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Adds local sign-in under a chosen role and a list of the page's action buttons that are visible.
class OrderDetailScreenTest : public DetailTest {
protected:
    // Signs in as a new local user of `role`.
    void signInAs(const QString &role)
    {
        // Static, so PIN "1234" is hashed once and reused by every test that signs in.
        static const QString hashed = PinHash::hash(QStringLiteral("1234"));
        auto user = db::UsersCompanion::insert(QStringLiteral("Sam ") + role, QStringLiteral("0918"), role);
        // The id is role plus "-1", the same id loginOffline is given below.
        user.id = role + QStringLiteral("-1");
        user.businessId = QString::fromLatin1(business);
        user.pinCode = hashed;
        await(database().insert(user));
        ASSERT_TRUE(await(container->notifier(authProvider)->loginOffline(role + QStringLiteral("-1"), QStringLiteral("1234"))));
        ASSERT_EQ(authState().role, role);
    }
    QStringList actions() const
    {
        QStringList out;
        // Names are kept in this fixed order, and tests compare against exact lists, so a changed
        // order or a new hidden name changes those expectations.
        for (const char *name : {"updateAction", "completeOrderButton", "notifyAction", "paymentAction", "cancelOrderButton"})
            if (shows(QString::fromLatin1(name)))
                out << QString::fromLatin1(name);
        return out;
    }
};

} // namespace

TEST_F(OrderDetailScreenTest, ShowsTheOrderWithItsCards)
{
    // 15000 of the 25000 total is still due, so the balance row reads ₱150.00 and the status reads
    // PARTIAL; a single weighed item leaves the services and add-ons sections hidden. The default
    // owner sees all five actions.
    const QString id = addOrderWith(QStringLiteral("washing"), 15000);
    addItem(id, QStringLiteral("regularClothes"), 4.0, 2500, 10000);
    openDetail(id);
    EXPECT_EQ(textOf("customerName"), "Maria Santos");
    EXPECT_EQ(textOf("customerPhone"), "0917 555 0101");
    EXPECT_EQ(textOf("orderNumber"), "QV-1");
    EXPECT_EQ(textOf("claimLine"), "Claim #: Ab3xQ9");
    EXPECT_EQ(textOf("timelineCaption"), "WASHING");
    EXPECT_EQ(textOf("balanceRowValue"), QStringLiteral("₱150.00"));
    EXPECT_EQ(textOf("paymentStatusRowValue"), "PARTIAL");
    EXPECT_FALSE(shows("noItemsText"));
    EXPECT_FALSE(shows("servicesSection"));
    EXPECT_FALSE(shows("addOnsSection"));
    EXPECT_FALSE(shows("completedBanner"));
    EXPECT_TRUE(top()->findChild<QToolButton *>("printReceiptAction")->isVisible());
    EXPECT_EQ(actions(), (QStringList{"updateAction", "completeOrderButton", "notifyAction", "paymentAction",
                                      "cancelOrderButton"}));
}

TEST_F(OrderDetailScreenTest, MissingOrderAndFinalOrders)
{
    auto *screen = new OrderDetailScreen(*container, QStringLiteral("nope"));
    navigator->push(screen);
    // An unknown id shows a message and keeps the print action hidden.
    ASSERT_TRUE(waitUntil([&] { return textOf("detailMessage") == "Order not found"; }));
    EXPECT_FALSE(top()->findChild<QToolButton *>("printReceiptAction")->isVisible());
    navigator->pop();

    // An empty phone is passed by `{}`; the 500 still due makes the banner and timeline read
    // "Completed (Unpaid)", the order number is struck out, and only notify and payment remain.
    openDetail(addOrderWith(QStringLiteral("completed"), 500, {}, QStringLiteral("Ana")));
    EXPECT_EQ(textOf("completedBannerText"), "Completed (Unpaid)");
    EXPECT_EQ(textOf("timelineCaption"), "COMPLETED (UNPAID)");
    EXPECT_EQ(textOf("statusChipText"), "Completed");
    EXPECT_TRUE(find<QLabel>("orderNumber")->font().strikeOut());
    EXPECT_EQ(actions(), (QStringList{"notifyAction", "paymentAction"}));
    navigator->pop();

    openDetail(addOrderFor(addCustomer("Bea"), QStringLiteral("cancelled"), 500, "QV-2", "Zz9"));
    EXPECT_EQ(textOf("completedBannerText"), "Order Cancelled");
    // A cancelled order marks no step of the timeline, so its index is -1.
    EXPECT_EQ(find<StatusTimelineBar>("statusTimelineBar")->current(), -1);
    EXPECT_EQ(actions(), (QStringList{"notifyAction"}));
}

TEST_F(OrderDetailScreenTest, StaffAtReadySeesNeitherUpdateNorComplete)
{
    signInAs(QStringLiteral("staff"));
    openDetail(addOrderWith(QStringLiteral("ready"), 0));
    // Staff at "ready" keeps only notify, while at "washing" staff gets update and complete but no
    // notify, payment or cancel.
    EXPECT_EQ(actions(), (QStringList{"notifyAction"}));
    navigator->pop();
    openDetail(addOrderFor(addCustomer("Bea"), QStringLiteral("washing"), 0, "QV-2", "Zz9"));
    EXPECT_EQ(actions(), (QStringList{"updateAction", "completeOrderButton"}));
}

TEST_F(OrderDetailScreenTest, UpdateStepsToReadyThenCompleted)
{
    const QString id = addOrderWith(QStringLiteral("folding"), 0);
    openDetail(id);
    // Each update moves one step: folding to ready, then ready to completed, which also stamps the
    // release date; complete is hidden once the order is ready.
    click("updateAction");
    ASSERT_TRUE(waitForSnack("Status updated to Ready for Pickup"));
    EXPECT_EQ(statusOf(id), "ready");
    ASSERT_TRUE(waitUntil([&] { return textOf("timelineCaption") == "READY FOR PICKUP"; }));
    EXPECT_FALSE(shows("completeOrderButton"));
    click("updateAction");
    ASSERT_TRUE(waitForSnack("Status updated to Completed"));
    EXPECT_EQ(statusOf(id), "completed");
    ASSERT_TRUE(waitUntil([&] { return textOf("completedBannerText") == "Order Completed"; }));
    EXPECT_FALSE(shows("updateAction"));
    EXPECT_TRUE(order(id).releaseDate.has_value());
}

TEST_F(OrderDetailScreenTest, UpdateOutsideTheWorkflowGoesToReceived)
{
    const QString id = addOrderWith(QStringLiteral("onHold"), 0);
    openDetail(id);
    // "onHold" is off the step sequence, so update restarts it at received.
    click("updateAction");
    ASSERT_TRUE(waitForSnack("Status updated to Received"));
    EXPECT_EQ(statusOf(id), "received");
}

TEST_F(OrderDetailScreenTest, CompleteOrderAndItsFailure)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    openDetail(id);
    // With the trigger in place, both write actions fail with the database message appended, in a
    // red snack, and the status stays as it was.
    refuseOrderUpdates();
    click("completeOrderButton");
    ASSERT_TRUE(waitForSnack("Failed to complete order: refused"));
    EXPECT_EQ(ui::SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::red));
    click("updateAction");
    ASSERT_TRUE(waitForSnack("Failed to update status: refused"));
    EXPECT_EQ(statusOf(id), "washing");

    // Dropping the trigger lets the same open page complete the order without reopening.
    sql("DROP TRIGGER refuse_orders");
    click("completeOrderButton");
    ASSERT_TRUE(waitForSnack("Order marked as completed"));
    EXPECT_EQ(statusOf(id), "completed");
}

TEST_F(OrderDetailScreenTest, NotifyOpensTheSmsLinkThroughTheLauncher)
{
    openDetail(addOrderWith(QStringLiteral("received"), 150050));
    click("notifyAction");
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 1; }));
    // The spaces of the phone number are escaped in the link path, and the 150050 balance is
    // written as ₱1,500.50 in the body.
    EXPECT_EQ(launcher->opened.front().toEncoded(),
              "sms:0917%20555%200101?body=Hi%20Maria%20Santos%2C%20you%20have%20a%20pending%20balance%20of%20"
              "%E2%82%B11%2C500.50.%20(Claim%20%23%3A%20Ab3xQ9).%20Thank%20you!");

    // The recorder now refuses sms links, so the page shows a snack and nothing new is recorded.
    launcher->missingSchemes.insert(QStringLiteral("sms"));
    click("notifyAction");
    ASSERT_TRUE(waitForSnack("Could not open messaging app."));
    EXPECT_EQ(launcher->opened.size(), 1u);
}

TEST_F(OrderDetailScreenTest, NotifyWithoutAPhoneSaysSo)
{
    openDetail(addOrderWith(QStringLiteral("ready"), 0, QString()));
    click("notifyAction");
    ASSERT_TRUE(waitForSnack("No phone number available for this customer."));
    // A missing phone is a warning, shown in orange rather than red.
    EXPECT_EQ(ui::SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::orange));
    navigator->pop();

    // This customer was given a phone, yet the page names it "Walk-in Customer" and notify still
    // reports no phone and opens nothing.
    const QString gone = addCustomer(QStringLiteral("Gone"), QStringLiteral("0917"), true);
    openDetail(addOrderFor(gone, QStringLiteral("ready"), 0, "QV-2", "Zz9"));
    EXPECT_EQ(textOf("customerName"), "Walk-in Customer");
    click("notifyAction");
    ASSERT_TRUE(waitForSnack("No phone number available for this customer."));
    EXPECT_TRUE(launcher->opened.empty());
}

TEST_F(OrderDetailScreenTest, CancelWithThePrefilledReason)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    openDetail(id);
    click("cancelOrderButton");
    ASSERT_TRUE(dialog());
    // The reason field starts filled, and that text is what gets logged, once, when the cancel is
    // confirmed.
    EXPECT_EQ(find<AppInput>("cancelReasonInput")->text(), "Customer changed mind");
    click("confirmCancelButton");
    ASSERT_TRUE(waitForSnack("Order cancelled"));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(statusOf(id), "cancelled");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM activity_logs WHERE reason = 'Customer changed mind'"), 1);
    ASSERT_TRUE(waitUntil([&] { return textOf("completedBannerText") == "Order Cancelled"; }));
    EXPECT_FALSE(shows("cancelOrderButton"));
}

TEST_F(OrderDetailScreenTest, CancelWithAnEmptyReason)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    openDetail(id);
    click("cancelOrderButton");
    // A reason of only spaces is accepted and logged as an empty string.
    find<AppInput>("cancelReasonInput")->setText(QStringLiteral("   "));
    click("confirmCancelButton");
    ASSERT_TRUE(waitForSnack("Order cancelled"));
    EXPECT_EQ(statusOf(id), "cancelled");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM activity_logs WHERE reason = ''"), 1);
}

TEST_F(OrderDetailScreenTest, CancelFailureKeepsTheDialogAndSaysWhy)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    openDetail(id);
    refuseOrderUpdates();
    click("cancelOrderButton");
    find<AppInput>("cancelReasonInput")->setText(QStringLiteral("Duplicate"));
    click("confirmCancelButton");
    // On failure the dialog stays open with the typed reason, so after the trigger is dropped the
    // same confirm button retries the cancel.
    ASSERT_TRUE(waitForSnack("Failed to cancel order: refused"));
    EXPECT_EQ(ui::SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::red));
    ASSERT_TRUE(dialog());
    EXPECT_EQ(find<AppInput>("cancelReasonInput")->text(), "Duplicate");
    EXPECT_EQ(statusOf(id), "washing");

    sql("DROP TRIGGER refuse_orders");
    click("confirmCancelButton");
    ASSERT_TRUE(waitForSnack("Order cancelled"));
    EXPECT_EQ(statusOf(id), "cancelled");
}

TEST_F(OrderDetailScreenTest, CashierNeverSeesCancel)
{
    signInAs(QStringLiteral("cashier"));
    openDetail(addOrderWith(QStringLiteral("washing"), 500));
    // A cashier's page never shows cancel, even for an order still in progress.
    EXPECT_FALSE(shows("cancelOrderButton"));
}

TEST_F(OrderDetailScreenTest, ReleaseDateThroughTheTwoPickers)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 0);
    db::OrdersCompanion stamp;
    // The stored release date is what both pickers start from: the calendar on Mar 10 and the time
    // editor on 14:00.
    stamp.releaseDate = QDateTime(QDate(2026, 3, 10), QTime(14, 0));
    await(database().update(stamp, database().orders().id.eq(id)));
    openDetail(id);
    auto *row = find<QFrame>("releaseDateRow");
    ASSERT_TRUE(row);
    EXPECT_EQ(textOf("releaseDateRowValue"), "Mar 10, 2026 02:00 PM");
    // Picking is done in two steps, date then time, each closed with pickerOk; the row text uses a
    // 12-hour clock.
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QCalendarWidget>("datePickerCalendar") != nullptr; }));
    auto *calendar = find<QCalendarWidget>("datePickerCalendar");
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 15)); // now plus 24 hours
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    calendar->setSelectedDate(QDate(2026, 3, 12));
    click("pickerOk");
    ASSERT_TRUE(waitUntil([&] { return find<QTimeEdit>("timePickerEdit") != nullptr; }));
    auto *time = find<QTimeEdit>("timePickerEdit");
    EXPECT_EQ(time->time(), QTime(14, 0));
    time->setTime(QTime(9, 45));
    click("pickerOk");
    ASSERT_TRUE(waitUntil([&] { return order(id).releaseDate == QDateTime(QDate(2026, 3, 12), QTime(9, 45)); }));
    ASSERT_TRUE(waitUntil([&] { return textOf("releaseDateRowValue") == "Mar 12, 2026 09:45 AM"; }));

    // A cancelled picker changes nothing; a refused write says so.
    QTest::mouseClick(find<QFrame>("releaseDateRow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    click("pickerCancel");
    EXPECT_FALSE(dialog());
    refuseOrderUpdates();
    QTest::mouseClick(find<QFrame>("releaseDateRow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    // Both pickers are accepted unchanged; the write is refused, a snack says so, and the stored
    // date is left as it was.
    click("pickerOk");
    ASSERT_TRUE(waitUntil([&] { return find<QTimeEdit>("timePickerEdit") != nullptr; }));
    click("pickerOk");
    ASSERT_TRUE(waitForSnack("Failed to update release date: refused"));
    EXPECT_EQ(order(id).releaseDate, QDateTime(QDate(2026, 3, 12), QTime(9, 45)));
}

TEST_F(OrderDetailScreenTest, ReleaseDateIsReadOnlyForOthers)
{
    // A cashier clicking the row of a completed order gets no picker.
    signInAs(QStringLiteral("cashier"));
    const QString id = addOrderWith(QStringLiteral("completed"), 0);
    db::OrdersCompanion stamp;
    stamp.releaseDate = QDateTime(QDate(2026, 3, 10), QTime(14, 0));
    await(database().update(stamp, database().orders().id.eq(id)));
    openDetail(id);
    QTest::mouseClick(find<QFrame>("releaseDateRow"), Qt::LeftButton);
    QTest::qWait(30); // bounded on purpose: no picker may open
    EXPECT_FALSE(dialog());
}

TEST_F(OrderDetailScreenTest, OtherActiveOrdersOpenInPlace)
{
    const QString customer = addCustomer(QStringLiteral("Maria"), QStringLiteral("0917"));
    const QString first = addOrderFor(customer, QStringLiteral("washing"), 25000, "QV-1", "C1");
    addOrderFor(customer, QStringLiteral("completed"), 0, "QV-2", "C2");
    const QString other = addOrderFor(customer, QStringLiteral("ready"), 0, "QV-3", "C3");
    const QString elsewhere = addOrderFor(customer, QStringLiteral("received"), 100, "QV-4", "C4");
    // The fourth order is moved to branchB, yet it is still listed; the completed order and the
    // page's own order are left out, so two entries remain.
    sql("UPDATE orders SET branch_id = ? WHERE id = ?", {branchB, elsewhere});
    openDetail(first);
    ASSERT_TRUE(waitUntil([&] { return shows("otherOrdersSection"); }));
    QStringList ids;
    for (QFrame *entry : top()->findChildren<QFrame *>("otherOrderEntry"))
        ids << entry->property("orderId").toString();
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(ids.contains(other));
    EXPECT_TRUE(ids.contains(elsewhere));

    // Opening another order replaces this page instead of pushing a new one, so the stack depth
    // stays the same.
    const int depth = navigator->depth();
    for (QFrame *entry : top()->findChildren<QFrame *>("otherOrderEntry"))
        if (entry->property("orderId").toString() == other)
            QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto *page = qobject_cast<OrderDetailScreen *>(top());
        return page && page->orderId() == other;
    }));
    EXPECT_EQ(navigator->depth(), depth);
}

TEST_F(OrderDetailScreenTest, TwoColumnsOnlyWiderThan600)
{
    auto *screen = openDetail(addOrderWith(QStringLiteral("washing"), 0));
    EXPECT_TRUE(screen->isTwoColumn());
    // The cut-off is strictly above 600: at 600 the page has one column and at 601 it has two
    // again.
    navigator->resize(600, 800);
    ASSERT_TRUE(waitUntil([&] { return !screen->isTwoColumn(); }));
    navigator->resize(601, 800);
    ASSERT_TRUE(waitUntil([&] { return screen->isTwoColumn(); }));
}

TEST_F(OrderDetailScreenTest, PrinterAndQrIconsPushTheirPages)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    openDetail(id);
    click("printReceiptAction");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReceiptPreviewScreen *>(top()) != nullptr; }));
    EXPECT_EQ(qobject_cast<ReceiptPreviewScreen *>(top())->orderId(), id);
    // Back on the detail page before clicking, since click looks up buttons through top().
    navigator->pop();
    settle();
    click("showQrAction");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QrDisplayScreen *>(top()) != nullptr; }));
}

TEST_F(OrderDetailScreenTest, OpenOrderDetailRunsOnClosedWhenPopped)
{
    const QString id = addOrderWith(QStringLiteral("washing"), 0);
    bool closed = false;
    // The callback runs only when the page is popped, not when it opens.
    openOrderDetail(navigator->home(), *container, id, [&] { closed = true; });
    ASSERT_TRUE(waitUntil([&] {
        auto *page = qobject_cast<OrderDetailScreen *>(top());
        return page && page->orderId() == id;
    }));
    EXPECT_FALSE(closed);
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}
