/*
 * Keeps password accounts and sessions in memory and issues HS256-signed access tokens under a
 * per-instance random secret, using the clock function passed in for every issue and expiry time.
 * Sign-up and password sign-in create a user record or check its salted PBKDF2 hash, then issue()
 * opens a session that stores only the SHA-256 hex of a fresh refresh token. refresh() finds a
 * session by that hash, remembers the used hash and calls issue() again on the same session id, so
 * each refresh token works once. verify() checks the signature, the role, that the session still
 * exists and then expiry. snapshot() and restore() move users, sessions and the secret through
 * JSON.
 */
#include "dev_auth.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QUuid>

namespace qv::devbackend {

namespace {
// Base64url without trailing "=", the form of every token part here; verify() compares the MAC in
// this same encoding, so both sides must keep it.
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Fills count / 4 32-bit words from the system generator, so only counts that are multiples of
// four fill every byte; each caller here passes 12, 16, 24 or 32, e.g. 24 bytes become six words.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// Returns an empty string when the body is not an object, the key is absent or its value is not a
// string, so a numeric "email" reads as empty and then fails the email check in createUser().
QString field(const json &body, const char *key)
{
    if (!body.is_object())
        return {};
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Once the sizes agree the loop visits every byte and only ORs the differences, so its run time
// does not depend on where the first mismatch is; a size mismatch returns at once.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Shared by createUser() and updateUser() so both refuse short passwords with the same 422 body.
DevError weakPassword()
{
    return authError(422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."));
}
} // namespace

// The secret is random for each instance; restore() or setSecret() can replace it, and any token
// signed before that stops verifying.
DevAuth::DevAuth(std::function<qint64()> nowSecs)
    : _now(std::move(nowSecs))
    , _secret(randomBytes(32))
{
}

QByteArray DevAuth::hashPassword(const QString &password, const QByteArray &salt)
{
    // PBKDF2 with SHA-256, 10000 iterations and a 32-byte key; the same password and salt always
    // give the same bytes, which is what sign-in and the same-password check in updateUser()
    // compare.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 10000, 32);
}

QByteArray DevAuth::hashToken(const QString &token)
{
    // Hex text of SHA-256, 64 characters, used both as the stored session hash and as the key of
    // the used-hash map, so lookups compare text made the same way.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString DevAuth::isoTime(qint64 secs) const
{
    // UTC ISO 8601 text, e.g. 0 gives 1970-01-01T00:00:00Z.
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

QString DevAuth::sign(const json &payload) const
{
    // Header, payload and MAC are each base64url-encoded and joined with dots; the MAC covers the
    // first two parts exactly as encoded, and verify() recomputes it over the same two parts.
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kB64);
    const QByteArray body = QByteArray::fromStdString(payload.dump()).toBase64(kB64);
    const QByteArray input = header + '.' + body;
    const QByteArray mac = QMessageAuthenticationCode::hash(input, _secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(input + '.' + mac.toBase64(kB64));
}

QString DevAuth::makeAnonKey() const
{
    const qint64 now = _now();
    // The lifetime is ten years in seconds: 10 × 365 × 86400 = 315,360,000. Its role is "anon", so
    // verify() answers Invalid for this key; callers compare it with the stored anon key instead.
    return sign(json{{"iss", "quorvane-devbackend"}, {"role", "anon"}, {"iat", now}, {"exp", now + 10LL * 365 * 86400}});
}

DevAuth::Check DevAuth::verify(const QString &token, TokenInfo *info) const
{
    // A token needs exactly three dot-separated parts; anything else is Invalid before any
    // hashing.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return Check::Invalid;
    const QByteArray mac = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], _secret, QCryptographicHash::Sha256);
    // The signature is checked before the payload is parsed, so an altered payload is never read.
    if (!constantTimeEquals(mac.toBase64(kB64), parts[2]))
        return Check::Invalid;
    const QByteArray decoded = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
    // Parsed without exceptions: malformed JSON yields a discarded value, which is not an object
    // and so lands in Invalid.
    const json payload = json::parse(decoded.constData(), decoded.constData() + decoded.size(), nullptr, false);
    if (!payload.is_object() || field(payload, "role") != QLatin1String("authenticated"))
        return Check::Invalid;
    const QString sessionId = field(payload, "session_id");
    // The session lookup comes before the expiry check, so the token of a signed-out session is
    // Invalid even when it has also expired; only a live session can report Expired.
    const auto session = _sessions.find(sessionId);
    if (session == _sessions.end())
        return Check::Invalid;  // signed out
    const auto exp = payload.find("exp");
    // A token is expired once exp is at or before now: with exp 1000 and a clock reading of 1000
    // the answer is Expired. A missing or non-numeric exp counts as expired too.
    if (exp == payload.end() || !exp->is_number() || exp->get<qint64>() <= _now())
        return Check::Expired;
    // info may be null when only the verdict is needed; it is filled only for a Valid token.
    if (info) {
        info->userId = field(payload, "sub");
        info->email = field(payload, "email");
        info->sessionId = sessionId;
    }
    return Check::Valid;
}

json DevAuth::userJson(const DevUser &user) const
{
    // Confirmation, update and creation times all report createdAt; last_sign_in_at is null while
    // lastSignInAt is still 0.
    return json{{"id", user.id.toStdString()},
                {"aud", "authenticated"},
                {"role", "authenticated"},
                {"email", user.email.toStdString()},
                {"email_confirmed_at", isoTime(user.createdAt).toStdString()},
                {"phone", ""},
                {"confirmed_at", isoTime(user.createdAt).toStdString()},
                {"last_sign_in_at", user.lastSignInAt ? json(isoTime(user.lastSignInAt).toStdString()) : json(nullptr)},
                {"app_metadata", {{"provider", "email"}, {"providers", json::array({"email"})}}},
                {"user_metadata", user.metadata},
                {"identities", json::array()},
                {"created_at", isoTime(user.createdAt).toStdString()},
                {"updated_at", isoTime(user.createdAt).toStdString()},
                {"is_anonymous", false}};
}

json DevAuth::issue(const DevUser &user, const QString &sessionId)
{
    // One clock reading serves exp, iat and expires_at so they agree: with _lifetime 3600 and now
    // 1000, exp and expires_at are both 4600.
    const qint64 now = _now();
    const QString refreshToken = QString::fromLatin1(randomBytes(24).toBase64(kB64));
    // Assigning replaces any earlier refresh hash under this id, so the previous refresh token of
    // the same session no longer matches.
    _sessions[sessionId] = DevSession{user.id, hashToken(refreshToken)};
    // The random jti makes two tokens issued for the same user in the same second differ.
    const json claims{{"aud", "authenticated"},
                      {"exp", now + _lifetime},
                      {"iat", now},
                      {"sub", user.id.toStdString()},
                      {"email", user.email.toStdString()},
                      {"role", "authenticated"},
                      {"session_id", sessionId.toStdString()},
                      {"jti", QString::fromLatin1(randomBytes(12).toBase64(kB64)).toStdString()}};
    return json{{"access_token", sign(claims).toStdString()},
                {"token_type", "bearer"},
                {"expires_in", _lifetime},
                {"expires_at", now + _lifetime},
                {"refresh_token", refreshToken.toStdString()},
                {"user", userJson(user)}};
}

QString DevAuth::createUser(const QString &email, const QString &password, const json &metadata)
{
    const QString normalised = email.trimmed().toLower();
    // Only checks for an "@" not at either end: "a@b" passes, while "ab", "@b" and "a@" are
    // refused.
    if (!normalised.contains(QLatin1Char('@')) || normalised.startsWith(QLatin1Char('@'))
        || normalised.endsWith(QLatin1Char('@')))
        throw authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unable to validate email address: invalid format"));
    // The length counts UTF-16 code units of the QString.
    if (password.size() < 6)
        throw weakPassword();
    if (userByEmail(normalised))
        throw authError(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    DevUser user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    user.email = normalised;
    user.salt = randomBytes(16);
    user.passwordHash = hashPassword(password, user.salt);
    // Non-object metadata is stored as an empty object, so later merges in updateUser() always
    // work on an object.
    user.metadata = metadata.is_object() ? metadata : json::object();
    user.createdAt = _now();
    _users[user.id] = user;
    return user.id;
}

const DevUser *DevAuth::user(const QString &id) const
{
    const auto it = _users.find(id);
    return it == _users.end() ? nullptr : &it->second;
}

const DevUser *DevAuth::userByEmail(const QString &email) const
{
    // A linear scan over all users; the input is normalised the same way createUser() stores it.
    const QString wanted = email.trimmed().toLower();
    for (const auto &[id, user] : _users) {
        if (user.email == wanted)
            return &user;
    }
    return nullptr;
}

json DevAuth::signUp(const json &body, QString *newUserId)
{
    // Only body["data"] becomes metadata; createUser() turns a non-object value into an empty
    // object.
    const json data = body.is_object() && body.contains("data") ? body["data"] : json::object();
    const QString id = createUser(field(body, "email"), field(body, "password"), data);
    if (newUserId)
        *newUserId = id;
    // The user was just inserted under id, so this lookup finds it rather than creating an empty
    // record.
    DevUser &user = _users[id];
    user.lastSignInAt = _now();
    // New accounts are confirmed at once, so sign-up opens a session.
    return issue(user, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
}

json DevAuth::signInWithPassword(const json &body)
{
    const DevUser *found = userByEmail(field(body, "email"));
    const QString password = field(body, "password");
    // Unknown email and wrong password give the same error; when no user is found the
    // short-circuit skips hashing.
    if (!found || !constantTimeEquals(hashPassword(password, found->salt), found->passwordHash))
        throw authError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    DevUser &user = _users[found->id];
    user.lastSignInAt = _now();
    return issue(user, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
}

json DevAuth::refresh(const json &body)
{
    const QString token = field(body, "refresh_token");
    if (token.isEmpty())
        throw authError(400, QStringLiteral("validation_failed"), QStringLiteral("Refresh token is required"));
    const QByteArray hash = hashToken(token);
    // A linear search over every session, comparing stored hashes.
    for (auto &[sessionId, session] : _sessions) {
        if (!constantTimeEquals(session.refreshHash, hash))
            continue;
        const DevUser *owner = user(session.userId);
        // A session whose user is gone ends the search, and the token is then reported as used or
        // not found.
        if (!owner)
            break;
        // The hash being rotated away is remembered with its session, so presenting it again
        // reports already_used rather than not_found.
        _usedRefreshHashes[hash] = sessionId;
        const QString id = sessionId;  // issue() replaces the entry
        return issue(*owner, id);
    }
    // Reached only when no live session holds the hash.
    if (_usedRefreshHashes.count(hash))
        throw authError(400, QStringLiteral("refresh_token_already_used"),
                        QStringLiteral("Invalid Refresh Token: Already Used"));
    throw authError(400, QStringLiteral("refresh_token_not_found"),
                    QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
}

void DevAuth::signOut(const TokenInfo &token)
{
    // Removing the session makes its access tokens Invalid in verify() and its refresh token
    // unfindable.
    _sessions.erase(token.sessionId);
    // The session's used hashes go too, so an old refresh token of a signed-out session reports
    // not_found, not already_used.
    for (auto it = _usedRefreshHashes.begin(); it != _usedRefreshHashes.end();) {
        if (it->second == token.sessionId)
            it = _usedRefreshHashes.erase(it);
        else
            ++it;
    }
}

json DevAuth::updateUser(const TokenInfo &token, const json &body)
{
    const auto it = _users.find(token.userId);
    if (it == _users.end())
        throw authError(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    DevUser &user = it->second;
    // The "password" key being present is enough to enter here; a non-string value reads as empty
    // and is refused as weak.
    if (body.is_object() && body.contains("password")) {
        const QString password = field(body, "password");
        if (password.size() < 6)
            throw weakPassword();
        if (constantTimeEquals(hashPassword(password, user.salt), user.passwordHash))
            throw authError(422, QStringLiteral("same_password"),
                            QStringLiteral("New password should be different from the old password."));
        // A new salt with each change; the user's open sessions stay valid.
        user.salt = randomBytes(16);
        user.passwordHash = hashPassword(password, user.salt);
    }
    // data is merged one top-level key at a time: existing keys are overwritten, others kept, and
    // a nested object is replaced whole.
    if (body.is_object() && body.contains("data") && body["data"].is_object()) {
        for (auto entry = body["data"].begin(); entry != body["data"].end(); ++entry)
            user.metadata[entry.key()] = entry.value();
    }
    return userJson(user);
}

json DevAuth::snapshot() const
{
    json users = json::array();
    for (const auto &[id, user] : _users) {
        users.push_back({{"id", id.toStdString()},
                         {"email", user.email.toStdString()},
                         {"salt", user.salt.toBase64().toStdString()},
                         {"password_hash", user.passwordHash.toBase64().toStdString()},
                         {"metadata", user.metadata},
                         {"created_at", user.createdAt},
                         {"last_sign_in_at", user.lastSignInAt}});
    }
    json sessions = json::array();
    for (const auto &[id, session] : _sessions) {
        sessions.push_back({{"id", id.toStdString()},
                            {"user_id", session.userId.toStdString()},
                            {"refresh_hash", session.refreshHash.toStdString()}});
    }
    // The secret is written as base64 beside the hashes; restore() reads it back.
    return json{{"secret", _secret.toBase64().toStdString()},
                {"token_lifetime", _lifetime},
                {"users", users},
                {"sessions", sessions}};
}

void DevAuth::restore(const json &state)
{
    if (!state.is_object())
        return;
    // A decoded secret shorter than 16 bytes, including a missing one, leaves the current secret
    // in place.
    const QByteArray secret = QByteArray::fromBase64(QByteArray::fromStdString(state.value("secret", std::string())));
    if (secret.size() >= 16)
        _secret = secret;
    // Everything else is replaced, and used hashes are not part of a snapshot, so a refresh token
    // rotated away before the save reports not_found afterwards.
    _users.clear();
    _sessions.clear();
    _usedRefreshHashes.clear();
    for (const json &entry : state.value("users", json::array())) {
        DevUser user;
        user.id = field(entry, "id");
        user.email = field(entry, "email");
        user.salt = QByteArray::fromBase64(field(entry, "salt").toLatin1());
        user.passwordHash = QByteArray::fromBase64(field(entry, "password_hash").toLatin1());
        user.metadata = entry.value("metadata", json::object());
        user.createdAt = entry.value("created_at", qint64(0));
        user.lastSignInAt = entry.value("last_sign_in_at", qint64(0));
        // Entries without an id are skipped; with a repeated id the last entry wins.
        if (!user.id.isEmpty())
            _users[user.id] = user;
    }
    for (const json &entry : state.value("sessions", json::array())) {
        const QString id = field(entry, "id");
        if (!id.isEmpty())
            _sessions[id] = DevSession{field(entry, "user_id"), field(entry, "refresh_hash").toLatin1()};
    }
}

} // namespace qv::devbackend
