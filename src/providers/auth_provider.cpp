#include "providers/auth_provider.h"

#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/sync/supabase_service.h"
#include "providers/sync_provider.h"
#include "core/utils/clock.h"
#include "core/utils/pin_hash.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"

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

// A session on a local user row: with the PIN still due, or after the PIN.
AuthState localUserSession(const AuthState &state, const db::User &user, bool pinDue)
{
    AuthStateChanges changes;
    changes.localUserId = user.id;
    changes.localUserEmail = user.fullName;
    changes.businessId = user.businessId.value_or(QString());
    changes.role = user.role;
    changes.isLoading = false;
    changes.isOfflineSession = true;
    changes.requiresOfflineLogin = pinDue;
    return state.copyWith(changes);
}

AuthState pinDue(const AuthState &state, const db::User &user) { return localUserSession(state, user, true); }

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

// The error of a failed cloud sign-in: rejected credentials get the tab's
// own text; other sign-in failures their message; anything else its text
// without "Exception: ".
QString cloudSignInError(const std::exception_ptr &failure, const QString &rejectedText)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (e.isAuthError()) {
            if (e.message().toLower().contains(QLatin1String("invalid login credentials")))
                return rejectedText;
            return e.message();
        }
        return withoutExceptionPrefix(QString::fromUtf8(e.what()));
    } catch (const SignInError &e) {
        return QString::fromUtf8(e.what());
    } catch (const AccountError &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return withoutExceptionPrefix(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The error of a failed account change: a sign-in failure's message as it
// is, anything else without "Exception: ".
QString accountError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (e.isAuthError())
            return e.message();
        return withoutExceptionPrefix(QString::fromUtf8(e.what()));
    } catch (const SignInError &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return withoutExceptionPrefix(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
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

json branchValue(const QString &branchId)
{
    return json{{"branch_id", branchId.toStdString()}};
}

AuthState pinSession(const AuthState &state, const db::User &user) { return localUserSession(state, user, false); }

// What the first-run setup writes.
struct FirstShop {
    QString businessId;
    QString shopName;
    QString ownerName;
    QString contactNumber;
    QString address;
    QString pin;
    QString userId;
    QString branchId;
};

// The shop's settings, its owner and its "Main Branch" in one transaction.
// Not a coroutine: GCC 12 destroys the captures of a lambda temporary in a
// co_await expression twice.
QCoro::Task<> writeFirstShop(db::AppDatabase *database, FirstShop shop)
{
    const db::ShopSettingsTable *settings = &database->shopSettings();
    db::SelectOptions lookup;
    lookup.where = settings->businessId.eq(shop.businessId) && settings->isDeleted.eq(false);
    lookup.orderBy.push_back(db::OrderTerm{QStringLiteral("rowid ASC")});
    lookup.limit = 1;
    (void)database->users();
    (void)database->branches();

    return database->transaction([settings, lookup = std::move(lookup), shop = std::move(shop)](db::Transaction &tx) {
        std::optional<db::ShopSetting> row = tx.selectFirst<db::ShopSetting>(lookup);
        if (!row) {
            tx.insert(db::ShopSettingsCompanion::insert(shop.businessId));
            row = tx.selectFirst<db::ShopSetting>(lookup);
        }
        if (!row)
            throw std::runtime_error("The shop's settings could not be created.");
        db::ShopSettingsCompanion profile;
        profile.shopName = shop.shopName;
        profile.address = shop.address;
        profile.phone = shop.contactNumber;
        tx.update(profile, settings->id.eq(row->id));

        // Hashed here, on the database thread, so the window keeps drawing.
        auto owner = db::UsersCompanion::insert(shop.ownerName, shop.contactNumber, QStringLiteral("owner"));
        owner.id = shop.userId;
        owner.businessId = shop.businessId;
        owner.pinCode = PinHash::hash(shop.pin);
        tx.insert(owner);

        auto branch = db::BranchesCompanion::insert(shop.businessId, QStringLiteral("Main Branch"));
        branch.id = shop.branchId;
        tx.insert(branch);
    });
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

QCoro::Task<> AuthNotifier::loginBusinessAccount(QString email, QString password)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        const backend::AuthResponse response = co_await _service->loginBusinessAccount(email, password);
        if (!response.user)
            throw SignInError(QStringLiteral("Login failed. Please check your credentials."));
        const backend::User account = *response.user;

        // Members of a business with another role sign in on the employee
        // tab. When the role cannot be read, nobody stays signed in unchecked.
        bool denied = false;
        std::exception_ptr checkFailure;
        try {
            backend::TableQuery members = _service->client().from(QStringLiteral("business_members"));
            members.select(QStringLiteral("role")).eq(QStringLiteral("user_id"), account.id);
            const std::optional<json> member = co_await members.maybeSingle();
            denied = member && jsonText(*member, "role") != QLatin1String("owner");
        } catch (...) {
            checkFailure = std::current_exception();
        }
        if (denied || checkFailure) {
            try {
                co_await _service->client().auth().signOut();
            } catch (...) {
                // Ended here whatever the server said.
            }
            if (checkFailure)
                std::rethrow_exception(checkFailure);
            throw SignInError(QStringLiteral("Access denied. Please use the Employee login tab."));
        }
        if (!guard)
            co_return;
        const bool ready = co_await loadUserContextManually(account);
        Q_UNUSED(ready);
    } catch (...) {
        const QString text = cloudSignInError(std::current_exception(),
                                              QStringLiteral("Incorrect email or password. Please try again."));
        if (guard)
            setState(failed(state(), text));
    }
}

QCoro::Task<> AuthNotifier::loginEmployeeAccount(QString businessCode, QString email, QString password)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        const backend::AuthResponse response = co_await _service->loginEmployeeAccount(businessCode, email, password);
        if (!response.user)
            throw SignInError(QStringLiteral("Login failed. Please check your credentials."));
        const backend::User account = *response.user;
        if (!guard)
            co_return;
        const bool ready = co_await loadUserContextManually(account);
        Q_UNUSED(ready);
    } catch (...) {
        const QString text =
            cloudSignInError(std::current_exception(), QStringLiteral("Incorrect Business ID, email, or password."));
        if (guard)
            setState(failed(state(), text));
    }
}

