// The record-payment dialog opened from the order detail page.
#include "detail_fixture.h"

#include "core/database/query_helpers.h"
#include "core/sync/sync_local.h"
#include "core/utils/money_utils.h"
#include "providers/settings_provider.h"

#include <QImage>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the record-payment dialog tests. It builds on the order detail fixture with helpers
// to open the dialog, type an amount, read the order's stored payments and store shop QR paths.
class RecordPaymentTest : public DetailTest {
protected:
    // Opens the order's detail page, clicks its payment action and returns the dialog then shown.
    // EXPECT_TRUE records a failure without stopping the test, so a caller can get null back when
    // no RecordPaymentDialog is shown.
    RecordPaymentDialog *openDialog(const QString &orderId)
    {
        openDetail(orderId);
        click("paymentAction");
        auto *d = qobject_cast<RecordPaymentDialog *>(dialog());
        EXPECT_TRUE(d);
        return d;
    }
    void type(const QString &text)
    {
        auto *field = find<QLineEdit>("paymentAmountField");
        // Clearing first makes each call replace the field's text rather than append to it, so a
        // loop of cases starts each one from empty. keyClicks sends real key events, so the dialog
        // reacts as it would to typing.
        field->clear();
        QTest::keyClicks(field, text);
    }
    std::vector<std::pair<qint64, QDateTime>> paymentsOf(const QString &orderId)
    {
        std::vector<std::pair<qint64, QDateTime>> out;
        // Collects the amount and payment date of every stored payment row of the order. Amounts
        // are in centavos, as the tests compare 25000 with ₱250.00.
        for (const auto &p : await(database().select<db::Payment>(
                 db::detail::inTableOrder(database().payments().orderId.eq(orderId)))))
            out.emplace_back(p.amount, p.paymentDate);
        return out;
    }
    QString addShopQr(const QString &gcash, const QString &maya)
    {
        // Inserts one shop settings row for the fixture's business and returns its id. An empty
        // path leaves that wallet's QR path unset (nullopt) instead of storing an empty string.
        auto s = db::ShopSettingsCompanion::insert(QString::fromLatin1(business));
        s.gcashQrPath = gcash.isEmpty() ? std::nullopt : std::optional<QString>(gcash);
        s.mayaQrPath = maya.isEmpty() ? std::nullopt : std::optional<QString>(maya);
        const QString id = await(database().insertReturning(s)).id;
        return id;
    }
};

} // namespace

// Balance 25000: typing 300 shows the change and records the balance only.
TEST_F(RecordPaymentTest, MoreThanTheBalanceRecordsTheBalance)
{
    // A ready order with 25000 centavos owed, shown as ₱250.00.
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    EXPECT_EQ(textOf("outstandingBalance"), QStringLiteral("₱250.00"));
    EXPECT_FALSE(shows("changeBox"));
    // With 300.00 typed against 250.00 owed, the change is 300 - 250 = 50.00 and the remaining
    // amount is 0.00, marked with the green tone.
    type(QStringLiteral("300"));
    EXPECT_TRUE(find("changeBox")->isVisible());
    EXPECT_EQ(textOf("changeValue"), QStringLiteral("₱50.00"));
    EXPECT_EQ(textOf("remainingValue"), QStringLiteral("₱0.00"));
    EXPECT_EQ(find("remainingValue")->property("detailTone").toString(), "green");
    click("recordPaymentButton");
    ASSERT_TRUE(waitForSnack("Payment recorded successfully"));
    EXPECT_FALSE(dialog());
    // Only the balance, 25000, is stored, not the 30000 typed; the 50.00 difference is change and
    // is not recorded.
    ASSERT_EQ(paymentsOf(id).size(), 1u);
    EXPECT_EQ(paymentsOf(id).front().first, 25000);
    EXPECT_EQ(order(id).paymentStatus, "paid");
    // The page follows: nothing left to pay, no Payment action.
    ASSERT_TRUE(waitUntil([&] { return !shows("paymentAction"); }));
    EXPECT_TRUE(shows("paymentHistorySection"));
}

