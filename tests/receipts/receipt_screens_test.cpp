/*
 * Drives the receipt screens in a Navigator over the ReceiptTest fixture: the receipt preview, the
 * receipt settings screen and the printer settings screen. Each test pushes a screen and waits for
 * its providers to load. It then reads visible label texts and named row values, presses named
 * buttons and waits for snack bars, while the recording dialog decides how each print ends. The
 * tests cover live updates from the database, the two-pane switch, how the on-screen card differs
 * from the paper, print button states, saved switches, choosing the newest order, and rendering in
 * both themes.
 */
#include "receipt_fixture.h"

#include "widgets/style/theme.h"
#include "providers/receipt_provider.h"
#include "screens/receipts/printer_settings_screen.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "screens/receipts/receipt_settings_screen.h"
#include "core/orders/pricing.h"
#include "core/utils/money_utils.h"
#include "widgets/common_widgets.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "support/screen_harness.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class ReceiptScreensTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        navigator = std::make_unique<Navigator>();
        navigator->setHome(new QWidget);
        // A 1280-wide window starts above the 900 threshold, so screens open in two panes.
        navigator->resize(1280, 800);
        navigator->show();
    }
    void TearDown() override
    {
        // Screens are popped and events settled before the navigator is destroyed, which happens
        // before ReceiptTest::TearDown resets the container those screens read.
        navigator->popToHome();
        settle();
        navigator.reset();
        ReceiptTest::TearDown();
    }

    template <typename S>
    S *open(S *screen)
    {
        // Settling after the push lets the screen lay out and start its reads before the test
        // inspects it.
        navigator->push(screen);
        settle();
        return screen;
    }
    ReceiptPreviewScreen *openPreview(const QString &orderId)
    {
        auto *screen = open(new ReceiptPreviewScreen(*container, orderId));
        EXPECT_TRUE(waitUntil([&] {
            const auto lines = container->read(receiptLinesProvider(orderId));
            const auto order = container->read(receiptOrderProvider(orderId));
            return !lines.isLoading() && !order.isLoading() && !container->read(receiptConfigProvider).isLoading();
        }));
        settle();
        return screen;
    }

    // Every text a user can read on the page on top.
    QStringList texts() const
    {
        QStringList out;
        for (QLabel *label : navigator->top()->findChildren<QLabel *>())
            if (label->isVisibleTo(navigator->top()) && !label->text().isEmpty())
                out << label->text();
        return out;
    }
    QString rowValue(const QString &row) const
    {
        // A row's value label is named row + "Value". A missing or hidden label gives an empty
        // string, which the tests read as "row not shown".
        auto *label = navigator->top()->findChild<QLabel *>(row + QStringLiteral("Value"));
        return label && label->isVisibleTo(navigator->top()) ? label->text() : QString();
    }
    ScreenDriver driver() const { return ScreenDriver(navigator.get(), navigator->top()); }
    QString snack() const { return driver().snack(); }
    bool waitForSnack(const QString &text) { return driver().waitForSnack(text); }
    void click(const QString &name)
    {
        auto *button = navigator->top()->findChild<QAbstractButton *>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        ScreenDriver::press(button);
    }

    std::unique_ptr<Navigator> navigator;
};

} // namespace

// The lines read several tables; a write to any of them after the first
// read reaches the open preview.
TEST_F(ReceiptScreensTest, LinesFollowEveryTableTheyRead)
{
    const QString customerId = addCustomer();
    const QString orderId = addOrder(customerId);
    openPreview(orderId);
    // Reads the provider afresh on each call, so every wait sees its newest value.
    auto lines = [&] { return container->read(receiptLinesProvider(orderId)); };
    ASSERT_TRUE(lines().hasValue());
    ASSERT_TRUE(lines().value().customer);

    // Both writes come after the preview's first read, one to the customers table and one to the
    // add-ons table; each must reach the provider.
    db::CustomersCompanion rename;
    rename.name = QStringLiteral("Ana Reyes");
    await(database().update(rename, database().customers().id.eq(customerId)));
    EXPECT_TRUE(waitUntil([&] {
        const auto now = lines();
        return now.hasValue() && now.value().customer && now.value().customer->name == QStringLiteral("Ana Reyes");
    }));

    addAddOn(orderId, QStringLiteral("Fabric Softener"), 1, 2500);
    EXPECT_TRUE(waitUntil([&] {
        const auto now = lines();
        return now.hasValue() && now.value().addOns.size() == 1;
    }));
}

