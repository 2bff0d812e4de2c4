#pragma once

#include "core/database/tables/shifts.h"
#include "core/staff/employee_rules.h"
#include "core/state/container.h"

#include <QHashFunctions>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qv {

namespace db {
class AppDatabase;
}
class SupabaseService;

// The business's people, in the order read: offline the local users (the
// owner and inactive users too), in the cloud the business's memberships
// with their profiles and branch names. Empty without a business. Runs again
// when the business or the kind of session changes, when the local users
// are written, and when a write invalidates it; dropped when unwatched.
extern const state::FutureProvider<std::vector<EmployeeDto>> employeeListProvider;

// A person's shifts of one period of the hours sheet.
struct EmployeeHoursKey {
    QString userId;
    DurationFilter filter = DurationFilter::daily;
    bool operator==(const EmployeeHoursKey &) const = default;
};
inline size_t qHash(const EmployeeHoursKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.userId, int(key.filter));
}

// The person's shifts recorded on this computer (every business) that
// clocked in strictly after the period's start as of the build, open ones
// too; newest first. Follows writes to shifts; dropped when unwatched.
extern const state::FutureProviderFamily<std::vector<db::Shift>, EmployeeHoursKey> employeeHoursProvider;

// The re-typed password did not sign in: the sign-in service refused it.
class WrongPasswordError : public std::runtime_error {
public:
    WrongPasswordError()
        : std::runtime_error("Incorrect password. Action denied.")
    {
    }
};

// An operation refused by the permission rules; its text is shown as it is.
class EmployeeRefusal : public std::runtime_error {
public:
    explicit EmployeeRefusal(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What a new cloud employee ended as.
enum class CloudEmployeeOutcome {
    created,        // with the chosen role
    roleNotSet,     // created, but the role write changed no membership: staff
};

// The fields of a new cloud employee, untrimmed as typed.
struct CloudEmployeeFields {
    QString fullName;
    QString email;
    QString temporaryPassword;
    QString ownPassword;
    std::optional<QString> branchId;
    QString role;
};

// Adds, changes and removes the business's people. Every operation checks
// the permission rules of the signed-in viewer itself (EmployeeRefusal),
// and every write ends by reading the list again. Offline the local
// `users` table is written; in the cloud the business's own memberships.
class EmployeeNotifier : public state::StateNotifier<int> {
public:
    EmployeeNotifier(db::AppDatabase *database, SupabaseService *service, state::Ref ref);

    // A local PIN user of the signed-in business: the name trimmed, the
    // PIN (exactly 4 digits once trimmed) stored hashed. Owners only.
    QCoro::Task<> addOfflineEmployee(QString fullName, QString role, QString pin);
    // A cloud account made through the sign-in notifier, then given the
    // chosen role when it is not staff. Owners only.
    QCoro::Task<CloudEmployeeOutcome> addCloudEmployee(CloudEmployeeFields fields);
    // Promotes, demotes or removes `row`. In the cloud the viewer's password
    // (trimmed) is checked by signing in again first (WrongPasswordError).
    QCoro::Task<> applyAction(EmployeeDto row, EmployeeAction action, QString password);
    // Sets the member's branch in this business (none unassigns); cloud only.
    QCoro::Task<> assignBranch(EmployeeDto row, std::optional<QString> branchId);

    // The viewer as the sign-in state has it now.
    EmployeeViewer viewer() const;

private:
    QCoro::Task<> confirmPassword(QString password);
    // Writes the member's row of the business in the backend (`fields`, or
    // its removal when there are none) and reads the list again; a write
    // that changed no row throws.
    QCoro::Task<> changeMember(QString userId, std::optional<db::Json> fields);
    void changed();

    db::AppDatabase *_database;
    SupabaseService *_service;
    state::Ref _ref;
};

extern const state::NotifierProvider<EmployeeNotifier> employeeNotifierProvider;

} // namespace qv
