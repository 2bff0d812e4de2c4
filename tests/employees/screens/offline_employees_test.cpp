// The Employees screen in a session on this computer: the local users, the
// chips, adding a PIN user, role changes and removal, and the hours sheet.
#include "employees_fixture.h"

#include "support/test_clock.h"

#include <QTabBar>

using namespace qv;
using namespace qv::test;

namespace {

// Adds a shop signed in on this computer with three more local users and one user of another
// business, keeping their ids so the tests can compare the list's order and contents against them.
class OfflineEmployeesTest : public EmployeesTest {
protected:
    // The signed-in owner ("Ana Cruz") and three more people of the shop.
    void seedShop(const QString &viewerRole = QStringLiteral("owner"))
    {
        // The viewer's role decides what the screen offers, and the business id returned here is
        // what person() builds e-mail addresses from, so it has to be set before the other users
        // are seeded.
        business = signInLocal(viewerRole);
        manager = person("Mia Manager", "manager");
        cashier = person("Carl Cashier", "cashier");
        staff = person("Sam Staff", "staff");
        // This user belongs to "another-shop", so every count of four cards in the tests also
        // shows that users of other businesses stay out of the list.
        seeds.user({.fullName = QStringLiteral("Elsewhere"), .email = business + QStringLiteral("-else@example.com"),
                    .role = QStringLiteral("staff"), .business = QStringLiteral("another-shop")});
    }

    // Another local user of the shop.
    QString person(const QString &fullName, const QString &role)
    {
        return seeds.user({.fullName = fullName,
                           .email = business + QLatin1Char('-') + fullName.section(QLatin1Char(' '), 0, 0) + "@example.com",
                           .role = role,
                           .business = business});
    }

    // Ids returned by the seeding, set anew by each call to seedShop.
    QString manager;
    QString cashier;
    QString staff;
};

} // namespace

TEST_F(OfflineEmployeesTest, ListsTheShopsLocalUsersUnderMainBranchWithRoleChipsOnly)
{
    seedShop();
    auto *list = showList();
    // The default order follows the full names: Ana Cruz (the viewer, userId), Carl Cashier, Mia
    // Manager, Sam Staff.
    EXPECT_EQ(list->shownEmployeeIds(), (QStringList{userId, cashier, manager, staff}));
    for (const QString &id : list->shownEmployeeIds()) {
        EXPECT_EQ(cardText(id, "branchTag"), "Main Branch");
        EXPECT_EQ(cardText(id, "activeBadge"), "Active");
    }
    EXPECT_EQ(cardText(cashier, "roleTag"), "Cashier");
    // Cashier has no chip of its own, although cashiers are listed.
    EXPECT_EQ(list->chipLabels(), (QStringList{"All Roles", "Owners", "Managers", "Staff", "Delivery"}));
    EXPECT_TRUE(find(QStringLiteral("addEmployeeFab"))->isVisible());

    list->tapChip("Managers");
    EXPECT_EQ(list->shownEmployeeIds(), QStringList{manager});
    // Tapping the chip that is already selected clears it, which brings back the default filters.
    list->tapChip("Managers"); // selected: back to everyone
    EXPECT_EQ(list->filters(), EmployeeFilters{});
    EXPECT_EQ(list->shownEmployeeIds().size(), 4);

    list->setSort(EmployeeSort::roleAsc);
    // Sorting by role code ascending gives cashier, manager, owner, staff.
    EXPECT_EQ(list->shownEmployeeIds(), (QStringList{cashier, manager, userId, staff}));
    list->tapChip("Delivery");
    // Nobody has the delivery role yet, so the empty state shows.
    EXPECT_TRUE(driver().shows("noEmployeesFound"));
}

TEST_F(OfflineEmployeesTest, OnlyOwnersAddAndOnlyOwnersAndManagersSeeHours)
{
    const struct {
        const char *role;
        bool adds;
        bool hours;
    } cases[] = {{"owner", true, true}, {"manager", false, true}, {"cashier", false, false}};
    for (const auto &c : cases) {
        // Each pass signs in again and seeds a fresh shop, so `staff` is this pass's user.
        seedShop(QString::fromLatin1(c.role));
        showList();
        SCOPED_TRACE(c.role);
        EXPECT_EQ(find(QStringLiteral("addEmployeeFab"))->isVisible(), c.adds);
        // card(staff) is dereferenced, so the staff card has to be visible for every viewer role.
        EXPECT_EQ(card(staff)->findChild<QWidget *>("viewHoursButton") != nullptr, c.hours);
    }
}