TEST_F(ReceiptScreensTest, PreviewSwitchesToTwoPanesAt900)
{
    // Two panes from 900 pixels wide upwards, one pane below that; the success heading shows in
    // either layout.
    auto *screen = openPreview(addFullOrder());
    const struct {
        int width;
        bool twoPane;
    } cases[] = {{900, true}, {899, false}, {1280, true}, {500, false}};
    for (const auto &c : cases) {
        navigator->resize(c.width, 800);
        // The result is not checked here; the EXPECT that follows reports the state once the wait
        // ends or times out.
        waitUntil([&] { return screen->isTwoPane() == c.twoPane; });
        EXPECT_EQ(screen->isTwoPane(), c.twoPane) << c.width;
        EXPECT_TRUE(texts().contains("Order Saved Successfully!"));
    }
}

TEST_F(ReceiptScreensTest, PreviewCardDiffersFromThePaper)
{
    // The card is not the paper. It shows an unknown category as "Other", each line's quantity and
    // unit price, no address, and a date without the dash. The type is upper-cased, and the paid
    // row reads 50000 as ₱500.00.
    addSettings();
    OrderFields fields;
    fields.total = 50000;
    fields.paid = 50000;
    fields.balance = 0;
    const QString paidOrder = addOrder(addCustomer(), fields);
    addItem(paidOrder, QStringLiteral("somethingNew"), 5.0, 5000, 25000);
    addService(paidOrder, QStringLiteral("Dry Clean"), QStringLiteral("per_load"), 1, 10000);
    addService(paidOrder, QStringLiteral("Press"), QStringLiteral("per_load"), 3, 2000);
    addService(paidOrder, QStringLiteral("Shoes"), QStringLiteral("per_item"), 2, 3000);
    addService(paidOrder, QStringLiteral("Fold"), QStringLiteral("per_kg"), 4, 500);
    openPreview(paidOrder);
    const QStringList shown = texts();
    // Service texts depend on pricing type. per_load shows a count with Load or Loads, and
    // per_item shows "Qty:", each with the unit price. A per_kg service shows only its name.
    for (const char *text : {"Bubbles Laundry", "Official Receipt", "Other", "5.0 kg × ₱50.00", "1 Load × ₱100.00",
                             "3 Loads × ₱20.00", "Qty: 2 × ₱30.00", "Fold", "No add-ons recorded", "Salamat po!",
                             "CUSTOMER COPY", "Claim #: Ab3xQ9", "Customer: Maria Santos"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << "\n" << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("12 Rizal St., Quezon City"))); // no address on screen
    EXPECT_EQ(rowValue("rowPaid"), "₱500.00");
    // A zero balance and a zero fee each hide their rows, so the value reads empty.
    EXPECT_EQ(rowValue("rowBalance"), QString());
    EXPECT_EQ(rowValue("rowDeliveryFee"), QString());
    EXPECT_EQ(rowValue("rowDate"), "Mar 07, 2026 03:05 PM");
    EXPECT_EQ(rowValue("rowType"), "WALKIN");

    OrderFields owing;
    owing.number = QStringLiteral("QV-2");
    owing.claim = QStringLiteral("Claim2");
    owing.total = 60000;
    owing.paid = 0; // paper shows this; the screen shows total minus balance
    owing.balance = 20000;
    owing.deliveryFee = 5000;
    // A deleted customer shows as the walk-in label. With no item rows, the card says so. Paid
    // reads 60000 − 20000 = 40000, shown as ₱400.00, and the fee 5000 as ₱50.00.
    const QString owingOrder = addOrder(addCustomer(QStringLiteral("Gone"), true), owing);
    openPreview(owingOrder);
    EXPECT_EQ(rowValue("rowPaid"), "₱400.00");
    EXPECT_EQ(rowValue("rowBalance"), "₱200.00");
    EXPECT_EQ(rowValue("rowDeliveryFee"), "₱50.00");
    EXPECT_EQ(rowValue("rowCustomer"), "Walk-in Customer");
    EXPECT_TRUE(texts().contains("No items recorded"));
}