TEST_F(RecordPaymentTest, LessThanTheBalanceLeavesTheRest)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    auto *d = openDialog(id);
    // With 100.00 of 250.00 typed, there is no change and 150.00 remains, marked with the red
    // tone.
    type(QStringLiteral("100"));
    EXPECT_EQ(textOf("changeValue"), QStringLiteral("₱0.00"));
    EXPECT_EQ(textOf("remainingValue"), QStringLiteral("₱150.00"));
    EXPECT_EQ(find("remainingValue")->property("detailTone").toString(), "red");
    // Choosing GCash sets the dialog's method, and the stored row carries it.
    click("method_gcash");
    EXPECT_EQ(d->method(), "gcash");
    click("recordPaymentButton");
    ASSERT_TRUE(waitForSnack("Payment recorded successfully"));
    // 25000 - 10000 leaves 15000 on the order. The query checks for exactly one gcash row of
    // 10000.
    EXPECT_EQ(order(id).balance, 15000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE method = 'gcash' AND amount = 10000"), 1);
}

// Another counter's payment lands while the dialog is open: the dialog
// answers with what was recorded, not with what it promised.
TEST_F(RecordPaymentTest, APaymentMadeMeanwhileIsWhatTheDialogAnswers)
{
    // Each case gives the amount paid elsewhere after opening, the text typed, the method chosen,
    // the amount this dialog should store, whether it closes, and the snack's colour and text.
    const struct {
        const char *name;
        qint64 meanwhile;  // paid elsewhere after the dialog opened (of 250.00)
        const char *typed;
        const char *method;
        qint64 recorded;
        bool closes;
        QRgb colour;
        const char *message;
    } cases[] = {
        {"paid in full meanwhile", 25000, "300", "cash", 0, false, colors::orange,
         "This order was paid in full meanwhile. Nothing was recorded."},
        {"part paid meanwhile, cash above the balance", 20000, "300", "cash", 5000, true, colors::orange,
         "Only ₱50.00 was recorded: the rest of the balance was paid meanwhile. Change to hand back: ₱250.00."},
        {"part paid meanwhile, cash below the balance", 20000, "100", "cash", 5000, true, colors::orange,
         "Only ₱50.00 was recorded: the rest of the balance was paid meanwhile. Change to hand back: ₱50.00."},
        {"part paid meanwhile, e-wallet", 20000, "100", "gcash", 5000, true, colors::orange,
         "Only ₱50.00 was recorded: the rest of the balance was paid meanwhile."},
        {"room left for all of it", 10000, "100", "cash", 10000, true, colors::green, "Payment recorded successfully"},
        {"room left for the balance shown", 0, "300", "cash", 25000, true, colors::green,
         "Payment recorded successfully"},
    };
    // The counter gives each case its own customer, order number and code, so the orders never
    // collide.
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString id = addOrderFor(addCustomer(QStringLiteral("Ana %1").arg(number)), QStringLiteral("ready"), 25000,
                                       QStringLiteral("QV-M%1").arg(number), QStringLiteral("Mx%1").arg(number));
        openDialog(id);
        type(QString::fromUtf8(c.typed));
        click(QStringLiteral("method_") + QString::fromLatin1(c.method));
        // The other counter's payment is stored after the amount and method are set but before the
        // click, so the dialog still holds the balance it showed at opening. For example, 20000
        // paid meanwhile leaves 5000: 300.00 typed in cash records 50.00 and names 300 - 50 =
        // 250.00 change, while 100.00 names 50.00. A GCash payment names no change.
        if (c.meanwhile > 0)
            await(payments().recordPayment(c.meanwhile, QString::fromLatin1(business), QStringLiteral("cash"), id, now));
        click("recordPaymentButton");
        ASSERT_TRUE(waitForSnack(QString::fromUtf8(c.message)));
        EXPECT_EQ(ui::SnackBar::current(navigator.get())->background(), QColor::fromRgba(c.colour));
        const auto payments = paymentsOf(id);
        // There is one row for the meanwhile payment when there was one, plus one for this dialog
        // when it recorded anything. The paid-in-full case therefore expects a single row.
        EXPECT_EQ(payments.size(), (c.meanwhile > 0 ? 1u : 0u) + (c.recorded > 0 ? 1u : 0u));
        qint64 paid = 0;
        for (const auto &[amount, when] : payments)
            paid += amount;
        // The stored rows sum to both payments together, and the order's amountPaid must agree
        // with that sum.
        EXPECT_EQ(paid, c.meanwhile + c.recorded);
        EXPECT_EQ(order(id).amountPaid, paid);
        // Only the paid-in-full case keeps the dialog open. It then shows 0.00 owed, all 300.00 as
        // change, and an enabled Record button.
        if (c.closes) {
            EXPECT_FALSE(dialog());
        } else {
            // Open, with nothing owed: all that was received goes back.
            ASSERT_TRUE(qobject_cast<RecordPaymentDialog *>(dialog()));
            EXPECT_EQ(textOf("outstandingBalance"), QStringLiteral("₱0.00"));
            EXPECT_EQ(textOf("changeValue"), QStringLiteral("₱300.00"));
            EXPECT_TRUE(find<QPushButton>("recordPaymentButton")->isEnabled());
            click("dialogCloseIcon");
            ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
        }
        // Dismissing the snack and popping the page lets the next case open a fresh detail page
        // with no stale message.
        ui::SnackBar::current(navigator.get())->dismiss();
        navigator->pop();
    }
}

