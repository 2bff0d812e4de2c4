/*
 * Drives the new-order screen end to end through a navigator: widgets are found by object name and
 * clicked or typed into, then the tests check what the screen shows and what lands in the
 * database. The fixture seeds one branch with three services of different pricing types and four
 * stock items, of which only one should be offered, then pushes a fresh screen for each test with
 * open(), which waits for loading to end. fillOrder builds a full order whose figures are traced
 * to the cent, and waitForReceipt waits for the receipt preview to replace the screen after a
 * save. Later tests draw both stages in both themes at several widths. The motion tests check that
 * fades, slides, the blur and the pop-in start only after the state they show has already changed.
 * Tests that switch the theme set one again before they end.
 */
#include "orders/model/orders_fixture.h"

#include "widgets/style/theme.h"
#include "core/utils/money_utils.h"
#include "screens/orders/new_order_screen.h"
#include "screens/orders/new_order_widgets.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/modal_overlay.h"
#include "widgets/motion.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QStackedWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <numeric>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture shared by every test in this file: it seeds the orders database and owns the navigator
// that the screens are pushed onto. Prices are in hundredths of a peso, so 4000 is ₱40.00 a
// kilogram and 12000 is ₱120.00 a load.
class NewOrderScreenTest : public OrdersTest {
protected:
    // Seeding runs before the navigator exists, so the first open() reads a database that already
    // holds every service and item. Orders saved later carry branchA, as the receipt test checks.
    // Each of the three items after Softener fails one condition for being offered: it has no
    // branch, it has no stock, or it belongs to another branch.
    void SetUp() override
    {
        OrdersTest::SetUp();
        chooseBranch(branchA);
        // The ids are kept so that controls can be named as serviceToggle_<id> and
        // serviceStepper_<id>, and add-on controls as addOnStepper_<id>.
        perKg = addService("Wash & Fold", 4000, "per_kg");
        perLoad = addService("Dry Clean", 12000, "per_load");
        fixed = addService("Pressing", 5000, "fixed");
        // Softener starts with 4 in stock. Saving one order that includes one Softener must leave
        // 3.
        softener = addItem("Softener", 1500, 4, branchA);
        addItem("Shared Detergent", 900, 10, {});      // kept for all branches: not offered
        addItem("Empty Bleach", 700, 0, branchA);       // nothing in stock: not offered
        addItem("Other Branch Soap", 800, 5, branchB);  // another branch: not offered
        // A plain widget becomes the home page, and depth counts only the pages above it: the
        // receipt test expects 1 and the closing test expects 0. 1280 x 800 is the wide size the
        // layout tests start from.
        navigator = std::make_unique<Navigator>();
        navigator->setHome(new QWidget);
        navigator->resize(1280, 800);
        navigator->show();
    }
    void TearDown() override
    {
        // A sheet or dialog left open by a failed assertion is dismissed before the pages are
        // popped.
        if (ModalOverlay *overlay = ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        navigator->popToHome();
        settle();
        navigator.reset();
        OrdersTest::TearDown();
    }

    // pricingType is stored as given. The tests use per_kg, per_load and fixed here, and per_item
    // in the long-list test.
    QString addService(const char *name, qint64 price, const char *type)
    {
        return seeds.service({.name = QString::fromUtf8(name), .price = price, .pricingType = QString::fromLatin1(type)});
    }
    // An empty branch stores an item kept for all branches, which the first test expects not to be
    // offered.
    QString addItem(const char *name, qint64 price, double qty, const std::optional<QString> &branch)
    {
        return seeds.item({.name = QString::fromUtf8(name), .qty = qty, .price = price, .branch = branch});
    }

    // Each call builds a new screen on the container and pushes it. It then waits for loading to
    // end, so callers can look up widgets at once. Tests that open more than once pop back to home
    // between openings.
    NewOrderScreen *open()
    {
        auto *screen = new NewOrderScreen(*container);
        navigator->push(screen);
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }
    // Rebuilt on every call, so it always follows the current top page through pushes, pops, and
    // the receipt that replaces the screen.
    ScreenDriver driver() const { return ScreenDriver(navigator.get(), navigator->top()); }
    // The widget named `name` on the page on top, or in the open sheet or dialog.
    template <typename W = QWidget>
    W *find(const QString &name)
    {
        return driver().findAny<W>(name);
    }
    // This is an ASSERT inside a helper, so a missing widget or a failed click ends only this
    // helper. That is why tests that call fillOrder check HasFatalFailure before going on.
    void click(const QString &name) { ASSERT_TRUE(ScreenDriver::click(find<QWidget>(name))) << name.toStdString(); }
    // Presses the plus of a stepper `times` times.
    void stepUp(const QString &stepper, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // The stepper is looked up again on every press, so each press reaches whatever
            // stepper currently carries that name.
            auto *s = find<QtyStepper>(stepper);
            ASSERT_TRUE(s) << stepper.toStdString();
            ASSERT_TRUE(ScreenDriver::click(s->findChild<QToolButton *>("stepperPlus")));
        }
    }
    // Appends instead of replacing. Typing "m" and then "A" leaves "mA" in the name box, which the
    // suggestion test relies on.
    void type(const QString &field, const QString &text)
    {
        ASSERT_TRUE(ScreenDriver::typeInto(find<AppInput>(field), text, /*append=*/true)) << field.toStdString();
    }
    // Replaces the whole text. weightField starts at 1, so appending "3.5" would give 13.5 instead
    // of 3.5.
    void setLine(const QString &field, const QString &text)
    {
        ASSERT_TRUE(ScreenDriver::typeInto(find<QLineEdit>(field), text)) << field.toStdString();
    }
    // The text of the snack bar now showing. The tests compare it whole or by its start.
    QString snack() const { return driver().snack(); }
    // Clicks the suggested customer `id`, scrolled into view first.
    void chooseSuggestion(const QString &id)
    {
        auto *list = find<CustomerSuggestionList>("customerSuggestionList");
        ASSERT_TRUE(list);
        // Rows are matched to customers through matches() by row index, which assumes the model
        // lists them in the same order as matches().
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->matches()[size_t(row)].id != id)
                continue;
            const QModelIndex index = list->model()->index(row, 0);
            // Scrolling first matters because a row out of sight has no visible rect whose center
            // can be clicked.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            settle();
            return;
        }
        // Reached only when no listed match carries the id.
        FAIL() << "no suggestion of " << id.toStdString();
    }

    // Customer, per-kg at 3.5 kg, two loads, a fixed service, a stock
    // add-on and a custom one, delivery with a fee; then on to payment with
    // a fixed discount of 20 and 200 received.
    void fillOrder(NewOrderScreen *screen)
    {
        type("customerNameField", "Juan Dela Cruz");
        type("phoneField", "0917 000 1111");
        // The address and fee boxes are typed into only after delivery is chosen. A fee of 50 adds
        // 5000 to the subtotal.
        click("segment_delivery");
        type("deliveryAddressField", "12 Mabini St");
        type("deliveryFeeField", "50");
        // With per-kg chosen, 3.5 kg x 4000 = 14000. The receipt test looks for exactly this
        // weight and subtotal in order_items.
        click("serviceToggle_" + perKg);
        setLine("weightField", "3.5");
        // Two loads cost 2 x 12000 = 24000, and one press of the fixed service adds 5000.
        stepUp("serviceStepper_" + perLoad, 2);
        stepUp("serviceStepper_" + fixed);

        // The add-ons sheet is an overlay. Inside it, one Softener (1500) comes from stock and a
        // custom add-on is typed with spaces around its name. The snack shows the name trimmed,
        // and the price of 50 adds 5000.
        click("selectAddOnsButton");
        ASSERT_TRUE(ModalOverlay::current(navigator.get()));
        stepUp("addOnStepper_" + softener);
        click("customAddOnButton");
        type("customAddOnName", "  Stain Guard ");
        type("customAddOnPrice", "50");
        click("addCustomAddOnButton");
        EXPECT_EQ(snack(), "Custom add-on added: Stain Guard");
        // The wait makes sure the overlay is fully gone before the form's own buttons are pressed.
        click("addOnsDoneButton");
        EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));

        click("continueToPayButton");
        ASSERT_TRUE(screen->isPaymentStage());
        // The discount box sits in a section that its header opens. The text is set directly,
        // which takes 2000 off the total.
        click("discountHeader");
        auto *discount = find<AppInput>("discountField");
        discount->setText("20");
        // Each quick-amount press adds its value to what is already in the box, so two presses of
        // 100 leave ₱200.00 rather than ₱100.00.
        click("quickAmount_100");
        click("quickAmount_100");
        EXPECT_EQ(find<QLineEdit>("amountReceivedField")->text(), "₱200.00");
    }

    // The save finishes later than the click that starts it, so this polls for up to 10000 ms for
    // the preview to become the top page. It returns null, with a failure recorded, if the preview
    // never comes.
    ReceiptPreviewScreen *waitForReceipt()
    {
        ReceiptPreviewScreen *preview = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            preview = qobject_cast<ReceiptPreviewScreen *>(navigator->top());
            return preview != nullptr;
        }, 10000));
        return preview;
    }

    // Ids of the three seeded services and of the one stock item that should be offered. SetUp
    // fills them in.
    QString perKg, perLoad, fixed, softener;
    std::unique_ptr<Navigator> navigator;
};

} // namespace