QCoro::Task<bool> AuthNotifier::loginOffline(QString userId, QString pin)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        const db::SelectOptions byId = userById(_database->users(), userId);
        const std::optional<db::User> user = co_await _database->selectFirst<db::User>(byId);
        const QString stored = user ? user->pinCode.value_or(QString()) : QString();
        const bool matches = co_await PinHash::verifyAsync(pin, stored);
        if (!guard)
            co_return false;
        if (!matches) {
            setState(failed(state(), QStringLiteral("Invalid PIN")));
            co_return false;
        }
        if (PinHash::isLegacy(stored)) {
            // A PIN kept bare from before hashing: store it hashed from now on.
            const QString hashed = co_await PinHash::hashAsync(pin);
            const db::UsersCompanion change = pinChange(hashed);
            const db::Expr ofUser = _database->users().id.eq(user->id);
            const qint64 changed = co_await _database->update(change, ofUser);
            Q_UNUSED(changed);
        }
        const QString businessId = user->businessId.value_or(QString());
        if (businessId.isEmpty())
            throw std::runtime_error("This user belongs to no business.");

        const auto &branches = _database->branches();
        const db::SelectOptions query =
            inStorageOrder(branches.businessId.eq(businessId) && branches.isDeleted.eq(false));
        const std::vector<db::Branch> live = co_await _database->select<db::Branch>(query);
        if (!guard)
            co_return false;

        const QString firstBranch = live.empty() ? QString() : live.front().id;
        _ref.notifier(activeBranchProvider)->initialize(live, user->role, firstBranch);
        setState(pinSession(state(), *user));
        co_return true;
    } catch (...) {
        const QString text = state::errorText(std::current_exception());
        if (guard)
            setState(failed(state(), text));
        co_return false;
    }
}

