// The customer list: search, the unpaid pill and the last order date, the
// two layouts and the add sheet.
#include "customers_screens_fixture.h"

#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"

#include <QLineEdit>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Adds to the shared screen fixture a way to read one named part of a customer's tile as text.
class CustomerListTest : public CustomerScreensTest {
protected:
    // Finds the child with the given object name inside the customer's shown tile and returns its
    // text. If there is no such tile or no such child, it returns an empty string, so a missing
    // pill reads the same as an empty one.
    QString tileText(const QString &customerId, const QString &name) const
    {
        QWidget *t = tile(customerId);
        if (!t)
            return {};
        // ElidedLabel is looked up first so that a long name or phone is compared in full rather
        // than as the shortened text that is drawn.
        if (auto *elided = t->findChild<ElidedLabel *>(name))
            return elided->fullText();
        auto *label = t->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
};

// Seeds three live customers a day apart and one deleted one, which must never be listed. In the
// cases, "wash" and "WASH" find only Quick, because the name matches in any case. "09" finds both
// phones that start with it, and Ana has no phone. "555 " still matches because the space is part
// of "0917 555 0101". "wash " matches nothing, since "Wash" is followed by "room". "re" finds only
// "Ana Reyes". The empty text brings back the whole list.
TEST_F(CustomerListTest, SearchFindsNamesInAnyCaseAndPhonesAsTyped)
{
    signInShop();
    const QDateTime day(QDate(2026, 3, 1), QTime(9, 0));
    const QString quick = seeds.customer({.name = QStringLiteral("Quick Washroom Supply"),
                                          .phone = QStringLiteral("0917 555 0101"),
                                          .at = day,
                                          .business = business});
    const QString ana = seeds.customer({.name = QStringLiteral("Ana Reyes"), .at = day.addDays(1), .business = business});
    const QString ben = seeds.customer(
        {.name = QStringLiteral("Ben Lim"), .phone = QStringLiteral("0918 222"), .at = day.addDays(2), .business = business});
    seeds.customer({.name = QStringLiteral("Gone Wash"), .deleted = true, .business = business});

    CustomerListScreen *screen = showList();
    // The list fills in asynchronously, so the test waits for the three rows before it compares
    // their order.
    ASSERT_TRUE(waitUntil([&] { return screen->shownCustomerIds().size() == 3; }));
    // The list is sorted by the seeded time: Ben (day + 2), Ana (day + 1), then Quick (day).
    EXPECT_EQ(screen->shownCustomerIds(), (QStringList{ben, ana, quick})) << "newest first";

    const std::vector<std::pair<QString, QStringList>> cases{
        {QStringLiteral("wash"), {quick}},
        {QStringLiteral("WASH"), {quick}},
        {QStringLiteral("09"), {ben, quick}},
        {QStringLiteral("555 "), {quick}},
        {QStringLiteral("wash "), {}},
        {QStringLiteral("re"), {ana}},
        {QString(), {ben, ana, quick}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(driver().type(QStringLiteral("customerSearch"), text));
        EXPECT_EQ(screen->shownCustomerIds(), expected);
        // The empty-result message is expected exactly when a case matches no customer.
        EXPECT_EQ(driver().shows(QStringLiteral("noCustomersFound")), expected.isEmpty());
    }
}

// There are two branches and the first is active. Blue Door owes 3000 + 2000 in the active branch,
// and its cancelled 5000 is left out, so the pill reads ₱50.00. "Blue  Door" owes 900 only in the
// second branch, so it gets no pill and shows its last order date instead. Cora's phone is only
// spaces and is shown as no phone.
TEST_F(CustomerListTest, TilesShowThePillOrTheLastOrderDateAndTheInitials)
{
    signInShop(QStringLiteral("owner"), 2);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    const QString owes = seeds.customer({.name = QStringLiteral("Blue Door"), .phone = QStringLiteral("0917"),
                                         .business = business});
    // The doubled space between the words makes the initials a single "B", as the rules test below
    // also expects.
    const QString regular = seeds.customer({.name = QStringLiteral("Blue  Door"), .business = business});
    const QString blank = seeds.customer({.name = QStringLiteral("Cora"), .phone = QStringLiteral("  "), .business = business});
    db::CustomersCompanion visited;
    visited.lastOrderDate = QDateTime(QDate(2026, 2, 14), QTime(10, 0));
    // The last order date is written straight into the customer row, so the tile's date comes from
    // the row and not from an order.
    await(database().update(visited, database().customers().id.eq(regular)));
    addOrder({.customerId = owes, .balance = 3000});
    addOrder({.customerId = owes, .balance = 2000});
    addOrder({.customerId = owes, .status = QStringLiteral("cancelled"), .balance = 5000});
    addOrder({.branchId = branchIds[1], .customerId = regular, .balance = 900});

    CustomerListScreen *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(owes) && tile(regular); }));
    EXPECT_EQ(tileText(owes, QStringLiteral("customerUnpaidPill")), QString::fromUtf8("₱50.00"));
    // Besides the pill text, the tile carries a boolean "owes" property, which is checked here and
    // again after paying.
    EXPECT_TRUE(tile(owes)->property("owes").toBool());
    EXPECT_EQ(tileText(owes, QStringLiteral("customerAvatar")), "BD");
    EXPECT_EQ(tileText(owes, QStringLiteral("customerPhone")), "0917");

    EXPECT_EQ(tileText(regular, QStringLiteral("customerUnpaidPill")), QString()) << "owed in another branch only";
    EXPECT_FALSE(tile(regular)->property("owes").toBool());
    EXPECT_EQ(tileText(regular, QStringLiteral("customerLastOrder")), "02/14/2026");
    EXPECT_EQ(tileText(regular, QStringLiteral("customerAvatar")), "B");
    EXPECT_EQ(tileText(regular, QStringLiteral("customerPhone")), "No phone number");
    // Cora's tile is waited for on its own, because the wait above covered only the first two
    // tiles.
    ASSERT_TRUE(waitUntil([&] { return tile(blank); }));
    EXPECT_EQ(tileText(blank, QStringLiteral("customerPhone")), "No phone number") << "blank is no phone";

    // Paying the open orders off takes the pill away at once.
    db::OrdersCompanion paid;
    // Setting every balance of Blue Door to zero must clear its pill on the screen already shown,
    // which shows that the list follows order writes.
    paid.balance = qint64(0);
    await(database().update(paid, database().orders().customerId.eq(owes)));
    EXPECT_TRUE(waitUntil([&] { return tile(owes) && !tile(owes)->property("owes").toBool(); }));
    (void)screen;
}