TEST_F(NewOrderScreenTest, OffersOnlyTheBranchsStockInTheBranchAndStartsFromTheUsualValues)
{
    auto *screen = open();
    std::vector<QString> offered;
    // Of the four seeded items, only Softener is in branchA with stock above zero, so it is the
    // only item offered.
    for (const auto &item : screen->offeredItems())
        offered.push_back(item.name);
    EXPECT_EQ(offered, std::vector<QString>{"Softener"});
    EXPECT_EQ(find<QLineEdit>("weightField")->text(), "1");
    EXPECT_EQ(find<QLineEdit>("bagsField")->text(), "1");
    // Completion defaults to exactly 48 hours after the fixture's clock, now, so the two must
    // compare equal.
    EXPECT_EQ(screen->estimatedCompletion(), now.addSecs(48 * 3600));
    // The completion picker runs from now's date through 30 days later.
    const auto [first, last] = NewOrderScreen::completionRange(now);
    EXPECT_EQ(first, now.date());
    EXPECT_EQ(last, now.date().addDays(30));

    // Nothing chosen: the first check shows, the form stays.
    click("continueToPayButton");
    EXPECT_FALSE(screen->isPaymentStage());
    EXPECT_EQ(snack(), "Please select at least one service.");
}

TEST_F(NewOrderScreenTest, RingsUpAnOrderSavesItOnceAndShowsItsReceipt)
{
    auto *screen = open();
    fillOrder(screen);
    if (HasFatalFailure())
        return;
    // 3.5 kg x 40 + 2 x 120 + 50 + 15 + 50 + delivery 50 = 545, less 20.
    const orders::OrderFigures f = screen->figures();
    EXPECT_EQ(f.subtotal, 54500);
    EXPECT_EQ(f.total, 52500);
    EXPECT_EQ(find<QLabel>("totalDueValue")->text(), "₱525.00");
    // 200 received is below the 525 due, so change is 0 and the balance is 52500 - 20000 = 32500.
    EXPECT_EQ(find<QLabel>("changeValue")->text(), "₱0.00");
    EXPECT_EQ(find<QLabel>("balanceValue")->text(), "₱325.00");

    // A double tap: the second press finds the save running.
    auto *complete = find<QWidget>("completeOrderButton");
    // Two raw clicks with no settling in between, so the second arrives while the first save is
    // still running. isSaving is checked right after them.
    QTest::mouseClick(complete, Qt::LeftButton);
    QTest::mouseClick(complete, Qt::LeftButton);
    EXPECT_TRUE(screen->isSaving());
    ReceiptPreviewScreen *preview = waitForReceipt();
    ASSERT_TRUE(preview);
    EXPECT_EQ(navigator->depth(), 1); // replaced, not stacked
    QTest::qWait(50); // bounded on purpose: the second press must save nothing

    // A single order row means the second press started no second save.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 1);
    const db::Order row = order(preview->orderId());
    // The saved figures match the screen's: total 52500, paid 20000 (the amount received, not the
    // total), balance 32500, and the delivery fee 5000.
    EXPECT_EQ(row.totalAmount, 52500);
    EXPECT_EQ(row.amountPaid, 20000);
    EXPECT_EQ(row.balance, 32500);
    EXPECT_EQ(row.deliveryFee, 5000);
    EXPECT_EQ(row.orderType, "delivery");
    EXPECT_EQ(row.branchId.value_or(""), branchA);
    EXPECT_EQ(row.estimatedCompletionDate.value_or(QDateTime()), now.addSecs(48 * 3600));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items WHERE weight = 3.5 AND subtotal = 14000"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_services"), 3);
    // Rows are read in rowid order, which follows the order of insertion: the stock add-on first,
    // then the custom one.
    const auto addOns = sql("SELECT product_name, quantity, total_price, inventory_item_id FROM order_add_ons "
                            "ORDER BY rowid")
                            .rows;
    ASSERT_EQ(addOns.size(), 2u);
    EXPECT_EQ(db::readText(addOns[0][0]), "Softener");
    EXPECT_EQ(db::readText(addOns[0][3]), softener);
    EXPECT_EQ(db::readText(addOns[1][0]), "Stain Guard");
    EXPECT_EQ(db::readInteger(addOns[1][2]), 5000);
    // The custom add-on has no inventory item, so its id column is NULL, which reads back as
    // std::monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(addOns[1][3]));
    // One Softener sold takes its stock from 4 to 3.
    EXPECT_EQ(stockOf(softener), 3);
    const auto payment = sql("SELECT amount, method FROM payments").rows;
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(db::readInteger(payment[0][0]), 20000);
    // fillOrder pressed no payment method, and the payment is saved as cash.
    EXPECT_EQ(db::readText(payment[0][1]), "cash");
}

TEST_F(NewOrderScreenTest, AFailedSaveKeepsTheStageAndEveryFieldAndCanBeRetried)
{
    auto *screen = open();
    fillOrder(screen);
    if (HasFatalFailure())
        return;
    // A method is switched before the failure so that the retry can show the choice was kept.
    click("segment_gcash");
    // The trigger aborts every insert into orders with a known message. The save therefore fails
    // inside the database, and the message has to reach the snack.
    sql("CREATE TRIGGER refuse_orders BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

    click("completeOrderButton");
    // The snack starts with a fixed prefix, followed by the database's own error text.
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith("Failed to save order: "); }));
    EXPECT_TRUE(snack().contains("disk is full")) << snack().toStdString();
    // After the failure nothing is lost: the screen is still on the payment stage and still on
    // top, every field and figure is as fillOrder left it, and there is no order row.
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(screen->isPaymentStage());
    EXPECT_EQ(navigator->top(), screen);
    EXPECT_EQ(find<QLineEdit>("amountReceivedField")->text(), "₱200.00");
    EXPECT_EQ(find<AppInput>("discountField")->text(), "20");
    EXPECT_EQ(find<AppInput>("customerNameField")->text(), "Juan Dela Cruz");
    EXPECT_EQ(screen->selectedAddOns().count(), 2);
    EXPECT_EQ(screen->figures().total, 52500);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 0);

    // Back to the form and forth again: everything typed is still there.
    click("appBarBack");
    EXPECT_FALSE(screen->isPaymentStage());
    EXPECT_EQ(find<QLineEdit>("weightField")->text(), "3.5");
    click("continueToPayButton");
    EXPECT_TRUE(screen->isPaymentStage());

    // With the trigger dropped, the same screen saves on retry. The single payment row carries the
    // method chosen before the failure.
    sql("DROP TRIGGER refuse_orders");
    click("completeOrderButton");
    ReceiptPreviewScreen *preview = waitForReceipt();
    ASSERT_TRUE(preview);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 1);
    EXPECT_EQ(order(preview->orderId()).totalAmount, 52500);
    EXPECT_EQ(sql("SELECT method FROM payments").rows.size(), 1u);
    EXPECT_EQ(db::readText(sql("SELECT method FROM payments").rows[0][0]), "gcash");
}

// Two customers of the same name: the one picked is the one the order gets;
// a name typed without picking is matched by the order writer instead.
TEST_F(NewOrderScreenTest, APickedSuggestionIsTheOrdersCustomer)
{
    // Two customers share a name and differ only by phone. The third matches "ma" only through its
    // phone, which shows that phones are searched as well.
    const QString first = addCustomer("Maria Santos", "0917 111");
    const QString second = addCustomer("Maria Santos", "0917 222");
    addCustomer("Pedro", "0999 ma");
    for (const QString &picked : {first, second}) {
        SCOPED_TRACE(picked.toStdString());
        auto *screen = open();
        // One character brings no suggestions. After the second key the box holds "mA", which
        // matches all three customers regardless of case.
        type("customerNameField", "m");
        EXPECT_TRUE(screen->suggestions().empty());
        type("customerNameField", "A");
        EXPECT_EQ(screen->suggestions().size(), 3u); // by name or phone, any case
        // Picking empties the list and fills in the picked customer's phone, which is what tells
        // the two same-named customers apart.
        chooseSuggestion(picked);
        EXPECT_TRUE(screen->suggestions().empty());
        EXPECT_EQ(screen->pickedCustomerId().value_or(""), picked);
        EXPECT_EQ(find<AppInput>("phoneField")->text(), picked == first ? "0917 111" : "0917 222");
        // One fixed service is the least an order needs to pass Continue.
        stepUp("serviceStepper_" + fixed);
        click("continueToPayButton");
        click("completeOrderButton");
        ReceiptPreviewScreen *preview = waitForReceipt();
        ASSERT_TRUE(preview);
        EXPECT_EQ(order(preview->orderId()).customerId, picked);
        // Each round ends back at home, so the next pick starts on a fresh screen.
        navigator->popToHome();
        settle();
    }
    // Editing the name after picking drops the pick.
    auto *screen = open();
    type("customerNameField", "Ma");
    chooseSuggestion(second);
    // Typing one more character after the pick clears pickedCustomerId.
    type("customerNameField", "x");
    EXPECT_FALSE(screen->pickedCustomerId().has_value());
}

// The suggestions under the name, in both themes, wide and narrow: a name
// over a phone each, a customer without a phone showing only the name.
TEST_F(NewOrderScreenTest, SuggestionsShowUnderTheNameInBothThemes)
{
    // The theme in force beforehand is kept and applied again at the end.
    const bool wasDark = Theme::appliedDark();
    for (int i = 0; i < 5; ++i)
        addCustomer(QStringLiteral("Maria Santos %1").arg(i), QStringLiteral("0917 555 010%1").arg(i));
    // This customer has no phone, so its row is drawn with only the name.
    addCustomer("Mario Without A Phone");
    open();
    type("customerNameField", "Mar");
    ASSERT_TRUE(find<QWidget>("customerSuggestions"));
    // Each Look carries a theme and a width. The picture is named after both.
    for (const Look &look : looks({360})) {
        Theme::apply(look.dark);
        navigator->resize(look.width, 800);
        render(navigator.get(), QStringLiteral("new-order-suggestions-%1-%2").arg(look.dark ? "dark" : "light").arg(look.width));
    }
    Theme::apply(wasDark);
}

