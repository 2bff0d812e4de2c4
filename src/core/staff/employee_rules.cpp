/*
 * Holds the Employees screen's rules apart from any widget: role labels, PIN checks, the offline
 * account e-mail scheme, the permission checks, the list's chip filters and sort, and the
 * work-hours periods and totals. Every role test goes through isRole, which compares against
 * enumName codes, so a row with an unknown role code matches no role and counts as neither owner
 * nor manager. The permission functions pair bool checks, which decide what the screen offers,
 * with refusal functions that give the message. operationRefusal repeats the action check and adds
 * the owner-only rule for role changes.
 */
#include "core/staff/employee_rules.h"

#include "core/constants/enums.h"

#include <algorithm>

namespace qv {

namespace {

// Shared by offlineAccountEmail and isOfflineAccountEmail so that both use the same suffix.
const char *const kOfflineEmailDomain = "offline.quorvane.local";

bool isRole(const QString &code, UserRole role)
{
    return code == enumName(role);
}

bool isOwnRow(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // An empty viewer id, as offline, never matches, so an offline viewer has no own row even when
    // a row's userId is empty.
    return !viewer.id.isEmpty() && viewer.id == row.userId;
}

bool isOwnerOrManagerRow(const EmployeeDto &row)
{
    return isRole(row.role, UserRole::owner) || isRole(row.role, UserRole::manager);
}

bool managesOthers(const EmployeeViewer &viewer)
{
    return isRole(viewer.role, UserRole::owner) || isRole(viewer.role, UserRole::manager);
}

} // namespace

QString employeeRoleLabel(const QString &role)
{
    return enumLabel(parseEnum<UserRole>(role));
}

QString employeeInitial(const QString &fullName)
{
    return fullName.isEmpty() ? QStringLiteral("?") : fullName.left(1).toUpper();
}

bool isFourDigitPin(const QString &typed)
{
    const QString pin = typed.trimmed();
    // Trimmed first, so " 1234 " passes. Only ASCII 0-9 count, and "12345" fails on length.
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString offlineAccountEmail(const QString &id)
{
    // Example: id "u7" gives "offline_u7@" followed by the fixed domain.
    return QStringLiteral("offline_") + id + QLatin1Char('@') + QLatin1String(kOfflineEmailDomain);
}

bool isOfflineAccountEmail(const QString &email)
{
    // Only the prefix and suffix are checked; the id between them can be anything.
    return email.startsWith(QLatin1String("offline_"))
           && email.endsWith(QLatin1Char('@') + QLatin1String(kOfflineEmailDomain));
}

QString roleAfter(EmployeeAction action)
{
    // No action sets owner; remove falls through to the empty text.
    switch (action) {
    case EmployeeAction::promote:
        return enumName(UserRole::manager);
    case EmployeeAction::demote:
        return enumName(UserRole::staff);
    case EmployeeAction::remove:
        break;
    }
    return {};
}

bool mayManage(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // Nobody manages their own row or an owner row. After that, an owner manages every row, a
    // manager every non-manager row (staff and unknown codes), and any other role none. Example: a
    // manager on a staff row gives true, and on another manager's row gives false.
    if (isOwnRow(viewer, row) || isRole(row.role, UserRole::owner))
        return false;
    if (isRole(viewer.role, UserRole::owner))
        return true;
    if (isRole(viewer.role, UserRole::manager))
        return !isRole(row.role, UserRole::manager);
    return false;
}

std::optional<QString> manageDialogRefusal(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // Refuses only the viewer's own row and, for a manager, owner and manager rows. Other cases
    // give none here even where mayManage is false, such as an owner tapping another owner's row.
    if (isOwnRow(viewer, row))
        return QStringLiteral("You cannot manage your own account from here.");
    if (isRole(viewer.role, UserRole::manager) && isOwnerOrManagerRow(row))
        return QStringLiteral("As a manager, you can only manage staff members.");
    return std::nullopt;
}

bool mayChangeRole(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // Owners only, and never on an owner row or their own row; managers may remove staff but never
    // change roles.
    return isRole(viewer.role, UserRole::owner) && !isRole(row.role, UserRole::owner) && !isOwnRow(viewer, row);
}

bool mayRemove(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // Gives the same outcome as mayManage for every viewer and row.
    if (isOwnRow(viewer, row) || isRole(row.role, UserRole::owner))
        return false;
    return isRole(viewer.role, UserRole::owner)
        || (isRole(viewer.role, UserRole::manager) && !isRole(row.role, UserRole::manager));
}

bool mayAssignBranch(const EmployeeViewer &viewer)
{
    // Ignores the row: whether branches can be assigned depends only on the viewer.
    return !viewer.offline && managesOthers(viewer);
}

std::optional<QString> actionRefusal(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // The order of checks picks the message. Example: a staff viewer on an owner row gets "Only
    // business owners or managers..." because that check comes before the owner-row check, while
    // an owner on another owner's row gets "Cannot remove or modify owner accounts."
    if (isOwnRow(viewer, row))
        return QStringLiteral("You cannot remove or modify your own account.");
    if (isRole(viewer.role, UserRole::manager) && isOwnerOrManagerRow(row))
        return QStringLiteral("Managers can only manage staff members.");
    if (!managesOthers(viewer))
        return QStringLiteral("Only business owners or managers can perform this action.");
    if (isRole(row.role, UserRole::owner))
        return QStringLiteral("Cannot remove or modify owner accounts.");
    return std::nullopt;
}

std::optional<QString> confirmRefusal(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    // Unlike actionRefusal, this does not check the viewer's own role, so a staff viewer on a
    // staff row gets none.
    if (isOwnRow(viewer, row))
        return QStringLiteral("Action blocked: You cannot remove your own account.");
    if (isRole(viewer.role, UserRole::manager) && isOwnerOrManagerRow(row))
        return QStringLiteral("Action blocked: Managers can only manage staff members.");
    if (isRole(row.role, UserRole::owner))
        return QStringLiteral("Action blocked: Cannot remove or modify owner accounts.");
    return std::nullopt;
}

std::optional<QString> operationRefusal(const EmployeeViewer &viewer, const EmployeeDto &row, EmployeeAction action)
{
    if (auto refused = actionRefusal(viewer, row))
        return refused;
    // Promote and demote need an owner; a manager who passes actionRefusal on a staff row may only
    // remove.
    if (action != EmployeeAction::remove && !isRole(viewer.role, UserRole::owner))
        return QStringLiteral("Only business owners can change roles.");
    return std::nullopt;
}

std::optional<QString> branchRefusal(const EmployeeViewer &viewer, const EmployeeDto &row)
{
    if (viewer.offline)
        return QStringLiteral("Branches are assigned in a cloud session only.");
    if (!managesOthers(viewer))
        return QStringLiteral("Only business owners or managers can perform this action.");
    Q_UNUSED(row);
    return std::nullopt;
}

bool isRoleChipLabel(const QString &label)
{
    static const QStringList roleChips{QStringLiteral("Owners"), QStringLiteral("Managers"), QStringLiteral("Staff"),
                                       QStringLiteral("Delivery")};
    // A case-sensitive substring test: "All Roles" and "Managers" are role chips, "Main Branch" is
    // not.
    return label.contains(QStringLiteral("Role")) || roleChips.contains(label);
}

EmployeeFilters tapChip(EmployeeFilters filters, bool selected, const QString &label, std::optional<QString> value)
{
    // Tapping an already selected chip clears both filters, not just the one it set.
    if (selected)
        return {};
    if (isRoleChipLabel(label))
        filters.role = std::move(value);
    else
        filters.branch = std::move(value);
    return filters;
}

std::vector<EmployeeDto> filteredEmployees(const std::vector<EmployeeDto> &rows, const EmployeeFilters &filters,
                                           EmployeeSort sort)
{
    std::vector<EmployeeDto> kept;
    for (const EmployeeDto &row : rows) {
        if (filters.role && *filters.role != row.role)
            continue;
        if (filters.branch) {
            // The unassigned value matches rows with no branch; a row whose branchId is literally
            // "unassigned" also passes, through the comparison below.
            const bool unassigned = *filters.branch == unassignedBranch && !row.branchId;
            // A row with no branch differs from any real branch ID, so it is dropped for a
            // specific branch.
            if (!unassigned && filters.branch != row.branchId)
                continue;
        }
        kept.push_back(row);
    }
    // Character codes, as stored: no locale collation.
    const auto byName = [](const EmployeeDto &a, const EmployeeDto &b) {
        // Lowercasing makes "alice" sort before "Bob"; stable_sort keeps equal names in input
        // order.
        return a.fullName.toLower() < b.fullName.toLower();
    };
    switch (sort) {
    case EmployeeSort::nameAsc:
        std::stable_sort(kept.begin(), kept.end(), byName);
        break;
    case EmployeeSort::nameDesc:
        std::stable_sort(kept.begin(), kept.end(), [&](const auto &a, const auto &b) { return byName(b, a); });
        break;
    case EmployeeSort::roleAsc:
        // Role codes are compared as text, not by rank.
        std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.role < b.role; });
        break;
    }
    return kept;
}