// The order's balance is more than the dialog showed: its figures arrived
// by sync before one of its payments, or a synced row raised its total while
// the dialog was open. What is recorded is the balance shown, so the change
// the dialog named is what the drawer gives back; the rest stays owed.
TEST_F(RecordPaymentTest, ABalanceAboveTheOneShownRecordsTheOneShown)
{
    // Each case gives whether the earlier 150.00 payment is stored here, the total a synced row
    // brings while the dialog is open, and the balance expected afterwards.
    const struct {
        const char *name;
        bool paymentHere;   // the 150.00 paid before is stored on this computer
        qint64 raisedTotal; // a synced row's total while the dialog is open (0: none)
        qint64 balanceAfter;
    } cases[] = {
        {"a payment not here yet", false, 0, 15000},
        {"the total raised meanwhile", true, 27000, 2000},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // 250.00, of which 150.00 paid: 100.00 shown.
        const QString id = addOrderFor(addCustomer(QStringLiteral("Ben %1").arg(number)), QStringLiteral("ready"), 10000,
                                       QStringLiteral("QV-R%1").arg(number), QStringLiteral("Rx%1").arg(number));
        // Without this row the order's stored 100.00 balance disagrees with its payments. After
        // 100.00 is recorded, the balance is expected to be 150.00.
        if (c.paymentHere)
            seeds.payment(id, 15000, QStringLiteral("cash"), now.addDays(-1));
        openDialog(id);
        EXPECT_EQ(textOf("outstandingBalance"), QStringLiteral("₱100.00"));
        type(QStringLiteral("150"));
        EXPECT_EQ(textOf("changeValue"), QStringLiteral("₱50.00"));
        if (c.raisedTotal > 0) {
            // The order row is round-tripped through JSON and fed to the inbound sync path as a
            // synced row. A 27000 total less the 15000 paid gives a balance of 12000.
            Json row = Json::parse(order(id).toJson().dump());
            row["totalAmount"] = c.raisedTotal;
            row["balance"] = c.raisedTotal - 15000;
            row["syncStatus"] = "synced";
            await(sync::applyInboundRows(database(), QStringLiteral("orders"), {row}));
            ASSERT_EQ(order(id).balance, c.raisedTotal - 15000);
        }
        click("recordPaymentButton");
        ASSERT_TRUE(waitForSnack("Payment recorded successfully"));
        EXPECT_FALSE(dialog());
        const auto recorded = paymentsOf(id);
        ASSERT_EQ(recorded.size(), c.paymentHere ? 2u : 1u);
        // The last row is this dialog's: 10000, the balance shown, not the 15000 typed. In the
        // raised case 12000 - 10000 leaves 2000 owed.
        EXPECT_EQ(recorded.back().first, 10000) << "received 150.00, handed back 50.00";
        EXPECT_EQ(order(id).balance, c.balanceAfter);
        // The page shows what is still owed.
        EXPECT_TRUE(waitUntil([&] { return textOf("balanceRowValue") == MoneyUtils::format(c.balanceAfter); }))
            << textOf("balanceRowValue").toStdString();
        ui::SnackBar::current(navigator.get())->dismiss();
        navigator->pop();
    }
}

