#pragma once

#include "core/database/tables/shifts.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// One person of the business as the Employees screen lists them: a local
// user offline, a backend membership in the cloud.
struct EmployeeDto {
    QString userId;
    QString fullName;
    QString email;
    // The stored role code; an unknown code passes through unchanged.
    QString role;
    // Always none offline.
    std::optional<QString> branchId;
    // "Main Branch" offline; none when the branch is not known by name.
    std::optional<QString> branchName;

    bool operator==(const EmployeeDto &) const = default;
};

// The card's label of a role code ("Laundry Staff"); an unknown code reads
// as staff.
QString employeeRoleLabel(const QString &role);

// The first character of the name in upper case, or "?".
QString employeeInitial(const QString &fullName);

// A local user's PIN as typed: exactly 4 digits once trimmed.
bool isFourDigitPin(const QString &typed);

// A PIN user made offline has no e-mail address of its own: its required,
// unique e-mail column holds "offline_<id>@" and a fixed domain, which no
// card shows.
QString offlineAccountEmail(const QString &id);
bool isOfflineAccountEmail(const QString &email);

// ---- who may do what ----

// The person looking at the list.
struct EmployeeViewer {
    // The viewer's backend account ID; empty offline.
    QString id;
    QString role;
    bool offline = false;
};

// What a confirmed action does to a row: remove it, or set its role.
enum class EmployeeAction { remove, promote, demote };

// The role an action sets ("manager" or "staff"); empty for removal.
QString roleAfter(EmployeeAction action);

// Whether a tap on the row's card opens the manage dialog.
bool mayManage(const EmployeeViewer &viewer, const EmployeeDto &row);
// Why the manage dialog does not open (the card's tap), or none.
std::optional<QString> manageDialogRefusal(const EmployeeViewer &viewer, const EmployeeDto &row);
// The dialog's entries.
bool mayChangeRole(const EmployeeViewer &viewer, const EmployeeDto &row);
bool mayRemove(const EmployeeViewer &viewer, const EmployeeDto &row);
// Branches are assigned by owners and managers, in a cloud session only.
bool mayAssignBranch(const EmployeeViewer &viewer);
// Why an action may not be confirmed (checked before the confirmation
// opens), or none.
std::optional<QString> actionRefusal(const EmployeeViewer &viewer, const EmployeeDto &row);
// The check repeated when the action is confirmed ("Action blocked: ..."),
// or none.
std::optional<QString> confirmRefusal(const EmployeeViewer &viewer, const EmployeeDto &row);
// Every rule an operation enforces itself, whatever the screen showed: the
// action check, then that only owners change roles.
std::optional<QString> operationRefusal(const EmployeeViewer &viewer, const EmployeeDto &row, EmployeeAction action);
// Why a branch may not be assigned, or none.
std::optional<QString> branchRefusal(const EmployeeViewer &viewer, const EmployeeDto &row);

// ---- the list's filters and sort ----

// The value of the "Unassigned" branch chip.
inline const QString unassignedBranch = QStringLiteral("unassigned");

enum class EmployeeSort { nameAsc, nameDesc, roleAsc };

struct EmployeeFilters {
    std::optional<QString> role;   // a role code, or all roles
    std::optional<QString> branch; // a branch ID, unassignedBranch, or all branches
    bool operator==(const EmployeeFilters &) const = default;
};

// Whether a chip with this label filters roles (else branches): its label
// holds "Role" or is one of the role chips' labels. A branch named like
// that is taken for a role chip.
bool isRoleChipLabel(const QString &label);
// The filters after tapping a chip: a selected chip clears both filters,
// another one sets the filter its label names.
EmployeeFilters tapChip(EmployeeFilters filters, bool selected, const QString &label, std::optional<QString> value);

// The rows the filters keep, sorted.
std::vector<EmployeeDto> filteredEmployees(const std::vector<EmployeeDto> &rows, const EmployeeFilters &filters,
                                           EmployeeSort sort);

// ---- work hours ----

// The periods of the hours sheet, one tab each.
enum class DurationFilter { daily, weekly, biWeekly, monthly };

// The tab's title ("Bi-Weekly").
QString durationFilterLabel(DurationFilter filter);
// The moment a period starts for `now` (local time): today's midnight, 7
// or 14 days of 24 hours back, or the 1st of the month. A shift counts when
// it clocked in strictly after it.
QDateTime periodStart(DurationFilter filter, const QDateTime &now);

// The whole minutes of a closed shift, seconds dropped; 0 while open.
qint64 shiftMinutes(const db::Shift &shift);
// "12h 5m": the closed shifts' whole minutes added up.
QString totalHoursText(const std::vector<db::Shift> &shifts);

} // namespace qv
