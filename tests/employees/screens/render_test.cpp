// Draws the Employees screen, its add and hours sheets and the manage
// dialog in both themes at 1280, 500 and 360 wide. The pictures go to
// QUORVANE_SHOTS_DIR when it is set.
#include "employees_fixture.h"

#include "support/test_clock.h"
#include "widgets/style/theme.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Draws the screens from a fixture whose theme is set anew for each look.
class EmployeeRenderTest : public EmployeesTest {
protected:
    void TearDown() override
    {
        // The theme is set back to light, so a dark look does not carry into the next test.
        Theme::apply(false);
        EmployeesTest::TearDown();
    }

    void seedPeople()
    {
        // Long names and addresses are used to see how the cards wrap at narrow widths.
        const struct {
            const char *name;
            const char *role;
        } people[] = {
            {"Maria Santos dela Cruz-Villanueva Reyes", "manager"},
            {"Jun Reyes", "cashier"},
            {"Bea", "staff"},
            {"Dong Delivery Rider of the North District", "delivery"},
        };
        int n = 0;
        for (const auto &p : people) {
            // Bea was added here with a PIN: her address is the made-up one.
            const QString email = QString::fromUtf8(p.name) == QStringLiteral("Bea")
                ? offlineAccountEmail(QStringLiteral("5f0c7e52-8d7b-4c55-a0f2-6a3f29d1b7e4"))
                : QStringLiteral("%1-person%2@a-rather-long-domain-name.example.com").arg(business).arg(n + 1);
            ++n;
            // Ids are kept in seeding order: ids[0] is the manager and ids[1] the cashier.
            ids << seeds.user({.fullName = QString::fromUtf8(p.name),
                               .email = email,
                               .role = QString::fromLatin1(p.role),
                               .business = business});
        }
    }

    // Shows the list for each look, opens what `open` opens and draws it.
    void shoot(const QString &name, const std::function<bool(EmployeeListScreen *)> &open)
    {
        for (const Look &look : looks({360})) {
            Theme::apply(look.dark);
            // A new list screen is hosted for each look, because the navigator of the previous
            // look was reset.
            EmployeeListScreen *list = showList(look.width, 800);
            ASSERT_TRUE(waitUntil([&] { return !list->shownEmployeeIds().isEmpty(); }));
            ASSERT_TRUE(open(list)) << name.toStdString();
            settle();
            // The 1280 and 500 widths keep the look's own name; any other width, such as 360, is
            // named like "360_dark".
            const QString suffix = (look.width == 1280 || look.width == 500)
                ? look.name()
                : QStringLiteral("%1_%2").arg(look.width).arg(look.dark ? "dark" : "light");
            const QImage image = render(navigator.get(), name + QLatin1Char('_') + suffix);
            ASSERT_FALSE(image.isNull());
            // The open sheet or dialog is taken down and the navigator dropped, so the next look
            // starts from an empty screen.
            if (auto *overlay = ModalOverlay::current(navigator.get()))
                overlay->dismiss();
            navigator->popToHome();
            navigator.reset();
            settle();
        }
    }

    QStringList ids;
};

} // namespace

TEST_F(EmployeeRenderTest, OfflineListSheetsAndDialog)
{
    business = signInLocal(QStringLiteral("owner"));
    seedPeople();
    ScopedClock clock(QDateTime(QDate(2026, 3, 18), QTime(15, 0)));
    const QDateTime day(QDate(2026, 3, 18), QTime(8, 0));
    // The manager worked 08:00 to 14:25 today and 08:00 to 19:59 the day before, and has been
    // clocked in since 14:30; with the clock at 15:00 that open shift is 30 minutes old.
    addShift(ids[0], day, day.addSecs(6 * 3600 + 25 * 60));
    addShift(ids[0], day.addDays(-1), day.addDays(-1).addSecs(11 * 3600 + 59 * 60));
    addShift(ids[0], day.addSecs(6 * 3600 + 30 * 60), std::nullopt);

    shoot(QStringLiteral("employees"), [](EmployeeListScreen *) { return true; });
    shoot(QStringLiteral("employee_add_offline"), [&](EmployeeListScreen *) { return openAddSheet() != nullptr; });
    shoot(QStringLiteral("employee_hours"), [&](EmployeeListScreen *list) {
        list->openHours(ids[0]);
        return waitUntil([&] { return driver().inDialog("hoursTotal") != nullptr; });
    });
    shoot(QStringLiteral("employee_manage"), [&](EmployeeListScreen *list) {
        list->openManage(ids[0]);
        return waitUntil([&] { return dialogOpen("manageEmployeeDialog"); });
    });
    shoot(QStringLiteral("employee_confirm"), [&](EmployeeListScreen *list) {
        // The confirmation is opened for the cashier's row, taken from the provider's settled
        // list.
        for (const EmployeeDto &row : employees())
            if (row.userId == ids[1])
                list->confirmAction(row, EmployeeAction::remove);
        return waitUntil([&] { return dialogOpen("confirmEmployeeActionDialog"); });
    });
}

TEST_F(EmployeeRenderTest, CloudListAndAddSheet)
{
    // The owner's account id also serves as the business id.
    const QString owner = signInCloudOwner();
    const QString north = addBranch(owner, QStringLiteral("North Avenue Branch"));
    server->seedRows(QStringLiteral("branches"),
                     json{{"id", north.toStdString()}, {"name", "North Avenue Branch"}, {"business_id", owner.toStdString()}});
    addBranch(owner, QStringLiteral("South"));
    // Mia is a member assigned to the North branch; Sam has no branch.
    cloudMember("mia@example.com", "Mia Manager", "manager", north);
    cloudMember("sam@example.com", "Sam Staff", "staff");
    shoot(QStringLiteral("employees_cloud"), [](EmployeeListScreen *) { return true; });
    shoot(QStringLiteral("employee_add_cloud"), [&](EmployeeListScreen *) { return openAddSheet() != nullptr; });
    // The branch dialog is opened for Sam's row.
    shoot(QStringLiteral("employee_branch"), [&](EmployeeListScreen *list) {
        for (const EmployeeDto &row : employees())
            if (row.fullName == "Sam Staff")
                list->changeBranch(row);
        return waitUntil([&] { return dialogOpen("assignBranchDialog"); });
    });
}