TEST_F(OfflineEmployeesTest, AddingAPinUserStoresThePinHashed)
{
    seedShop();
    auto *list = showList();
    ui::EmployeeAddSheet *sheet = openAddSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isOffline());
    // The offline sheet asks for a name and a PIN only: no e-mail field and no password field.
    EXPECT_FALSE(driver().inDialog("employeeEmailField"));
    EXPECT_FALSE(driver().inDialog("ownPasswordField"));

    // Refused as typed: nothing is written and the sheet stays.
    const struct {
        const char *name;
        const char *pin;
    } refused[] = {{"  ", "1234"}, {"Rey", "123"}, {"Rey", "12a4"}, {"Rey", "12345"}};
    for (const auto &c : refused) {
        // The previous pass left the same message up, so it is taken away first; otherwise the
        // check below could pass on the old bar.
        clearSnack();
        ASSERT_TRUE(driver().type("employeeNameField", QString::fromLatin1(c.name)));
        ASSERT_TRUE(driver().type("employeePinField", QString::fromLatin1(c.pin)));
        ASSERT_TRUE(driver().click("createEmployeeButton"));
        EXPECT_EQ(snack(), "Name and 4-digit PIN are required") << c.name << "/" << c.pin;
        EXPECT_TRUE(driver().dialog());
    }
    // No refused attempt wrote a row: the list still holds the four seeded people.
    EXPECT_EQ(employees().size(), 4u);

    // The spaces around the name and the PIN are trimmed: the row is later found as "Rey Rider",
    // and " 0427 " is accepted as a PIN.
    ASSERT_TRUE(driver().type("employeeNameField", "  Rey Rider "));
    chooseRole("delivery");
    ASSERT_TRUE(driver().type("employeePinField", " 0427 "));
    ASSERT_TRUE(driver().click("createEmployeeButton"));
    ASSERT_TRUE(driver().waitForSnack("Offline employee created successfully!"));
    EXPECT_FALSE(driver().dialog());

    std::optional<EmployeeDto> added;
    // The wait ends only once the provider has the new row and the screen shows its card, so
    // card(added->userId) below finds a widget.
    ASSERT_TRUE(waitUntil([&] {
        for (const EmployeeDto &row : employees())
            if (row.fullName == "Rey Rider")
                added = row;
        return added.has_value() && list->shownEmployeeIds().contains(added->userId);
    }));
    const std::optional<db::User> stored = storedUser(added->userId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->role, "delivery");
    EXPECT_EQ(stored->businessId, business);
    EXPECT_TRUE(stored->email.startsWith("offline_"));
    // The made-up address only fills the column: the card shows none, while
    // a user with a real one keeps it.
    EXPECT_EQ(card(added->userId)->findChild<QWidget *>("employeeEmail"), nullptr);
    EXPECT_EQ(cardText(manager, "employeeEmail"), business + "-Mia@example.com");
    ASSERT_TRUE(stored->pinCode);
    // The PIN is not stored as typed; it is kept in the current hash format and still verifies
    // against "0427".
    EXPECT_NE(*stored->pinCode, "0427");
    EXPECT_FALSE(PinHash::isLegacy(*stored->pinCode));
    EXPECT_TRUE(PinHash::verify("0427", *stored->pinCode));
    EXPECT_TRUE(stored->isActive);
}

TEST_F(OfflineEmployeesTest, AddingIsRefusedInsideTheOperationForNonOwners)
{
    // The notifier is called directly, with no screen, so the refusal comes from the operation
    // itself and not from the hidden add button.
    seedShop(QStringLiteral("manager"));
    auto *notifier = container->notifier(employeeNotifierProvider);
    try {
        await(notifier->addOfflineEmployee("Rey", "staff", "1234"));
        FAIL() << "a manager added an employee";
    } catch (const EmployeeRefusal &e) {
        EXPECT_STREQ(e.what(), "Only business owners can add employees.");
    }
    EXPECT_EQ(employees().size(), 4u);
}