// The wide layout starts strictly above 600 pixels: 600 is still narrow and 601 is wide. Wide
// shows the add button in the bar, narrow shows the floating button, and each width shows exactly
// one of the two.
TEST_F(CustomerListTest, WideOnlyAbove600Pixels)
{
    signInShop();
    seeds.customer({.business = business});
    const std::vector<std::pair<int, bool>> cases{{600, false}, {601, true}, {360, false}, {1280, true}};
    for (const auto &[width, wide] : cases) {
        SCOPED_TRACE(width);
        // Each width hosts a new screen, so every case lays out from scratch.
        CustomerListScreen *screen = showList(width);
        EXPECT_EQ(screen->isWide(), wide);
        EXPECT_EQ(driver().shows(QStringLiteral("addCustomerBarButton")), wide);
        EXPECT_EQ(driver().shows(QStringLiteral("addCustomerFab")), !wide);
    }
}

// The screen is hosted 500 wide, so adding goes through the floating button. A name of only spaces
// is refused with a field error and queues nothing. A padded name is then trimmed to "Carla Diaz",
// the blank phone and the untouched address are both stored as empty text rather than NULL, and
// one CREATE is queued for the new row.
TEST_F(CustomerListTest, TheAddSheetRefusesABlankNameAndQueuesTheNewCustomer)
{
    signInShop();
    seeds.customer({.name = QStringLiteral("Older"), .at = QDateTime(QDate(2026, 1, 1), QTime(8, 0)),
                    .business = business});
    CustomerListScreen *screen = showList(500);
    ASSERT_TRUE(driver().click(QStringLiteral("addCustomerFab")));
    ASSERT_TRUE(driver().inDialog(QStringLiteral("customerFormSheet")));
    EXPECT_EQ(driver().textOf(QStringLiteral("customerFormTitle")), "Add New Customer");

    ASSERT_TRUE(driver().type(QStringLiteral("customerNameField"), QStringLiteral("   ")));
    ASSERT_TRUE(driver().click(QStringLiteral("customerSaveButton")));
    EXPECT_EQ(driver().inDialog<AppInput>(QStringLiteral("customerNameField"))->errorText(), "Please enter a name");
    EXPECT_TRUE(queue().empty());

    ASSERT_TRUE(driver().type(QStringLiteral("customerNameField"), QStringLiteral(" Carla Diaz ")));
    ASSERT_TRUE(driver().type(QStringLiteral("customerPhoneField"), QStringLiteral("  ")));
    ASSERT_TRUE(driver().click(QStringLiteral("customerSaveButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Customer added successfully")));
    EXPECT_EQ(driver().snackKind(), SnackKind::success);
    // A successful save closes the sheet, so no dialog remains.
    EXPECT_EQ(driver().dialog(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return screen->shownCustomerIds().size() == 2; }));
    // The new customer is newer than "Older", so it is first in the list.
    const QString added = screen->shownCustomerIds().front();
    const auto stored = storedCustomer(added);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Carla Diaz");
    EXPECT_EQ(stored->phone, std::optional<QString>(QString()));
    EXPECT_EQ(stored->address, std::optional<QString>(QString()));
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].recordId, added);
}

// A trigger aborts every insert into customers with "disk is full", so the save fails inside the
// database. The error snack starts with the fixed prefix and carries the database message. The
// sheet stays open with the typed name, the list stays empty and nothing is queued.
TEST_F(CustomerListTest, AFailedAddShowsARedSnackBarAndKeepsTheSheet)
{
    signInShop();
    CustomerListScreen *screen = showList();
    // customSelect runs the CREATE TRIGGER statement on the same database that the screen writes
    // to.
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_customers BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    // At the default width of 1280 the screen is wide, so the bar button is used.
    ASSERT_TRUE(driver().click(QStringLiteral("addCustomerBarButton")));
    ASSERT_TRUE(driver().type(QStringLiteral("customerNameField"), QStringLiteral("Carla")));
    ASSERT_TRUE(driver().click(QStringLiteral("customerSaveButton")));
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to add customer: ")));
    EXPECT_TRUE(driver().snack().contains(QStringLiteral("disk is full"))) << driver().snack().toStdString();
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    ASSERT_TRUE(driver().inDialog<AppInput>(QStringLiteral("customerNameField")));
    EXPECT_EQ(driver().inDialog<AppInput>(QStringLiteral("customerNameField"))->text(), "Carla");
    EXPECT_TRUE(screen->shownCustomerIds().isEmpty());
    EXPECT_TRUE(queue().empty());
}

} // namespace
