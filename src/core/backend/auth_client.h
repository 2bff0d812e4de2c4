#pragma once

#include "core/auth/auth_types.h"
#include "core/utils/preference_keys.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace qv::backend {

class SupabaseClient;

struct SignUpOptions {
    // When false the new account's session is neither kept nor announced
    // (and is revoked at once), so whoever is signed in stays signed in -
    // an owner creating an employee's account, for example.
    bool adoptSession = true;
};

// Password accounts of the hosted backend and the one current session.
//
// The session is kept in the preferences store (readable by the user only)
// and restored when the client is made. It is refreshed shortly before it
// expires - on a timer and on demand before a request - and once more when a
// request is refused for an expired token. Only one refresh runs at a time;
// concurrent callers share it.
class AuthClient : public QObject {
    Q_OBJECT
public:
    using SignUpOptions = qv::backend::SignUpOptions;

    // The preferences key that holds the stored session.
    static constexpr const char *sessionPreference = preferenceKeys::backendSession.name;

    explicit AuthClient(SupabaseClient *client);
    ~AuthClient() override;

    QCoro::Task<AuthResponse> signInWithPassword(const QString &email, const QString &password);
    // Sign-up with user metadata such as {"full_name": "..."}.
    QCoro::Task<AuthResponse> signUp(const QString &email, const QString &password,
                                     nlohmann::ordered_json metadata = nlohmann::ordered_json::object(),
                                     SignUpOptions options = {});
    // Ends the session here even when the server cannot be told; a failure to
    // tell it is rethrown afterwards (an already invalid session is no failure).
    QCoro::Task<> signOut();
    // Sets a new password for the signed-in account.
    QCoro::Task<User> updatePassword(const QString &newPassword);
    // Exchanges the refresh token for a new session (shared when one is running).
    QCoro::Task<Session> refreshSession();

    std::optional<Session> currentSession() const { return _session; }
    std::optional<User> currentUser() const;
    bool hasSession() const { return _session.has_value(); }

    // Calls `listener` (queued, on `context`'s thread) with the most recent
    // event first and then with every later one, until `context` goes away or
    // the returned connection is disconnected.
    QMetaObject::Connection onAuthStateChange(QObject *context,
                                              std::function<void(const AuthStateChange &)> listener);
    const AuthStateChange &lastEvent() const { return _lastEvent; }

    // The token a request should carry: refreshed first when it is due; empty
    // when nobody is signed in.
    QCoro::Task<QString> accessTokenForRequest();
    // After a request carrying `usedToken` was refused as expired: the token to
    // retry with (refreshing once, or taking a refresh that already happened).
    QCoro::Task<QString> accessTokenAfterExpiry(const QString &usedToken);

Q_SIGNALS:
    // Emitted synchronously on every event; onAuthStateChange adds the replay.
    void authStateChanged(const qv::backend::AuthStateChange &change);
    void refreshFinished();

private:
    struct RefreshOp {
        bool done = false;
        std::exception_ptr error;
    };

    qint64 nowMs() const;
    qint64 refreshMarginMs(const Session &session) const;
    bool refreshDue(const Session &session) const;
    void setSession(std::optional<Session> session, std::optional<AuthEvent> event);
    void announce(AuthEvent event);
    void persist();
    void restore();
    void scheduleAutoRefresh();
    QCoro::Task<> autoRefresh();
    QCoro::Task<Session> runRefresh();
    AuthResponse responseFrom(const nlohmann::ordered_json &json, qint64 receivedAtMs) const;

    QPointer<SupabaseClient> _client;
    std::optional<Session> _session;
    AuthStateChange _lastEvent;
    std::shared_ptr<RefreshOp> _refresh;
    QTimer _refreshTimer;
    int _autoRefreshFailures = 0;
};

} // namespace qv::backend
