// The unpaid list: which orders it shows, the SMS reminder link and its
// failures, and opening an order.
#include "order_screens_fixture.h"

#include "providers/customer_provider.h"
#include "screens/orders/delivery_links.h"
#include "screens/orders/unpaid_screen.h"
#include "widgets/elided_label.h"

#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the unpaid list. Its helpers wait for the customer read, then find one order's card
// and press its SMS button.
class UnpaidScreenTest : public OrderScreensTest {
protected:
    UnpaidScreen *show(int width = 1280)
    {
        auto *screen = host(new UnpaidScreen(*container), width);
        // Helpers below read customer names, so the screen is returned only once its customers are
        // loaded.
        EXPECT_TRUE(waitUntil([&] { return screen->customersLoaded(); }));
        return screen;
    }

    // Each card carries its order id as a property; isVisibleTo skips hidden cards left over from
    // an earlier render.
    QWidget *entry(UnpaidScreen *screen, const QString &orderId)
    {
        // Entries of an earlier render linger hidden until deleted.
        for (QWidget *e : screen->findChildren<QWidget *>(QStringLiteral("unpaidEntry"))) {
            if (e->property("orderId").toString() == orderId && e->isVisibleTo(screen))
                return e;
        }
        return nullptr;
    }
    QString nameOn(UnpaidScreen *screen, const QString &orderId)
    {
        QWidget *e = entry(screen, orderId);
        // fullText gives the whole name even when the label shows it elided.
        return e ? e->findChild<ElidedLabel *>(QStringLiteral("unpaidCustomer"))->fullText() : QString();
    }
    void sms(UnpaidScreen *screen, const QString &orderId)
    {
        // The card may appear only after a later render, so it is waited for before its SMS button
        // is pressed.
        ASSERT_TRUE(waitUntil([&] { return entry(screen, orderId) != nullptr; }));
        click(entry(screen, orderId)->findChild<QToolButton *>(QStringLiteral("smsButton")));
    }
};

TEST_F(UnpaidScreenTest, ListsTheActiveBranchsOrdersWithABalance)
{
    // Two branches, with the first one made active, so the order placed on the second branch must
    // be left out.
    signInWith(QStringLiteral("owner"), 2);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    const QString maria = addCustomer(QStringLiteral("Maria"), QStringLiteral("0917"));
    // Only the washing order, the completed one and the unknown customer's order should show.
    // Cancelled, zero balance, the other branch and deleted orders are all left out.
    const QString open = addOrder({.customerId = maria, .status = QStringLiteral("washing"), .balance = 500});
    const QString completed = addOrder({.customerId = maria, .status = QStringLiteral("completed"), .balance = 100});
    addOrder({.customerId = maria, .status = QStringLiteral("cancelled"), .balance = 100});
    addOrder({.customerId = maria, .balance = 0});
    addOrder({.branchId = branchIds[1], .customerId = maria, .balance = 100});
    addOrder({.customerId = maria, .balance = 100, .deleted = true});
    const QString walkIn = addOrder({.customerId = QStringLiteral("unknown"), .balance = 100});

    UnpaidScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return screen->shownOrderIds().size() == 3; }));
    // The expected order is the reverse of the order in which they were added.
    EXPECT_EQ(screen->shownOrderIds(), (QStringList{walkIn, completed, open}));
    EXPECT_EQ(nameOn(screen, open), "Maria");
    EXPECT_EQ(nameOn(screen, walkIn), "Walk-in Customer");
    // 500 in hundredths shows as 5.00 with the peso sign.
    EXPECT_EQ(entry(screen, open)->findChild<QLabel *>(QStringLiteral("unpaidBalance"))->text(),
              QString::fromUtf8("₱5.00"));
    EXPECT_EQ(entry(screen, open)->findChild<ElidedLabel *>(QStringLiteral("unpaidSubtitle"))->fullText(),
              QString::fromUtf8("QV-0001 • Mar 01"));

    // Paying off the balance removes the order at once.
    db::OrdersCompanion paid;
    // The balance is changed straight in the database; the screen follows the change without being
    // reloaded.
    paid.balance = qint64(0);
    await(database().update(paid, database().orders().id.eq(open)));
    ASSERT_TRUE(waitUntil([&] { return screen->shownOrderIds().size() == 2; }));

    // Tapping an entry opens the order's page.
    click(qobject_cast<QAbstractButton *>(entry(screen, completed)));
    EXPECT_EQ(top()->property("screenName").toString(), "OrderDetailScreen");
}

// The cards name the customers of the orders listed, read by their ids: a
// new order's customer and a new name show, and the list of every customer
// of the business is not read.
TEST_F(UnpaidScreenTest, NamesTheCustomersOfTheOrdersListed)
{
    signInWith(QStringLiteral("owner"));
    addCustomer(QStringLiteral("Zed"));
    const QString maria = addCustomer(QStringLiteral("Maria"), QStringLiteral("0917"));
    const QString first = addOrder({.customerId = maria, .balance = 500});
    UnpaidScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return nameOn(screen, first) == "Maria"; }));

    const QString nadia = addCustomer(QStringLiteral("Nadia"));
    // A customer and order added while the screen is open must appear with the right name.
    const QString second = addOrder({.customerId = nadia, .balance = 100});
    ASSERT_TRUE(waitUntil([&] { return nameOn(screen, second) == "Nadia"; }));
    EXPECT_TRUE(waitUntil([&] { return screen->customersLoaded(); }));

    db::CustomersCompanion renamed;
    renamed.name = QStringLiteral("Maria Santos");
    // Renaming in the database must reach the card that is already shown, while the other card
    // keeps its name.
    await(database().update(renamed, database().customers().id.eq(maria)));
    EXPECT_TRUE(waitUntil([&] { return nameOn(screen, first) == "Maria Santos"; }));
    EXPECT_EQ(nameOn(screen, second), "Nadia");
    EXPECT_FALSE(container->contains(customerListProvider));
}

