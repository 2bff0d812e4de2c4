// Who may manage whom, the chip rule, the list's filters and sorts, and the
// hours arithmetic of the staff screens.
#include "core/staff/employee_rules.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The email is derived from the id, and branch fills both of the last two fields. A row given a
// branch therefore has both an ID and a name, and a row without one has neither.
EmployeeDto person(const QString &id, const QString &role, const QString &name = QStringLiteral("Someone"),
                   std::optional<QString> branch = std::nullopt)
{
    return EmployeeDto{id, name, id + QStringLiteral("@example.com"), role, branch, branch};
}

// Collects user IDs in their order so that a list result compares as one QStringList and a failure
// shows the actual order.
QStringList idsOf(const std::vector<EmployeeDto> &rows)
{
    QStringList ids;
    for (const auto &row : rows)
        ids << row.userId;
    return ids;
}

} // namespace

// One row per viewer and target: whether the card opens, which entries the
// dialog shows, and what each check says.
TEST(EmployeePermissions, Matrix)
{
    // One expected outcome per viewer role and row role. self marks a row that is the viewer's own
    // account, which changes every refusal.
    struct Case {
        const char *viewerRole;
        const char *rowRole;
        bool self;
        bool opens;
        bool roleEntry;
        bool removeEntry;
        const char *dialogRefusal; // "" when the dialog opens past its checks
        const char *actionRefusal;
        const char *confirmRefusal;
        const char *promoteRefusal; // the operation's own check of a role change
    };
    // The expected refusal texts are named once so the table stays readable. Note that the confirm
    // texts carry an "Action blocked:" prefix that the action texts lack.
    const char *own = "You cannot manage your own account from here.";
    const char *asManager = "As a manager, you can only manage staff members.";
    const char *ownAction = "You cannot remove or modify your own account.";
    const char *managersOnly = "Managers can only manage staff members.";
    const char *ownerRow = "Cannot remove or modify owner accounts.";
    const char *nobody = "Only business owners or managers can perform this action.";
    const char *ownerOnlyRoles = "Only business owners can change roles.";
    const char *blockedOwn = "Action blocked: You cannot remove your own account.";
    const char *blockedManagers = "Action blocked: Managers can only manage staff members.";
    const char *blockedOwner = "Action blocked: Cannot remove or modify owner accounts.";
    // Reading across the rows: an owner may fully manage any other non-owner. A manager may open
    // and remove only cashier, staff and delivery rows and never change their role. Other roles
    // may do nothing, yet their dialog check stays empty while actionRefusal refuses. A delivery
    // viewer on an owner row still gets the owner-row confirm text, where a cashier on a staff row
    // gets none.
    const std::vector<Case> cases{
        // owner viewer
        {"owner", "owner", true, false, false, false, own, ownAction, blockedOwn, ownAction},
        {"owner", "owner", false, false, false, false, "", ownerRow, blockedOwner, ownerRow},
        {"owner", "manager", false, true, true, true, "", "", "", ""},
        {"owner", "cashier", false, true, true, true, "", "", "", ""},
        {"owner", "staff", false, true, true, true, "", "", "", ""},
        {"owner", "delivery", false, true, true, true, "", "", "", ""},
        // manager viewer
        {"manager", "manager", true, false, false, false, own, ownAction, blockedOwn, ownAction},
        {"manager", "owner", false, false, false, false, asManager, managersOnly, blockedManagers, managersOnly},
        {"manager", "manager", false, false, false, false, asManager, managersOnly, blockedManagers, managersOnly},
        {"manager", "cashier", false, true, false, true, "", "", "", ownerOnlyRoles},
        {"manager", "staff", false, true, false, true, "", "", "", ownerOnlyRoles},
        {"manager", "delivery", false, true, false, true, "", "", "", ownerOnlyRoles},
        // everybody else
        {"cashier", "staff", false, false, false, false, "", nobody, "", nobody},
        {"staff", "cashier", false, false, false, false, "", nobody, "", nobody},
        {"delivery", "owner", false, false, false, false, "", nobody, blockedOwner, nobody},
        {"cashier", "cashier", true, false, false, false, own, ownAction, blockedOwn, ownAction},
    };
    // An absent refusal becomes an empty QString so it compares equal to the table's empty
    // entries.
    const auto text = [](const std::optional<QString> &refusal) { return refusal.value_or(QString()); };
    for (const Case &c : cases) {
        // The viewer's ID is always "me", so self is selected only through the row ID. The third
        // field is the offline flag, as the branch test shows; false here means a cloud viewer.
        const EmployeeViewer viewer{QStringLiteral("me"), QString::fromLatin1(c.viewerRole), false};
        const EmployeeDto row = person(c.self ? QStringLiteral("me") : QStringLiteral("them"),
                                       QString::fromLatin1(c.rowRole));
        SCOPED_TRACE(std::string(c.viewerRole) + " on " + c.rowRole + (c.self ? " (self)" : ""));
        EXPECT_EQ(mayManage(viewer, row), c.opens);
        EXPECT_EQ(mayChangeRole(viewer, row), c.roleEntry);
        EXPECT_EQ(mayRemove(viewer, row), c.removeEntry);
        EXPECT_EQ(text(manageDialogRefusal(viewer, row)), QString::fromUtf8(c.dialogRefusal));
        EXPECT_EQ(text(actionRefusal(viewer, row)), QString::fromUtf8(c.actionRefusal));
        EXPECT_EQ(text(confirmRefusal(viewer, row)), QString::fromUtf8(c.confirmRefusal));
        EXPECT_EQ(text(operationRefusal(viewer, row, EmployeeAction::promote)), QString::fromUtf8(c.promoteRefusal));
        // Removal is refused exactly where the action check refuses.
        EXPECT_EQ(text(operationRefusal(viewer, row, EmployeeAction::remove)), QString::fromUtf8(c.actionRefusal));
    }
}

