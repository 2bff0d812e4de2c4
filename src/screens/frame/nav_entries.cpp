/*
 * Holds two static tables. The first lists navigation entries for the bottom tabs, the sidebar,
 * the More tiles and the settings list, each with a role bitmask. The second maps screen names to
 * titles and widget factories. navEntries(surface, role) filters the first table by surface and
 * role bit. makeScreen and pushScreen look a name up in the second table, build the widget and
 * push it on the nearest Navigator. Both tables are built once, as function-local statics, on
 * first use. Entries refer to screens by name strings, so an entry's screen must match a
 * screenRows name exactly to open anything.
 */
#include "screens/frame/nav_entries.h"

#include "screens/frame/app_settings_screen.h"
#include "screens/analytics/analytics_screen.h"
#include "screens/admin/activity_log_screen.h"
#include "screens/admin/notification_template_screen.h"
#include "screens/backup/backup_screen.h"
#include "screens/branches/branch_management_screen.h"
#include "screens/shop/shop_screen.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/dashboard/home_content.h"
#include "screens/orders/delivery_screen.h"
#include "screens/frame/more_screen.h"
#include "screens/inventory/inventory_list_screen.h"
#include "screens/frame/my_account_screen.h"
#include "screens/orders/new_order_screen.h"
#include "screens/orders/order_list_screen.h"
#include "screens/receipts/printer_settings_screen.h"
#include "screens/receipts/receipt_settings_screen.h"
#include "screens/reports/report_screen.h"
#include "screens/frame/settings_menu_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/services/services_screen.h"
#include "screens/shifts/shift_screen.h"
#include "screens/orders/unpaid_screen.h"
#include "screens/employees/employee_list_screen.h"
#include "widgets/navigator.h"


namespace qv::ui {

// Each role maps to its bit in roles. A value outside the five listed cases falls through to the
// staff bit.
unsigned roleBit(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return roles::owner;
    case UserRole::manager:
        return roles::manager;
    case UserRole::cashier:
        return roles::cashier;
    case UserRole::staff:
        return roles::staff;
    case UserRole::delivery:
        return roles::delivery;
    }
    return roles::staff;
}

UserRole roleOf(const QString &roleText)
{
    // Empty role text counts as staff. Any other text goes to parseEnum.
    return roleText.isEmpty() ? UserRole::staff : parseEnum<UserRole>(roleText);
}

