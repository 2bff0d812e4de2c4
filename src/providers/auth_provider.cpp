#include "providers/auth_provider.h"

#include "core/constants/enums.h"
#include "core/database/query_helpers.h"
#include "core/sync/account_lookup.h"
#include "core/sync/sync_engine.h"
#include "core/utils/clock.h"
#include "providers/sync_provider.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_steps.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/supabase_provider.h"

#include <algorithm>

namespace qv {

using namespace auth;

namespace {

// Whether a failed backend lookup got no answer at all (no network, time
// out, server error), as opposed to an answer that refuses.
bool wentUnanswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (e.kind() == backend::BackendException::Kind::Http)
            return e.httpStatus() >= 500;
        return true;
    } catch (...) {
        return true;
    }
}

// A session's role: a blank one reads as staff. Given blank, copyWith would
// keep the role of the session before (an owner's, say).
QString sessionRole(const QString &role)
{
    return role.isEmpty() ? enumName(UserRole::staff) : role;
}

// A session on a local user row: with the PIN still due, or after the PIN.
AuthState localUserSession(const AuthState &state, const db::User &user, bool pinDue)
{
    AuthStateChanges changes;
    changes.localUserId = user.id;
    changes.localUserEmail = user.fullName;
    changes.businessId = user.businessId.value_or(QString());
    changes.role = sessionRole(user.role);
    changes.isLoading = false;
    changes.isOfflineSession = true;
    changes.requiresOfflineLogin = pinDue;
    return state.copyWith(changes);
}

AuthState pinDue(const AuthState &state, const db::User &user) { return localUserSession(state, user, true); }
AuthState pinSession(const AuthState &state, const db::User &user) { return localUserSession(state, user, false); }

AuthState cloudSession(const AuthState &state, const backend::User &account, const QString &businessId,
                       const QString &branchId, const QString &role)
{
    AuthStateChanges changes;
    changes.currentUser = account;
    changes.localUserId = account.id;
    changes.localUserEmail = account.email;
    changes.businessId = businessId;
    changes.branchId = branchId;
    changes.role = sessionRole(role);
    changes.isLoading = false;
    changes.isOfflineSession = false;
    return state.copyWith(changes);
}

AuthState pinOfBusiness(const QString &businessId)
{
    AuthState state = AuthState::loggedOut();
    state.businessId = businessId;
    state.isOfflineSession = true;
    state.requiresOfflineLogin = true;
    return state;
}

QString ownerSignInFailure(const std::exception_ptr &failure)
{
    return signInFailureText(failure, QStringLiteral("Incorrect email or password. Please try again."));
}

QString employeeSignInFailure(const std::exception_ptr &failure)
{
    return signInFailureText(failure, QStringLiteral("Incorrect Business ID, email, or password."));
}

// The failure of a session's set-up or of a password change, shown as the
// sign-in's own checks show one: a backend that gave no answer as the
// sign-in form says it, any other failure as its own text.
QString cloudStepFailure(const std::exception_ptr &failure)
{
    return signInFailureText(failure, QString());
}

db::SelectOptions userById(const db::UsersTable &users, const QString &id)
{
    db::SelectOptions options;
    options.where = users.id.eq(id);
    options.limit = 1;
    return options;
}

db::UsersCompanion pinChange(const QString &stored)
{
    db::UsersCompanion change;
    change.pinCode = stored;
    return change;
}

QCoro::Task<bool> finished(bool value)
{
    co_return value;
}

// The dynamic property that hands the business an employee's sign-in
// confirmed to the session's setup.
constexpr const char *kConfirmedBusiness = "confirmedBusiness";