// The answers to a payment made meanwhile, drawn in each look: the open
// dialog when nothing was recorded, the page when less was.
TEST_F(RecordPaymentTest, TheAnswersToAPaymentMadeMeanwhileAreDrawnWhole)
{
    // The counter keeps the customer, order number and code unique across all twelve runs (two
    // themes, three sizes, two amounts).
    int number = 0;
    for (const bool dark : {false, true}) {
        ui::Theme::apply(dark);
        for (const QSize size : {QSize(1280, 800), QSize(500, 800), QSize(360, 640)}) {
            // Paying 25000 meanwhile leaves nothing owed, so nothing is recorded. Paying 20000
            // leaves 5000, so less than typed is recorded.
            for (const qint64 meanwhile : {qint64(25000), qint64(20000)}) {
                const QString name = QStringLiteral("payment-meanwhile-%1-%2-%3")
                                         .arg(meanwhile == 25000 ? "nothing" : "less", dark ? "dark" : "light")
                                         .arg(size.width());
                SCOPED_TRACE(name.toStdString());
                ++number;
                navigator->resize(size);
                const QString id =
                    addOrderFor(addCustomer(QStringLiteral("Ana %1").arg(number)), QStringLiteral("ready"), 25000,
                                QStringLiteral("QV-R%1").arg(number), QStringLiteral("Rx%1").arg(number));
                openDialog(id);
                type(QStringLiteral("1000"));
                await(payments().recordPayment(meanwhile, QString::fromLatin1(business), QStringLiteral("cash"), id, now));
                click("recordPaymentButton");
                // Only the start of the message is matched, since the rest depends on the amounts.
                // settle lets the layout finish before the picture is drawn.
                ASSERT_TRUE(waitForSnackStarting(meanwhile == 25000 ? "This order" : "Only"));
                settle();
                render(navigator.get(), name);
                ui::SnackBar::current(navigator.get())->dismiss();
                // The dialog is still open only when nothing was recorded, and it is closed before
                // the page is popped.
                if (dialog()) {
                    click("dialogCloseIcon");
                    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
                }
                navigator->pop();
            }
        }
    }
    // The light theme is restored so that later tests start in it.
    ui::Theme::apply(false);
}

TEST_F(RecordPaymentTest, RefusedAmounts)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    // Each refused text has its own snack text, and each must show the red accent background and
    // leave the dialog open.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "Enter a valid amount"},
        {"0", "Enter a valid amount"},
        {"0.00", "Enter a valid amount"},
        {"1.2.3", "Enter a valid amount"},
        {"-50", "The amount cannot be negative."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        type(QString::fromLatin1(c.text));
        click("recordPaymentButton");
        ASSERT_TRUE(waitForSnack(QString::fromLatin1(c.message)));
        EXPECT_EQ(ui::SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::redAccent));
        EXPECT_TRUE(dialog());
        ui::SnackBar::current(navigator.get())->dismiss();
    }
    // The minus sign is named under the field too, and no change is promised.
    type(QStringLiteral("-50"));
    EXPECT_EQ(textOf("amountProblem"), "The amount cannot be negative.");
    EXPECT_FALSE(find("changeBox")->isVisible());
    // None of the refused clicks stored a payment.
    EXPECT_TRUE(paymentsOf(id).empty());
}