// Long names alike are cut alike at 500 and 360 px: a cut row's tooltip
// names its customer whole, name over phone, so each reads apart; a row
// shown whole has none.
TEST_F(NewOrderScreenTest, ACutSuggestionShowsTheWholeNameAndPhoneAsItsTooltip)
{
    // Ten customers share a long stem and differ only in the final digit. When the rows are cut,
    // they look alike and only the tooltip tells them apart.
    const QString stem = QStringLiteral("Maria Concepcion Villanueva-Dela Rosa Santiago de los Reyes ");
    for (int i = 0; i < 10; ++i)
        addCustomer(stem + QString::number(i), QStringLiteral("0917 555 010%1").arg(i));
    // A short name that fits its row, so it must show no tooltip at all.
    const QString whole = addCustomer("Mar Short", "0917 1");
    open();
    type("customerNameField", "Mar");
    auto *list = find<CustomerSuggestionList>("customerSuggestionList");
    ASSERT_TRUE(list);
    // 11 rows: the ten long names and the short one all contain "Mar".
    ASSERT_EQ(list->model()->rowCount(), 11);
    QWidget *viewport = list->viewport();
    // What the tip over `row` says, or nothing when none shows.
    const auto tipOf = [&](int row) -> QString {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        settle();
        const QPoint at = list->visualRect(index).center();
        // A ToolTip help event is sent straight to the viewport at the row's center, in local and
        // global coordinates, instead of waiting for a hover delay.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        // The tip is read from QToolTip itself, so an empty string means no tip is visible.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const bool wasDark = Theme::appliedDark();
    for (const Look &look : looks({360})) {
        // The wide size is skipped; only the narrower widths are checked.
        if (look.width == 1280)
            continue;
        SCOPED_TRACE(look.name().toStdString());
        Theme::apply(look.dark);
        navigator->resize(look.width, 800);
        settleAnimations(navigator.get());
        waitForStillPicture(navigator.get());
        // A tip left over from the previous look is hidden, and the test waits until it is gone,
        // so it cannot be read as this look's tip.
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        std::vector<int> rows(size_t(list->model()->rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        // The whole one first, while no tip of another row is fading.
        std::stable_partition(rows.begin(), rows.end(), [&](int row) { return list->matches()[size_t(row)].id == whole; });
        for (const int row : rows) {
            const db::Customer &customer = list->matches()[size_t(row)];
            SCOPED_TRACE(customer.name.toStdString());
            if (customer.id == whole) {
                EXPECT_EQ(tipOf(row), QString());
                continue;
            }
            // A cut row's tip is the whole name, a newline, then the phone, or nothing after the
            // newline when there is no phone.
            EXPECT_EQ(tipOf(row), customer.name + QLatin1Char('\n') + customer.phone.value_or(QString()));
            for (QWidget *tip : QApplication::topLevelWidgets()) {
                // Only the tip of the last row checked is saved as a picture, once per look.
                if (row == rows.back() && tip->inherits("QTipLabel") && tip->isVisible())
                    saveShot(withPopup(navigator.get(), tip), QStringLiteral("new-order-suggestion-tip_%1_%2")
                                                                   .arg(look.width)
                                                                   .arg(look.dark ? "dark" : "light"));
            }
        }
    }
    QToolTip::hideText();
    Theme::apply(wasDark);
}

// However many customers match, every one is in the list, in the customer
// list's order (newest first): the list stays at most 150 high, scrolls over
// every match from its first picture, and the last match, reached by the
// wheel, is chosen with a click.
TEST_F(NewOrderScreenTest, TheSuggestionsScrollToTheirLastMatchWhichCanBeChosen)
{
    // Sixty matches: far more rows than fit in a list at most 150 high, so the list must scroll.
    constexpr int kMatching = 60;
    QStringList newestFirst;
    // Each customer is one second newer than the previous one and is prepended, so newestFirst
    // ends newest first, the order the suggestions must follow. Every phone starts with 09.
    for (int i = 0; i < kMatching; ++i)
        newestFirst.prepend(seeds.customer({.name = QStringLiteral("Customer %1").arg(i),
                                            .phone = QStringLiteral("0917 555 %1").arg(i, 4, 10, QLatin1Char('0')),
                                            .address = QStringLiteral("Street %1").arg(i),
                                            .at = now.addDays(-40).addSecs(i)}));
    // This phone starts with 08, so typing "09" leaves it out and exactly 60 customers match.
    addCustomer("Pedro", "0817 000"); // matches nothing below
    auto *screen = open();
    type("customerNameField", "09");
    auto *list = find<CustomerSuggestionList>("customerSuggestionList");
    ASSERT_TRUE(list);
    ASSERT_EQ(screen->suggestions().size(), size_t(kMatching));
    for (int row = 0; row < kMatching; ++row)
        ASSERT_EQ(screen->suggestions()[size_t(row)].id, newestFirst[row]) << row;
    EXPECT_LE(find<QWidget>("customerSuggestions")->height(), 150);
    QScrollBar *bar = list->verticalScrollBar();
    // A scroll bar's maximum plus one page step equals the scrolled length. max + pageStep = 60 x
    // rowHeight therefore shows that all sixty rows are in range from the first layout.
    EXPECT_EQ(bar->maximum() + bar->pageStep(), kMatching * list->rowHeight()) << "every match in the range at once";

    // Down to the end, a wheel notch at a time, each step drawn.
    QWidget *viewport = list->viewport();
    const QModelIndex last = list->model()->index(kMatching - 1, 0);
    int notches = 0;
    // A -120 angle delta is one wheel notch down. The loop stops once the last row lies wholly
    // inside the viewport, or after 1000 notches so that a stuck list cannot hang the test.
    while (!viewport->rect().contains(list->visualRect(last)) && notches < 1000) {
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
        ++notches;
    }
    // More than one notch proves the list scrolled in steps rather than jumping, and the bar must
    // end at its maximum.
    EXPECT_GT(notches, 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The last row is the oldest customer, Customer 0. Clicking it fills in the name and phone,
    // picks the id, and hides the list.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualRect(last).center());
    settle();
    EXPECT_EQ(screen->pickedCustomerId().value_or(""), newestFirst.last());
    EXPECT_EQ(find<AppInput>("customerNameField")->text(), "Customer 0");
    EXPECT_EQ(find<AppInput>("phoneField")->text(), "0917 555 0000");
    EXPECT_TRUE(screen->suggestions().empty());
    EXPECT_FALSE(list->isVisible());

    // A backspace to one character empties the list; a further character
    // lists every match again, from the top.
    ASSERT_TRUE(ScreenDriver::typeInto(find<AppInput>("customerNameField"), "09"));
    EXPECT_EQ(list->model()->rowCount(), kMatching);
    settle();
    bar->setValue(bar->maximum());
    // Backspace leaves one character, fewer than the two the list needs, so it empties and hides.
    QTest::keyClick(find<AppInput>("customerNameField")->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(screen->suggestions().empty());
    EXPECT_FALSE(list->isVisible());
    type("customerNameField", "9");
    EXPECT_EQ(list->model()->rowCount(), kMatching);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(bar->value(), 0);
}

// A long price list: every service gets its row, shaded in turn, those
// past the first screenful a turn later; a pick or a new quantity changes
// only that row's control, and every other row stays as it was made.
TEST_F(NewOrderScreenTest, EveryServiceHasItsRowAndAPickChangesOnlyItsOwnControl)
{
    // 27 extra services alternate between per_kg and per_item. With the three from SetUp there are
    // 30 rows.
    for (int i = 0; i < 27; ++i)
        addService(qPrintable(QStringLiteral("Extra %1").arg(i)), 1000 + i, i % 2 ? "per_item" : "per_kg");
    NewOrderScreen *screen = open();
    QList<QFrame *> rows;
    // Rows are collected by name prefix, keeping only those that are visible.
    for (QFrame *row : screen->findChildren<QFrame *>())
        if (row->objectName().startsWith("serviceRow_") && row->isVisible())
            rows << row;
    ASSERT_EQ(rows.size(), 30);
    const auto top = [&](QWidget *w) { return w->mapTo(screen, QPoint(0, 0)).y(); };
    // Sorted by their top edge on the screen, the rows must alternate plain and shaded starting
    // from plain, as read from their newOrderServiceRow property.
    std::sort(rows.begin(), rows.end(), [&](QFrame *a, QFrame *b) { return top(a) < top(b); });
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->property("newOrderServiceRow").toString(), i % 2 ? "shaded" : "plain") << i;

    // Every child widget of every row is held by a QPointer, which becomes null if the widget is
    // deleted. The loop at the end proves no row was remade by the pick or the steps.
    QList<QPointer<QWidget>> made;
    for (QFrame *row : rows)
        for (QWidget *w : row->findChildren<QWidget *>())
            made << w;
    const auto chosen = [&](const QString &id) { return find<QToolButton>("serviceToggle_" + id)->property("chosen").toBool(); };
    click("serviceToggle_" + perKg);
    stepUp("serviceStepper_" + perLoad, 2);
    settle();
    EXPECT_TRUE(chosen(perKg));
    EXPECT_EQ(screen->selectedServices().quantity(perLoad), 2);
    // Counts the toggles, other than per-kg, that are still marked chosen; there must be none.
    int others = 0;
    for (QToolButton *toggle : screen->findChildren<QToolButton *>())
        if (toggle->objectName().startsWith("serviceToggle_") && toggle->objectName() != "serviceToggle_" + perKg)
            others += toggle->property("chosen").toBool();
    EXPECT_EQ(others, 0);
    // With the per-kg service chosen, the laundry card is visible.
    EXPECT_TRUE(find<QWidget>("laundryCard")->isVisible());
    // A second click on the same toggle unchooses it and removes it from the selection.
    click("serviceToggle_" + perKg);
    settle();
    EXPECT_FALSE(chosen(perKg));
    EXPECT_FALSE(screen->selectedServices().contains(perKg));
    for (const QPointer<QWidget> &w : made)
        ASSERT_TRUE(w) << "a row's widget was made anew";
}

TEST_F(NewOrderScreenTest, ATypedQuantityIsChargedAsTyped)
{
    // Types into a stepper's box as a clerk does: click in, replace, type.
    const auto typeQuantity = [&](const QString &stepper, const QString &text) {
        auto *s = find<QtyStepper>(stepper);
        ASSERT_TRUE(s) << stepper.toStdString();
        auto *field = s->findChild<QLineEdit *>("stepperField");
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(ScreenDriver::typeInto(field, text));
    };
    // The stepper box's current text, or an empty string if the stepper is not found.
    const auto boxText = [&](const QString &stepper) {
        auto *s = find<QtyStepper>(stepper);
        return s ? s->findChild<QLineEdit *>("stepperField")->text() : QString();
    };
    // Each case types into the per-load box and then does something else. loads and pressings are
    // the quantities that must be charged afterwards.
    const struct {
        const char *name;
        std::function<void()> act;
        qint64 loads;
        qint64 pressings;
    } cases[] = {
        {"type 5, click +", [&] {
             typeQuantity("serviceStepper_" + perLoad, "5");
             stepUp("serviceStepper_" + perLoad);
         }, 6, 0},
        {"type 3, click another row", [&] {
             typeQuantity("serviceStepper_" + perLoad, "3");
             stepUp("serviceStepper_" + fixed);
         }, 3, 1},
        {"type 2, nothing else", [&] { typeQuantity("serviceStepper_" + perLoad, "2"); }, 2, 0},
        {"type 4, then clear the box", [&] {
             typeQuantity("serviceStepper_" + perLoad, "4");
             typeQuantity("serviceStepper_" + perLoad, "");
         }, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *screen = open();
        type("customerNameField", "Ana");
        c.act();
        settle();
        EXPECT_EQ(screen->selectedServices().quantity(perLoad), c.loads);
        EXPECT_EQ(screen->selectedServices().quantity(fixed), c.pressings);
        // Subtotal = loads x 12000 + pressings x 5000. For the first case that is 6 x 12000 =
        // 72000.
        EXPECT_EQ(screen->figures().subtotal, c.loads * 12000 + c.pressings * 5000) << "charged as the box shows";
        if (c.loads > 0) {
            EXPECT_EQ(boxText("serviceStepper_" + perLoad), QString::number(c.loads)) << "the box shows what is charged";
        }
        // Only a case with something to charge can reach payment. With no discount or fee there,
        // the total must equal the subtotal.
        if (c.loads + c.pressings > 0) {
            click("continueToPayButton");
            ASSERT_TRUE(screen->isPaymentStage());
            EXPECT_EQ(screen->figures().total, c.loads * 12000 + c.pressings * 5000);
        }
        navigator->popToHome();
        settle();
    }
}

// The box being typed into and the bar that follows it, in both themes and
// three widths. QUORVANE_SHOTS_DIR=folder keeps the pictures.
TEST_F(NewOrderScreenTest, ATypedQuantityShowsInItsBoxAndTheBar)
{
    const bool wasDark = Theme::appliedDark();
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    auto *field = find<QtyStepper>("serviceStepper_" + perLoad)->findChild<QLineEdit *>("stepperField");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(ScreenDriver::typeInto(field, "12"));
    // Twelve typed loads are charged at once: 12 x 12000 = 144000.
    EXPECT_EQ(screen->figures().subtotal, 12 * 12000);
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        for (const int width : {1280, 500, 360}) {
            navigator->resize(width, 800);
            render(navigator.get(), QStringLiteral("new-order-typed-%1-%2").arg(dark ? "dark" : "light").arg(width));
        }
    }
    // After six renders in two themes and three widths, the box still shows 12 and is the same
    // QLineEdit, so theme changes and resizes did not rebuild the card.
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(find<QtyStepper>("serviceStepper_" + perLoad)->findChild<QLineEdit *>("stepperField"), field)
        << "the card was not rebuilt";
    Theme::apply(wasDark);
}

TEST_F(NewOrderScreenTest, ATypedAddOnQuantityIsTakenByDone)
{
    auto *screen = open();
    click("selectAddOnsButton");
    auto *s = find<QtyStepper>("addOnStepper_" + softener);
    ASSERT_TRUE(s);
    auto *field = s->findChild<QLineEdit *>("stepperField");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(ScreenDriver::typeInto(field, "2"));
    // The same stepper object after typing means the sheet's list was not rebuilt while the digits
    // went in.
    EXPECT_EQ(find<QtyStepper>("addOnStepper_" + softener), s) << "the list is not rebuilt under the typing";
    click("addOnsDoneButton");
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
    // No service is chosen, so the subtotal is 2 x 1500 = 3000.
    EXPECT_EQ(screen->selectedAddOns().quantity(softener), 2);
    EXPECT_EQ(find<QLabel>("addOnName")->text(), "Softener x2");
    EXPECT_EQ(screen->figures().subtotal, 2 * 1500);
}

TEST_F(NewOrderScreenTest, AddOnCardRemovesOneAtATime)
{
    auto *screen = open();
    click("selectAddOnsButton");
    // Three presses put three Softeners on the card, which shows them as one row with x3.
    stepUp("addOnStepper_" + softener, 3);
    click("addOnsDoneButton");
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
    EXPECT_EQ(screen->selectedAddOns().quantity(softener), 3);
    EXPECT_EQ(find<QLabel>("addOnName")->text(), "Softener x3");
    // Each press of remove takes one off the quantity, going 3, 2, 1, then none, instead of
    // dropping the whole add-on.
    click("removeAddOnButton");
    waitUntil([&] { return screen->selectedAddOns().quantity(softener) == 2; });
    EXPECT_EQ(screen->selectedAddOns().quantity(softener), 2);
    click("removeAddOnButton");
    waitUntil([&] { return screen->selectedAddOns().quantity(softener) == 1; });
    click("removeAddOnButton");
    waitUntil([&] { return screen->selectedAddOns().isEmpty(); });
    EXPECT_TRUE(screen->selectedAddOns().isEmpty());
    // With no add-ons left, the card shows its empty text.
    EXPECT_TRUE(find<QLabel>("noAddOnsText"));

    // The custom dialog refuses a missing price and stays open.
    click("selectAddOnsButton");
    click("customAddOnButton");
    type("customAddOnName", "Ironing");
    // Only a name is given, so the add is refused and the dialog stays open.
    click("addCustomAddOnButton");
    EXPECT_EQ(snack(), "Please enter name and price");
    EXPECT_TRUE(find<QWidget>("customAddOnDialog"));
}

// Both stages in both themes, wide and narrow: nothing needs more width than
// the narrow window gives. QUORVANE_SHOTS_DIR=folder keeps the pictures.
TEST_F(NewOrderScreenTest, StagesFitWideAndNarrowInBothThemes)
{
    const bool wasDark = Theme::appliedDark();
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    click("serviceToggle_" + perKg);
    stepUp("serviceStepper_" + perLoad);
    click("selectAddOnsButton");
    stepUp("addOnStepper_" + softener);
    // Light and dark, wide and narrow.
    auto shoot = [&](const QString &name) {
        for (const bool dark : {false, true}) {
            Theme::apply(dark);
            for (const int width : {1280, 500}) {
                navigator->resize(width, 800);
                render(navigator.get(), QStringLiteral("new-order-%1-%2-%3").arg(name, dark ? "dark" : "light").arg(width));
                // In every theme and at each width, the screen's minimum width stays at or below
                // 500.
                EXPECT_LE(screen->minimumSizeHint().width(), 500) << name.toStdString();
            }
        }
    };
    shoot("addons");
    click("addOnsDoneButton");
    waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; });
    click("summaryHeader");
    click("notesHeader");
    shoot("form");
    // The lower cards too: laundry details, add-ons, notes.
    auto *scroll = find<QWidget>("newOrderFormStage")->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        for (const int width : {1280, 500}) {
            navigator->resize(width, 800);
            settleAnimations(navigator.get());
            waitForStillPicture(navigator.get());
            for (const int part : {1, 2}) {
                QScrollBar *bar = scroll->verticalScrollBar();
                bar->setValue(bar->maximum() * part / 2);
                settle();
                saveShot(navigator->grab().toImage(),
                         QStringLiteral("new-order-lower%1-%2-%3").arg(part).arg(dark ? "dark" : "light").arg(width));
            }
        }
    }
    // The completion row opens a dialog, and the test waits for it before drawing.
    click("completionRow");
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("completionDialog") != nullptr; }));
    shoot("calendar");
    click("cancelButton");
    click("selectAddOnsButton");
    click("customAddOnButton");
    shoot("custom-addon");
    // Two overlays are open: the custom add-on dialog over the add-ons sheet. Each is dismissed
    // and awaited in turn. The QPointer lets the comparison hold even after the overlay is
    // deleted.
    for (int open = 0; open < 2; ++open) {
        const QPointer<ModalOverlay> overlay = ModalOverlay::current(navigator.get());
        overlay->dismiss();
        waitUntil([&] { return ModalOverlay::current(navigator.get()) != overlay; });
    }
    click("continueToPayButton");
    click("discountHeader");
    click("segment_maya");
    // Maya as the method and 50 received fill the payment stage before it is drawn.
    click("quickAmount_50");
    shoot("payment");
    Theme::apply(wasDark);
}

