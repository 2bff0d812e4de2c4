#pragma once

// The account and session the backend's auth service describes: plain values,
// apart from the backend client, so the screens can read who is signed in.

#include <QMetaType>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace qv::backend {

// A backend account as the auth service describes it.
struct User {
    QString id;
    QString email;
    nlohmann::ordered_json userMetadata = nlohmann::ordered_json::object(); // e.g. {"full_name": ...}
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();          // the whole user object

    // Text under a metadata key ("full_name"), empty when absent.
    QString metadataText(const char *key) const;

    static User fromJson(const nlohmann::ordered_json &json);
};

// A signed-in session. Tokens never go to logs; `expiresAtMs` is on our clock.
struct Session {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresInSecs = 0;
    qint64 expiresAtMs = 0;
    User user;

    bool isExpired(qint64 nowMs) const { return nowMs >= expiresAtMs; }

    // From an auth reply: expires_in counts from `receivedAtMs`.
    static std::optional<Session> fromReply(const nlohmann::ordered_json &json, qint64 receivedAtMs);
    nlohmann::ordered_json toStored() const;
    static std::optional<Session> fromStored(const nlohmann::ordered_json &json);
};

// What a sign-in or sign-up answers: an account, and a session when one was
// opened (and adopted).
struct AuthResponse {
    std::optional<Session> session;
    std::optional<User> user;
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

struct AuthStateChange {
    AuthEvent event = AuthEvent::InitialSession;
    std::optional<Session> session;
};

QString toString(AuthEvent event);

} // namespace qv::backend

Q_DECLARE_METATYPE(qv::backend::AuthStateChange)