TEST_F(OfflineEmployeesTest, OwnerPromotesDemotesAndRemovesWithoutPassword)
{
    seedShop();
    auto *list = showList();
    ASSERT_TRUE(driver().click(card(cashier)));
    ASSERT_TRUE(dialogOpen("manageEmployeeDialog"));
    // A cashier's entries offer promotion; once the cashier is a manager, the entry becomes
    // demotion.
    EXPECT_EQ(manageEntries(), (QStringList{"Promote to Manager", "Remove from Business"}));
    ASSERT_TRUE(driver().click("Promote to Manager"));
    ASSERT_TRUE(waitUntil([&] { return dialogOpen("confirmEmployeeActionDialog"); }));
    EXPECT_EQ(driver().textOf("dialogMessage"), "This will change Carl Cashier's role to MANAGER.");
    // Offline the confirmation asks for no password.
    EXPECT_FALSE(driver().inDialog("confirmPasswordField"));
    ASSERT_TRUE(driver().click("confirmButton"));
    ASSERT_TRUE(driver().waitForSnack("Role updated successfully"));
    EXPECT_EQ(storedUser(cashier)->role, "manager");

    // The card is rebuilt after the role change, so the test waits for the new role tag before
    // tapping it again.
    ASSERT_TRUE(waitUntil([&] { return cardText(cashier, "roleTag") == "Manager"; }));
    ASSERT_TRUE(driver().click(card(cashier)));
    EXPECT_EQ(manageEntries(), (QStringList{"Demote to Staff", "Remove from Business"}));
    // The demotion shows the same snack text, so the old bar is taken away first for the next wait
    // to see a new one.
    clearSnack();
    ASSERT_TRUE(driver().click("Demote to Staff"));
    ASSERT_TRUE(waitUntil([&] { return dialogOpen("confirmEmployeeActionDialog"); }));
    ASSERT_TRUE(driver().click("confirmButton"));
    ASSERT_TRUE(driver().waitForSnack("Role updated successfully"));
    // Demoting a manager gives the staff role, not the cashier role the user had before.
    EXPECT_EQ(storedUser(cashier)->role, "staff");

    ASSERT_TRUE(driver().click(card(staff)));
    ASSERT_TRUE(driver().click("Remove from Business"));
    ASSERT_TRUE(waitUntil([&] { return dialogOpen("confirmEmployeeActionDialog"); }));
    EXPECT_EQ(driver().textOf("dialogTitle"), "Remove Employee?");
    EXPECT_EQ(driver().textOf("dialogMessage"), "This will revoke Sam Staff's access to your business.");
    ASSERT_TRUE(driver().click("Remove"));
    ASSERT_TRUE(driver().waitForSnack("Employee removed"));
    // Removal deletes the local user row itself, rather than only marking it.
    EXPECT_FALSE(storedUser(staff));
    ASSERT_TRUE(waitUntil([&] { return !list->shownEmployeeIds().contains(staff); }));
}

TEST_F(OfflineEmployeesTest, CardsThatDoNotOpenTheDialogAndAManagersEntries)
{
    seedShop(QStringLiteral("manager"));
    // A second owner of the same shop, seeded after sign-in so it belongs to the viewer's
    // business.
    const QString owner = person("Olga Owner", "owner");
    auto *list = showList();
    // The owner's and other managers' cards, and the viewer's own, do not
    // react to a tap.
    for (const QString &id : {owner, manager, userId}) {
        ASSERT_TRUE(driver().click(card(id)));
        EXPECT_FALSE(driver().dialog());
    }
    // Reached anyway, the dialog says why it does not open.
    await(list->openManage(manager));
    EXPECT_EQ(snack(), "As a manager, you can only manage staff members.");
    EXPECT_FALSE(driver().dialog());

    ASSERT_TRUE(driver().click(card(staff)));
    // For a staff member, a manager gets only removal and no role change.
    EXPECT_EQ(manageEntries(), QStringList{"Remove from Business"});
    ASSERT_TRUE(driver().click("Close"));

    // A manager's role change is refused by the operation itself.
    const EmployeeDto row{staff, "Sam Staff", "sam@example.com", "staff", std::nullopt, QStringLiteral("Main Branch")};
    try {
        // The operation refuses a manager's promotion even when called without the dialog.
        await(container->notifier(employeeNotifierProvider)->applyAction(row, EmployeeAction::promote, {}));
        FAIL() << "a manager promoted someone";
    } catch (const EmployeeRefusal &e) {
        EXPECT_STREQ(e.what(), "Only business owners can change roles.");
    }
    EXPECT_EQ(storedUser(staff)->role, "staff");
}