TEST_F(NewOrderScreenTest, ClosingThePageMidSaveLetsTheSaveFinishWithoutAReceipt)
{
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    // A raw click, after which isSaving is asserted at once, so the pop lands while the save is
    // still running.
    QTest::mouseClick(find<QWidget>("completeOrderButton"), Qt::LeftButton);
    ASSERT_TRUE(screen->isSaving());
    // Popping the screen does not stop the save: the order row still appears.
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return scalar("SELECT COUNT(*) FROM orders") == 1; }));
    QTest::qWait(100); // bounded on purpose: no receipt may open
    // Depth 0 after the wait means the receipt that would have replaced the screen never opened.
    EXPECT_EQ(navigator->depth(), 0);
}

TEST_F(NewOrderScreenTest, WithoutServicesAnOwnerIsLedToThePriceList)
{
    // Removing every service leaves the branch with nothing to sell.
    sql("DELETE FROM shop_services");
    open();
    EXPECT_EQ(find<QLabel>("noServicesText")->text(),
              "No services available for this branch. Please add a service to continue.");
    click("addServiceButton");
    // The button leads to the services screen, recognised by its screenName property.
    EXPECT_EQ(navigator->top()->property("screenName").toString(), "ServicesScreen");
}

TEST_F(NewOrderScreenTest, WalletQrWithoutAnImageSaysSoAndShowsTheNumber)
{
    // Shop settings with a wallet number but no QR picture path.
    auto s = db::ShopSettingsCompanion::insert(QString::fromLatin1(business));
    s.mayaNumber = QStringLiteral("0917 555 7777");
    await(database().insert(s));
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    // The QR button is hidden until a wallet method is chosen.
    EXPECT_FALSE(find<QWidget>("viewWalletQrButton")->isVisibleTo(screen));
    click("segment_maya");
    ASSERT_TRUE(find<QWidget>("viewWalletQrButton")->isVisibleTo(screen));
    click("viewWalletQrButton");
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("walletQrDialog") != nullptr; }));
    EXPECT_EQ(find<QLabel>("walletQrTitle")->text(), "Maya QR Code");
    EXPECT_EQ(find<QLabel>("walletNumber")->text(), "0917 555 7777");
    QStringList messages;
    for (QLabel *l : find<QWidget>("walletQrDialog")->findChildren<QLabel *>("walletQrMessage"))
        messages << l->text();
    // Two labels share the name walletQrMessage and are read in child order.
    EXPECT_EQ(messages, (QStringList{"QR not configured", "Please upload it in the Shop Profile screen."}));
    click("walletQrClose");
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
}