// The business, role and branch an account signs in to. An employee's
// sign-in goes to the business whose code it confirmed. Otherwise the
// business the account owns, which is the one whose id is its own, comes
// first, always: a membership that someone else made cannot take an owner
// elsewhere. Then its membership; of several (kept from before the backend
// allowed one), the business whose rows this computer keeps.
QCoro::Task<Membership> resolveBusiness(QPointer<AuthNotifier> guard, SupabaseService *service,
                                        db::AppDatabase *database, backend::User account, QString confirmedBusiness)
{
    Membership found;
    backend::SupabaseClient &client = service->client();
    if (!confirmedBusiness.isEmpty()) {
        auto lookup = membershipIn(client, account.id, confirmedBusiness);
        const std::optional<Membership> member = co_await std::move(lookup);
        if (member)
            found = *member;
        co_return found;
    }
    auto owning = ownsBusiness(client, account.id);
    const bool owns = co_await std::move(owning);
    if (!guard)
        co_return found;
    if (owns) {
        found.businessId = account.id;
        found.role = enumName(UserRole::owner);
        co_return found;
    }
    auto listing = membershipsOf(client, account.id);
    const std::vector<Membership> members = co_await std::move(listing);
    if (!guard || members.empty())
        co_return found;
    found = members.front();
    for (size_t i = 0; members.size() > 1 && i < members.size(); ++i) {
        auto held = database->holdsBusiness(members[i].businessId);
        const bool kept = co_await std::move(held);
        if (!guard)
            co_return found;
        if (kept) {
            found = members[i];
            break;
        }
    }
    co_return found;
}

} // namespace