TEST(EmployeePermissions, BranchAssignmentByOwnersAndManagersInTheCloud)
{
    const EmployeeDto row = person(QStringLiteral("them"), QStringLiteral("staff"));
    for (const char *role : {"owner", "manager", "cashier", "staff", "delivery"}) {
        for (const bool offline : {false, true}) {
            const EmployeeViewer viewer{QStringLiteral("me"), QString::fromLatin1(role), offline};
            // Assignment is allowed only for owner and manager viewers who are not offline. The
            // row plays no part, so branchRefusal must agree with mayAssignBranch for every role
            // and mode.
            const bool allowed = !offline && (QLatin1String(role) == "owner" || QLatin1String(role) == "manager");
            SCOPED_TRACE(std::string(role) + (offline ? " offline" : " cloud"));
            EXPECT_EQ(mayAssignBranch(viewer), allowed);
            EXPECT_EQ(!branchRefusal(viewer, row).has_value(), allowed);
        }
    }
}

TEST(EmployeePermissions, OfflineViewerWithoutAccountIdIsNeverTheRow)
{
    // Offline the viewer may carry no account ID: only roles decide then.
    const EmployeeViewer owner{QString(), QStringLiteral("owner"), true};
    // Both IDs are empty, yet the staff row is not taken as the owner's own account and opens. The
    // owner row is refused because of its role alone.
    EXPECT_TRUE(mayManage(owner, person(QString(), QStringLiteral("staff"))));
    EXPECT_FALSE(mayManage(owner, person(QString(), QStringLiteral("owner"))));
}

TEST(EmployeeChips, LabelDecidesTheFilterKind)
{
    const struct {
        const char *label;
        bool role;
    } cases[] = {
        {"All Roles", true},      {"Owners", true},         {"Managers", true},        {"Staff", true},
        {"Delivery", true},       {"All Branches", false},  {"Unassigned", false},     {"Main Branch", false},
        // A branch whose name reads like a role chip is taken for one.
        {"Role Street", true},    {"Staffing Hub", false},  {"owners", false},         {"Delivery ", false},
    };
    // Matching is exact and case-sensitive: lower-case "owners" and "Delivery " with a trailing
    // space are branch chips. "Role Street" counts as a role chip while "Staffing Hub" does not,
    // so a shared prefix alone does not decide.
    for (const auto &c : cases)
        EXPECT_EQ(isRoleChipLabel(QString::fromLatin1(c.label)), c.role) << c.label;
}