TEST_F(NewOrderScreenTest, WalletQrTellsAMissingFileFromOneThatHoldsNoPicture)
{
    // A file that exists but holds text, not a picture.
    const QString broken = dataDir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const struct {
        const char *name;
        QString path;
        QStringList messages;
    } cases[] = {
        {"missing file", dataDir.filePath("gone.png"),
         {"QR not configured", "Please upload it in the Shop Profile screen."}},
        {"undecodable file", broken, {"Image failed to load"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are wiped each round, so only this round's path is stored.
        sql("DELETE FROM shop_settings");
        auto s = db::ShopSettingsCompanion::insert(QString::fromLatin1(business));
        s.gcashQrPath = c.path;
        await(database().insert(s));
        auto *screen = open();
        type("customerNameField", "Ana");
        stepUp("serviceStepper_" + fixed);
        click("continueToPayButton");
        ASSERT_TRUE(screen->isPaymentStage());
        click("segment_gcash");
        click("viewWalletQrButton");
        QStringList messages;
        ASSERT_TRUE(waitUntil([&] {
            messages.clear();
            if (QWidget *dialog = find<QWidget>("walletQrDialog"))
                for (QLabel *l : dialog->findChildren<QLabel *>("walletQrMessage"))
                    if (l->isVisibleTo(dialog))
                        messages << l->text();
            return !messages.isEmpty();
        }));
        EXPECT_EQ(messages, c.messages);
        click("walletQrClose");
        EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
        navigator->popToHome();
        settle();
    }
}

TEST_F(NewOrderScreenTest, WalletQrShowsTheStoredImageCroppedToItsSquare)
{
    const QString file = dataDir.filePath("gcash.png");
    // A picture wider than it is tall. The shown pixmap is square, 250 x 250.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(file));
    auto s = db::ShopSettingsCompanion::insert(QString::fromLatin1(business));
    s.gcashQrPath = file;
    await(database().insert(s));
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    click("segment_gcash");
    click("viewWalletQrButton");
    ASSERT_TRUE(waitUntil([&] {
        auto *image = find<QLabel>("walletQrImage");
        return image && image->isVisibleTo(find<QWidget>("walletQrDialog"));
    }));
    EXPECT_EQ(find<QLabel>("walletQrTitle")->text(), "GCash QR Code");
    EXPECT_EQ(find<QLabel>("walletQrImage")->pixmap().size(), QSize(250, 250));
    // When a picture is shown, no wallet-number label exists.
    EXPECT_EQ(find<QWidget>("walletNumber"), nullptr);
    click("walletQrClose");
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
}

TEST_F(NewOrderScreenTest, ANegativeAmountReceivedIsRefusedAndNothingSaved)
{
    auto *screen = open();
    fillOrder(screen);
    if (HasFatalFailure())
        return;
    // The ASCII hyphen and the Unicode minus sign must both be refused with the same message, and
    // no save may start.
    for (const char *text : {"-50", "−50"}) {
        find<QLineEdit>("amountReceivedField")->setText(QString::fromUtf8(text));
        click("completeOrderButton");
        EXPECT_EQ(snack(), "The amount cannot be negative.") << text;
        EXPECT_FALSE(screen->isSaving());
        EXPECT_EQ(navigator->top(), screen);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments"), 0);
}

TEST_F(NewOrderScreenTest, MoneyWeightAndQuantityFieldsTakeNoLetters)
{
    auto *screen = open();
    fillOrder(screen);
    if (HasFatalFailure())
        return;
    const auto editorOf = [&](const QString &name) -> QLineEdit * {
        if (auto *input = find<AppInput>(name))
            return input->lineEdit();
        return find<QLineEdit>(name);
    };
    // Calls the box's validator directly instead of typing. validate takes the text by reference,
    // so a copy is passed in.
    const auto validity = [](QLineEdit *edit, const char *text) {
        QString typed = QString::fromUtf8(text);
        int at = 0;
        return edit->validator()->validate(typed, at);
    };
    // Money and weight take a sign and separators, read (or refused) by their own rules.
    for (const QString &name : {QStringLiteral("deliveryFeeField"), QStringLiteral("weightField"),
                               QStringLiteral("discountField"), QStringLiteral("adjustmentField"),
                               QStringLiteral("amountReceivedField")}) {
        QLineEdit *edit = editorOf(name);
        ASSERT_TRUE(edit && edit->validator()) << name.toStdString();
        // "1OO" uses the letter O twice, so it is invalid even in boxes that accept a sign and
        // separators.
        EXPECT_EQ(validity(edit, "1OO"), QValidator::Invalid) << name.toStdString();
        EXPECT_EQ(validity(edit, "-1,500.50"), QValidator::Acceptable) << name.toStdString();
    }
    // Quantities take digits only, up to 9,999.
    for (const QString &name : {QStringLiteral("bagsField"), QStringLiteral("stepperField")}) {
        QLineEdit *edit = editorOf(name);
        ASSERT_TRUE(edit && edit->validator()) << name.toStdString();
        // Quantities refuse letters, signs, separators, points, a leading space and a fifth digit,
        // but accept an empty box and leading zeros.
        for (const char *refused : {"1OO", "-1", "1,500", "2.5", "+2", " 2", "10000"})
            EXPECT_EQ(validity(edit, refused), QValidator::Invalid) << name.toStdString() << " " << refused;
        for (const char *taken : {"", "0", "9999", "0042"})
            EXPECT_EQ(validity(edit, taken), QValidator::Acceptable) << name.toStdString() << " " << taken;
    }
}

// What is typed into each amount and quantity box of the form, key by key as
// a clerk types it: what the box then shows, what it says under it, and
// what the order is charged and saved at. A quantity box refuses a key it
// cannot count; the fee and the discount refuse a minus sign under their
// field, never count it, and keep the order from going on.
TEST_F(NewOrderScreenTest, EachBoxShowsWhatTheOrderIsCharged)
{
    enum class Box { service, serviceByPaste, addOn, bags, fee, discount, adjustment };
    const QString negative = QStringLiteral("The amount cannot be negative.");
    // Each case names the box, the keys typed, what the box then shows, its error text, the
    // expected total and, if the order stops, the snack that stops it. Typed keys a quantity box
    // cannot count are dropped one at a time: 2.5 shows 25 and charges 25 x 12000. A paste is
    // refused whole: 1,000 pasted leaves the box at 0, and Continue stops. A fee of -30 shows as
    // typed with an error and adds nothing, leaving 5000.
    const struct {
        const char *what;
        Box box;
        const char *typed;
        const char *shows;
        QString says;     // the field's error text
        qint64 total;     // charged; a Pressing (₱50) is chosen unless the box is a service's
        QString stops = {}; // why the order goes no further, if it does not
    } cases[] = {
        {"a fraction's point is refused", Box::service, "2.5", "25", {}, 25 * 12000},
        {"a minus is refused", Box::service, "-3", "3", {}, 3 * 12000},
        {"a thousands separator is refused", Box::service, "1,000", "1000", {}, 1000 * 12000},
        {"a fifth digit is refused", Box::service, "99999", "9999", {}, 9999 * 12000},
        {"twenty digits stop at four", Box::service, "12345678901234567890", "1234", {}, 1234 * 12000},
        {"a pasted separator is refused whole", Box::serviceByPaste, "1,000", "0", {}, 0, "Please select at least one service."},
        {"an add-on's point is refused", Box::addOn, "2.5", "25", {}, 5000 + 25 * 1500},
        {"a bag count's minus is refused", Box::bags, "-1", "1", {}, 5000},
        {"a bag count's fifth digit is refused", Box::bags, "12345", "1234", {}, 5000},
        {"a fee of -30", Box::fee, "-30", "-30", negative, 5000, negative},
        {"a fee of −30 as a paste brings it", Box::fee, "\u221230", "\u221230", negative, 5000, negative},
        {"a fee with separators", Box::fee, "1,000.50", "1,000.50", {}, 5000 + 100050},
        {"a discount of -20", Box::discount, "-20", "-20", negative, 5000, negative},
        {"a discount of 20", Box::discount, "20", "20", {}, 3000},
        {"an adjustment keeps its minus", Box::adjustment, "-20", "-20", {}, 3000},
    };
    // Counts the orders saved so far. Each successful case adds a row to the same database, and
    // the row count is checked against it every round.
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *screen = open();
        type("customerNameField", "Ana");
        const QString typed = QString::fromUtf8(c.typed);
        QLineEdit *box = nullptr;
        AppInput *input = nullptr;
        const auto stepperBox = [&](const QString &name) {
            auto *s = find<QtyStepper>(name);
            return s ? s->findChild<QLineEdit *>("stepperField") : nullptr;
        };
        switch (c.box) {
        case Box::service:
        case Box::serviceByPaste:
            // The typed variant goes key by key. The paste variant selects everything and inserts
            // the text in one step, so the validator takes or refuses the whole string.
            box = stepperBox("serviceStepper_" + perLoad);
            ASSERT_TRUE(box);
            QTest::mouseClick(box, Qt::LeftButton);
            if (c.box == Box::service) {
                ASSERT_TRUE(ScreenDriver::typeInto(box, typed));
            } else {
                box->selectAll();
                box->insert(typed);
            }
            break;
        case Box::addOn:
            stepUp("serviceStepper_" + fixed);
            click("selectAddOnsButton");
            box = stepperBox("addOnStepper_" + softener);
            ASSERT_TRUE(box);
            QTest::mouseClick(box, Qt::LeftButton);
            ASSERT_TRUE(ScreenDriver::typeInto(box, typed));
            EXPECT_EQ(box->text(), QString::fromUtf8(c.shows));
            click("addOnsDoneButton");
            EXPECT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));
            // The sheet's box is gone once Done closes it. Its text is therefore checked before
            // Done, and box is cleared to skip the later check.
            box = nullptr;
            break;
        case Box::bags:
            stepUp("serviceStepper_" + fixed);
            box = find<QLineEdit>("bagsField");
            ASSERT_TRUE(ScreenDriver::typeInto(box, typed));
            break;
        case Box::fee:
            stepUp("serviceStepper_" + fixed);
            click("segment_delivery");
            type("deliveryAddressField", "12 Mabini St");
            input = find<AppInput>("deliveryFeeField");
            // The test treats U+2212 as coming only by paste, so it is inserted in one step into
            // an emptied box.
            if (typed.startsWith(QChar(0x2212))) {
                // No key types it: it comes pasted.
                input->setText({});
                input->lineEdit()->insert(typed);
            } else {
                ASSERT_TRUE(ScreenDriver::typeInto(input, typed));
            }
            break;
        case Box::discount:
        case Box::adjustment:
            stepUp("serviceStepper_" + fixed);
            click("continueToPayButton");
            ASSERT_TRUE(screen->isPaymentStage());
            click("discountHeader");
            input = find<AppInput>(c.box == Box::discount ? "discountField" : "adjustmentField");
            ASSERT_TRUE(ScreenDriver::typeInto(input, typed));
            break;
        }
        if (box) {
            EXPECT_EQ(box->text(), QString::fromUtf8(c.shows));
        }
        if (input) {
            EXPECT_EQ(input->text(), QString::fromUtf8(c.shows));
            EXPECT_EQ(input->errorText(), c.says);
        }
        // The live total and the summary label, formatted by MoneyUtils, must agree before any
        // stage change.
        EXPECT_EQ(screen->figures().total, c.total) << "the live total";
        EXPECT_EQ(find<QLabel>("summaryTotal")->text(), MoneyUtils::format(c.total));

        // On to payment and the save.
        if (!screen->isPaymentStage()) {
            click("continueToPayButton");
            if (!screen->isPaymentStage()) {
                EXPECT_EQ(snack(), c.stops);
            }
        }
        if (screen->isPaymentStage()) {
            EXPECT_EQ(find<QLabel>("totalDueValue")->text(), MoneyUtils::format(c.total));
            // A refused discount opens its section again to show why.
            if (!c.stops.isEmpty())
                click("discountHeader");
            click("completeOrderButton");
            if (c.stops.isEmpty()) {
                ReceiptPreviewScreen *preview = waitForReceipt();
                ASSERT_TRUE(preview);
                EXPECT_EQ(order(preview->orderId()).totalAmount, c.total) << "saved as charged";
                ++saved;
            } else {
                EXPECT_EQ(snack(), c.stops);
                // After a refused Complete, the discount field is shown again with the same error
                // under it.
                EXPECT_TRUE(input->isVisible());
                EXPECT_EQ(input->errorText(), c.says);
            }
        } else {
            EXPECT_FALSE(c.stops.isEmpty()) << "went no further: " << snack().toStdString();
        }
        // The row count equals the number of saves so far, so no refused case wrote an order.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), saved);
        navigator->popToHome();
        settle();
        // The fixture's clock moves on by one second each round.
        now = now.addSecs(1);
    }
}