// Only the orders drive the page: a failed read of their customers lists
// every order all the same, each card a walk-in customer without a phone.
TEST_F(UnpaidScreenTest, AFailedCustomerReadLeavesEveryCardAWalkInCustomer)
{
    signInWith(QStringLiteral("owner"));
    const QString maria = addCustomer(QStringLiteral("Maria"), QStringLiteral("0917"));
    const QString order = addOrder({.customerId = maria, .balance = 500});
    // Renaming the customers table makes every customer read fail, while the orders table still
    // works.
    await(database().customSelect(QStringLiteral("ALTER TABLE customers RENAME TO customers_gone")));
    UnpaidScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return screen->shownOrderIds() == QStringList{order}; }));
    EXPECT_EQ(nameOn(screen, order), "Walk-in Customer");
    // A walk-in card has no phone, so the SMS button only gives the no-phone message.
    sms(screen, order);
    EXPECT_EQ(snack(), "No phone number available for this customer.");
}

TEST_F(UnpaidScreenTest, NoActiveBranchIsAllPaid)
{
    // Two branches and none made active: the screen shows its empty state even though an order
    // with a balance exists.
    signInWith(QStringLiteral("owner"), 2);
    addOrder({.balance = 100});
    UnpaidScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("unpaidEmpty")) != nullptr; }));
    EXPECT_TRUE(screen->shownOrderIds().isEmpty());
}

TEST_F(UnpaidScreenTest, TheReminderLinkCarriesTheEncodedText)
{
    signInWith(QStringLiteral("owner"));
    const QString maria = addCustomer(QStringLiteral("María Cruz"), QStringLiteral("0917 555 0101"));
    const QString order = addOrder({.customerId = maria, .balance = 750, .orderNumber = QStringLiteral("QV-A-1")});
    UnpaidScreen *screen = show();
    sms(screen, order);

    ASSERT_EQ(launcher->opened.size(), 1u);
    const QUrl link = launcher->opened.front();
    EXPECT_EQ(link.scheme(), "sms");
    // The phone number goes into the link's path as stored, spaces included.
    EXPECT_EQ(link.path(), "0917 555 0101");
    // The body is the reminder text percent-encoded: spaces as %20, the accented name and the peso
    // sign as UTF-8 bytes. 750 hundredths shows as 7.50.
    EXPECT_EQ(link.query(QUrl::FullyEncoded),
              "body=Hi%20Mar%C3%ADa%20Cruz%2C%20this%20is%20a%20reminder%20from%20Quorvane.%20Your%20laundry%20order%20"
              "QV-A-1%20has%20an%20unpaid%20balance%20of%20%E2%82%B17.50.%20Thank%20you!");
    // 123456789 hundredths is shown as 1,234,567.89, with thousands separators.
    EXPECT_EQ(paymentReminderText(QStringLiteral("Ana"), QStringLiteral("N1"), 123456789),
              QString::fromUtf8("Hi Ana, this is a reminder from Quorvane. Your laundry order N1 has an unpaid "
                                "balance of ₱1,234,567.89. Thank you!"));
}

TEST_F(UnpaidScreenTest, CustomersWithoutAPhoneAndAMissingSmsApp)
{
    signInWith(QStringLiteral("owner"));
    // Three cases give no phone: a customer without one, a deleted customer (third argument true)
    // and a customer of another business. All three are still listed.
    const QString noPhone = addOrder({.customerId = addCustomer(QStringLiteral("Quiet")), .balance = 100});
    const QString deleted =
        addOrder({.customerId = addCustomer(QStringLiteral("Gone"), QStringLiteral("0917"), true), .balance = 100});
    const QString otherShop = addOrder(
        {.customerId = addCustomer(QStringLiteral("Elsewhere"), QStringLiteral("0917"), false, QStringLiteral("biz-x")),
         .balance = 100});
    const QString phoned = addOrder({.customerId = addCustomer(QStringLiteral("Phoned"), QStringLiteral("0918")),
                                     .balance = 100});
    UnpaidScreen *screen = show();
    ASSERT_TRUE(waitUntil([&] { return screen->shownOrderIds().size() == 4; }));

    for (const QString &order : {noPhone, deleted, otherShop}) {
        // The earlier snack is dismissed so snack() reads the message for this order, not the last
        // one.
        SnackBar *old = SnackBar::current(navigator.get());
        if (old)
            old->dismiss();
        sms(screen, order);
        EXPECT_EQ(snack(), "No phone number available for this customer.");
    }
    // The fake launcher records every link it is asked to open; none of the no-phone cases got
    // that far.
    EXPECT_TRUE(launcher->opened.empty());

    // With sms marked missing the launcher fails to open the link, and the screen shows the error
    // snack in red.
    launcher->missingSchemes.insert(QStringLiteral("sms"));
    sms(screen, phoned);
    EXPECT_EQ(snack(), "Could not open SMS app. This computer has no app for sms: links.");
    EXPECT_EQ(SnackBar::current(navigator.get())->background(), QColor::fromRgba(colors::red));
}

} // namespace