TEST_F(RecordPaymentTest, QuickAmountsAddUp)
{
    openDialog(addOrderWith(QStringLiteral("ready"), 25000));
    // Quick amounts add up in the field: 500 + 500 is written as ₱1,000.00 with its own sign, so
    // the separate prefix label hides. Then 5 more gives 1,005.00, and the change is 1,005 - 250 =
    // 755.00.
    click("quickAmount500");
    click("quickAmount500");
    EXPECT_EQ(find<QLineEdit>("paymentAmountField")->text(), QStringLiteral("₱1,000.00"));
    EXPECT_FALSE(find("amountPrefix")->isVisible());
    click("quickAmount5");
    EXPECT_EQ(find<QLineEdit>("paymentAmountField")->text(), QStringLiteral("₱1,005.00"));
    EXPECT_EQ(textOf("changeValue"), QStringLiteral("₱755.00"));
}

TEST_F(RecordPaymentTest, DateUpToTodayAndAPickedDayMeansMidnight)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    auto *d = openDialog(id);
    // The dialog starts with the fixture's current moment as the payment date and today as the
    // last pickable day.
    EXPECT_EQ(d->paymentDate(), now);
    EXPECT_EQ(d->lastPickableDay(), now.date());
    EXPECT_EQ(find<QPushButton>("paymentDateRow")->text().trimmed(), "Payment Date: Mar 14, 2026");
    click("paymentDateRow");
    ASSERT_TRUE(waitUntil([&] { return find<QCalendarWidget>("datePickerCalendar") != nullptr; }));
    auto *calendar = find<QCalendarWidget>("datePickerCalendar");
    EXPECT_EQ(calendar->maximumDate(), now.date());
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    calendar->setSelectedDate(now.date().addDays(3)); // beyond the limit: stays at today
    EXPECT_EQ(calendar->selectedDate(), now.date());
    click("pickerOk");
    // Confirming a picked day sets the time to midnight and drops the time of opening, and the
    // stored row keeps that midnight.
    EXPECT_EQ(d->paymentDate(), QDateTime(now.date(), QTime(0, 0)));
    type(QStringLiteral("50"));
    click("recordPaymentButton");
    ASSERT_TRUE(waitForSnack("Payment recorded successfully"));
    ASSERT_EQ(paymentsOf(id).size(), 1u);
    EXPECT_EQ(paymentsOf(id).front().second, QDateTime(now.date(), QTime(0, 0)));
}

TEST_F(RecordPaymentTest, UntouchedDateIsTheMomentOfOpening)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    // The fixture clock moves 90 seconds after opening. The stored date must still be the opening
    // moment, not the moment of the click.
    now = now.addSecs(90);
    type(QStringLiteral("50"));
    click("recordPaymentButton");
    ASSERT_TRUE(waitForSnack("Payment recorded successfully"));
    EXPECT_EQ(paymentsOf(id).front().second, now.addSecs(-90));
}

TEST_F(RecordPaymentTest, FailureKeepsTheDialogOpen)
{
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    type(QStringLiteral("50"));
    // This trigger aborts every insert into payments with the message 'refused', which the dialog
    // shows after "Failed: ".
    sql("CREATE TRIGGER refuse_payments BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, 'refused'); END");
    click("recordPaymentButton");
    ASSERT_TRUE(waitForSnack("Failed: refused"));
    ASSERT_TRUE(dialog());
    // The typed amount and an enabled button stay, so the same payment can be tried again.
    EXPECT_EQ(find<QLineEdit>("paymentAmountField")->text(), "50");
    EXPECT_TRUE(find<QPushButton>("recordPaymentButton")->isEnabled());
}