// With no branch to put it in, the form says so as it opens, and neither
// Continue nor Complete takes the sale: no order, no receipt.
TEST_F(NewOrderScreenTest, NoSaleIsTakenWithoutABranch)
{
    // One update marks every branch of the business deleted.
    const auto deleteBranches = [&] {
        db::BranchesCompanion gone;
        gone.isDeleted = true;
        await(database().update(gone, database().branches().businessId.eq(QString::fromLatin1(business))));
    };
    const QString noBranch = QStringLiteral("Please create or choose a branch first.");

    // Reached the payment page while a branch was live; the last one goes.
    container->notifier(activeBranchProvider)->reset();
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    click("quickAmount_100");
    deleteBranches();
    // Waits until the branch list has reloaded and is empty, so Complete meets no branch instead
    // of a stale list.
    ASSERT_TRUE(waitUntil([&] { return container->read(branchListProvider).hasValue()
                                       && !container->read(branchListProvider).isLoading()
                                       && container->read(branchListProvider).value().empty(); }));
    click("completeOrderButton");
    EXPECT_EQ(snack(), noBranch);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_EQ(navigator->top(), screen) << "no receipt";
    navigator->popToHome();
    settle();

    // Opened with none: told at once, and Continue goes no further.
    screen = open();
    // Opened with no branch, the screen shows the snack without any action from the clerk.
    EXPECT_TRUE(waitUntil([&] { return snack() == noBranch; }));
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    EXPECT_EQ(snack(), noBranch);
    EXPECT_FALSE(screen->isPaymentStage());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments"), 0);
}

// The form with a refused fee and the payment page with a refused discount,
// wide and narrow, in both themes. QUORVANE_SHOTS_DIR=folder keeps the pictures.
TEST_F(NewOrderScreenTest, ARefusedFeeAndDiscountShowUnderTheirFields)
{
    const bool wasDark = Theme::appliedDark();
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    stepUp("serviceStepper_" + fixed);
    click("segment_delivery");
    type("deliveryAddressField", "12 Mabini St");
    type("deliveryFeeField", "-30");
    const auto shoot = [&](const QString &name, const QString &field) {
        for (const bool dark : {false, true}) {
            Theme::apply(dark);
            for (const int width : {1280, 500, 360}) {
                navigator->resize(width, 800);
                if (auto *input = find<AppInput>(field)) {
                    // Walks up to the nearest scroll area and scrolls the field into view, so its
                    // error line appears in the picture.
                    for (QWidget *up = input->parentWidget(); up; up = up->parentWidget()) {
                        if (auto *area = qobject_cast<QScrollArea *>(up)) {
                            settle();
                            area->ensureWidgetVisible(input);
                            break;
                        }
                    }
                }
                render(navigator.get(), QStringLiteral("new-order-refused-%1-%2-%3").arg(name, dark ? "dark" : "light").arg(width));
                auto *input = find<AppInput>(field);
                ASSERT_TRUE(input);
                EXPECT_EQ(input->errorText(), "The amount cannot be negative.");
                // Even with an error line under the field, the minimum width stays at or below
                // 360.
                EXPECT_LE(screen->minimumSizeHint().width(), 360) << name.toStdString();
            }
        }
    };
    shoot("fee", "deliveryFeeField");
    // The fee box is emptied so that the form can go on to payment.
    ASSERT_TRUE(ScreenDriver::typeInto(find<AppInput>("deliveryFeeField"), ""));
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    click("discountHeader");
    ASSERT_TRUE(ScreenDriver::typeInto(find<AppInput>("discountField"), "-20"));
    shoot("discount", "discountField");
    Theme::apply(wasDark);
}

