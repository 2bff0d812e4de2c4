/*
 * Lists and manages a business's staff, taken from the local users table in an offline PIN session
 * and from the backend's member, profile and branch tables otherwise. employeeListProvider chooses
 * the source from the session kind. EmployeeNotifier adds employees, changes roles, removes
 * members and assigns branches after checking the permission rules. After each change it bumps its
 * integer state and invalidates the list so the list is read again. Cloud changes to an existing
 * member first re-check the signed-in user's password inside a sign-in step of the auth notifier.
 * Operations hold a QPointer to the notifier and touch no member if it went away during an await.
 */
#include "providers/employee_provider.h"

#include "core/backend/backend_exception.h"
#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/queries_employees.h"
#include "core/state/watched_query.h"
#include "core/sync/supabase_service.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/supabase_provider.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

namespace qv {

using json = nlohmann::ordered_json;

namespace {

// Fills only the table's required, unique e-mail column of a PIN user.
const QString offlineEmailDomain = QStringLiteral("offline.quorvane.local");

// The two auth fields whose change must rebuild a list.
struct Session {
    QString businessId;
    bool offline = false;
};

// The session's business and kind for a build: runs the build again when
// either changes, and only then (a sign-in step's loading flag does not).
Session watchSession(const state::Ref &ref)
{
    // Read, not watched, so the listener below alone decides when the build runs again.
    const AuthState now = ref.read(authProvider);
    const Session session{now.businessId, now.isOfflineSession};
    // The listener compares against the values captured in this build, so a loading flag or any
    // other auth change leaves the list alone.
    ref.listen(authProvider, [ref, session](const AuthState &next) {
        if (next.businessId != session.businessId || next.isOfflineSession != session.offline)
            ref.invalidateSelf();
    });
    return session;
}

// nlohmann's get<std::string> throws on a non-string, so callers check is_string first.
QString textOf(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A text column that may be null; anything else fails the list.
std::optional<QString> optionalText(const json &row, const char *column)
{
    const auto found = row.find(column);
    if (found == row.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw std::runtime_error(std::string("Unexpected ") + column + " in a member row");
    return textOf(*found);
}

// A missing role becomes staff. A branch name is set only when the branch id appears among the
// fetched branches, and an unknown user id falls back to an empty profile object.
EmployeeDto memberRow(const json &member, const QHash<QString, json> &profiles, const QHash<QString, QString> &branches)
{
    const auto user = member.find("user_id");
    if (user == member.end() || !user->is_string())
        throw std::runtime_error("A member row has no user_id text");
    EmployeeDto row;
    row.userId = textOf(*user);
    row.role = optionalText(member, "role").value_or(enumName(UserRole::staff));
    row.branchId = optionalText(member, "branch_id");
    if (row.branchId && branches.contains(*row.branchId))
        row.branchName = branches.value(*row.branchId);
    const json profile = profiles.value(row.userId, json::object());
    const auto name = profile.find("full_name");
    const auto email = profile.find("email");
    const bool nameMissing = name == profile.end() || name->is_null();
    // A name of the wrong type drops both the name and the e-mail to their fallbacks, even if the
    // e-mail itself is text.
    if (!nameMissing && !name->is_string()) {
        row.fullName = QStringLiteral("Unknown User");
        row.email = QStringLiteral("No email");
        return row;
    }
    row.fullName = nameMissing ? QStringLiteral("Unknown User") : textOf(*name);
    row.email = email != profile.end() && email->is_string() ? textOf(*email) : QStringLiteral("No email");
    return row;
}

// A failure reading the members propagates and fails the list; the profile and branch reads below
// are the optional ones.
QCoro::Task<std::vector<EmployeeDto>> cloudEmployees(backend::SupabaseClient *client, QString businessId)
{
    backend::TableQuery members = client->from(QStringLiteral("business_members"));
    members.select(QStringLiteral("user_id, role, branch_id")).eq(QStringLiteral("business_id"), businessId);
    const json memberRows = co_await members.execute();
    // A reply that is not an array, or is empty, ends here without the two extra lookups.
    if (!memberRows.is_array() || memberRows.empty())
        co_return std::vector<EmployeeDto>{};

    QStringList ids;
    // Every user id is checked before the profile lookup, so one malformed member row fails the
    // whole list.
    for (const json &member : memberRows) {
        const auto user = member.find("user_id");
        if (user == member.end() || !user->is_string())
            throw std::runtime_error("A member row has no user_id text");
        ids << textOf(*user);
    }

    // A failed lookup of names or branches costs only the names.
    QHash<QString, json> profiles;
    try {
        backend::TableQuery query = client->from(QStringLiteral("profiles"));
        query.select(QStringLiteral("id, full_name, email")).in(QStringLiteral("id"), ids);
        const json rows = co_await query.execute();
        for (const json &profile : rows) {
            const auto id = profile.find("id");
            // The first profile of an ID wins.
            if (id != profile.end() && id->is_string() && !profiles.contains(textOf(*id)))
                profiles.insert(textOf(*id), profile);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Could not fetch profiles: ") + errorText(std::current_exception());
    }

    // Starts as an empty array, so a failed branch read leaves no branch names while every member
    // still appears.
    json branchRows = json::array();
    try {
        backend::TableQuery query = client->from(QStringLiteral("branches"));
        query.select(QStringLiteral("id, name")).eq(QStringLiteral("business_id"), businessId);
        branchRows = co_await query.execute();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Could not fetch branches for employees: ")
                + errorText(std::current_exception());
    }
    QHash<QString, QString> branches;
    for (const json &branch : branchRows) {
        const auto id = branch.find("id");
        const auto name = branch.find("name");
        // Unlike a failed branch read, a branch row of the wrong shape does fail the list.
        if (id == branch.end() || !id->is_string() || name == branch.end() || !name->is_string())
            throw std::runtime_error("A branch row has no id or name text");
        branches.insert(textOf(*id), textOf(*name));
    }

    std::vector<EmployeeDto> rows;
    rows.reserve(memberRows.size());
    // Rows keep the order in which the members were read.
    for (const json &member : memberRows)
        rows.push_back(memberRow(member, profiles, branches));
    co_return rows;
}

// True only for a backend authentication error of the HTTP or invalid-reply kind; every other
// failure, backend or not, counts as not a refusal.
bool isSignInRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        using Kind = backend::BackendException::Kind;
        return e.isAuthError() && (e.kind() == Kind::Http || e.kind() == Kind::InvalidReply);
    } catch (...) {
        return false;
    }
}

} // namespace

// With no business the list is empty and nothing is read.
const state::FutureProvider<std::vector<EmployeeDto>> employeeListProvider{
    "employeeListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<EmployeeDto>> {
        const Session session = watchSession(ref);
        if (session.businessId.isEmpty())
            co_return std::vector<EmployeeDto>{};
        // Offline, the users of the business come from the local table, and the watched select
        // rebuilds the list on writes to users.
        if (session.offline) {
            db::AppDatabase *database = ref.watch(databaseProvider);
            auto read = state::watchSelect<db::User>(ref, database, db::usersOfBusiness(database->users(), session.businessId));
            const std::vector<db::User> users = co_await read;
            std::vector<EmployeeDto> rows;
            rows.reserve(users.size());
            for (const db::User &user : users)
                rows.push_back({user.id, user.fullName, user.email, user.role, std::nullopt, QStringLiteral("Main Branch")});
            co_return rows;
        }
        // In a cloud session the list reads the backend anew on each build; it is refreshed
        // through invalidation, not through table watches.
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        auto read = cloudEmployees(&service->client(), session.businessId);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProviderFamily<std::vector<db::Shift>, EmployeeHoursKey> employeeHoursProvider{
    "employeeHoursProvider", [](state::Ref ref, EmployeeHoursKey key) -> QCoro::Task<std::vector<db::Shift>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // The period start is taken from the clock at build time, so the entry rebuilds only on
        // shift writes and does not move forward with the clock.
        const QDateTime start = periodStart(key.filter, Clock::now());
        auto read = state::watchSelect<db::Shift>(ref, database, db::shiftsOfUserAfter(database->shifts(), key.userId, start));
        auto rows = co_await read;
        co_return rows;
    }};

// The integer state starts at 0 and serves only as a change counter.
EmployeeNotifier::EmployeeNotifier(db::AppDatabase *database, SupabaseService *service, state::Ref ref)
    : state::StateNotifier<int>(0)
    , _database(database)
    , _service(service)
    , _ref(ref)
{
}

// Reads the auth state at call time, so every check uses the current role and session kind.
EmployeeViewer EmployeeNotifier::viewer() const
{
    const AuthState auth = _ref.read(authProvider);
    return EmployeeViewer{auth.localUserId, auth.role, auth.isOfflineSession};
}

// Bumping the counter notifies watchers of this notifier, and invalidating the list makes it read
// again from its source.
void EmployeeNotifier::changed()
{
    setState(state() + 1);
    _ref.invalidate(employeeListProvider);
}

namespace {

// Only an owner may add, and never another owner.
void requireOwnerAdding(const EmployeeViewer &viewer, const QString &role)
{
    if (viewer.role != enumName(UserRole::owner))
        throw EmployeeRefusal(QStringLiteral("Only business owners can add employees."));
    if (role == enumName(UserRole::owner))
        throw EmployeeRefusal(QStringLiteral("Owners cannot be created here."));
}

// Writes the member's row of the business in the backend: `fields`, or its
// removal when there are none. Row security answers a write it refuses with
// no rows, not an error: a member changed or removed elsewhere (a stale
// card) changes nothing. Gives whether a row changed.
QCoro::Task<bool> writeMember(backend::SupabaseClient *client, QString businessId, QString userId,
                              std::optional<json> fields)
{
    backend::TableQuery query = client->from(QStringLiteral("business_members"));
    if (fields)
        query.update(*fields);
    else
        query.remove();
    // The filter covers both the update and the removal. Selecting user_id asks for the changed
    // rows back, and the rows returned are how the result is told.
    query.eq(QStringLiteral("business_id"), businessId)
        .eq(QStringLiteral("user_id"), userId)
        .select(QStringLiteral("user_id"));
    const json written = co_await query.execute();
    co_return written.is_array() && !written.empty();
}

// Not a coroutine: the insert's lambda must not be a temporary of a
// co_await expression.
QCoro::Task<> insertPinUser(db::AppDatabase *database, db::UsersCompanion user, QString pin)
{
    // The companion and the PIN are moved into the lambda, and the returned task is handed
    // straight back to the caller.
    return database->transaction([user = std::move(user), pin = std::move(pin)](db::Transaction &tx) mutable {
        // Hashed on the database thread, so the window keeps drawing.
        user.pinCode = PinHash::hash(pin);
        tx.insert(user);
    });
}

} // namespace

// Every check runs before any write, so a refusal leaves the database untouched.
QCoro::Task<> EmployeeNotifier::addOfflineEmployee(QString fullName, QString role, QString pin)
{
    QPointer<EmployeeNotifier> self(this);
    const EmployeeViewer who = viewer();
    requireOwnerAdding(who, role);
    const QString name = fullName.trimmed();
    const QString code = pin.trimmed();
    if (name.isEmpty() || !isFourDigitPin(code))
        throw EmployeeRefusal(QStringLiteral("Name and 4-digit PIN are required"));
    const QString businessId = _ref.read(authProvider).businessId;
    // A fresh uuid in the placeholder e-mail keeps each PIN user's address distinct in the unique
    // column.
    auto user = db::UsersCompanion::insert(
        name, QStringLiteral("offline_") + Ids::uuidV4() + QLatin1Char('@') + offlineEmailDomain, role);
    user.id = Ids::uuidV4();
    user.businessId = businessId;
    auto inserting = insertPinUser(_database, std::move(user), code);
    co_await inserting;
    // The list is refreshed only if the notifier still exists after the insert.
    if (self)
        self->changed();
}

// The checks come first and fail before any backend call.
QCoro::Task<CloudEmployeeOutcome> EmployeeNotifier::addCloudEmployee(CloudEmployeeFields fields)
{
    QPointer<EmployeeNotifier> self(this);
    requireOwnerAdding(viewer(), fields.role);
    const QString email = fields.email.trimmed();
    const QString name = fields.fullName.trimmed();
    if (name.isEmpty() || email.isEmpty() || fields.temporaryPassword.isEmpty() || fields.ownPassword.isEmpty())
        throw EmployeeRefusal(QStringLiteral("All fields are required"));
    const QString businessId = _ref.read(authProvider).businessId;
    backend::SupabaseClient *client = &_service->client();

    AuthNotifier *auth = _ref.notifier(authProvider);
    // The caller's own password goes in beside the new employee's temporary one; both are trimmed
    // here, although the emptiness check above used them untrimmed.
    auto creating = auth->createEmployee(fields.branchId, email, name, fields.ownPassword.trimmed(),
                                         fields.temporaryPassword.trimmed());
    co_await creating;

    CloudEmployeeOutcome outcome = CloudEmployeeOutcome::created;
    // Staff need no further write. Any other role is set on the member row found through the
    // profile with this e-mail, and the result stays roleNotSet when no profile id is found or no
    // row changed.
    if (fields.role != enumName(UserRole::staff)) {
        backend::TableQuery profiles = client->from(QStringLiteral("profiles"));
        profiles.select(QStringLiteral("id")).eq(QStringLiteral("email"), email);
        const std::optional<json> profile = co_await profiles.maybeSingle();
        const bool hasId = profile && profile->contains("id") && (*profile)["id"].is_string();
        outcome = CloudEmployeeOutcome::roleNotSet;
        if (hasId) {
            auto setting = writeMember(client, businessId, textOf((*profile)["id"]),
                                       json{{"role", fields.role.toStdString()}});
            if (co_await setting)
                outcome = CloudEmployeeOutcome::created;
        }
    }
    // The list is refreshed whether or not the role was set, because the account now exists.
    if (self)
        self->changed();
    co_return outcome;
}

QCoro::Task<> EmployeeNotifier::confirmPassword(QString password)
{
    const AuthState auth = _ref.read(authProvider);
    // With no signed-in e-mail the call fails before a sign-in step begins, so no endStep is owed.
    const QString email = auth.currentUser ? auth.currentUser->email : QString();
    if (email.isEmpty())
        throw std::runtime_error("No signed-in e-mail address to confirm the password with.");
    // A sign-in step of our own, so the sign-in state ignores the events
    // of the fresh session.
    AuthNotifier *notifier = _ref.notifier(authProvider);
    QPointer<AuthNotifier> guard(notifier);
    // beginStep must be matched by endStep. Failures are caught into `failure` so that endStep
    // runs on every path before the rethrow.
    notifier->beginStep();
    std::exception_ptr failure;
    try {
        auto signingIn = _service->client().auth().signInWithPassword(email, password);
        const backend::AuthResponse again = co_await signingIn;
        // A reply without a user counts as a wrong password.
        if (!again.user)
            throw WrongPasswordError();
    } catch (const WrongPasswordError &) {
        failure = std::current_exception();
    } catch (...) {
        // Backend sign-in refusals become WrongPasswordError, and other failures such as network
        // ones pass through unchanged.
        failure = isSignInRefusal(std::current_exception()) ? std::make_exception_ptr(WrongPasswordError())
                                                            : std::current_exception();
    }
    if (guard)
        guard->endStep();
    if (failure)
        std::rethrow_exception(failure);
}

// The list is refreshed before the check below, so even a write that changed nothing rereads the
// list.
QCoro::Task<> EmployeeNotifier::changeMember(QString userId, std::optional<json> fields)
{
    QPointer<EmployeeNotifier> self(this);
    auto writing = writeMember(&_service->client(), _ref.read(authProvider).businessId, userId, std::move(fields));
    const bool changedOne = co_await writing;
    if (self)
        self->changed();
    // Nothing changed is a failure, not a success; the list is read again.
    if (!changedOne)
        throw std::runtime_error("No membership was changed. Refresh the list and try again.");
}

QCoro::Task<> EmployeeNotifier::applyAction(EmployeeDto row, EmployeeAction action, QString password)
{
    QPointer<EmployeeNotifier> self(this);
    const EmployeeViewer who = viewer();
    // operationRefusal checks the viewer against the target row and action before anything is
    // written.
    if (auto refused = operationRefusal(who, row, action))
        throw EmployeeRefusal(*refused);
    const QString role = roleAfter(action);
    // Offline changes go straight to the local users table and need no password.
    if (who.offline) {
        const auto &users = _database->users();
        if (action == EmployeeAction::remove) {
            auto removing = _database->deleteWhere<db::User>(users.id.eq(row.userId));
            co_await removing;
        } else {
            db::UsersCompanion change;
            change.role = role;
            auto updating = _database->update(change, users.id.eq(row.userId));
            co_await updating;
        }
        if (self)
            self->changed();
        co_return;
    }
    // In a cloud session the password is checked first; a wrong one throws and nothing is written.
    auto confirming = confirmPassword(password.trimmed());
    co_await confirming;
    if (!self)
        co_return;
    std::optional<json> fields;
    // Leaving `fields` empty for a removal makes writeMember delete the member row instead of
    // updating it.
    if (action != EmployeeAction::remove)
        fields = json{{"role", role.toStdString()}};
    auto changing = changeMember(row.userId, std::move(fields));
    co_await changing;
}

QCoro::Task<> EmployeeNotifier::assignBranch(EmployeeDto row, std::optional<QString> branchId)
{
    if (auto refused = branchRefusal(viewer(), row))
        throw EmployeeRefusal(*refused);
    // An empty optional is sent as JSON null, which clears the member's branch.
    auto changing = changeMember(row.userId, json{{"branch_id", branchId ? json(branchId->toStdString()) : json(nullptr)}});
    co_await changing;
}

// KeepAlive keeps the counter between screens. Watching both holders builds a new notifier when
// the database or the backend service changes.
const state::NotifierProvider<EmployeeNotifier> employeeNotifierProvider{
    "employeeNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        return std::make_unique<EmployeeNotifier>(database, service, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
