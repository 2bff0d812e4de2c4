// The navigation table: who sees which entry on each surface.
#include "screens/frame/more_screen.h"
#include "screens/frame/nav_entries.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;

namespace {

// The titles in the order navEntries gives them for that surface and role.
QStringList titles(NavSurface surface, UserRole role)
{
    QStringList list;
    for (const NavEntry &entry : navEntries(surface, role))
        list << entry.title;
    return list;
}

// The sidebar shows the tab entries first, then the sidebar's own entries.
QStringList sidebar(UserRole role)
{
    return titles(NavSurface::tab, role) + titles(NavSurface::sidebar, role);
}

} // namespace

TEST(NavEntriesTest, SidebarEntriesPerRole)
{
    // All sixteen entries; the first four come from the tab surface.
    const QStringList all{"Dashboard",       "Orders",        "Customers",        "More",           "Shifts",
                          "Inventory",       "Expenses",      "Services & Prices", "Analytics",     "Reports",
                          "Employees",       "Branch Management", "SMS Templates", "My Account",    "Backup & Restore",
                          "Activity Logs"};
    // A manager sees all but branch management, backup and activity logs.
    QStringList manager = all;
    manager.removeAll("Branch Management");
    manager.removeAll("Backup & Restore");
    manager.removeAll("Activity Logs");
    // Cashier and staff share one list.
    const QStringList counter{"Dashboard", "Orders", "Customers", "More", "Shifts", "My Account"};
    struct Case {
        UserRole role;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {UserRole::owner, all},
        {UserRole::manager, manager},
        {UserRole::cashier, counter},
        {UserRole::staff, counter},
        {UserRole::delivery, {"Delivery", "More", "Shifts", "My Account"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.role).toStdString());
        EXPECT_EQ(sidebar(c.role), c.expected);
    }
    // Guards the lists themselves, so a dropped name cannot slip through.
    EXPECT_EQ(all.size(), 16);
    EXPECT_EQ(manager.size(), 13);
}

TEST(NavEntriesTest, AnUnknownOrMissingRoleIsStaff)
{
    // Only exact lowercase role names are known: "Owner" with a capital, "admin", "rider" and the
    // empty text all become staff.
    for (const QString text : {"", "admin", "Owner", "rider"})
        EXPECT_EQ(roleOf(text), UserRole::staff) << text.toStdString();
    EXPECT_EQ(roleOf("delivery"), UserRole::delivery);
}

TEST(NavEntriesTest, MoreTilesAndSettingsEntriesPerRole)
{
    struct Case {
        UserRole role;
        QStringList tiles;
        QStringList settings;
    };
    const QStringList allTiles{"Delivery Board", "Shifts",        "Inventory",  "Expenses", "Services",
                               "Analytics",      "Employees",     "Branches",   "SMS Templates", "My Account",
                               "Settings",       "Backup",        "Activity Logs"};
    // Owner and manager get the two extra settings entries; the other roles get only printer and
    // app settings.
    const QStringList adminSettings{"Shop Profile", "Receipt Settings", "Printer Settings", "App Settings"};
    const QStringList plainSettings{"Printer Settings", "App Settings"};
    const std::vector<Case> cases{
        {UserRole::owner, allTiles, adminSettings},
        {UserRole::manager,
         {"Delivery Board", "Shifts", "Inventory", "Expenses", "Services", "Analytics", "Employees", "SMS Templates",
          "My Account", "Settings"},
         adminSettings},
        {UserRole::delivery, {"Delivery Board", "Shifts", "My Account", "Settings"}, plainSettings},
        {UserRole::cashier, {"Shifts", "My Account", "Settings"}, plainSettings},
        {UserRole::staff, {"Shifts", "My Account", "Settings"}, plainSettings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.role).toStdString());
        EXPECT_EQ(titles(NavSurface::more, c.role), c.tiles);
        EXPECT_EQ(titles(NavSurface::settings, c.role), c.settings);
    }
}

TEST(NavEntriesTest, EveryEntryOpensANamedScreen)
{
    for (const NavEntry &entry : navEntries()) {
        if (entry.surface == NavSurface::tab) {
            // Tab entries carry a tab index instead of a screen, and it is never 3.
            EXPECT_TRUE(entry.tab == 0 || entry.tab == 1 || entry.tab == 2 || entry.tab == 4) << entry.title.toStdString();
            continue;
        }
        ASSERT_FALSE(entry.screen.isEmpty()) << entry.title.toStdString();
        // screenTitle is expected to give back the screen name itself when it has no title, so an
        // equal result means an untitled screen.
        EXPECT_NE(screenTitle(entry.screen), entry.screen) << "no title for " << entry.screen.toStdString();
    }
    // The sidebar and the More menu name the same screens differently.
    EXPECT_EQ(screenTitle("ServicesScreen"), "Services & Prices");
    EXPECT_EQ(screenTitle("BranchManagementScreen"), "Branch Management");
    EXPECT_EQ(screenTitle("DeliveryScreen"), "Delivery Board");
}

TEST(NavEntriesTest, MoreColumnsFollowTheAvailableWidth)
{
    // Breakpoints: below 636 px two columns, 636 to 847 three, 848 and up four.
    const std::vector<std::pair<int, int>> cases{
        {300, 2}, {635, 2}, {636, 3}, {847, 3}, {848, 4}, {2000, 4},
    };
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(moreColumns(width), columns) << width;
}