// The peso sign before an empty Amount Received sits beside the hint, never
// over its first digit.
TEST_F(NewOrderScreenTest, ThePesoSignSitsBesideTheAmountsHint)
{
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    click("serviceToggle_" + perKg);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        for (const int width : {1280, 500, 360}) {
            navigator->resize(width, 800);
            settle();
            auto *field = find<QLineEdit>("amountReceivedField");
            ASSERT_TRUE(field->text().isEmpty());
            QLabel *peso = nullptr;
            // The peso label is the child label whose text starts with the sign.
            for (auto *label : find<QWidget>("amountReceivedBox")->findChildren<QLabel *>()) {
                if (label->text().startsWith(QStringLiteral("₱")))
                    peso = label;
            }
            ASSERT_TRUE(peso && peso->isVisible());
            // The sign ends at its x plus its advance in its own font. It must not pass the point
            // where the field's text begins, the field's x plus its left text margin.
            const int signEnd = peso->x() + QFontMetrics(peso->font()).horizontalAdvance(QStringLiteral("₱"));
            EXPECT_LE(signEnd, field->x() + field->textMargins().left()) << width << (dark ? " dark" : " light");
            if (qEnvironmentVariableIsSet("QUORVANE_SHOTS_DIR"))
                saveShot(find<QWidget>("amountReceivedBox")->grab().toImage(),
                         QStringLiteral("amount-hint-%1-%2").arg(dark ? "dark" : "light").arg(width));
        }
    }
    Theme::apply(false);
}

// With a total of eight figures the payment stage keeps to a 360 px window
// (the "Remaining Balance" row cut short, not the card widened), and
// "Complete Order" stays where it was as an amount, "Exact" and "Clear"
// show and hide the change and balance rows above it.
TEST_F(NewOrderScreenTest, CompleteOrderStaysInsideTheWindowAndInItsPlace)
{
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    click("serviceToggle_" + perKg);
    click("continueToPayButton");
    ASSERT_TRUE(screen->isPaymentStage());
    click("discountHeader");
    // An adjustment of 9999999 on the 1 kg default makes 999999900 + 4000 = 1000003900, shown as
    // ₱10,000,039.00, which is at least as long as ₱10,000,000.00.
    type("adjustmentField", "9999999");
    click("discountHeader");
    ASSERT_GE(find<QLabel>("totalDueValue")->text().size(), QStringLiteral("₱10,000,000.00").size());
    auto *field = find<QLineEdit>("amountReceivedField");
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        for (const int width : {1280, 500, 360}) {
            const QString name = QStringLiteral("new-order-large-total-%1-%2").arg(dark ? "dark" : "light").arg(width);
            SCOPED_TRACE(name.toStdString());
            navigator->resize(width, 800);
            // The amount is cleared before each size so every size starts from the same rows.
            field->clear();
            settle();
            QWidget *stage = find<QWidget>("newOrderPaymentStage");
            QWidget *complete = find<QWidget>("completeOrderButton");
            const auto placeOf = [&] { return complete->mapTo(stage, QPoint(0, 0)); };
            const QPoint asOpened = placeOf();
            // Each press shows or hides the change and balance rows, yet the button's place within
            // the stage must stay where it was when the stage opened.
            for (const char *press : {"quickAmount_100", "exactButton", "clearAmountButton", "quickAmount_1000"}) {
                click(QString::fromLatin1(press));
                settle();
                EXPECT_EQ(placeOf(), asOpened) << press;
            }
            // After 1000 is received against a total over ten million, the balance row shows.
            ASSERT_TRUE(find<QWidget>("balanceValue")->isVisible());
            render(navigator.get(), name);
            for (const char *part : {"paymentDetailsCard", "completeOrderButton", "totalDueValue", "balanceValue"}) {
                const QWidget *w = find<QWidget>(QString::fromLatin1(part));
                // Each part's rect in navigator coordinates must start at or after 0 and end
                // before the window width.
                const QRect at(w->mapTo(navigator.get(), QPoint(0, 0)), w->size());
                EXPECT_GE(at.left(), 0) << part;
                EXPECT_LT(at.right(), width) << part;
            }
            EXPECT_LE(screen->minimumSizeHint().width(), 360);
        }
    }
    Theme::apply(false);
}

// A message about the form stays above the fixed bar with Continue to Pay,
// and one about the custom add-on dialog clear of the dialog.
TEST_F(NewOrderScreenTest, MessagesStayClearOfTheButtonsJustPressed)
{
    open();
    type("customerNameField", "Juan Dela Cruz");
    click("continueToPayButton");
    ASSERT_EQ(snack(), "Please select at least one service.");
    QWidget *window = navigator->window();
    const auto topOf = [&](const QString &name) { return find<QWidget>(name)->mapTo(window, QPoint(0, 0)).y(); };
    // In window coordinates, the snack's bottom must not pass the top of the Continue button.
    EXPECT_LE(SnackBar::current(window)->geometry().bottom(), topOf("continueToPayButton"));

    click("selectAddOnsButton");
    click("customAddOnButton");
    click("addCustomAddOnButton");
    ASSERT_EQ(snack(), "Please enter name and price");
    // Over an open dialog the message keeps clear of the whole card.
    QWidget *card = find<QWidget>("addCustomAddOnButton");
    // Walks up from the add button to the DialogCard that holds it.
    while (card && !qobject_cast<DialogCard *>(card))
        card = card->parentWidget();
    ASSERT_NE(card, nullptr);
    const QRect cardRect(card->mapTo(window, QPoint(0, 0)), card->size());
    EXPECT_FALSE(SnackBar::current(window)->geometry().intersects(cardRect));
}

// --- motion ------------------------------------------------------------------
// Each animation only decorates: the state it shows has changed before it
// starts, so clicks and typing reach the new state at once.

namespace {

// The stacked widget that holds the form stage at index 0 and the payment stage at index 1.
QStackedWidget *stagesOf(NewOrderScreen *screen)
{
    return screen->findChild<QStackedWidget *>("newOrderStages");
}

// A running animation of that name under `root`.
QAbstractAnimation *running(QWidget *root, const QString &name)
{
    // A finished animation of the same name may still be a child, so only one in the Running state
    // is returned.
    for (QAbstractAnimation *a : root->findChildren<QAbstractAnimation *>(name))
        if (a->state() == QAbstractAnimation::Running)
            return a;
    return nullptr;
}

bool motionGone(QWidget *root)
{
    // Motion is over once no MotionPicture is left under root.
    return root->findChildren<MotionPicture *>().isEmpty();
}

} // namespace

TEST_F(NewOrderScreenTest, StagesCrossFadeWhileTheNewStageTakesInputAtOnce)
{
    ScopedMotion motion;
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    QStackedWidget *stages = stagesOf(screen);
    ASSERT_TRUE(stages);

    struct Step {
        const char *control;
        bool payment;
    };
    for (const Step step : {Step{"continueToPayButton", true}, Step{"appBarBack", false}}) {
        SCOPED_TRACE(step.control);
        // press does not settle, so the checks below run while the fade is still going.
        ASSERT_TRUE(ScreenDriver::press(find<QWidget>(step.control)));
        // The stage has already changed: the index and isPaymentStage show the new stage from the
        // first frame of the fade.
        EXPECT_EQ(screen->isPaymentStage(), step.payment);
        EXPECT_EQ(stages->currentIndex(), step.payment ? 1 : 0);
        QAbstractAnimation *fade = running(screen, "stageFade");
        ASSERT_TRUE(fade) << "the change fades";
        EXPECT_EQ(fade->totalDuration(), 300);
        // The old stage is drawn as a picture laid exactly over the stacked widget. It passes
        // mouse events through to the live stage beneath.
        auto *picture = stages->findChild<MotionPicture *>();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(picture->geometry(), stages->rect());
        if (step.payment) {
            // Typed during the fade, the amount is taken at once.
            ASSERT_TRUE(ScreenDriver::click(find<QWidget>("quickAmount_100")));
            EXPECT_EQ(find<QLineEdit>("amountReceivedField")->text(), "₱100.00");
        }
        EXPECT_TRUE(waitUntil([&] { return motionGone(stages); })) << "the old stage's picture goes when the fade ends";
        EXPECT_EQ(running(screen, "stageFade"), nullptr);
    }
}

