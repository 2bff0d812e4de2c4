#pragma once

#include "dev_error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace qv::devbackend {

struct DevUser {
    QString id;
    QString email;  // stored in lower case
    QByteArray salt;
    QByteArray passwordHash;
    json metadata = json::object();
    qint64 createdAt = 0;
    qint64 lastSignInAt = 0;
};

struct TokenInfo {
    QString userId;
    QString email;
    QString sessionId;
};

// Password accounts, sessions with rotating refresh tokens and signed
// (HS256) access tokens of a fixed, configurable lifetime. Passwords and
// refresh tokens are kept only as hashes.
class DevAuth {
public:
    enum class Check { Valid, Expired, Invalid };

    explicit DevAuth(std::function<qint64()> nowSecs);

    void setSecret(const QByteArray &secret) { _secret = secret; }
    const QByteArray &secret() const { return _secret; }
    void setTokenLifetime(int seconds) { _lifetime = std::max(1, seconds); }
    int tokenLifetime() const { return _lifetime; }

    // The auth service's answers (session or user JSON); throw DevError.
    json signUp(const json &body, QString *newUserId);
    json signInWithPassword(const json &body);
    json refresh(const json &body);
    void signOut(const TokenInfo &token);
    json updateUser(const TokenInfo &token, const json &body);

    Check verify(const QString &token, TokenInfo *info) const;
    // A long-lived signed key of the role "anon", shaped like the real one.
    QString makeAnonKey() const;

    QString createUser(const QString &email, const QString &password, const json &metadata);
    const DevUser *user(const QString &id) const;
    const DevUser *userByEmail(const QString &email) const;
    json userJson(const DevUser &user) const;
    int sessionCount() const { return int(_sessions.size()); }

    json snapshot() const;
    void restore(const json &state);

private:
    struct DevSession {
        QString userId;
        QByteArray refreshHash;
    };

    json issue(const DevUser &user, const QString &sessionId);
    QString sign(const json &payload) const;
    static QByteArray hashPassword(const QString &password, const QByteArray &salt);
    static QByteArray hashToken(const QString &token);
    QString isoTime(qint64 secs) const;

    std::function<qint64()> _now;
    QByteArray _secret;
    int _lifetime = 3600;
    std::map<QString, DevUser> _users;               // by id
    std::map<QString, DevSession> _sessions;         // by session id
    std::map<QByteArray, QString> _usedRefreshHashes; // rotated-away tokens -> session id
};

} // namespace qv::devbackend