TEST_F(RecordPaymentTest, EwalletTilesFollowTheMethodAndTheShopImages)
{
    // A 64×64 black PNG is written into the data directory and set as the GCash QR only; Maya gets
    // no path.
    const QString image = dataDir.filePath(QStringLiteral("gcash.png"));
    QImage qr(64, 64, QImage::Format_RGB32);
    qr.fill(Qt::black);
    ASSERT_TRUE(qr.save(image));
    addShopQr(image, QString());
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    // The GCash tile shows only while GCash is the method. With no Maya path, no Maya tile widget
    // exists at all.
    EXPECT_FALSE(shows("gcashQrTile"));
    click("method_gcash");
    EXPECT_TRUE(find("gcashQrTile")->isVisible());
    EXPECT_FALSE(find("mayaQrTile"));
    click("method_maya");
    EXPECT_FALSE(find("gcashQrTile")->isVisible());

    click("method_gcash");
    // Clicking the tile opens a viewer that loads the image; the test polls until its label holds
    // a non-null pixmap. Closing the viewer leaves the payment dialog in place.
    click("gcashQrTile");
    ASSERT_TRUE(waitUntil([&] {
        auto *label = find<QLabel>("qrImage");
        return label && !label->pixmap().isNull();
    }));
    click("closeDialogButton");
    EXPECT_TRUE(qobject_cast<RecordPaymentDialog *>(dialog()));
}

TEST_F(RecordPaymentTest, AnUnreadableQrImageSaysSo)
{
    // The Maya path names a file that is never written, so the viewer shows its missing-image
    // label.
    addShopQr(QString(), dataDir.filePath(QStringLiteral("missing.png")));
    openDialog(addOrderWith(QStringLiteral("ready"), 25000));
    click("method_maya");
    click("mayaQrTile");
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("qrImageMissing") != nullptr; }));
    EXPECT_TRUE(textOf("qrImageMissing").startsWith("Could not load the QR image."));
}

TEST_F(RecordPaymentTest, NoPaymentActionOnCancelledOrPaidOrders)
{
    // A cancelled order hides the action, and so does a ready order that owes 0.
    openDetail(addOrderWith(QStringLiteral("cancelled"), 25000));
    EXPECT_FALSE(shows("paymentAction"));
    navigator->pop();
    openDetail(addOrderFor(addCustomer("Bea"), QStringLiteral("ready"), 0, "QV-2", "Zz9"));
    EXPECT_FALSE(shows("paymentAction"));
}

// The change is green and what remains red, whatever the new-order screen's
// box of the same name says.
TEST_F(RecordPaymentTest, ChangeIsGreenAndWhatRemainsRed)
{
    // The test starts from the light theme so the expected colours are fixed.
    ui::Theme::apply(false);
    const QString id = addOrderWith(QStringLiteral("ready"), 25000);
    openDialog(id);
    const auto colourOf = [&](const char *name) {
        QWidget *label = find(name);
        // Polishing first applies the style, so the palette's WindowText holds the drawn colour
        // before it is read.
        label->ensurePolished();
        return label->palette().color(QPalette::WindowText).rgb();
    };
    // 100 leaves an amount remaining, drawn red. 300 gives 50.00 change, drawn green, and 0.00
    // remaining, also green.
    type(QStringLiteral("100"));
    EXPECT_EQ(colourOf("remainingValue"), QColor::fromRgba(colors::red).rgb());
    type(QStringLiteral("300"));
    EXPECT_EQ(colourOf("changeValue"), QColor::fromRgba(colors::green).rgb());
    EXPECT_EQ(colourOf("remainingValue"), QColor::fromRgba(colors::green).rgb());
}