namespace {

using namespace roles;

// Tab entries carry a tab index instead of a screen name. Titles are read as UTF-8 and icon names
// as Latin-1.
NavEntry tabEntry(const char *title, const char *icon, unsigned who, int tab)
{
    NavEntry e;
    e.surface = NavSurface::tab;
    e.title = QString::fromUtf8(title);
    e.icon = QString::fromLatin1(icon);
    e.roles = who;
    e.tab = tab;
    return e;
}

// Sidebar entries name the screen they open, which is looked up later in screenRows.
NavEntry sideEntry(const char *title, const char *icon, unsigned who, const char *screen)
{
    NavEntry e;
    e.surface = NavSurface::sidebar;
    e.title = QString::fromUtf8(title);
    e.icon = QString::fromLatin1(icon);
    e.roles = who;
    e.screen = QString::fromLatin1(screen);
    return e;
}

// More tiles also carry a subtitle, the section they are grouped under and an accent name. The
// badge flag defaults to false, and only the Delivery Board tile sets it.
NavEntry moreTile(const char *title, const char *subtitle, const char *section, unsigned who, const char *icon,
                  const char *accent, const char *screen, bool deliveriesBadge = false)
{
    NavEntry e;
    e.surface = NavSurface::more;
    e.title = QString::fromUtf8(title);
    e.subtitle = QString::fromUtf8(subtitle);
    e.section = QString::fromUtf8(section);
    e.roles = who;
    e.icon = QString::fromLatin1(icon);
    e.accent = QString::fromLatin1(accent);
    e.screen = QString::fromLatin1(screen);
    e.openDeliveriesBadge = deliveriesBadge;
    return e;
}

// Settings rows carry an accent but no subtitle or section.
NavEntry settingsEntry(const char *title, const char *icon, const char *accent, unsigned who, const char *screen)
{
    NavEntry e;
    e.surface = NavSurface::settings;
    e.title = QString::fromUtf8(title);
    e.icon = QString::fromLatin1(icon);
    e.accent = QString::fromLatin1(accent);
    e.roles = who;
    e.screen = QString::fromLatin1(screen);
    return e;
}

std::vector<NavEntry> buildEntries()
{
    // navEntries keeps this order when it filters, so each surface's entries reach callers in the
    // order listed here. "Orders" and "Delivery" share tab index 1 and differ only in their role
    // masks.
    return {
        tabEntry("Dashboard", "dashboard", notDelivery, 0),
        tabEntry("Orders", "receipt_long", notDelivery, 1),
        tabEntry("Delivery", "local_shipping", delivery, 1),
        tabEntry("Customers", "people_outline", notDelivery, 2),
        tabEntry("More", "menu", everyone, 4),

        sideEntry("Shifts", "access_time", everyone, "ShiftScreen"),
        sideEntry("Inventory", "inventory_2", administrators, "InventoryListScreen"),
        sideEntry("Expenses", "money_off", administrators, "ExpenseListScreen"),
        sideEntry("Services & Prices", "local_laundry_service", administrators, "ServicesScreen"),
        sideEntry("Analytics", "insights", administrators, "AnalyticsScreen"),
        sideEntry("Reports", "bar_chart", administrators, "ReportScreen"),
        sideEntry("Employees", "people", administrators, "EmployeeListScreen"),
        sideEntry("Branch Management", "account_tree", owner, "BranchManagementScreen"),
        sideEntry("SMS Templates", "message", administrators, "NotificationTemplateScreen"),
        sideEntry("My Account", "person_outline", everyone, "MyAccountScreen"),
        sideEntry("Backup & Restore", "backup", owner, "BackupScreen"),
        sideEntry("Activity Logs", "history", owner, "ActivityLogScreen"),

        moreTile("Delivery Board", "Rider jobs", "Operations", administrators | delivery, "local_shipping",
                 "deepOrange", "DeliveryScreen", true),
        moreTile("Shifts", "Time tracking", "Operations", everyone, "access_time", "indigo", "ShiftScreen"),
        moreTile("Inventory", "Stock & add-ons", "Operations", administrators, "inventory_2", "teal",
                 "InventoryListScreen"),
        moreTile("Expenses", "Costs & profit", "Operations", administrators, "money_off", "orange",
                 "ExpenseListScreen"),
        moreTile("Services", "Price list", "Operations", administrators, "local_laundry_service", "lightBlue",
                 "ServicesScreen"),
        moreTile("Analytics", "Business insights", "Management", administrators, "insights", "deepPurple",
                 "AnalyticsScreen"),
        moreTile("Employees", "Manage staff", "Management", administrators, "people", "blue", "EmployeeListScreen"),
        moreTile("Branches", "Multi-shop", "Management", owner, "account_tree", "purple", "BranchManagementScreen"),
        moreTile("SMS Templates", "Notifications", "Management", administrators, "message", "indigo",
                 "NotificationTemplateScreen"),
        moreTile("My Account", "Profile settings", "Account & System", everyone, "person_outline", "teal",
                 "MyAccountScreen"),
        moreTile("Settings", "Shop profile", "Account & System", everyone, "settings", "blueGrey",
                 "SettingsMenuScreen"),
        moreTile("Backup", "Export / import", "Account & System", owner, "backup", "brown", "BackupScreen"),
        moreTile("Activity Logs", "Audit trail", "Account & System", owner, "history", "grey", "ActivityLogScreen"),

        settingsEntry("Shop Profile", "store", "blue", administrators, "ShopScreen"),
        settingsEntry("Receipt Settings", "receipt_long", "indigo", administrators, "ReceiptSettingsScreen"),
        settingsEntry("Printer Settings", "print", "teal", everyone, "PrinterSettingsScreen"),
        settingsEntry("App Settings", "palette", "purple", everyone, "AppSettingsScreen"),
    };
}

using Factory = std::function<QWidget *(state::ProviderContainer &, ScreenMode, QWidget *)>;

// One row per openable screen. name is matched against the entries' screen strings, title is what
// screenTitle returns, and make builds the widget.
struct ScreenRow {
    const char *name;
    const char *title;
    Factory make;
};

// Every screen the menus open, each with its factory.
const std::vector<ScreenRow> &screenRows()
{
    // Built once on first call and kept for the rest of the program, so the row pointers that
    // findScreen returns stay valid. Some factories turn the mode into a bool that is true for
    // pages; others ignore the mode.
    static const std::vector<ScreenRow> rows{
        {"HomeContent", "Dashboard", [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new HomeContent(c, parent); }},
        {"OrderListScreen", "Orders",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new OrderListScreen(c, mode == ScreenMode::page, parent); }},
        {"DeliveryScreen", "Delivery Board",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new DeliveryScreen(c, mode == ScreenMode::page, parent); }},
        {"CustomerListScreen", "Customers",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new CustomerListScreen(c, mode == ScreenMode::page, parent); }},
        {"UnpaidScreen", "Unpaid Orders",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new UnpaidScreen(c, parent); }},
        {"NewOrderScreen", "New Order", [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new NewOrderScreen(c, parent); }},
        {"MoreScreen", "More", [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new MoreScreen(c, parent); }},
        {"ShiftScreen", "Shifts",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new ShiftScreen(c, mode == ScreenMode::page, parent); }},
        {"InventoryListScreen", "Inventory",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new InventoryListScreen(c, mode == ScreenMode::page, parent); }},
        {"ExpenseListScreen", "Expenses",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new ExpenseListScreen(c, mode == ScreenMode::page, parent); }},
        {"ServicesScreen", "Services & Prices",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new ServicesScreen(c, parent); }},
        {"AnalyticsScreen", "Analytics",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new AnalyticsScreen(c, mode == ScreenMode::page, parent); }},
        {"ReportScreen", "Reports",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new ReportScreen(c, mode == ScreenMode::page, parent); }},
        {"EmployeeListScreen", "Employees",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new EmployeeListScreen(c, mode == ScreenMode::page, parent); }},
        {"BranchManagementScreen", "Branch Management",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) {
             // The page flag is true only for ScreenMode::page.
             return new BranchManagementScreen(c, mode == ScreenMode::page, parent);
         }},
        {"NotificationTemplateScreen", "SMS Templates",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) {
             // Same as the other page-aware rows: true only when the mode is a page.
             return new NotificationTemplateScreen(c, mode == ScreenMode::page, parent);
         }},
        {"MyAccountScreen", "My Account",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new MyAccountScreen(c, mode == ScreenMode::page, parent); }},
        {"BackupScreen", "Backup & Restore",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new BackupScreen(c, mode == ScreenMode::page, parent); }},
        {"ActivityLogScreen", "Activity Logs",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new ActivityLogScreen(c, mode == ScreenMode::page, parent); }},
        {"SettingsMenuScreen", "Settings",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new SettingsMenuScreen(c, parent); }},
        {"ShopScreen", "Shop Profile",
         [](state::ProviderContainer &c, ScreenMode mode, QWidget *parent) { return new ShopScreen(c, mode == ScreenMode::page, parent); }},
        {"ReceiptSettingsScreen", "Receipt Settings",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new ReceiptSettingsScreen(c, parent); }},
        {"PrinterSettingsScreen", "Printer Settings",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new PrinterSettingsScreen(c, parent); }},
        {"AppSettingsScreen", "App Settings",
         [](state::ProviderContainer &c, ScreenMode, QWidget *parent) { return new AppSettingsScreen(c, {}, parent); }},
    };
    // The same static vector is returned on every call.
    return rows;
}