// A per-kg service with a minimum weight and no minimum charge prices every
// kilo: the order rung up at 4 kg totals ₱140 and the receipt line of the
// weight it saves reads the service's own price per kilo.
TEST_F(ReceiptScreensTest, AMinimumWeightWithoutAChargeIsPricedPerKilo)
{
    orders::OrderInputs in;
    // A per_kg service priced at 3500 a kilo, with a minimum charge of 0 and a minimum weight of
    // 3.0, selected once for a 4 kg line.
    in.services = {{QStringLiteral("s"), QStringLiteral("Wash & Fold"), 3500, QStringLiteral("per_kg"), 0, 3.0}};
    in.selectedServices.set(QStringLiteral("s"), 1);
    in.weightLines = {{QStringLiteral("4"), QStringLiteral("regularClothes")}};
    const orders::OrderLines lines = orders::buildOrderLines(in);
    OrderFields fields;
    // priceOrder gives 4 × 3500 = 14000, which shows as ₱140.00. Nothing is paid, so the balance
    // equals the total.
    fields.total = orders::priceOrder(in).total;
    fields.paid = 0;
    fields.balance = fields.total;
    const QString orderId = addOrder(addCustomer(), fields);
    // The stored item takes its fields from the first line buildOrderLines made, so the card shows
    // what the order would save: 3500 a kilo, read as ₱35.00.
    const QVariantMap &item = lines.items.front();
    addItem(orderId, item["category"].toString(), item["weight"].toDouble(), item["pricePerKg"].toLongLong(),
            item["subtotal"].toLongLong());

    openPreview(orderId);
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("4.0 kg × ₱35.00"))) << shown.join('|').toStdString();
    EXPECT_EQ(rowValue("rowTotal"), QString::fromUtf8("₱140.00"));
}

// The total holds the delivery fee; where the fee has its own row the
// subtotal leaves it out, so subtotal and fee add up to the total.
TEST_F(ReceiptScreensTest, PreviewMoneyRowsAddUp)
{
    const struct {
        qint64 total;
        qint64 fee;
        const char *subtotal;
        const char *feeRow;
    } cases[] = {
        {6100, 3000, "₱31.00", "₱30.00"}, // a delivery order: 31 + 30 = 61
        {6100, 0, "₱61.00", ""},          // no fee row: the subtotal is the total
        {3000, 3000, "₱0.00", "₱30.00"},  // the fee is the whole total
        {2000, 3000, "₱0.00", "₱30.00"},  // a synced row whose fee exceeds its total never goes below zero
    };
    int n = 0;
    for (const auto &c : cases) {
        OrderFields fields;
        // Each case adds a new order with its own number and claim, so the preview opened is
        // always the case's own.
        fields.number = QStringLiteral("QV-%1").arg(++n);
        fields.claim = QStringLiteral("Claim%1").arg(n);
        fields.total = c.total;
        fields.paid = c.total;
        fields.balance = 0;
        fields.deliveryFee = c.fee;
        fields.type = QStringLiteral("delivery");
        openPreview(addOrder(addCustomer(), fields));
        EXPECT_EQ(rowValue("rowSubtotal"), QString::fromUtf8(c.subtotal)) << c.total << "/" << c.fee;
        EXPECT_EQ(rowValue("rowDeliveryFee"), QString::fromUtf8(c.feeRow)) << c.total << "/" << c.fee;
        // The expected total is formatted by the same MoneyUtils::format that produces the peso
        // strings.
        EXPECT_EQ(rowValue("rowTotal"), MoneyUtils::format(c.total)) << c.total << "/" << c.fee;
    }
}

// A delivery order's preview in every look, scrolled to its money rows.
TEST_F(ReceiptScreensTest, PreviewOfADeliveryOrderInEveryLook)
{
    // Paid 1000 of 6100 leaves a 5100 balance, so the paid, balance and fee rows all show.
    addSettings();
    OrderFields fields;
    fields.total = 6100;
    fields.paid = 1000;
    fields.balance = 5100;
    fields.deliveryFee = 3000;
    fields.type = QStringLiteral("delivery");
    const QString orderId = addOrder(addCustomer(), fields);
    addService(orderId, QStringLiteral("Wash & Fold"), QStringLiteral("per_load"), 1, 3100);
    openPreview(orderId);
    // For each look, resizes the window and scrolls the enclosing scroll area until the delivery
    // fee row is in view with a 200-pixel vertical margin. It returns the navigator to capture, or
    // nullptr when the row is missing.
    renderLooks(
        QStringLiteral("receipt_preview_delivery"),
        [&](const Look &look) -> QWidget * {
            navigator->resize(look.width, 800);
            settle();
            QWidget *row = navigator->top()->findChild<QWidget *>(QStringLiteral("rowDeliveryFee"));
            if (!row)
                return nullptr;
            // Walks up the parents to the nearest QScrollArea, the one that scrolls this row.
            for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    scroll->ensureWidgetVisible(row, 0, 200);
                    break;
                }
            }
            settle();
            return navigator.get();
        },
        {}, {360});
}