// The dialog lies on the window's overlay, outside the page, and still draws
// the page's colours in each theme applied while it is open: the record
// button is green, not the application's primary.
TEST_F(RecordPaymentTest, TheDialogKeepsThePagesColoursOutsideThePage)
{
    openDialog(addOrderWith(QStringLiteral("ready"), 25000));
    type(QStringLiteral("100"));
    QWidget *record = find("recordPaymentButton");
    ASSERT_TRUE(record);
    // The button is not a descendant of the top page, which confirms the dialog is placed outside
    // it.
    EXPECT_FALSE(top()->isAncestorOf(record));
    // The theme goes light, dark, then light again while the dialog stays open. Each time a pixel
    // 6 px from the button's left edge, at mid-height, must be the green.
    for (const bool dark : {false, true, false}) {
        ui::Theme::apply(dark);
        settle();
        const QImage picture = record->grab().toImage();
        EXPECT_EQ(picture.pixelColor(6, picture.height() / 2).rgb(), QColor::fromRgba(colors::green).rgb())
            << "dark " << dark;
    }
}

// Typing an amount shows the change box in the room kept for it, and a
// refused amount's message in that same room: Record Payment and the date
// row stay where they were (a click meant for the button once landed on the
// date row), in each look; nothing is cut.
TEST_F(RecordPaymentTest, TheButtonsStayPutAsTheChangeShows)
{
    openDialog(addOrderWith(QStringLiteral("ready"), 25000));
    // The field is cleared for each look so the base positions are measured with no amount typed.
    auto *field = find<QLineEdit>("paymentAmountField");
    for (const bool dark : {false, true}) {
        ui::Theme::apply(dark);
        for (const QSize size : {QSize(1280, 800), QSize(500, 800), QSize(360, 640)}) {
            const QString name = QStringLiteral("payment-dialog-typed-%1-%2").arg(dark ? "dark" : "light").arg(size.width());
            SCOPED_TRACE(name.toStdString());
            navigator->resize(size);
            field->clear();
            settle();
            settleAnimations(navigator.get());
            // Positions are mapped into the navigator, so a shift in any enclosing widget counts
            // too.
            const auto placeOf = [&](const char *part) { return find(QString::fromLatin1(part))->mapTo(navigator.get(), QPoint(0, 0)); };
            const QPoint record = placeOf("recordPaymentButton");
            const QPoint date = placeOf("paymentDateRow");
            // The texts are valid, above the balance, malformed, negative, then valid again. Each
            // must leave both positions unchanged, and the final 100 leaves the change box shown
            // for the picture.
            for (const char *text : {"100", "300", "1.2.3", "-50", "100"}) {
                type(QString::fromLatin1(text));
                settle();
                EXPECT_EQ(placeOf("recordPaymentButton"), record) << text;
                EXPECT_EQ(placeOf("paymentDateRow"), date) << text;
            }
            EXPECT_TRUE(shows("changeBox"));
            render(navigator.get(), name);
        }
    }
    ui::Theme::apply(false);
}

// The peso sign stands in the field's text margin, so the "0.00" hint and
// the amount begin after it, from the moment the dialog opens; an amount
// that carries its own sign (a quick amount) has neither.
TEST_F(RecordPaymentTest, ThePesoSignNeverCoversTheHintOrTheAmount)
{
    openDialog(addOrderWith(QStringLiteral("ready"), 25000));
    auto *field = find<QLineEdit>("paymentAmountField");
    auto *prefix = find<QLabel>("amountPrefix");
    const auto clearOfTheSign = [&] {
        // The sign counts as clear only when the prefix is visible and the field's left text
        // margin is at least both its size-hint width and its text's advance width.
        return prefix->isVisible() && field->textMargins().left() >= prefix->sizeHint().width()
               && field->textMargins().left() >= prefix->fontMetrics().horizontalAdvance(prefix->text());
    };
    EXPECT_EQ(field->placeholderText(), "0.00");
    EXPECT_TRUE(clearOfTheSign()) << "as opened: margin " << field->textMargins().left();
    type(QStringLiteral("300"));
    EXPECT_TRUE(clearOfTheSign());
    // A quick amount carries its own sign, so the prefix hides and the margin drops to 0. Clearing
    // the field brings both back.
    click("quickAmount500");
    EXPECT_FALSE(prefix->isVisible());
    EXPECT_EQ(field->textMargins().left(), 0);
    field->clear();
    EXPECT_TRUE(clearOfTheSign()) << "emptied again";
}