QCoro::Task<> AuthNotifier::startOfflineSession(QString shopName, QString ownerName, QString contactNumber,
                                                QString address, QString pin, QString businessId)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        FirstShop shop;
        shop.businessId = businessId;
        shop.shopName = shopName;
        shop.ownerName = ownerName;
        shop.contactNumber = contactNumber;
        shop.address = address;
        shop.pin = pin;
        shop.userId = Ids::uuidV4();
        shop.branchId = Ids::uuidV4();
        const QString userId = shop.userId;
        // Settings, owner and branch together or not at all: a half-made
        // shop would leave a PIN screen with nobody able to sign in.
        QCoro::Task<> write = writeFirstShop(_database, std::move(shop));
        co_await std::move(write);
        if (!guard)
            co_return;

        AuthState next = AuthState::loggedOut();
        next.businessId = businessId;
        next.localUserId = userId;
        next.localUserEmail = ownerName;
        next.role = QStringLiteral("owner");
        next.isOfflineSession = true;
        next.requiresOfflineLogin = true;
        setState(next);
        _ref.invalidate(shopSettingsProvider);
    } catch (...) {
        const QString text = state::errorText(std::current_exception());
        if (guard)
            setState(failed(state(), text));
    }
}

QCoro::Task<> AuthNotifier::changePassword(QString currentPassword, QString newPassword)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        const QString email = state().currentUser ? state().currentUser->email : QString();
        if (email.isEmpty())
            throw SignInError(QStringLiteral("No online user found."));
        backend::AuthClient &auth = _service->client().auth();
        const backend::AuthResponse again = co_await auth.signInWithPassword(email, currentPassword);
        if (!again.user)
            throw SignInError(QStringLiteral("Current password is incorrect."));
        const backend::User updated = co_await auth.updatePassword(newPassword);
        Q_UNUSED(updated);
        if (guard)
            setState(settled(state()));
    } catch (...) {
        const QString text = accountError(std::current_exception());
        if (guard)
            setState(failed(state(), text));
        throw;
    }
}

QCoro::Task<> AuthNotifier::changePin(QString currentPin, QString newPin)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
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
    } catch (...) {
        const QString text = withoutExceptionPrefix(state::errorText(std::current_exception()));
        if (guard)
            setState(failed(state(), text));
        throw;
    }
}

QCoro::Task<> AuthNotifier::createEmployee(std::optional<QString> branchId, QString email, QString fullName,
                                           QString ownerPassword, QString employeePassword)
{
    QPointer<AuthNotifier> guard(this);
    setState(loading(state()));
    try {
        const QString ownerEmail = state().currentUser ? state().currentUser->email : QString();
        const QString businessId = state().businessId;
        if (ownerEmail.isEmpty() || businessId.isEmpty())
            throw SignInError(QStringLiteral("Owner context missing. Please log in again."));

        backend::SupabaseClient &client = _service->client();
        co_await _service->createEmployeeFromOwner(businessId, email, fullName, employeePassword, ownerEmail,
                                                   ownerPassword);

        if (branchId && !branchId->isEmpty()) {
            backend::TableQuery profiles = client.from(QStringLiteral("profiles"));
            profiles.select(QStringLiteral("id")).eq(QStringLiteral("email"), email);
            const std::optional<json> profile = co_await profiles.maybeSingle();
            const QString employeeId = profile ? jsonText(*profile, "id") : QString();
            if (employeeId.isEmpty())
                throw std::runtime_error("The employee was created, but the branch could not be assigned.");
            // This business's membership only; the account may belong to others.
            backend::TableQuery assign = client.from(QStringLiteral("business_members"));
            assign.update(branchValue(*branchId))
                .eq(QStringLiteral("business_id"), businessId)
                .eq(QStringLiteral("user_id"), employeeId)
                .select(QStringLiteral("id"));
            const json rows = co_await assign.execute();
            if (!rows.is_array() || rows.empty())
                throw std::runtime_error("The employee was created, but the branch could not be assigned.");
        }
        if (guard)
            setState(settled(state()));
    } catch (...) {
        const QString text = withoutExceptionPrefix(state::errorText(std::current_exception()));
        if (guard)
            setState(failed(state(), text));
        throw;
    }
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
