/*
 * Holds the one current session and performs every password-account call through the
 * SupabaseClient. Each change of session goes through setSession, which stores it, re-arms the
 * single-shot refresh timer and, when given an event, emits it and keeps it as the last event for
 * later subscribers. Refreshes are shared: runRefresh records a RefreshOp in _refresh before its
 * first await, and refreshSession callers that arrive while it runs wait on refreshFinished and
 * take its outcome. The constructor restores a stored session that was issued for the same base
 * URL.
 */
#include "core/backend/auth_client.h"
#include "core/backend/json_reader.h"

#include "core/backend/supabase_client.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QCoro/QCoroSignal>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBackendAuth, "qv.backend.auth", QtInfoMsg)

namespace qv::backend {

namespace {
using Kind = BackendException::Kind;
using Service = BackendException::Service;

// Any body that does not parse as JSON is an InvalidReply error carrying the HTTP status as text.
nlohmann::ordered_json parseBody(const HttpResponse &response)
{
    auto parsed = parseOutsideJson(response.body);
    if (parsed.is_discarded())
        throw BackendException(Kind::InvalidReply, Service::Auth, QString::number(response.status),
                               QStringLiteral("The auth service's answer is not JSON"));
    return parsed;
}

// Shaped like a 401 from the server, so callers handle "nobody signed in" the same way as a
// refused token.
BackendException notSignedIn()
{
    return BackendException(Kind::Http, Service::Auth, QStringLiteral("401"), QStringLiteral("Not signed in"));
}

} // namespace

// restore runs last, after the timer is set up, because it may start that timer.
AuthClient::AuthClient(SupabaseClient *client)
    : QObject(nullptr)
    , _client(client)
{
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { autoRefresh(); });
    restore();
}

AuthClient::~AuthClient() = default;

qint64 AuthClient::nowMs() const
{
    return qv::Clock::now().toMSecsSinceEpoch();
}

// With the default 60 s and a 3600 s token the margin is min(60000, 900000) = 60000 ms; a 120 s
// token gives min(60000, 30000) = 30000 ms, so it refreshes 90 s into its life.
qint64 AuthClient::refreshMarginMs(const Session &session) const
{
    const qint64 configured = qint64(_client ? _client->config().refreshMarginSecs : 60) * 1000;
    // Short-lived tokens (tests, strict projects) refresh at three quarters of their life.
    return std::min(configured, session.expiresInSecs * 1000 / 4);
}

bool AuthClient::refreshDue(const Session &session) const
{
    return nowMs() >= session.expiresAtMs - refreshMarginMs(session);
}

std::optional<User> AuthClient::currentUser() const
{
    if (!_session)
        return std::nullopt;
    return _session->user;
}

