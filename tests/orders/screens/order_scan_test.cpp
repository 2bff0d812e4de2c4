// The order list's scan button: the scanner page, then the order it names
// or the message saying why none opened.
#include "order_screens_fixture.h"

#include "screens/orders/order_list_screen.h"
#include "screens/orders/order_scan.h"
#include "screens/orders/qr_scanner_screen.h"
#include "widgets/style/theme.h"

#include <QLabel>
#include <QLineEdit>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture whose scanner page finds no camera and gets no image file, so the page opens without
// hardware; SetUp keeps the hooks it replaces and TearDown puts them back after the base fixture's
// teardown.
class OrderScanTest : public OrderScreensTest {
protected:
    void SetUp() override
    {
        OrderScreensTest::SetUp();
        QrScannerPlatform none;
        none.videoInputs = [] { return QList<QCameraDevice>{}; };
        none.chooseImageFile = [](QWidget *) { return QString(); };
        // setPlatform returns the hooks in use before, which are kept in `previous` for TearDown.
        previous = QrScannerScreen::setPlatform(none);
    }
    void TearDown() override
    {
        Theme::apply(false);
        OrderScreensTest::TearDown();
        QrScannerScreen::setPlatform(previous);
    }

    // Presses the scan button on a list page and reads `text` (nothing: backs out).
    void scan(const std::optional<QString> &text)
    {
        // With no window hosted yet, a plain QWidget becomes the home page, giving scanOrderQr a
        // screen to push the scanner onto.
        if (!navigator)
            host(new QWidget);
        // Each scan starts from the home page with no snack bar left over, so snack() afterwards
        // shows only this scan's message.
        navigator->popToHome();
        if (SnackBar *old = SnackBar::current(navigator.get()))
            old->dismiss();
        // The coroutine task is stored in `running` for the rest of the test instead of being
        // discarded while it waits on the scanner.
        running.emplace_back(scanOrderQr(navigator->home(), *container));
        QrScannerScreen *scanner = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (scanner = qobject_cast<QrScannerScreen *>(top())) != nullptr; }));
        // A QPointer lets the wait below see the page being destroyed instead of reading a
        // dangling pointer.
        const QPointer<QWidget> page = scanner;
        // A text is handed to the scanner as if read from a code; an empty optional pops the page
        // the way pressing back does.
        if (text)
            scanner->handleScan(*text);
        else
            navigator->pop();
        // The result is not checked: the wait ends once the page is gone or no longer on top, and
        // settle lets the lookup's outcome land.
        waitUntil([&] { return !page || top() != page; });
        settle();
    }

    // Name of the top screen; empty when the top screen sets no screenName, as the plain home
    // widget does.
    QString opened() const { return top()->property("screenName").toString(); }

    QrScannerPlatform previous;
    std::vector<QCoro::Task<>> running;
};

} // namespace

// The claim number matches regardless of case and trailing whitespace and opens its order even in
// the second branch; a customer with no orders gets an orange notice, an unknown code a red-accent
// one, and backing out or a blank code shows nothing.
TEST_F(OrderScanTest, OpensTheOrderOrSaysWhyNot)
{
    signInWith(QStringLiteral("owner"), 2);
    // The order sits in the second branch, so the lookup must reach past the first.
    addOrder({.branchId = branchIds[1], .claimNumber = QStringLiteral("AB12CD34")});
    addCustomer(QStringLiteral("Nobody"));

    scan(QStringLiteral("ab12cd34\n"));
    ASSERT_TRUE(waitUntil([&] { return opened() == "OrderDetailScreen"; }));

    // Surrounding spaces and a trailing NUL character are ignored, and the lowercase name still
    // finds the customer, who has no orders.
    scan(QStringLiteral(" nobody ") + QChar(0));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "No orders found for Nobody.");
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::orange));
    EXPECT_TRUE(opened().isEmpty());

    scan(QStringLiteral("ZZZZ0000"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "No matching order or customer found.");
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::redAccent));

    // Backing out, or a blank code, does nothing.
    for (const std::optional<QString> &nothing : {std::optional<QString>(), std::optional<QString>(QStringLiteral("\n\r "))}) {
        scan(nothing);
        QTest::qWait(100); // bounded on purpose: nothing may open or show
        EXPECT_TRUE(snack().isEmpty());
        EXPECT_EQ(top(), navigator->home());
    }
}

// With the customers table renamed the lookup query fails, and the snack bar reports the
// database's error text, which names the missing table, on red.
TEST_F(OrderScanTest, ADatabaseFailureIsReported)
{
    signInWith(QStringLiteral("owner"));
    await(database().customSelect(QStringLiteral("ALTER TABLE customers RENAME TO customers_elsewhere")));
    scan(QStringLiteral("AB12CD34"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().startsWith("Failed to look up the order: ")) << snack().toStdString();
    EXPECT_TRUE(snack().contains("customers")) << snack().toStdString();
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::red));
}