TEST_F(ReceiptScreensTest, PreviewFollowsTheSwitchesAndDefaults)
{
    // Without a settings row the preview shows the default shop name and thank-you text, and the
    // claim stub.
    const QString orderId = addFullOrder();
    openPreview(orderId);
    EXPECT_TRUE(texts().contains("Quorvane"));
    EXPECT_TRUE(texts().contains("Thank you for your business!"));
    EXPECT_TRUE(texts().contains("CUSTOMER COPY"));

    // A settings row added while the preview is open reaches it. The shop's footer replaces the
    // default, and the stub and paid row disappear.
    addSettings([](db::ShopSettingsCompanion &s) { s.showClaimStub = false; s.showPaid = false; });
    EXPECT_TRUE(waitUntil([&] { return texts().contains("Salamat po!"); }));
    EXPECT_FALSE(texts().contains("CUSTOMER COPY"));
    EXPECT_EQ(rowValue("rowPaid"), QString());

    // A second preview is pushed over the first; texts() reads only the top one, which shows just
    // its title and the not-found message.
    openPreview(QStringLiteral("no-such-order"));
    EXPECT_EQ(texts(), QStringList({"Receipt Preview", "Order not found."}));
}

TEST_F(ReceiptScreensTest, PrintReceiptButtonReportsEachOutcome)
{
    // The first print waits on a gate. Meanwhile the button reads "Printing...", is disabled, and
    // the screen reports isPrinting. Completing the gate gives the success snack and restores the
    // button.
    const QString orderId = addFullOrder();
    auto *screen = openPreview(orderId);
    auto button = [&] { return navigator->top()->findChild<PrimaryButton *>("printReceiptButton"); };

    state::Completer<bool> gate;
    dialog.hold = gate;
    click("printReceiptButton");
    ASSERT_TRUE(waitUntil([&] { return dialog.documents.size() == 1; }));
    EXPECT_TRUE(screen->isPrinting());
    EXPECT_EQ(button()->text(), "Printing...");
    EXPECT_FALSE(button()->isEnabled());
    gate.complete(true);
    EXPECT_TRUE(waitForSnack("Receipt sent to printer"));
    EXPECT_FALSE(screen->isPrinting());
    EXPECT_EQ(button()->text(), "Print Receipt");
    EXPECT_TRUE(button()->isEnabled());
    // Later prints return at once, with no gate.
    dialog.hold.reset();

    const struct {
        PrintOutcome answer;
        std::optional<QString> failure;
        const char *snack;
    } cases[] = {
        {PrintOutcome::cancelled, std::nullopt, "Print cancelled"},
        {PrintOutcome::printed, QStringLiteral("printer on fire"), "Printing failed: printer on fire"},
    };
    for (const auto &c : cases) {
        dialog.answer = c.answer;
        dialog.failure = c.failure;
        click("printReceiptButton");
        EXPECT_TRUE(waitForSnack(QString::fromUtf8(c.snack))) << c.snack << " / " << snack().toStdString();
        EXPECT_TRUE(waitUntil([&] { return button()->isEnabled(); }));
    }
}

TEST_F(ReceiptScreensTest, LeavingWhilePrintingShowsNothingLater)
{
    // The page is popped while the dialog waits, then the print completes; the gone page must show
    // no snack.
    openPreview(addFullOrder());
    state::Completer<bool> gate;
    dialog.hold = gate;
    click("printReceiptButton");
    ASSERT_TRUE(waitUntil([&] { return dialog.documents.size() == 1; }));
    navigator->pop();
    settle();
    gate.complete(true);
    QTest::qWait(100); // bounded on purpose: nothing may show once the page is gone
    EXPECT_EQ(snack(), QString());
}

