// Draws the customer list, the details sheet and the QR dialog in both
// themes at 1280, 500 and 360 wide. The pictures go to QUORVANE_SHOTS_DIR
// when it is set.
#include "customers_screens_fixture.h"

#include "widgets/style/theme.h"
#include "support/screen_looks.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Renders the screens in each look, then restores the theme afterwards.
class CustomerRenderTest : public CustomerScreensTest {
protected:
    // Theme::apply(false) runs before the base teardown, so a theme a look switched to does not
    // carry into later tests.
    void TearDown() override
    {
        Theme::apply(false);
        CustomerScreensTest::TearDown();
    }

    // Builds a shop with two branches, the first active, and four customers. Maria has a long
    // name, a phone and a long address, Jun has only a last order date, one customer has no name
    // but a phone, and the last is Blue Door Laundromat. Maria gets an open order, a cancelled
    // one, a paid completed one with a release date and one owed in the second branch. Returns
    // Maria's id for the shots that open her details.
    QString seedShop()
    {
        signInShop(QStringLiteral("owner"), 2);
        container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
        const QDateTime day(QDate(2026, 3, 1), QTime(9, 0));
        const QString maria = seeds.customer({.name = QStringLiteral("Maria Santos dela Cruz-Villanueva"),
                                              .phone = QStringLiteral("0917 555 0101"),
                                              .address = QStringLiteral("Unit 12B, Tower 3, Greenfield Residences, "
                                                                        "1234 Shaw Boulevard, Mandaluyong City"),
                                              .at = day.addDays(3),
                                              .business = business});
        const QString jun = seeds.customer({.name = QStringLiteral("Jun Reyes"), .at = day.addDays(2), .business = business});
        db::CustomersCompanion visited;
        visited.lastOrderDate = QDateTime(QDate(2026, 2, 14), QTime(10, 0));
        await(database().update(visited, database().customers().id.eq(jun)));
        seeds.customer({.name = QString(), .phone = QStringLiteral("0918"), .at = day.addDays(1), .business = business});
        seeds.customer({.name = QStringLiteral("Blue Door Laundromat"), .at = day, .business = business});
        addOrder({.customerId = maria, .balance = 15000, .createdAt = day});
        addOrder({.customerId = maria, .status = QStringLiteral("cancelled"), .balance = 4000,
                  .createdAt = day.addDays(1)});
        const QString paid = addOrder({.customerId = maria, .status = QStringLiteral("completed"), .balance = 0,
                                       .createdAt = day.addDays(2)});
        db::OrdersCompanion release;
        release.releaseDate = std::optional<QDateTime>(day.addDays(4));
        // The release date is set by a separate update on the paid order once it exists.
        await(database().update(release, database().orders().id.eq(paid)));
        addOrder({.branchId = branchIds[1], .customerId = maria, .balance = 5000, .createdAt = day.addDays(3)});
        return maria;
    }

    // renderScreenLooks gets a builder that hosts a new list at each look's width and 800 high,
    // and the open callback that brings the screen to the state to draw. Each callback returns
    // false when it cannot reach that state.
    void shoot(const QString &name, const std::function<bool()> &open)
    {
        renderScreenLooks(navigator, name, [&](const Look &look) { showList(look.width, 800); }, open);
    }
};

// Every shot starts from the freshly hosted list, so each later shot opens Maria's details again
// itself.
TEST_F(CustomerRenderTest, ListDetailsAndQr)
{
    const QString maria = seedShop();
    shoot(QStringLiteral("customers"), [&] { return waitUntil([&] { return tile(maria) != nullptr; }); });
    shoot(QStringLiteral("customer_details"), [&] {
        // The list screen is read back from the navigator's home, since the callback is not given
        // it.
        CustomerListScreen *screen = navigator ? qobject_cast<CustomerListScreen *>(navigator->home()) : nullptr;
        return screen && openDetails(screen, maria) != nullptr;
    });
    shoot(QStringLiteral("customer_qr"), [&] {
        CustomerListScreen *screen = qobject_cast<CustomerListScreen *>(navigator->home());
        if (!openDetails(screen, maria))
            return false;
        if (!driver().click(QStringLiteral("showQrButton")))
            return false;
        return waitUntil([&] { return qrDialog() != nullptr; });
    });
    // The confirmation fits a 360 window, its Delete button in sight.
    shoot(QStringLiteral("customer_delete"), [&] {
        CustomerListScreen *screen = navigator ? qobject_cast<CustomerListScreen *>(navigator->home()) : nullptr;
        CustomerDetailsSheet *sheet = screen ? openDetails(screen, maria) : nullptr;
        if (!sheet)
            return false;
        // The delete action is triggered directly, and the shot then waits for the confirmation
        // dialog.
        sheet->findChild<QAction *>(QStringLiteral("deleteCustomerAction"))->trigger();
        return waitUntil([&] { return driver().inDialog(QStringLiteral("confirmDialog")) != nullptr; });
    });
    shoot(QStringLiteral("customer_add"), [&] {
        // Picks the same button the screen shows: the bar button above kWideAbove, and the
        // floating button at or below it.
        const bool wide = navigator->width() > CustomerListScreen::kWideAbove;
        if (!driver().click(wide ? QStringLiteral("addCustomerBarButton") : QStringLiteral("addCustomerFab")))
            return false;
        return driver().inDialog(QStringLiteral("customerFormSheet")) != nullptr;
    });
}

// With a signed-in shop and no customers, the list shows its empty message, and that state is
// drawn.
TEST_F(CustomerRenderTest, EmptyBookAndEmptyHistory)
{
    signInShop();
    shoot(QStringLiteral("customers_empty"), [&] { return driver().shows(QStringLiteral("noCustomersFound")); });
}

} // namespace