QString durationFilterLabel(DurationFilter filter)
{
    switch (filter) {
    case DurationFilter::daily:
        return QStringLiteral("Daily");
    case DurationFilter::weekly:
        return QStringLiteral("Weekly");
    case DurationFilter::biWeekly:
        return QStringLiteral("Bi-Weekly");
    case DurationFilter::monthly:
        return QStringLiteral("Monthly");
    }
    return {};
}

QDateTime periodStart(DurationFilter filter, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    switch (filter) {
    case DurationFilter::daily:
        // A QDateTime built from a date and a time is local, so daily starts at local midnight.
        return QDateTime(local.date(), QTime(0, 0));
    case DurationFilter::weekly:
        return local.addSecs(-7 * 24 * 3600);
    case DurationFilter::biWeekly:
        return local.addSecs(-14 * 24 * 3600);
    case DurationFilter::monthly:
        // Example: any moment on the 17th gives the 1st of that month at 00:00.
        return QDateTime(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0));
    }
    // Reached only for a value outside the four enumerators.
    return local;
}

qint64 shiftMinutes(const db::Shift &shift)
{
    if (!shift.clockOut)
        return 0;
    // Integer division drops the seconds: 59 min 59 s counts as 59. A clock-out before the
    // clock-in gives a negative count that lowers the total.
    return shift.clockIn.secsTo(*shift.clockOut) / 60;
}

QString totalHoursText(const std::vector<db::Shift> &shifts)
{
    qint64 minutes = 0;
    for (const db::Shift &shift : shifts)
        minutes += shiftMinutes(shift);
    // Example: shifts of 65 and 60 minutes total 125, giving "2h 5m"; minutes are not zero-padded.
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

} // namespace qv