// Linear scan with an exact, case-sensitive comparison. Returns the first matching row, or nullptr
// when no row has that name.
const ScreenRow *findScreen(const QString &name)
{
    for (const ScreenRow &row : screenRows()) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

} // namespace

const std::vector<NavEntry> &navEntries()
{
    // Built from buildEntries once, on first call.
    static const std::vector<NavEntry> entries = buildEntries();
    return entries;
}

// An entry is kept when it is on the requested surface and its mask shares at least one bit with
// the role's bit. The result is a copy in table order.
std::vector<NavEntry> navEntries(NavSurface surface, UserRole role)
{
    std::vector<NavEntry> shown;
    const unsigned bit = roleBit(role);
    for (const NavEntry &entry : navEntries()) {
        if (entry.surface == surface && (entry.roles & bit))
            shown.push_back(entry);
    }
    return shown;
}

QString screenTitle(const QString &screen)
{
    const ScreenRow *row = findScreen(screen);
    // An unknown name is returned unchanged as its own title.
    return row ? QString::fromUtf8(row->title) : screen;
}

bool hasScreen(const QString &screen)
{
    const ScreenRow *row = findScreen(screen);
    // True only when a row exists and its factory is non-empty.
    return row && row->make;
}

// Returns nullptr for an unknown name. Otherwise the widget is tagged with the requested name in
// its "screenName" property.
QWidget *makeScreen(const QString &screen, state::ProviderContainer &container, ScreenMode mode, QWidget *parent)
{
    const ScreenRow *row = findScreen(screen);
    if (!row || !row->make)
        return nullptr;
    QWidget *widget = row->make(container, mode, parent);
    widget->setProperty("screenName", screen);
    return widget;
}

// Does nothing when no Navigator is found for the context or the name is unknown. The page is
// built in page mode with the navigator as its parent, then pushed.
void pushScreen(QWidget *context, const QString &screen, state::ProviderContainer &container)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return;
    if (QWidget *page = makeScreen(screen, container, ScreenMode::page, navigator))
        navigator->push(page);
}

} // namespace qv::ui