// Scanning the base number, its "-2" form, or a lowercase "-3" form with a newline opens a search
// filled with the base number that lists both holders, the suffixed one first, while a number no
// other order shares opens straight away.
TEST_F(OrderScanTest, ANumberSharedWithAnotherOrderListsThemAllByTheirBase)
{
    signInWith(QStringLiteral("owner"));
    // Two computers numbered an order in the same second; the other's is
    // stored here with a suffix, which another computer may have given to
    // this computer's own order instead.
    const QString base = QStringLiteral("QV-biz1-20260301-090000");
    const QString lone = QStringLiteral("QV-biz1-20260301-090001");
    const QString mine = addOrder({.customerId = addCustomer(QStringLiteral("Ana Reyes")), .orderNumber = base});
    const QString theirs =
        addOrder({.customerId = addCustomer(QStringLiteral("Ben Cruz")), .orderNumber = base + QStringLiteral("-2")});
    addOrder({.customerId = addCustomer(QStringLiteral("Cora Lim")), .orderNumber = lone});

    // No order carries the "-3" suffix, yet both holders are listed: the suffix is dropped and
    // case ignored before searching.
    for (const QString &scanned : {base, base + QStringLiteral("-2"), base.toLower() + QStringLiteral("-3\n")}) {
        SCOPED_TRACE(scanned.toStdString());
        scan(scanned);
        OrderSearchDelegate *search = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (search = qobject_cast<OrderSearchDelegate *>(top())) != nullptr; }));
        EXPECT_EQ(search->field()->text().toLower(), base.toLower());
        EXPECT_TRUE(waitUntil([&] { return search->shownIds() == QStringList({theirs, mine}); }))
            << search->shownIds().join(", ").toStdString();
    }
    // The list with its customers, in each look.
    renderLooks(
        QStringLiteral("scan_shared_number"),
        [&](const Look &look) -> QWidget * {
            // renderLooks receives nullptr when the search page or its two cards never appear,
            // otherwise the whole window to draw.
            resizeTo(look.width);
            scan(base + QStringLiteral("-2"));
            OrderSearchDelegate *search = nullptr;
            waitUntil([&] { return (search = qobject_cast<OrderSearchDelegate *>(top())) != nullptr; });
            if (!search || !waitUntil([&] { return search->builtCards() == 2; }))
                return nullptr;
            return navigator.get();
        },
        {}, {360});

    // A number no other order shares opens its order.
    scan(lone);
    ASSERT_TRUE(waitUntil([&] { return opened() == "OrderDetailScreen"; }));
}

// Holders of a scanned number are listed across both branches, each card showing its customer's
// name; a number whose other holder is deleted lists the remaining one instead of opening it.
TEST_F(OrderScanTest, AScannedNumberListsItsHoldersOfEveryBranchWithTheirCustomers)
{
    signInWith(QStringLiteral("owner"), 2);
    const QString otherBranch = branchIds[1];
    // The list shows the first branch; the suffixed holder, or the only one
    // left, belongs to the other.
    const QString shared = QStringLiteral("QV-biz1-20260302-100000");
    const QString here = addOrder({.customerId = addCustomer(QStringLiteral("Ana Reyes")), .orderNumber = shared});
    const QString there = addOrder({.branchId = otherBranch, .customerId = addCustomer(QStringLiteral("Ben Cruz")),
                                    .orderNumber = shared + QStringLiteral("-2")});
    // A number whose other holder was deleted: that one may be the very
    // order on the receipt, so the one left is listed, not opened.
    const QString once = QStringLiteral("QV-biz1-20260302-100001");
    const QString left = addOrder({.branchId = otherBranch, .customerId = addCustomer(QStringLiteral("Cora Lim")),
                                   .orderNumber = once});
    // The deleted holder never appears in the list, but its existence keeps scanning `once` or
    // `once`-2 from opening `left` directly.
    addOrder({.customerId = addCustomer(QStringLiteral("Dina Cruz")), .orderNumber = once + QStringLiteral("-2"),
              .deleted = true});

    const struct {
        QString scanned;
        QStringList listed;
        QStringList customers;
    } cases[] = {
        {shared + QStringLiteral("-2"), {there, here}, {QStringLiteral("Ben Cruz"), QStringLiteral("Ana Reyes")}},
        {shared, {there, here}, {QStringLiteral("Ben Cruz"), QStringLiteral("Ana Reyes")}},
        {once, {left}, {QStringLiteral("Cora Lim")}},
        {once + QStringLiteral("-2"), {left}, {QStringLiteral("Cora Lim")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scanned.toStdString());
        scan(c.scanned);
        OrderSearchDelegate *search = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (search = qobject_cast<OrderSearchDelegate *>(top())) != nullptr; }));
        EXPECT_TRUE(waitUntil([&] { return search->shownIds() == c.listed; })) << search->shownIds().join(", ").toStdString();
        // Labels are read only after one card per listed order has been built.
        ASSERT_TRUE(waitUntil([&] { return search->builtCards() == int(c.listed.size()); }));
        // Each with its customer, once the customers are read.
        const auto texts = [&] {
            QStringList out;
            for (const QLabel *label : search->findChildren<QLabel *>())
                out << label->text();
            return out;
        };
        EXPECT_TRUE(waitUntil([&] {
            const QStringList shown = texts();
            return std::all_of(c.customers.begin(), c.customers.end(),
                               [&](const QString &name) { return shown.contains(name); });
        })) << texts().join(", ").toStdString();
        // Typing searches again.
        search->field()->setText(QStringLiteral("no such order"));
        EXPECT_TRUE(waitUntil([&] { return search->shownIds().isEmpty(); })) << search->shownIds().join(", ").toStdString();
    }
}