TEST_F(NewOrderScreenTest, SummaryAndNotesSlideOpenAndShutWithoutSqueezingTheirRows)
{
    ScopedMotion motion;
    auto *screen = open();
    stepUp("serviceStepper_" + fixed);
    struct Part {
        const char *header;
        const char *slide;
    };
    for (const Part part : {Part{"summaryHeader", "summarySlide"}, Part{"notesHeader", "notesSlide"}}) {
        SCOPED_TRACE(part.header);
        auto *box = screen->findChild<SlideBox *>(part.slide);
        ASSERT_TRUE(box);
        QWidget *content = box->content();
        // At the start the part is shut and its content hidden.
        ASSERT_FALSE(content->isVisible());

        ASSERT_TRUE(ScreenDriver::click(find<QWidget>(part.header)));
        EXPECT_TRUE(box->isOpen());
        EXPECT_TRUE(content->isVisible()) << "the rows are there from the start of the slide";
        ASSERT_TRUE(box->slide());
        EXPECT_EQ(box->slide()->totalDuration(), 300);
        // Held half way, so a slow machine cannot skip past the middle.
        box->slide()->pause();
        box->slide()->setCurrentTime(150);
        settle();
        // Only a loose middle range is checked, enough to show the slide is neither at its start
        // nor at its end.
        ASSERT_GT(box->reveal(), 0.2);
        ASSERT_LT(box->reveal(), 0.8);
        EXPECT_LT(box->height(), content->height()) << "half way, part of the rows shows";
        // The content keeps its full height for its width while the box clips it, so the rows are
        // not squeezed during the slide.
        EXPECT_EQ(content->height(), content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                                                  : content->sizeHint().height())
            << "the rows keep their full height while the box grows";
        box->slide()->resume();
        ASSERT_TRUE(waitUntil([&] { return !box->slide(); }));
        settle();
        EXPECT_EQ(box->height(), content->height()) << "open, the whole part shows";

        ASSERT_TRUE(ScreenDriver::click(find<QWidget>(part.header)));
        EXPECT_FALSE(box->isOpen());
        ASSERT_TRUE(box->slide());
        EXPECT_TRUE(content->isVisible()) << "the rows slide away";
        ASSERT_TRUE(waitUntil([&] { return !box->slide(); }));
        // Once the closing slide ends, both the content and the box are hidden.
        EXPECT_FALSE(content->isVisible());
        EXPECT_FALSE(box->isVisible());
    }
}

TEST_F(NewOrderScreenTest, SavingBlursTheBodyBehindTheLayerAndStartsTheSaveAtOnce)
{
    ScopedMotion motion;
    auto *screen = open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    // The trigger makes the save fail, so the test can watch the blur and the layer go away
    // afterwards.
    sql("CREATE TRIGGER refuse_orders BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    QStackedWidget *stages = stagesOf(screen);

    ASSERT_TRUE(ScreenDriver::press(find<QWidget>("completeOrderButton")));
    ASSERT_TRUE(screen->isSaving());
    auto *blur = qobject_cast<QGraphicsBlurEffect *>(stages->graphicsEffect());
    ASSERT_TRUE(blur) << "the body blurs behind the saving layer";
    EXPECT_GT(blur->blurRadius(), 0);
    auto *layer = find<QWidget>("newOrderSavingLayer");
    EXPECT_TRUE(layer->isVisible());
    // The saving layer covers exactly the area of the stages widget.
    EXPECT_EQ(layer->geometry(), stages->geometry());

    ASSERT_TRUE(driver().waitForSnackStarting("Failed to save order: "));
    EXPECT_FALSE(screen->isSaving());
    // On failure, the effect is removed along with the layer.
    EXPECT_EQ(stages->graphicsEffect(), nullptr) << "the blur goes with the layer";
    EXPECT_FALSE(layer->isVisible());
}

TEST_F(NewOrderScreenTest, WalletQrDialogScalesAndFadesInAndTakesClicksMeanwhile)
{
    ScopedMotion motion;
    open();
    type("customerNameField", "Ana");
    stepUp("serviceStepper_" + fixed);
    click("continueToPayButton");
    click("segment_gcash");

    click("viewWalletQrButton");
    QWidget *card = find<QWidget>("walletQrDialog");
    ASSERT_TRUE(card);
    QAbstractAnimation *pop = running(navigator.get(), "walletQrPopIn");
    ASSERT_TRUE(pop) << "the dialog grows in";
    EXPECT_EQ(pop->totalDuration(), 300);
    // The motion picture sits in the card's parent and contains the card's rect, leaving room for
    // a scale above 1.
    auto *picture = card->parentWidget()->findChild<MotionPicture *>();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->geometry().contains(card->geometry())) << "room for the overshoot";
    EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A scale above 1 at some point shows the curve overshoots before it settles.
    ASSERT_TRUE(waitUntil([&] { return picture->scale() > 1.0; })) << "the curve overshoots";
    ASSERT_TRUE(waitUntil([&] { return motionGone(navigator.get()); }));
    // Once motion ends, the card has no graphics effect left on it.
    EXPECT_EQ(card->graphicsEffect(), nullptr) << "the card itself shows, fully opaque";
    click("walletQrClose");
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::current(navigator.get()) == nullptr; }));

    // Close pressed while the dialog still grows: it closes at once.
    click("viewWalletQrButton");
    // Close pressed while the pop-in still runs removes the overlay at once, and the picture goes
    // soon after.
    ASSERT_TRUE(running(navigator.get(), "walletQrPopIn"));
    click("walletQrClose");
    EXPECT_EQ(ModalOverlay::current(navigator.get()), nullptr);
    EXPECT_TRUE(waitUntil([&] { return motionGone(navigator.get()); }));
}

TEST_F(NewOrderScreenTest, AfterTheirMotionBothStagesLookAsWithoutItInBothThemes)
{
    const bool wasDark = Theme::appliedDark();
    auto *screen = open();
    type("customerNameField", "Juan Dela Cruz");
    stepUp("serviceStepper_" + fixed);
    click("summaryHeader");
    QStackedWidget *stages = stagesOf(screen);
    // Each stage reached with motion on, drawn once it has ended, against
    // the same stage reached without motion.
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        for (const int width : {1280, 500}) {
            navigator->resize(width, 800);
            for (const bool payment : {true, false}) {
                const QString control = payment ? "continueToPayButton" : "appBarBack";
                const QString name = QStringLiteral("new-order-after-motion-%1-%2-%3")
                                         .arg(payment ? "payment" : "form", dark ? "dark" : "light")
                                         .arg(width);
                SCOPED_TRACE(name.toStdString());
                // moved holds the picture rendered with motion on.
                QImage moved;
                {
                    ScopedMotion motion;
                    // Pressed without settling: a slow (sanitizer) build can
                    // run the whole 300 ms fade while the click settles.
                    ASSERT_TRUE(ScreenDriver::press(find<QWidget>(control))) << control.toStdString();
                    ASSERT_TRUE(running(screen, "stageFade"));
                    moved = render(navigator.get(), name);
                }
                // With the motion scope left, no picture or blur may remain on the screen.
                EXPECT_TRUE(motionGone(screen));
                EXPECT_EQ(stages->graphicsEffect(), nullptr);
                // Out and back again without motion.
                click(payment ? "appBarBack" : "continueToPayButton");
                click(control);
                settleAnimations(navigator.get());
                waitForStillPicture(navigator.get());
                // Compared pixel for pixel with the same stage reached without motion.
                EXPECT_TRUE(navigator->grab().toImage() == moved) << "nothing stays faded";
            }
        }
    }
    Theme::apply(wasDark);
}

TEST_F(NewOrderScreenTest, TabGoesThroughTheCardsFromTopToBottom)
{
    addCustomer("Maria Santos", "0917 111");
    NewOrderScreen *screen = open();
    type("customerNameField", "Ma"); // the suggestion list shows
    click("segment_delivery");
    click("serviceToggle_" + perKg);
    click("notesHeader");
    // The add-on is set through the screen instead of the sheet, so its card has a remove button
    // without a dialog being opened.
    screen->setAddOnQuantity(softener, 1);
    settle();
    ASSERT_TRUE(find<QWidget>("weightField") && find<QWidget>("notesField") && find<QWidget>("deliveryAddressField"));

    // The cards in the order they stand on the page; every widget Tab can
    // reach is listed under the card that holds it.
    const QStringList cards = {"customerCard", "servicesCard", "laundryCard", "addOnsCard", "notesCard",
                               "newOrderSummaryCard"};
    // Index of the nearest listed card above w, or -1 for widgets outside every card.
    const auto cardOf = [&](QWidget *w) {
        for (QWidget *up = w; up && up != screen; up = up->parentWidget())
            if (cards.contains(up->objectName()))
                return int(cards.indexOf(up->objectName()));
        return -1;
    };
    QStringList walked;
    int lastCard = -1;
    QWidget *start = find<QWidget>("customerCard");
    // Follows the focus chain once round from the customer card. It keeps widgets that take Tab
    // focus, are visible within the screen and belong to it.
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(screen) || !screen->isAncestorOf(w))
            continue;
        const int card = cardOf(w);
        if (card < 0)
            continue;
        walked << cards[card] + "/" + w->objectName();
        // Card indexes must never fall, so Tab never goes back up the page.
        EXPECT_GE(card, lastCard) << walked.join(", ").toStdString();
        lastCard = card;
    }
    // The walk must reach the last card, the summary.
    EXPECT_EQ(lastCard, int(cards.size()) - 1) << walked.join(", ").toStdString();
    // Within the customer card, the delivery fields follow the order type.
    const auto at = [&](const QString &name) {
        for (int i = 0; i < walked.size(); ++i)
            if (walked[i].endsWith("/" + name))
                return i;
        return -1;
    };
    // These controls must all be reached, in this order. at() returns the first match, so
    // stepperField stands for the first stepper box the walk meets.
    const QStringList expected = {"segment_delivery", "serviceToggle_" + perKg, "stepperField", "weightField",
                                  "bagsField",        "selectAddOnsButton",    "removeAddOnButton", "segment_urgent",
                                  "continueToPayButton"};
    for (const QString &name : expected)
        EXPECT_GE(at(name), 0) << name.toStdString() << " not reached in " << walked.join(", ").toStdString();
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_LT(at(expected[i - 1]), at(expected[i])) << expected[i].toStdString() << " in " << walked.join(", ").toStdString();
}
