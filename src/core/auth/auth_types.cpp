/*
 * Turns auth-service JSON into User and Session values and back into the stored form. Missing or
 * non-string fields read as empty text through one helper, so callers test for emptiness rather
 * than presence. A reply becomes a Session only when it carries both tokens, and its expiry is
 * computed on the local clock from the receive time. A stored session is read more strictly than a
 * reply: it must have numeric, in-range expiry fields and a user with an id, or no session comes
 * back.
 */
#include "core/auth/auth_types.h"

#include "core/backend/json_reader.h"

#include <algorithm>

namespace qv::backend {

namespace {
// A token lives at most a year; a stored expiry lies before the year 10000.
constexpr qint64 kMaxLifetimeSecs = 366LL * 24 * 3600;
constexpr qint64 kMaxTimeMs = 253402300799999LL;

// Yields empty text both when the key is absent and when its value is not a string, such as a
// number or null.
QString text(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

QString User::metadataText(const char *key) const
{
    return text(userMetadata, key);
}

// A non-object gives a default User with an empty id, which callers use as the sign that there is
// no account. raw keeps the whole object so toStored can write it back unchanged.
User User::fromJson(const nlohmann::ordered_json &json)
{
    User user;
    if (!json.is_object())
        return user;
    user.id = text(json, "id");
    user.email = text(json, "email");
    const auto meta = json.find("user_metadata");
    if (meta != json.end() && meta->is_object())
        user.userMetadata = *meta;
    user.raw = json;
    return user;
}

std::optional<Session> Session::fromReply(const nlohmann::ordered_json &json, qint64 receivedAtMs)
{
    if (!json.is_object())
        return std::nullopt;
    Session session;
    session.accessToken = text(json, "access_token");
    session.refreshToken = text(json, "refresh_token");
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        return std::nullopt;
    const QString type = text(json, "token_type");
    if (!type.isEmpty())
        session.tokenType = type;
    const auto expiresIn = json.find("expires_in");
    // A reply without a numeric expires_in is given an hour of life.
    if (expiresIn == json.end() || !expiresIn->is_number()) {
        session.expiresInSecs = 3600;
    } else if (const auto secs = boundedInteger(*expiresIn, 0, kMaxLifetimeSecs)) {
        session.expiresInSecs = *secs;
    } else {
        // Out of range: a negative life is over already, a huge one is held
        // to the longest we accept.
        session.expiresInSecs = expiresIn->get<double>() > 0 ? kMaxLifetimeSecs : 0;
    }
    // Clamping the receive time keeps the sum within the upper bound fromStored accepts for
    // expires_at_ms, so any session built here can be read back after toStored.
    session.expiresAtMs = std::clamp<qint64>(receivedAtMs, 0, kMaxTimeMs) + session.expiresInSecs * 1000;
    const auto user = json.find("user");
    if (user != json.end())
        session.user = User::fromJson(*user);
    return session;
}

nlohmann::ordered_json Session::toStored() const
{
    return {{"access_token", accessToken.toStdString()},
            {"refresh_token", refreshToken.toStdString()},
            {"token_type", tokenType.toStdString()},
            {"expires_in", expiresInSecs},
            {"expires_at_ms", expiresAtMs},
            {"user", user.raw}};
}

std::optional<Session> Session::fromStored(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return std::nullopt;
    Session session;
    session.accessToken = text(json, "access_token");
    session.refreshToken = text(json, "refresh_token");
    session.tokenType = text(json, "token_type");
    const auto in = json.find("expires_in");
    const auto at = json.find("expires_at_ms");
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || in == json.end() || !in->is_number()
        || at == json.end() || !at->is_number())
        return std::nullopt;
    const auto expiresIn = boundedInteger(*in, 0, kMaxLifetimeSecs);
    const auto expiresAt = boundedInteger(*at, 0, kMaxTimeMs + kMaxLifetimeSecs * 1000);
    if (!expiresIn || !expiresAt)
        return std::nullopt;  // not written by us: no session rather than a wrong one
    session.expiresInSecs = *expiresIn;
    session.expiresAtMs = *expiresAt;
    const auto user = json.find("user");
    if (user == json.end())
        return std::nullopt;
    session.user = User::fromJson(*user);
    // A reply may omit the user, but a stored session is refused without one.
    if (session.user.id.isEmpty())
        return std::nullopt;
    return session;
}

QString toString(AuthEvent event)
{
    switch (event) {
    case AuthEvent::InitialSession: return QStringLiteral("initialSession");
    case AuthEvent::SignedIn: return QStringLiteral("signedIn");
    case AuthEvent::SignedOut: return QStringLiteral("signedOut");
    case AuthEvent::TokenRefreshed: return QStringLiteral("tokenRefreshed");
    case AuthEvent::UserUpdated: return QStringLiteral("userUpdated");
    }
    // Reached only for a value outside the five enumerators.
    return {};
}

} // namespace qv::backend