// Accepts three shapes: a full session reply, a bare user object with "id", or an object wrapping
// "user". A user with an empty id is dropped, so response.user is set only for a real account.
AuthResponse AuthClient::responseFrom(const nlohmann::ordered_json &json, qint64 receivedAtMs) const
{
    AuthResponse response;
    response.session = Session::fromReply(json, receivedAtMs);
    if (response.session) {
        if (!response.session->user.id.isEmpty())
            response.user = response.session->user;
    } else if (json.is_object() && json.contains("id")) {
        response.user = User::fromJson(json);
    } else if (json.is_object() && json.contains("user")) {
        response.user = User::fromJson(json["user"]);
    }
    if (response.user && response.user->id.isEmpty())
        response.user.reset();
    return response;
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(const QString &email, const QString &password)
{
    if (!_client)
        throw BackendException::notConfigured();
    HttpRequest request;
    request.method = "POST";
    request.service = Service::Auth;
    request.url = _client->endpoint(QStringLiteral("/auth/v1/token"));
    request.url.setQuery(QStringLiteral("grant_type=password"));
    request.setHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(
        nlohmann::ordered_json{{"email", email.toStdString()}, {"password", password.toStdString()}}.dump());
    // The time is taken before sending, so the computed expiry is never later than the server's
    // and a refresh comes early rather than late.
    const qint64 sentAt = nowMs();
    const HttpResponse reply = co_await _client->send(std::move(request), SupabaseClient::Token::Anonymous);
    AuthResponse response = responseFrom(parseBody(reply), sentAt);
    if (!response.session)
        throw BackendException(Kind::InvalidReply, Service::Auth, QString::number(reply.status),
                               QStringLiteral("The sign-in answer holds no session"));
    // Only a parsed session replaces the current one; a failed sign-in throws before this and
    // leaves whoever was signed in untouched.
    setSession(response.session, AuthEvent::SignedIn);
    co_return response;
}

QCoro::Task<AuthResponse> AuthClient::signUp(const QString &email, const QString &password,
                                             nlohmann::ordered_json metadata, SignUpOptions options)
{
    if (!_client)
        throw BackendException::notConfigured();
    HttpRequest request;
    request.method = "POST";
    request.service = Service::Auth;
    request.url = _client->endpoint(QStringLiteral("/auth/v1/signup"));
    request.setHeader("Content-Type", "application/json");
    nlohmann::ordered_json body{{"email", email.toStdString()}, {"password", password.toStdString()}};
    // Metadata that is not an object is sent as an empty object.
    body["data"] = metadata.is_object() ? metadata : nlohmann::ordered_json::object();
    request.body = QByteArray::fromStdString(body.dump());
    const qint64 sentAt = nowMs();
    const HttpResponse reply = co_await _client->send(std::move(request), SupabaseClient::Token::Anonymous);
    AuthResponse response = responseFrom(parseBody(reply), sentAt);

    if (response.session && options.adoptSession) {
        setSession(response.session, AuthEvent::SignedIn);
    } else if (response.session) {
        // Nobody will use this session: end it on the server rather than
        // leave a live refresh token behind.
        const QString token = response.session->accessToken;
        response.session.reset();
        HttpRequest logout;
        logout.method = "POST";
        logout.service = Service::Auth;
        logout.url = _client->endpoint(QStringLiteral("/auth/v1/logout"));
        try {
            // The logout carries the new account's token explicitly, not the token of the session
            // currently held here.
            co_await _client->sendWithBearer(std::move(logout), token);
        } catch (const BackendException &e) {
            qCInfo(lcBackendAuth) << "Could not end the unused sign-up session:" << e.message();
        }
    }
    co_return response;
}

QCoro::Task<> AuthClient::signOut()
{
    // The local session ends first and whatever the server says: a sign-out
    // must never leave someone signed in here.
    const std::optional<Session> ended = _session;
    setSession(std::nullopt, AuthEvent::SignedOut);
    // Nothing to tell the server when nobody was signed in or no client is configured.
    if (!ended || !_client)
        co_return;

    HttpRequest request;
    request.method = "POST";
    request.service = Service::Auth;
    request.url = _client->endpoint(QStringLiteral("/auth/v1/logout"));
    try {
        co_await _client->sendWithBearer(std::move(request), ended->accessToken);
    } catch (const BackendException &e) {
        // A session the server no longer knows is as good as ended.
        const int status = e.httpStatus();
        if (e.kind() == Kind::Http && (status == 401 || status == 403 || status == 404))
            co_return;
        throw;
    }
}

QCoro::Task<User> AuthClient::updatePassword(const QString &newPassword)
{
    if (!_client)
        throw BackendException::notConfigured();
    if (!_session)
        throw notSignedIn();
    HttpRequest request;
    request.method = "PUT";
    request.service = Service::Auth;
    request.url = _client->endpoint(QStringLiteral("/auth/v1/user"));
    request.setHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(nlohmann::ordered_json{{"password", newPassword.toStdString()}}.dump());
    // The id is captured before the await; if another account signs in meanwhile, the returned
    // user is not written into that account's session.
    const QString userId = _session->user.id;
    const HttpResponse reply = co_await _client->send(std::move(request), SupabaseClient::Token::User);
    User user = User::fromJson(parseBody(reply));
    if (_session && _session->user.id == userId && !user.id.isEmpty()) {
        _session->user = user;
        persist();
        announce(AuthEvent::UserUpdated);
    }
    co_return user;
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    // The op is held by shared pointer, so a later refresh that replaces _refresh cannot change
    // the result these waiters read.
    if (_refresh && !_refresh->done) {
        const auto op = _refresh;
        while (!op->done)
            co_await qCoro(this, &AuthClient::refreshFinished);
        if (op->error)
            std::rethrow_exception(op->error);
        if (!_session)
            throw notSignedIn();
        co_return Session(*_session);  // a copy: QCoro moves from an lvalue operand
    }
    co_return co_await runRefresh();
}

QCoro::Task<Session> AuthClient::runRefresh()
{
    if (!_client)
        throw BackendException::notConfigured();
    if (!_session)
        throw notSignedIn();
    // _refresh is set before the first co_await so that callers arriving during the request join
    // this refresh instead of spending the same refresh token again.
    const auto op = std::make_shared<RefreshOp>();
    _refresh = op;
    const QString usedRefreshToken = _session->refreshToken;
    const User knownUser = _session->user;

    std::optional<Session> fresh;
    std::exception_ptr error;
    try {
        HttpRequest request;
        request.method = "POST";
        request.service = Service::Auth;
        request.url = _client->endpoint(QStringLiteral("/auth/v1/token"));
        request.url.setQuery(QStringLiteral("grant_type=refresh_token"));
        request.setHeader("Content-Type", "application/json");
        request.body = QByteArray::fromStdString(
            nlohmann::ordered_json{{"refresh_token", usedRefreshToken.toStdString()}}.dump());
        const qint64 sentAt = nowMs();
        const HttpResponse reply = co_await _client->send(std::move(request), SupabaseClient::Token::Anonymous);
        fresh = Session::fromReply(parseBody(reply), sentAt);
        if (!fresh)
            throw BackendException(Kind::InvalidReply, Service::Auth, QString::number(reply.status),
                                   QStringLiteral("The refresh answer holds no session"));
    } catch (...) {
        // Every failure is caught rather than thrown here, so the op is always marked done and
        // refreshFinished always fires; otherwise waiters in refreshSession would never wake.
        error = std::current_exception();
    }

    // A sign-in or sign-out while the refresh was under way wins over it.
    const bool stillCurrent = _session && _session->refreshToken == usedRefreshToken;
    if (stillCurrent && !error) {
        // A refresh reply without a user keeps the known one, so the stored session still passes
        // fromStored's check for a user id.
        if (fresh->user.id.isEmpty())
            fresh->user = knownUser;
        setSession(fresh, AuthEvent::TokenRefreshed);
    } else if (stillCurrent && error) {
        try {
            // Only an HTTP 4xx BackendException ends the session; 5xx, transport errors and other
            // exception types leave it for another try.
            std::rethrow_exception(error);
        } catch (const BackendException &e) {
            // The server refused the refresh token: the session is over. A
            // missing answer leaves it for a later try.
            if (e.kind() == Kind::Http && e.httpStatus() >= 400 && e.httpStatus() < 500) {
                qCInfo(lcBackendAuth) << "The session can no longer be refreshed:" << e.message();
                setSession(std::nullopt, AuthEvent::SignedOut);
            }
        } catch (...) {
        }
    }

    // done and error are set before the signal, so waiters woken by it find the result in place.
    op->done = true;
    op->error = error;
    Q_EMIT refreshFinished();
    if (error)
        std::rethrow_exception(error);
    if (!_session)
        throw notSignedIn();
    co_return Session(*_session);
}

// If a due refresh fails while the old token has not yet expired, that token is still returned;
// the error is rethrown only when there is no session left or it has expired.
QCoro::Task<QString> AuthClient::accessTokenForRequest()
{
    if (!_session)
        co_return QString();
    if (refreshDue(*_session)) {
        try {
            co_await refreshSession();
        } catch (const BackendException &) {
            // Without a fresh token the old one still serves until it expires.
            if (!_session || _session->isExpired(nowMs()))
                throw;
        }
    }
    co_return _session ? _session->accessToken : QString();
}

QCoro::Task<QString> AuthClient::accessTokenAfterExpiry(const QString &usedToken)
{
    if (!_session)
        throw notSignedIn();
    // A different current token means a refresh already happened since the request was sent; that
    // token is used without another refresh.
    if (_session->accessToken != usedToken)
        co_return QString(_session->accessToken);
    const Session session = co_await refreshSession();
    co_return session.accessToken;
}

QMetaObject::Connection AuthClient::onAuthStateChange(QObject *context,
                                                      std::function<void(const AuthStateChange &)> listener)
{
    // Both the replay and later events are queued on the context, so they
    // arrive in order and never inside an auth call.
    const AuthStateChange last = _lastEvent;
    // The last event is copied now, so the replay shows the state at subscription time even if
    // later events arrive before it is delivered.
    QMetaObject::invokeMethod(context, [listener, last] { listener(last); }, Qt::QueuedConnection);
    return connect(this, &AuthClient::authStateChanged, context,
                   [listener](const AuthStateChange &change) { listener(change); }, Qt::QueuedConnection);
}

// With no event the session is still stored and the timer re-armed, but listeners hear nothing.
void AuthClient::setSession(std::optional<Session> session, std::optional<AuthEvent> event)
{
    _session = std::move(session);
    persist();
    scheduleAutoRefresh();
    if (event)
        announce(*event);
}

void AuthClient::announce(AuthEvent event)
{
    // The event carries its own copy of the session as it was when announced.
    _lastEvent = AuthStateChange{event, _session};
    Q_EMIT authStateChanged(_lastEvent);
}

// The base URL is stored beside the session so restore can reject a session issued by another
// project. Nothing is written when persistence is off or the client is not configured.
void AuthClient::persist()
{
    if (!_client || !_client->config().persistSession || !_client->isConfigured())
        return;
    const auto prefs = qv::openPreferences();
    const QString key = QLatin1String(sessionPreference);
    if (_session) {
        // The file holds the session: the user's alone, even before the first write.
        qv::makeOwnerOnlyFile(prefs->fileName());
        const nlohmann::ordered_json stored{{"url", _client->config().baseUrl.toString().toStdString()},
                                            {"session", _session->toStored()}};
        prefs->setValue(key, QString::fromStdString(stored.dump()));
    } else {
        prefs->remove(key);
    }
    prefs->sync();
    // Owner-only permissions are set again after each write, whether the session was stored or
    // removed.
    if (QFileInfo::exists(prefs->fileName()))
        QFile::setPermissions(prefs->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Any unreadable, foreign or incomplete entry leaves nobody signed in without an error. A restored
// session is not announced; it becomes the InitialSession that the first onAuthStateChange
// replays.
void AuthClient::restore()
{
    if (!_client || !_client->config().persistSession || !_client->isConfigured())
        return;
    const auto prefs = qv::openPreferences();
    const QString text = prefs->value(QLatin1String(sessionPreference)).toString();
    if (text.isEmpty())
        return;
    const auto stored = parseOutsideJson(text.toUtf8());
    if (!stored.is_object() || !stored.contains("url") || !stored["url"].is_string())
        return;
    // A session belongs to the project that issued it.
    if (QString::fromStdString(stored["url"].get<std::string>()) != _client->config().baseUrl.toString())
        return;
    auto session = Session::fromStored(stored.value("session", nlohmann::ordered_json()));
    if (!session)
        return;
    _session = std::move(session);
    _lastEvent = AuthStateChange{AuthEvent::InitialSession, _session};
    scheduleAutoRefresh();
}

// Every new session, including one from a refresh, restarts the timer and clears the failure
// count.
void AuthClient::scheduleAutoRefresh()
{
    _refreshTimer.stop();
    _autoRefreshFailures = 0;
    if (!_session || !_client || !_client->config().autoRefresh)
        return;
    const qint64 due = _session->expiresAtMs - refreshMarginMs(*_session) - nowMs();
    // A refresh already due fires at once (0 ms), and the 24-hour cap keeps the delay within an
    // int.
    _refreshTimer.start(int(std::clamp<qint64>(due, 0, 24LL * 3600 * 1000)));
}

// On success runRefresh's setSession has already re-armed the timer, so nothing is left to do
// here.
QCoro::Task<> AuthClient::autoRefresh()
{
    if (!_session)
        co_return;
    try {
        co_await refreshSession();
    } catch (...) {
        // No answer: try again soon, backing off. A refused token has
        // already ended the session.
        if (_session) {
            const int failures = ++_autoRefreshFailures;
            // One failure waits 2000 ms, two 4000 ms, and five or more 32000 ms capped to 30000
            // ms.
            _refreshTimer.start(std::min(30000, 1000 << std::min(failures, 5)));
            _autoRefreshFailures = failures;
        }
    }
}

} // namespace qv::backend