TEST_F(ReceiptScreensTest, ReceiptSwitchesAreSaved)
{
    // Turning off showClaimStub writes the settings row, and the switch stays off after the saved
    // value comes back. Other switches are left as they were.
    const QString settingsId = addSettings();
    auto *screen = open(new ReceiptSettingsScreen(*container));
    ASSERT_TRUE(waitUntil([&] { return container->read(receiptConfigProvider).isData(); }));
    // One toggle for each of the fourteen show switches.
    EXPECT_EQ(screen->_getToggles().size(), 14);
    ASSERT_TRUE(screen->switchFor("showClaimStub")->isChecked());
    click("switch_showClaimStub");
    ASSERT_TRUE(waitUntil([&] {
        const auto row = await(database().getShopSettings(QStringLiteral("biz")));
        return row && !row->showClaimStub;
    }));
    EXPECT_TRUE(waitUntil([&] { return !screen->switchFor("showClaimStub")->isChecked(); }));
    QTest::qWait(50); // bounded on purpose: the switch must not flip back
    EXPECT_FALSE(screen->switchFor("showClaimStub")->isChecked());
    EXPECT_TRUE(screen->switchFor("showLogo")->isChecked());
    // The next full print leaves the stub out.
    PrinterService service = printer();
    // A document built after the change, for a new full order, leaves the stub out.
    EXPECT_FALSE(await(service.receiptDocument(addFullOrder())).lines().contains("CUSTOMER COPY"));
    // The settings write is the last pending sync item and names this settings row.
    EXPECT_EQ(await(database().getPendingSyncItems()).back().recordId, settingsId);
}

TEST_F(ReceiptScreensTest, WithoutASettingsRowASwitchFlipsBack)
{
    // With no settings row there is nothing to save, so showDate, on by default, flips back to
    // checked and no row appears.
    auto *screen = open(new ReceiptSettingsScreen(*container));
    ASSERT_TRUE(waitUntil([&] { return container->read(receiptConfigProvider).isData(); }));
    click("switch_showDate");
    EXPECT_TRUE(waitUntil([&] { return screen->switchFor("showDate")->isChecked(); }));
    EXPECT_FALSE(await(database().getShopSettings(QStringLiteral("biz"))));
}

TEST_F(ReceiptScreensTest, PreviewReceiptOpensTheNewestLiveOrderOfTheBusiness)
{
    // With no orders, the button shows a snack and pushes nothing, so depth stays 1.
    open(new ReceiptSettingsScreen(*container));
    click("previewReceiptButton");
    EXPECT_TRUE(waitForSnack("Create an order first to preview the receipt."));
    EXPECT_EQ(navigator->depth(), 1);

    const QString customer = addCustomer();
    // Only the newest order counts. The older one is a day earlier. The deleted and foreign ones
    // are newer but are skipped for being deleted or in "biz2", so the newest live order of "biz"
    // opens.
    OrderFields older;
    older.number = "QV-OLD";
    older.claim = "c-old";
    older.createdAt = older.createdAt.addDays(-1);
    addOrder(customer, older);
    OrderFields newest;
    newest.number = "QV-NEW";
    newest.claim = "c-new";
    const QString newestId = addOrder(customer, newest);
    OrderFields deleted;
    deleted.number = "QV-DEL";
    deleted.claim = "c-del";
    deleted.deleted = true;
    deleted.createdAt = newest.createdAt.addSecs(60);
    addOrder(customer, deleted);
    OrderFields foreign;
    foreign.number = "QV-FOREIGN";
    foreign.claim = "c-foreign";
    foreign.businessId = "biz2";
    foreign.createdAt = newest.createdAt.addSecs(120);
    addOrder(customer, foreign);

    click("previewReceiptButton");
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *preview = qobject_cast<ReceiptPreviewScreen *>(navigator->top());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->orderId(), newestId);
}