TEST(EmployeeChips, TappingSetsOneFilterAndASelectedChipClearsBoth)
{
    // The second argument says whether the chip was already selected. Tapping unselected chips
    // sets only their own filter, so a role tap followed by a branch tap keeps both.
    EmployeeFilters filters;
    filters = tapChip(filters, false, QStringLiteral("Managers"), QStringLiteral("manager"));
    filters = tapChip(filters, false, QStringLiteral("North"), QStringLiteral("branch-n"));
    EXPECT_EQ(filters, (EmployeeFilters{QStringLiteral("manager"), QStringLiteral("branch-n")}));
    // The selected "All Roles" chip (role none) also drops the branch.
    EXPECT_EQ(tapChip(EmployeeFilters{std::nullopt, QStringLiteral("branch-n")}, true, QStringLiteral("All Roles"),
                      std::nullopt),
              EmployeeFilters{});
    // The selected "All Branches" chip also drops the role.
    EXPECT_EQ(tapChip(EmployeeFilters{QStringLiteral("owner"), std::nullopt}, true, QStringLiteral("All Branches"),
                      std::nullopt),
              EmployeeFilters{});
    // A branch named "Owners" sets the role filter to its branch ID.
    EXPECT_EQ(tapChip({}, false, QStringLiteral("Owners"), QStringLiteral("branch-o")).role,
              std::optional<QString>(QStringLiteral("branch-o")));
}