// Now is Wednesday 2026-03-18 02:00.
TEST_F(OfflineEmployeesTest, HoursByPeriodWithStrictStartsAndOpenShifts)
{
    seedShop();
    // Clock::now() is pinned at Wednesday 02:00, so each period start below comes from that
    // moment.
    ScopedClock clock(QDateTime(QDate(2026, 3, 18), QTime(2, 0)));
    const QDateTime today(QDate(2026, 3, 18), QTime(0, 0));
    // An open shift that began at 22:00 the day before and has no clock-out.
    const QString openSinceYesterday = addShift(staff, today.addSecs(-2 * 3600), std::nullopt);
    // Starts exactly at 00:00:00 and lasts 59 min 59 s; the daily list leaves it out because the
    // start must come strictly after the day begins.
    const QString atMidnight = addShift(staff, today, today.addSecs(3599));
    // From 00:00:01 to 01:00:00, that is 59 min 59 s.
    const QString first = addShift(staff, today.addSecs(1), today.addSecs(3600));
    const QString second = addShift(staff, today.addSecs(1800), today.addSecs(1800 + 3599));
    // Two hours the day before, recorded under another business id.
    const QString otherShop = addShift(staff, today.addSecs(-14 * 3600), today.addSecs(-12 * 3600), "another-shop");
    // Two hours starting six days and 23 hours before today's midnight: outside the weekly list,
    // inside the bi-weekly and monthly ones.
    const QString eightDays = addShift(staff, today.addSecs(-7 * 24 * 3600 + 3600), today.addSecs(-7 * 24 * 3600 + 3 * 3600));
    // The cashier's shift must never show in the staff member's hours.
    addShift(cashier, today.addSecs(600), today.addSecs(1200));

    const struct {
        DurationFilter filter;
        QStringList ids;
        const char *total;
    } cases[] = {
        // Two shifts of 59 min 59 s; the one at 00:00:00 sharp is not after the start.
        {DurationFilter::daily, {second, first}, "1h 58m"},
        // The open shift is listed and adds nothing; another business's counts.
        {DurationFilter::weekly, {second, first, atMidnight, openSinceYesterday, otherShop}, "4h 57m"},
        // Seven days and an hour back is only in the bi-weekly list.
        {DurationFilter::biWeekly, {second, first, atMidnight, openSinceYesterday, otherShop, eightDays}, "6h 57m"},
        {DurationFilter::monthly, {second, first, atMidnight, openSinceYesterday, otherShop, eightDays}, "6h 57m"},
    };
    showList();
    screen()->openHours(staff);
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    auto *sheet = driver().dialog()->findChild<ui::EmployeeHoursSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(driver().textOf("hoursEmployeeName"), "Sam Staff");
    for (const auto &c : cases) {
        SCOPED_TRACE(durationFilterLabel(c.filter).toStdString());
        // The tab index equals the filter's enum value.
        EXPECT_EQ(sheet->tabs()->tabText(int(c.filter)), durationFilterLabel(c.filter));
        std::vector<db::Shift> rows;
        ASSERT_TRUE(waitUntil([&] {
            // The test reads the same provider key the sheet uses, with the period start taken
            // from the pinned clock, and waits for a loaded value; the ids come back newest
            // clock-in first.
            const auto value = container->read(employeeHoursProvider({staff, c.filter, periodStart(c.filter, Clock::now())}));
            if (value.hasValue())
                rows = value.value();
            return value.hasValue() && !value.isLoading();
        }));
        QStringList ids;
        for (const db::Shift &shift : rows)
            ids << shift.id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_TRUE(waitUntil([&] { return sheet->totalText(c.filter) == QLatin1String(c.total); }))
            << sheet->totalText(c.filter).toStdString();
    }

    // The open shift's card: 0h above 0m and no clock-out.
    sheet->tabs()->setCurrentIndex(int(DurationFilter::weekly));
    settle();
    QWidget *openCard = nullptr;
    for (auto *c : sheet->findChildren<QWidget *>("hoursShiftCard"))
        if (c->property("shiftId").toString() == openSinceYesterday)
            openCard = c;
    ASSERT_TRUE(openCard);
    EXPECT_EQ(ScreenDriver::textOf(openCard->findChild<QWidget *>("shiftHours")), "0h");
    EXPECT_EQ(ScreenDriver::textOf(openCard->findChild<QWidget *>("shiftMinutes")), "0m");
    EXPECT_EQ(ScreenDriver::textOf(openCard->findChild<QWidget *>("shiftOut")), "Out: --");
    // The clock-in at 22:00 on the day before shows in 12-hour time, dated Tuesday.
    EXPECT_EQ(ScreenDriver::textOf(openCard->findChild<QWidget *>("shiftIn")), "In: 10:00 PM");
    EXPECT_EQ(ScreenDriver::textOf(openCard->findChild<QWidget *>("shiftDate")), "Tue, Mar 17, 2026");
}

TEST_F(OfflineEmployeesTest, HoursOfSomeoneWithoutShiftsSayNone)
{
    seedShop();
    showList();
    screen()->openHours(manager);
    // The manager has no shifts at all, so the sheet shows its empty text.
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog("hoursEmpty") != nullptr; }));
    EXPECT_EQ(ScreenDriver::textOf(driver().inDialog("hoursEmpty")), "No shifts recorded for this period.");
}