TEST_F(ReceiptScreensTest, TestPrintReportsEachOutcome)
{
    // The printer screen reports the system printer as ready. With no order, the test print stops
    // at a snack without reaching the dialog.
    auto *screen = open(new PrinterSettingsScreen(*container));
    EXPECT_EQ(screen->statusText(), "System Printer Ready");
    EXPECT_TRUE(texts().contains("System Printer Ready"));
    click("printTestReceiptButton");
    EXPECT_TRUE(waitForSnack("Create an order first to test print"));

    addFullOrder();
    const struct {
        PrintOutcome answer;
        std::optional<QString> failure;
        const char *snack;
    } cases[] = {
        {PrintOutcome::printed, std::nullopt, "Test print sent"},
        {PrintOutcome::cancelled, std::nullopt, "Print cancelled"},
        {PrintOutcome::printed, QStringLiteral("no paper"), "Print failed: no paper"},
    };
    for (const auto &c : cases) {
        dialog.answer = c.answer;
        dialog.failure = c.failure;
        click("printTestReceiptButton");
        EXPECT_TRUE(waitForSnack(QString::fromUtf8(c.snack))) << c.snack << " / " << snack().toStdString();
    }
    // Three documents, because the click made before any order existed never reached the dialog.
    EXPECT_EQ(dialog.documents.size(), 3u);
    // The test print is built as a full receipt, so it includes the claim stub.
    EXPECT_TRUE(dialog.documents.front().lines().contains("CUSTOMER COPY")); // the full receipt
}

// Each screen in both themes, wide and narrow: nothing needs more width than
// the narrow window gives. QUORVANE_SHOTS_DIR=folder keeps the pictures.
TEST_F(ReceiptScreensTest, ScreensFitWideAndNarrowInBothThemes)
{
    // Each screen is opened in the light and the dark theme, at 1280 and 500 pixels wide. Its
    // minimum width hint must stay at or below 500.
    addSettings();
    const QString orderId = addFullOrder();
    const bool wasDark = Theme::appliedDark();
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        const struct {
            const char *name;
            std::function<QWidget *()> make;
        } screens[] = {
            {"receipt-preview", [&] { return new ReceiptPreviewScreen(*container, orderId); }},
            {"receipt-settings", [&] { return new ReceiptSettingsScreen(*container); }},
            {"printer-settings", [&] { return new PrinterSettingsScreen(*container); }},
        };
        for (const auto &s : screens) {
            QWidget *screen = s.make();
            open(screen);
            for (const int width : {1280, 500}) {
                navigator->resize(width, 800);
                // Pictures are named by screen, theme and width, for example
                // receipt-preview-dark-500.
                render(navigator.get(), QStringLiteral("%1-%2-%3").arg(QLatin1String(s.name), dark ? "dark" : "light").arg(width));
                EXPECT_LE(screen->minimumSizeHint().width(), 500) << s.name;
            }
            navigator->pop();
            settle();
        }
    }
    // Restores the theme that was applied before, so later tests start as they found it.
    Theme::apply(wasDark);
}

TEST_F(ReceiptScreensTest, PreviewShowsTheLogoOnlyWhenItLoads)
{
    // A 200×100 logo is saved in the data folder and stored as the settings row's logo path.
    const QString logoFile = dataDir.filePath("logo.png");
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    logo.save(logoFile);
    const QString settingsId = addSettings([&](db::ShopSettingsCompanion &s) { s.logoPath = logoFile; });
    const QString orderId = addFullOrder();
    openPreview(orderId);
    auto logoLabel = [&] { return navigator->top()->findChild<QLabel *>("receiptLogo"); };
    ASSERT_TRUE(waitUntil([&] { return logoLabel() != nullptr; }));
    // The 200×100 image is scaled to 80×40, keeping its 2:1 shape.
    EXPECT_EQ(logoLabel()->pixmap().size(), QSize(80, 40));

    db::ShopSettingsCompanion change;
    // Pointing the row at a file that does not exist must remove or hide the logo, while the shop
    // name stays.
    change.logoPath = dataDir.filePath("missing.png");
    await(database().update(change, database().shopSettings().id.eq(settingsId)));
    EXPECT_TRUE(waitUntil([&] { return !logoLabel() || !logoLabel()->isVisibleTo(navigator->top()); }));
    QTest::qWait(150); // bounded on purpose: the logo must not come back
    for (QLabel *label : navigator->top()->findChildren<QLabel *>("receiptLogo"))
        EXPECT_FALSE(label->isVisibleTo(navigator->top()));
    EXPECT_TRUE(texts().contains("Bubbles Laundry"));
}
