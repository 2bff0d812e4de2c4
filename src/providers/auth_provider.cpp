#include "providers/auth_provider.h"

#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/sync/supabase_service.h"
#include "core/sync/sync_engine.h"
#include "core/utils/not_available.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

namespace qv {

namespace {

using json = nlohmann::ordered_json;

QString jsonText(const json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool sameUser(const std::optional<backend::User> &a, const std::optional<backend::User> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->id == b->id && a->email == b->email && a->userMetadata == b->userMetadata && a->raw == b->raw;
}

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

// The state changes of the coroutines below, built outside them (GCC 12
// mishandles braced lists inside coroutines).
AuthState loading(const AuthState &state)
{
    AuthStateChanges changes;
    changes.isLoading = true;
    return state.copyWith(changes);
}

AuthState failed(const AuthState &state, const QString &error)
{
    AuthStateChanges changes;
    changes.isLoading = false;
    changes.error = error;
    return state.copyWith(changes);
}

AuthState settled(const AuthState &state)
{
    AuthStateChanges changes;
    changes.isLoading = false;
    return state.copyWith(changes);
}

AuthState pinDue(const AuthState &state, const db::User &user)
{
    AuthStateChanges changes;
    changes.localUserId = user.id;
    changes.localUserEmail = user.fullName;
    changes.businessId = user.businessId.value_or(QString());
    changes.role = user.role;
    changes.isLoading = false;
    changes.isOfflineSession = true;
    changes.requiresOfflineLogin = true;
    return state.copyWith(changes);
}

AuthState cloudSession(const AuthState &state, const backend::User &account, const QString &businessId,
                       const QString &branchId, const QString &role)
{
    AuthStateChanges changes;
    changes.currentUser = account;
    changes.localUserId = account.id;
    changes.localUserEmail = account.email;
    changes.businessId = businessId;
    changes.branchId = branchId;
    changes.role = role;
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

// Rows in the order they were stored.
db::SelectOptions inStorageOrder(db::Expr where)
{
    db::SelectOptions options;
    options.where = std::move(where);
    options.orderBy.push_back(db::OrderTerm{QStringLiteral("rowid ASC")});
    return options;
}

} // namespace

// ---- AuthState ----

AuthState AuthState::loggedOut()
{
    AuthState state;
    state.isLoading = false;
    return state;
}

AuthState AuthState::copyWith(const AuthStateChanges &changes) const
{
    const auto text = [](const std::optional<QString> &given, const QString &current) {
        return given && !given->isEmpty() ? *given : current;
    };
    AuthState next;
    next.currentUser = changes.currentUser ? changes.currentUser : currentUser;
    next.localUserId = text(changes.localUserId, localUserId);
    next.localUserEmail = text(changes.localUserEmail, localUserEmail);
    next.businessId = text(changes.businessId, businessId);
    next.branchId = text(changes.branchId, branchId);
    next.role = text(changes.role, role);
    next.isLoading = changes.isLoading.value_or(isLoading);
    next.error = changes.error.value_or(QString());
    next.isOfflineSession = changes.isOfflineSession.value_or(isOfflineSession);
    next.requiresOfflineLogin = changes.requiresOfflineLogin.value_or(requiresOfflineLogin);
    return next;
}

bool AuthState::operator==(const AuthState &other) const
{
    return sameUser(currentUser, other.currentUser) && localUserId == other.localUserId
        && localUserEmail == other.localUserEmail && businessId == other.businessId && branchId == other.branchId
        && role == other.role && isLoading == other.isLoading && error == other.error
        && isOfflineSession == other.isOfflineSession && requiresOfflineLogin == other.requiresOfflineLogin;
}

QString withoutExceptionPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    const int at = text.indexOf(prefix);
    if (at < 0)
        return text;
    QString result = text;
    result.remove(at, prefix.size());
    return result;
}

// ---- AuthNotifier ----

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
    if (change.event == backend::AuthEvent::SignedIn)
        loadUserContextManually(change.session->user);
    else if (change.event == backend::AuthEvent::SignedOut)
        setState(AuthState::loggedOut());
}

QCoro::Task<> AuthNotifier::_initialize()
{
    QPointer<AuthNotifier> guard(this);
    try {
        const std::optional<backend::Session> session = _service->client().auth().currentSession();
        if (session) {
            const bool ready = co_await loadUserContextManually(session->user);
            Q_UNUSED(ready);
        } else {
            const db::SelectOptions query = inStorageOrder(_database->users().pinCode.isNotNull());
            const std::vector<db::User> withPin = co_await _database->select<db::User>(query);
            if (!guard)
                co_return;
            if (!withPin.empty())
                setState(pinDue(state(), withPin.front()));
            else
                setState(settled(state()));
        }
    } catch (...) {
        const QString text = state::errorText(std::current_exception());
        if (guard)
            setState(failed(state(), text));
    }
    if (guard)
        _initialized = true;
}

QCoro::Task<bool> AuthNotifier::loadUserContextManually(backend::User account)
{
    QPointer<AuthNotifier> guard(this);
    if (state().isLoading && state().currentUser && state().currentUser->id == account.id)
        co_return false;
    setState(loading(state()));

    backend::SupabaseClient &client = _service->client();
    QString businessId;
    QString role;
    QString branchId;

    // The backend first: a membership, else the business the account's
    // e-mail address owns.
    std::exception_ptr lookupFailure;
    try {
        backend::TableQuery members = client.from(QStringLiteral("business_members"));
        members.select(QStringLiteral("business_id, role, branch_id")).eq(QStringLiteral("user_id"), account.id);
        const std::optional<json> member = co_await members.maybeSingle();
        if (member) {
            businessId = jsonText(*member, "business_id");
            role = jsonText(*member, "role");
            branchId = jsonText(*member, "branch_id");
        }
        if (businessId.isEmpty() && !account.email.isEmpty()) {
            backend::TableQuery businesses = client.from(QStringLiteral("businesses"));
            businesses.select(QStringLiteral("id")).eq(QStringLiteral("email"), account.email);
            const std::optional<json> business = co_await businesses.maybeSingle();
            if (business) {
                businessId = jsonText(*business, "id");
                if (!businessId.isEmpty())
                    role = QStringLiteral("owner");
            }
        }
    } catch (...) {
        lookupFailure = std::current_exception();
    }
    if (!guard)
        co_return false;

    if (!businessId.isEmpty()) {
        // A failed pull leaves the local data as it is; the session goes on.
        try {
            co_await _syncEngine->pullCloudChanges(businessId);
        } catch (...) {
        }
        if (!guard)
            co_return false;
    }

    try {
        // The local user with this e-mail address stands in only when the
        // backend could not be asked. An answer that the account has no
        // business is final. Either way the session stays a cloud session,
        // so the sync goes on once the backend answers again.
        if (businessId.isEmpty() && lookupFailure && wentUnanswered(lookupFailure)) {
            const std::optional<db::User> local = co_await _database->getUserByEmail(account.email);
            if (!guard)
                co_return false;
            if (local && local->businessId && !local->businessId->isEmpty()) {
                businessId = *local->businessId;
                role = local->role;
            }
        }

        if (businessId.isEmpty()) {
            try {
                co_await client.auth().signOut();
            } catch (...) {
                // The session has ended here whatever the server said.
            }
            throw SignInError(QStringLiteral("No business profile found for this user."));
        }

        const auto &branches = _database->branches();
        const db::SelectOptions query =
            inStorageOrder(branches.businessId.eq(businessId) && branches.isDeleted.eq(false));
        const std::vector<db::Branch> live = co_await _database->select<db::Branch>(query);
        if (!guard)
            co_return false;

        // The branch first, in the same turn, so the first screen goes
        // straight from the spinner to where this session belongs.
        _ref.notifier(activeBranchProvider)
            ->initialize(live, role.isEmpty() ? QStringLiteral("staff") : role, branchId);
        setState(cloudSession(state(), account, businessId, branchId, role));
        _syncEngine->init();
        co_return true;
    } catch (...) {
        const QString text = withoutExceptionPrefix(state::errorText(std::current_exception()));
        if (guard)
            setState(failed(state(), text));
        co_return false;
    }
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
    QPointer<AuthNotifier> guard(this);
    const bool offline = state().isOfflineSession;
    const QString businessId = state().businessId;
    setState(loading(state()));
    try {
        if (!offline) {
            try {
                co_await _service->client().auth().signOut();
            } catch (...) {
                // Signed out here whatever the server said.
            }
            if (!guard)
                co_return;
        }
        _ref.notifier(activeBranchProvider)->reset();
        setState(offline ? pinOfBusiness(businessId) : AuthState::loggedOut());
    } catch (...) {
        const QString text = withoutExceptionPrefix(state::errorText(std::current_exception()));
        if (guard)
            setState(failed(state(), text));
    }
}

void AuthNotifier::switchToCloudLogin()
{
    setState(AuthState::loggedOut());
}

QCoro::Task<> AuthNotifier::loginBusinessAccount(QString, QString)
{
    throw NotAvailableError(QStringLiteral("Business account sign-in"));
    co_return;
}

QCoro::Task<> AuthNotifier::loginEmployeeAccount(QString, QString, QString)
{
    throw NotAvailableError(QStringLiteral("Employee account sign-in"));
    co_return;
}

QCoro::Task<bool> AuthNotifier::loginOffline(QString, QString)
{
    throw NotAvailableError(QStringLiteral("PIN sign-in"));
    co_return false;
}

QCoro::Task<> AuthNotifier::startOfflineSession(QString, QString, QString, QString, QString, QString)
{
    throw NotAvailableError(QStringLiteral("First-run setup"));
    co_return;
}

QCoro::Task<> AuthNotifier::changePassword(QString, QString)
{
    throw NotAvailableError(QStringLiteral("Password change"));
    co_return;
}

QCoro::Task<> AuthNotifier::changePin(QString, QString)
{
    throw NotAvailableError(QStringLiteral("PIN change"));
    co_return;
}

QCoro::Task<> AuthNotifier::createEmployee(std::optional<QString>, QString, QString, QString, QString)
{
    throw NotAvailableError(QStringLiteral("Employee account creation"));
    co_return;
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