AuthNotifier::AuthNotifier(db::AppDatabase *database, SupabaseService *service, SyncEngine *syncEngine,
                           state::Ref ref)
    : state::StateNotifier<AuthState>(AuthState{})
    , _database(database)
    , _service(service)
    , _syncEngine(syncEngine)
    , _ref(std::move(ref))
{
    _initialize();

    // An event is judged as it is announced - while one of our own steps
    // runs it is ignored - and, if it counts, handled from the event loop,
    // never inside the backend call that caused it.
    backend::AuthClient &auth = _service->client().auth();
    connect(
        &auth, &backend::AuthClient::authStateChanged, this,
        [this](const backend::AuthStateChange &change) {
            if (!acceptsEvent(change))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, change] {
                    if (acceptsEvent(change))
                        handleEvent(change);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // The owner's branches as the pulls bring them.
    if (_syncEngine) {
        connect(_syncEngine, &SyncEngine::pullStepEnded, this,
                [this](const QString &businessId, const QString &step, SyncEngine::PullStepEnd end) {
                    using End = SyncEngine::PullStepEnd;
                    const bool branches = step == db::Branch::shape().sqlName;
                    if (branches && end == End::Stored)
                        branchesStored(businessId);
                    else if ((branches && end == End::RefusedForGood) || end == End::Unanswered)
                        branchesOutOfReach(businessId);
                });
        connect(_syncEngine, &SyncEngine::pullFinished, this, [this](bool complete) {
            if (!complete)
                pullLeftBranches();
        });
    }

    // The most recent event first, like any other.
    const backend::AuthStateChange last = auth.lastEvent();
    QMetaObject::invokeMethod(
        this,
        [this, last] {
            if (acceptsEvent(last))
                handleEvent(last);
        },
        Qt::QueuedConnection);
}

AuthNotifier::~AuthNotifier() = default;

bool AuthNotifier::acceptsEvent(const backend::AuthStateChange &change) const
{
    switch (change.event) {
    case backend::AuthEvent::SignedIn:
        return change.session.has_value() && !state().currentUser && !state().isLoading;
    case backend::AuthEvent::SignedOut:
        return !state().isLoading;
    default:
        return false;
    }
}

void AuthNotifier::handleEvent(const backend::AuthStateChange &change)
{
    if (change.event == backend::AuthEvent::SignedIn) {
        loadUserContextManually(change.session->user);
    } else if (change.event == backend::AuthEvent::SignedOut) {
        _branchFollow.reset();
        stopAwaitingBranches();
        setState(AuthState::loggedOut());
    }
}

QCoro::Task<> AuthNotifier::_initialize()
{
    QPointer<AuthNotifier> guard(this);
    try {
        const std::optional<backend::Session> session = _service->client().auth().currentSession();
        if (session) {
            co_await loadUserContextManually(session->user);
        } else {
            const db::SelectOptions query = db::detail::inTableOrder(_database->users().pinCode.isNotNull());
            const std::vector<db::User> withPin = co_await _database->select<db::User>(query);
            if (!guard)
                co_return;
            if (!withPin.empty())
                setState(pinDue(state(), withPin.front()));
            else
                setState(settled(state()));
        }
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (guard)
            setState(failed(state(), text));
    }
    if (guard)
        _initialized = true;
}

QCoro::Task<bool> AuthNotifier::loadUserContextManually(backend::User account)
{
    if (state().isLoading && state().currentUser && state().currentUser->id == account.id)
        return finished(false);
    return runStep<bool>(StepRules{cloudStepFailure}, [this, account] { return setUpCloudSession(account); });
}

QCoro::Task<bool> AuthNotifier::setUpCloudSession(backend::User account)
{
    QPointer<AuthNotifier> guard(this);
    QString businessId;
    QString role;
    QString branchId;
    // Set by an employee's sign-in for this one setup.
    const QString confirmedBusiness = property(kConfirmedBusiness).toString();
    setProperty(kConfirmedBusiness, QVariant());

    std::exception_ptr lookupFailure;
    try {
        auto resolve = resolveBusiness(guard, _service, _database, account, confirmedBusiness);
        const Membership found = co_await std::move(resolve);
        businessId = found.businessId;
        role = found.role;
        branchId = found.branchId;
    } catch (...) {
        lookupFailure = std::current_exception();
    }
    if (!guard)
        co_return false;

    _branchFollow.reset();
    const bool owner = tryParseEnum<UserRole>(role) == UserRole::owner;
    if (!businessId.isEmpty()) {
        // Followed from before the pull: it may store them before it ends.
        if (owner)
            _branchFollow = BranchFollow{account.id, businessId};
        // The channels first, then the pull: what another computer writes
        // while the pull runs comes on the channels, instead of falling
        // between the pull and the join.
        try {
            auto listen = _syncEngine->listenTo(businessId);
            co_await std::move(listen);
        } catch (...) {
        }
        if (!guard)
            co_return false;
        // A pull that did not complete leaves the local data as it is and
        // the session goes on: the engine makes the pull again, waiting for
        // this session if its time comes first, until one completes.
        try {
            auto pull = _syncEngine->pullCloudChanges(businessId);
            co_await std::move(pull);
        } catch (...) {
        }
        if (!guard)
            co_return false;
    }

    // The local user with this e-mail address stands in only when the
    // backend could not be asked, and so does the business this account
    // owns (a business's id is its owner's account id) when its rows are
    // kept here: owners have no user row of their own. An answer that the
    // account has no business is final. Either way the session stays a
    // cloud session, so the sync goes on once the backend answers again.
    const bool pulled = !businessId.isEmpty();
    if (businessId.isEmpty() && lookupFailure && wentUnanswered(lookupFailure)) {
        const std::optional<db::User> local = co_await _database->getUserByEmail(account.email);
        if (!guard)
            co_return false;
        if (local && local->businessId && !local->businessId->isEmpty()) {
            businessId = *local->businessId;
            role = local->role;
        } else {
            auto held = _database->holdsBusiness(account.id);
            const bool owned = co_await std::move(held);
            if (!guard)
                co_return false;
            if (owned) {
                businessId = account.id;
                role = enumName(UserRole::owner);
            }
        }
        // No pull could run: nothing to wait for, but a later pull's
        // branches still give the owner the one live branch.
        if (!businessId.isEmpty() && tryParseEnum<UserRole>(role) == UserRole::owner)
            _branchFollow = BranchFollow{account.id, businessId, true};
    }

    if (businessId.isEmpty()) {
        co_await _service->signOutQuietly();
        // A look-up that failed said nothing of the account's business: its
        // own failure, as the owner tab's check shows the same one.
        if (lookupFailure)
            std::rethrow_exception(lookupFailure);
        throw SignInError(QStringLiteral("No business profile found for this user."));
    }

    const db::SelectOptions query = db::liveBranchesOf(_database->branches(), businessId);
    const std::vector<db::Branch> live = co_await _database->select<db::Branch>(query);
    if (!guard)
        co_return false;

    // The branch first, in the same turn, so the first screen goes straight
    // from the spinner to where this session belongs: for an owner whose
    // branches are still on their way, the spinner goes on; when that wait
    // is over already, the main frame, which stays when they come.
    const bool followed = _branchFollow && live.empty();
    ActiveBranchNotifier *active = _ref.notifier(activeBranchProvider);
    active->initialize(live, sessionRole(role), branchId);
    if (followed) {
        active->awaitBranches();
        if (_branchFollow->waitOver)
            active->endBranchWait();
    }
    setState(cloudSession(state(), account, businessId, branchId, role));
    _syncEngine->init();
    // Set up from what is kept here: what changed elsewhere comes once the
    // backend answers again.
    if (!pulled)
        _syncEngine->pullWhenListening();
    co_return true;
}

void AuthNotifier::branchesStored(const QString &businessId)
{
    if (!_branchFollow || _branchFollow->businessId != businessId)
        return;
    const BranchFollow follow = *std::exchange(_branchFollow, std::nullopt);
    chooseLoneBranch(follow.userId, follow.businessId);
}

void AuthNotifier::branchesOutOfReach(const QString &businessId)
{
    if (!_branchFollow || _branchFollow->businessId != businessId)
        return;
    _branchFollow->waitOver = true;
    _ref.notifier(activeBranchProvider)->endBranchWait();
}

// A pull that did not complete, with the branches still to come: when the
// next try is as far off as the engine ever waits (the backend keeps
// refusing for load, or asks for as long), the owner is not held on it.
void AuthNotifier::pullLeftBranches()
{
    if (!_branchFollow || _branchFollow->waitOver)
        return;
    if (_syncEngine->pullRetryPending() && _syncEngine->pullRetryWaitMs() >= _syncEngine->options().retryMaxMs) {
        _branchFollow->waitOver = true;
        _ref.notifier(activeBranchProvider)->endBranchWait();
    }
}

void AuthNotifier::stopAwaitingBranches()
{
    _ref.notifier(activeBranchProvider)->stopAwaitingBranches();
}

QCoro::Task<> AuthNotifier::chooseLoneBranch(QString userId, QString businessId)
{
    QPointer<AuthNotifier> guard(this);
    const auto ours = [this, userId, businessId] {
        const AuthState now = state();
        return now.currentUser && now.currentUser->id == userId && now.businessId == businessId;
    };
    // Still that session, an owner's, with nothing chosen yet. An account
    // step of that owner (a password change, a new employee) keeps the
    // session: the branch is chosen under it, or nothing would be.
    const auto waiting = [this, ours] {
        return ours() && tryParseEnum<UserRole>(state().role) == UserRole::owner
            && _ref.notifier(activeBranchProvider)->state().activeBranchId.isEmpty();
    };
    // Whatever ends the follow ends its wait too; another session's is left alone.
    const auto leave = [this, ours] {
        if (ours())
            stopAwaitingBranches();
    };
    if (!waiting()) {
        leave();
        co_return;
    }
    const db::SelectOptions query = db::liveBranchesOf(_database->branches(), businessId);
    std::vector<db::Branch> live;
    try {
        live = co_await _database->select<db::Branch>(query);
    } catch (...) {
    }
    if (!guard)
        co_return;
    if (!waiting()) {
        leave();
        co_return;
    }
    // Several, or none: the branch gate or the main frame, as at a sign-in.
    if (live.size() == 1)
        _ref.notifier(activeBranchProvider)->initialize(live, state().role, state().branchId);
    else
        stopAwaitingBranches();
}

void AuthNotifier::clearError()
{
    setState(state().copyWith(AuthStateChanges{}));
}

void AuthNotifier::beginStep()
{
    setState(loading(state()));
}

void AuthNotifier::endStep()
{
    if (state().isLoading)
        setState(settled(state()));
}

QCoro::Task<> AuthNotifier::logout()
{
    return runStep<void>(StepRules{strippedErrorText}, [this] { return endSession(); });
}

QCoro::Task<> AuthNotifier::endSession()
{
    QPointer<AuthNotifier> guard(this);
    const bool offline = state().isOfflineSession;
    const QString businessId = state().businessId;
    _branchFollow.reset();
    if (!offline) {
        co_await _service->signOutQuietly();
        if (!guard)
            co_return;
    }
    _ref.notifier(activeBranchProvider)->reset();
    setState(offline ? pinOfBusiness(businessId) : AuthState::loggedOut());
}

void AuthNotifier::switchToCloudLogin()
{
    setState(AuthState::loggedOut());
}

QCoro::Task<> AuthNotifier::loginBusinessAccount(QString email, QString password)
{
    return runStep<void>(StepRules{ownerSignInFailure}, [this, email, password] { return signInOwner(email, password); });
}

QCoro::Task<> AuthNotifier::signInOwner(QString email, QString password)
{
    QPointer<AuthNotifier> guard(this);
    const backend::AuthResponse response = co_await _service->loginBusinessAccount(email, password);
    if (!response.user)
        throw SignInError(QStringLiteral("Login failed. Please check your credentials."));
    const backend::User account = *response.user;

    // Members of a business with another role sign in on the employee tab;
    // an account that owns a business signs in to it here, whatever else
    // lists it. When this cannot be read, nobody stays signed in unchecked.
    bool denied = false;
    std::exception_ptr checkFailure;
    try {
        auto owning = ownsBusiness(_service->client(), account.id);
        const bool owns = co_await std::move(owning);
        if (!owns) {
            auto listing = membershipsOf(_service->client(), account.id);
            const std::vector<Membership> members = co_await std::move(listing);
            denied = !members.empty() && std::none_of(members.begin(), members.end(), [](const Membership &m) {
                return m.role == enumName(UserRole::owner);
            });
        }
    } catch (...) {
        checkFailure = std::current_exception();
    }
    if (denied || checkFailure) {
        co_await _service->signOutQuietly();
        if (checkFailure)
            std::rethrow_exception(checkFailure);
        throw SignInError(QStringLiteral("Access denied. Please use the Employee login tab."));
    }
    if (!guard)
        co_return;
    co_await loadUserContextManually(account);
}

QCoro::Task<> AuthNotifier::loginEmployeeAccount(QString businessCode, QString email, QString password)
{
    return runStep<void>(StepRules{employeeSignInFailure}, [this, businessCode, email, password] {
        return signInEmployee(businessCode, email, password);
    });
}

QCoro::Task<> AuthNotifier::signInEmployee(QString businessCode, QString email, QString password)
{
    QPointer<AuthNotifier> guard(this);
    auto signIn = employeeSignIn(*_service, businessCode, email, password);
    const EmployeeSignIn signedIn = co_await std::move(signIn);
    if (!signedIn.response.user)
        throw SignInError(QStringLiteral("Login failed. Please check your credentials."));
    const backend::User account = *signedIn.response.user;
    if (!guard)
        co_return;
    setProperty(kConfirmedBusiness, signedIn.businessId);
    co_await loadUserContextManually(account);
    if (guard)
        setProperty(kConfirmedBusiness, QVariant());
}

QCoro::Task<bool> AuthNotifier::loginOffline(QString userId, QString pin)
{
    return runStep<bool>(StepRules{errorText}, [this, userId, pin] { return signInWithPin(userId, pin); });
}

QCoro::Task<bool> AuthNotifier::signInWithPin(QString userId, QString pin)
{
    QPointer<AuthNotifier> guard(this);
    const db::SelectOptions byId = userById(_database->users(), userId);
    const std::optional<db::User> user = co_await _database->selectFirst<db::User>(byId);
    const QString stored = user ? user->pinCode.value_or(QString()) : QString();
    const bool matches = co_await PinHash::verifyAsync(pin, stored);
    if (!guard)
        co_return false;
    if (!matches)
        throw SignInError(QStringLiteral("Invalid PIN"));
    if (PinHash::isLegacy(stored)) {
        // A PIN kept bare from before hashing: store it hashed from now on.
        const QString hashed = co_await PinHash::hashAsync(pin);
        const db::UsersCompanion change = pinChange(hashed);
        const db::Expr ofUser = _database->users().id.eq(user->id);
        co_await _database->update(change, ofUser);
    }
    const QString businessId = user->businessId.value_or(QString());
    if (businessId.isEmpty())
        throw std::runtime_error("This user belongs to no business.");

    const db::SelectOptions query = db::liveBranchesOf(_database->branches(), businessId);
    const std::vector<db::Branch> live = co_await _database->select<db::Branch>(query);
    if (!guard)
        co_return false;

    const QString firstBranch = live.empty() ? QString() : live.front().id;
    _ref.notifier(activeBranchProvider)->initialize(live, sessionRole(user->role), firstBranch);
    setState(pinSession(state(), *user));
    co_return true;
}

QCoro::Task<> AuthNotifier::changePassword(QString currentPassword, QString newPassword)
{
    return runStep<void>(StepRules{cloudStepFailure, true}, [this, currentPassword, newPassword] {
        return replacePassword(currentPassword, newPassword);
    });
}

QCoro::Task<> AuthNotifier::replacePassword(QString currentPassword, QString newPassword)
{
    QPointer<AuthNotifier> guard(this);
    const QString email = state().currentUser ? state().currentUser->email : QString();
    if (email.isEmpty())
        throw SignInError(QStringLiteral("No online user found."));
    backend::AuthClient &auth = _service->client().auth();
    const backend::AuthResponse again = co_await auth.signInWithPassword(email, currentPassword);
    if (!again.user)
        throw SignInError(QStringLiteral("Current password is incorrect."));
    co_await auth.updatePassword(newPassword);
    if (guard)
        setState(settled(state()));
}

QCoro::Task<> AuthNotifier::changePin(QString currentPin, QString newPin)
{
    return runStep<void>(StepRules{strippedErrorText, true},
                         [this, currentPin, newPin] { return replacePin(currentPin, newPin); });
}

QCoro::Task<> AuthNotifier::replacePin(QString currentPin, QString newPin)
{
    QPointer<AuthNotifier> guard(this);
    const QString userId = state().localUserId;
    if (userId.isEmpty())
        throw SignInError(QStringLiteral("No offline user found."));
    const db::SelectOptions byId = userById(_database->users(), userId);
    const std::optional<db::User> user = co_await _database->selectFirst<db::User>(byId);
    const QString stored = user ? user->pinCode.value_or(QString()) : QString();
    const bool matches = co_await PinHash::verifyAsync(currentPin, stored);
    if (!matches)
        throw SignInError(QStringLiteral("Current PIN is incorrect."));
    const QString hashed = co_await PinHash::hashAsync(newPin);
    const db::UsersCompanion change = pinChange(hashed);
    const db::Expr ofUser = _database->users().id.eq(userId);
    const qint64 changed = co_await _database->update(change, ofUser);
    if (changed == 0)
        throw SignInError(QStringLiteral("Current PIN is incorrect."));
    if (guard)
        setState(settled(state()));
}

QCoro::Task<> AuthNotifier::createEmployee(std::optional<QString> branchId, QString email, QString fullName,
                                           QString ownerPassword, QString employeePassword)
{
    return runStep<void>(StepRules{strippedErrorText, true},
                         [this, branchId, email, fullName, ownerPassword, employeePassword] {
                             return addEmployee(branchId, email, fullName, ownerPassword, employeePassword);
                         });
}

QCoro::Task<> AuthNotifier::addEmployee(std::optional<QString> branchId, QString email, QString fullName,
                                        QString ownerPassword, QString employeePassword)
{
    QPointer<AuthNotifier> guard(this);
    const QString ownerEmail = state().currentUser ? state().currentUser->email : QString();
    const QString businessId = state().businessId;
    if (ownerEmail.isEmpty() || businessId.isEmpty())
        throw SignInError(QStringLiteral("Owner context missing. Please log in again."));

    co_await _service->createEmployeeFromOwner(businessId, email, fullName, employeePassword, ownerEmail,
                                               ownerPassword);
    if (branchId && !branchId->isEmpty())
        co_await _service->assignMemberBranch(businessId, email, *branchId);
    if (guard)
        setState(settled(state()));
}

const state::NotifierProvider<AuthNotifier> authProvider{
    "authProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        SyncEngine *engine = ref.watch(syncEngineProvider);
        return std::make_unique<AuthNotifier>(database, service, engine, ref);
    },
    state::Lifetime::KeepAlive};

QString watchBusinessId(const state::Ref &ref)
{
    const QString businessId = ref.read(authProvider).businessId;
    ref.listen(authProvider, [ref, businessId](const AuthState &next) {
        if (next.businessId != businessId)
            ref.invalidateSelf();
    });
    return businessId;
}

} // namespace qv