TEST(EmployeeList, FiltersAndSorts)
{
    // Names mix upper and lower case. The expected name order b, a, c, d, e (Al, bea, Cy, dee, Ed)
    // shows that sorting ignores case.
    const std::vector<EmployeeDto> rows{
        person("a", "staff", "bea", QStringLiteral("north")),
        person("b", "cashier", "Al", std::nullopt),
        person("c", "manager", "Cy", QStringLiteral("south")),
        person("d", "owner", "dee", std::nullopt),
        person("e", "delivery", "Ed", QStringLiteral("gone")),
    };
    struct Case {
        const char *what;
        EmployeeFilters filters;
        EmployeeSort sort;
        QStringList ids;
    };
    // Role sort follows the role code text: cashier, delivery, manager, owner, staff. Unassigned
    // keeps only rows with no branch ID (b and d). Role and branch filters combine with AND, so
    // staff in south matches nobody, since the only staff row is in north.
    const std::vector<Case> cases{
        {"all by name", {}, EmployeeSort::nameAsc, {"b", "a", "c", "d", "e"}},
        {"all by name, descending", {}, EmployeeSort::nameDesc, {"e", "d", "c", "a", "b"}},
        {"all by role code", {}, EmployeeSort::roleAsc, {"b", "e", "c", "d", "a"}},
        {"cashiers only under all roles", {QStringLiteral("staff"), {}}, EmployeeSort::nameAsc, {"a"}},
        {"unassigned: no branch ID", {{}, unassignedBranch}, EmployeeSort::nameAsc, {"b", "d"}},
        {"one branch", {{}, QStringLiteral("south")}, EmployeeSort::nameAsc, {"c"}},
        {"role and branch together", {QStringLiteral("staff"), QStringLiteral("south")}, EmployeeSort::nameAsc, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(filteredEmployees(rows, c.filters, c.sort)), c.ids) << c.what;
}

TEST(EmployeeList, RoleLabelsAndInitials)
{
    EXPECT_EQ(employeeRoleLabel("owner"), "Owner / Admin");
    EXPECT_EQ(employeeRoleLabel("manager"), "Manager");
    EXPECT_EQ(employeeRoleLabel("cashier"), "Cashier");
    EXPECT_EQ(employeeRoleLabel("staff"), "Laundry Staff");
    EXPECT_EQ(employeeRoleLabel("delivery"), "Delivery Staff");
    // An unknown role code such as janitor falls back to the staff label.
    EXPECT_EQ(employeeRoleLabel("janitor"), "Laundry Staff");
    EXPECT_EQ(employeeInitial("ana"), "A");
    // The initial is the upper-cased first letter; an empty name gives a question mark.
    EXPECT_EQ(employeeInitial(""), "?");
}

// Only the address made up for an offline PIN user counts as one; a real
// address that merely looks alike does not.
TEST(EmployeeList, OfflineAccountEmails)
{
    // The made-up address is derived from an account ID. Real addresses that share only its
    // prefix, only its domain, or nothing with it are all rejected, as are the empty string and a
    // phone-like string.
    const QString made = offlineAccountEmail(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_TRUE(isOfflineAccountEmail(made));
    for (const char *real : {"ana@example.com", "offline_ana@example.com", "ana@offline.quorvane.local", "", "0917 000 1111"})
        EXPECT_FALSE(isOfflineAccountEmail(QString::fromLatin1(real))) << real;
}

TEST(EmployeeHours, PeriodStarts)
{
    // From 02:00 on a Wednesday, daily and monthly snap to midnight of that day and of the month's
    // first day. Weekly and biweekly step back exactly seven and fourteen days and keep the 02:00
    // clock time.
    const QDateTime now(QDate(2026, 3, 18), QTime(2, 0)); // a Wednesday, 02:00
    EXPECT_EQ(periodStart(DurationFilter::daily, now), QDateTime(QDate(2026, 3, 18), QTime(0, 0)));
    EXPECT_EQ(periodStart(DurationFilter::weekly, now), QDateTime(QDate(2026, 3, 11), QTime(2, 0)));
    EXPECT_EQ(periodStart(DurationFilter::biWeekly, now), QDateTime(QDate(2026, 3, 4), QTime(2, 0)));
    EXPECT_EQ(periodStart(DurationFilter::monthly, now), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

TEST(EmployeeHours, TotalsCountWholeMinutesOfClosedShifts)
{
    const QDateTime start(QDate(2026, 3, 18), QTime(8, 0));
    // Every shift starts at the same clock-in. open leaves clockOut unset, which stands for a
    // shift still running.
    const auto shift = [&](qint64 secondsLong, bool open = false) {
        db::Shift s;
        s.clockIn = start;
        if (!open)
            s.clockOut = start.addSecs(secondsLong);
        return s;
    };
    struct Case {
        const char *what;
        std::vector<db::Shift> shifts;
        const char *total;
    };
    // Minutes are truncated per shift before summing. Two shifts of 59 min 59 s give 59 + 59 = 118
    // minutes, shown as 1h 58m, not the 1h 59m that summing seconds would give. Hours are not
    // zero-padded: 725 minutes reads 12h 5m.
    const std::vector<Case> cases{
        {"nothing", {}, "0h 0m"},
        {"59 min 59 s counts 59 min", {shift(59 * 60 + 59)}, "0h 59m"},
        {"two of them", {shift(59 * 60 + 59), shift(59 * 60 + 59)}, "1h 58m"},
        {"an open shift adds nothing", {shift(0, true), shift(3600)}, "1h 0m"},
        {"no padding", {shift(725 * 60)}, "12h 5m"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(totalHoursText(c.shifts), QString::fromLatin1(c.total)) << c.what;
    // 7 h 5 min 30 s is 425.5 minutes and truncates to 425. An open shift counts 0.
    EXPECT_EQ(shiftMinutes(shift(7 * 3600 + 5 * 60 + 30)), 425);
    EXPECT_EQ(shiftMinutes(shift(0, true)), 0);
}

TEST(EmployeePin, ExactlyFourDigitsOnceTrimmed)
{
    // Surrounding spaces are trimmed before the check, but an inner space fails. Three or five
    // digits, a letter, and non-ASCII digit characters are all refused.
    for (const char *ok : {"1234", " 0007 ", "9999"})
        EXPECT_TRUE(isFourDigitPin(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", "123", "12345", "12a4", "12 4", "١٢٣٤"})
        EXPECT_FALSE(isFourDigitPin(QString::fromUtf8(bad))) << bad;
}
