// The counter's pickup, end to end through the screens: the claim stub's QR
// is scanned from a picture, the balance is taken, the order is released and
// shows under Completed.
#include "order_screens_fixture.h"

#include "core/utils/qr_codes.h"
#include "providers/order_provider.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/order_list_screen.h"
#include "screens/orders/qr_scanner_screen.h"
#include "screens/orders/order_cards.h"

#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the pickup flow: it installs a scanner platform that reads a QR picture from a file,
// and restores the earlier platform after the base fixture's teardown.
class PickupFlowTest : public OrderScreensTest {
protected:
    void TearDown() override
    {
        // The base teardown runs first, while the file-reading platform is still installed, and
        // only then is the saved one put back for later tests.
        OrderScreensTest::TearDown();
        QrScannerScreen::setPlatform(previous);
    }

    // The window's widget of that name, wherever it sits (pages and dialogs).
    template <typename T = QWidget>
    T *anywhere(const QString &name) const
    {
        // Several widgets can share an object name, because pages and dialogs from earlier steps
        // linger hidden. Only a visible one counts, and nullptr lets the waitUntil polls below
        // keep trying.
        for (T *found : navigator->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    // Holds what setPlatform returned when the test swapped platforms; TearDown hands it back.
    QrScannerPlatform previous;
};

} // namespace

TEST_F(PickupFlowTest, ScanTheClaimStubTakeTheBalanceReleaseAndFindItUnderCompleted)
{
    // Signs in as the owner; the fixture supplies the business and userId used below.
    signInWith(QStringLiteral("owner"));

    CreateOrderArgs args;
    args.businessId = business;
    args.customerName = QStringLiteral("Maria Santos");
    args.phone = QStringLiteral("0917 555 0101");
    args.employeeId = userId;
    args.estimatedCompletionDate = QDateTime::currentDateTime().addDays(2);
    args.orderType = QStringLiteral("walkin");
    args.priority = QStringLiteral("normal");
    args.paymentMethod = QStringLiteral("cash");
    // Amounts are in hundredths: 25000 is 250.00 and 10000 is 100.00 paid, so the stored balance
    // must be 25000 − 10000 = 15000.
    args.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 25000}, {"pricingType", "per_load"},
                                 {"quantity", 1}, {"subtotal", 25000}}};
    args.totalAmount = 25000;
    args.paidAmount = 10000;
    // The order is created through the list provider, as the screens would do it, then read back
    // from the database to get its claim number and balance.
    const QString orderId = await(container->notifier(orderListProvider)->createOrder(args));
    const std::optional<db::Order> created = await(database().getOrderById(orderId));
    ASSERT_TRUE(created);
    ASSERT_EQ(created->balance, 15000);

    // The stub's QR as a picture the scanner reads from a file.
    const QString picture = dataDir.filePath(QStringLiteral("claim.png"));
    // The claim number is drawn as a QR image and saved; if saving fails, the scanner would have
    // nothing to read, so the test stops here.
    ASSERT_TRUE(renderQr(created->claimNumber, 8).save(picture));
    QrScannerPlatform fromFile;
    // With no video inputs the scanner shows its no-camera state and the choose-image button. The
    // chooser hands back the saved picture without opening a dialog.
    fromFile.videoInputs = [] { return QList<QCameraDevice>{}; };
    fromFile.chooseImageFile = [picture](QWidget *) { return picture; };
    previous = QrScannerScreen::setPlatform(fromFile);

    // If no button has this tooltip, scan stays null and the click below has nothing to press.
    auto *list = host(new OrderListScreen(*container, false));
    QToolButton *scan = nullptr;
    for (QToolButton *button : list->findChildren<QToolButton *>()) {
        if (button->toolTip() == QLatin1String("Scan Order/Customer QR"))
            scan = button;
    }
    click(scan);
    QrScannerScreen *scanner = nullptr;
    // The lambda stores the top page as it polls, so scanner is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (scanner = qobject_cast<QrScannerScreen *>(top())) != nullptr; }));
    // Choosing the image makes the scanner read the claim number from the file. The flow then
    // moves on to the order's detail page.
    click(scanner->findChild<QAbstractButton *>(QStringLiteral("chooseImageButton")));

    OrderDetailScreen *detail = nullptr;
    // The longer wait covers decoding the picture, looking up the order and building the detail
    // page.
    ASSERT_TRUE(waitUntil([&] { return (detail = qobject_cast<OrderDetailScreen *>(top())) != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("paymentAction")) != nullptr; }));

    // Take the balance.
    click(find<QAbstractButton>(QStringLiteral("paymentAction")));
    QLineEdit *amount = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (amount = anywhere<QLineEdit>(QStringLiteral("paymentAmountField"))) != nullptr; }));
    // The amount field is cleared first so the typed text is not added to a prefilled value.
    amount->clear();
    // Typing 150 must clear a balance of 15000, which the wait below checks, so the field takes
    // whole units.
    QTest::keyClicks(amount, QStringLiteral("150"));
    click(anywhere<QAbstractButton>(QStringLiteral("recordPaymentButton")));
    // The order is re-read on every poll. On failure the snack bar text is printed, since it
    // carries the screen's error.
    ASSERT_TRUE(waitUntil([&] { return await(database().getOrderById(orderId))->balance == 0; }, 10000)) << snack().toStdString();

    // Release it.
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("completeOrderButton")) != nullptr; }));
    click(find<QAbstractButton>(QStringLiteral("completeOrderButton")));
    // Completing the order must reach the database as status completed; the snack text again
    // explains a failure.
    ASSERT_TRUE(waitUntil([&] { return statusOf(orderId) == QLatin1String("completed"); }, 10000)) << snack().toStdString();

    // Back on the list, the Completed tab holds it.
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return top() == list; }));
    auto *tabs = list->findChild<QTabBar *>(QStringLiteral("orderTabs"));
    ASSERT_TRUE(tabs);
    // Index 3 is the Completed tab, as the label checked at the end shows.
    tabs->setCurrentIndex(3);
    ASSERT_TRUE(waitUntil([&] {
        // Cards of other tabs may remain hidden, so only a visible card with this order's id
        // counts.
        for (OrderCard *card : list->findChildren<OrderCard *>()) {
            if (card->isVisible() && card->orderId() == orderId)
                return true;
        }
        return false;
    }, 10000));
    // The count in the tab label is 1 because this is the only order the test created.
    EXPECT_TRUE(waitUntil([&] { return tabs->tabText(3) == QLatin1String("Completed (1)"); }))
        << tabs->tabText(3).toStdString();
}
