/*
 * Owns the network manager and the auth, realtime and storage parts, and sends every HTTP request
 * with the anon key as apikey plus a bearer token. `from()` and `rpc()` build REST calls. `send()`
 * uses the user's access token when there is one and otherwise the anon key, retries once with a
 * fresh token when the reply says the token expired, and turns any status of 400 or more into a
 * BackendException. Sign-ins and token refreshes are forwarded to realtime, and teardown removes
 * the network first, then realtime, then auth.
 */
#include "core/backend/supabase_client.h"
#include "core/backend/json_reader.h"

#include "core/backend/realtime_client.h"

#include <QNetworkAccessManager>

namespace qv::backend {

SupabaseClient::SupabaseClient(BackendConfig config, QObject *parent)
    : QObject(parent)
    , _config(std::move(config))
    , _network(new QNetworkAccessManager(this))
    , _storage(this)
{
    _auth = std::make_unique<AuthClient>(this);
    // Both parts must exist before the connection below, which uses both.
    _realtime = std::make_unique<RealtimeClient>(this);
    // Channels follow the session: a new or refreshed token is handed to them.
    connect(_auth.get(), &AuthClient::authStateChanged, this, [this](const AuthStateChange &change) {
        // Only sign-ins and refreshes are forwarded; every other auth event is ignored here.
        if (change.event == AuthEvent::SignedIn || change.event == AuthEvent::TokenRefreshed)
            _realtime->pushAccessToken();
    });
}

SupabaseClient::~SupabaseClient()
{
    // The network goes first, so no answer can resume a call into parts that
    // are already gone; then realtime, whose channels may reach for the session.
    QNetworkAccessManager *network = _network;
    // Clearing the pointer before deleting the manager makes `ensureConfigured()` throw "shutting
    // down" for any call that resumes during teardown.
    _network = nullptr;
    delete network;
    _realtime.reset();
    _auth.reset();
}

TableQuery SupabaseClient::from(const QString &table)
{
    return TableQuery(this, table);
}

QCoro::Task<nlohmann::ordered_json> SupabaseClient::rpc(const QString &name, nlohmann::ordered_json params)
{
    // The name is placed in the URL path unencoded, so only plain identifiers are allowed.
    if (!isPlainIdentifier(name)) {
        throw BackendException(BackendException::Kind::InvalidRequest, BackendException::Service::Rest, {},
                               QStringLiteral("Invalid procedure name"));
    }
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(QStringLiteral("/rest/v1/rpc/") + name);
    // Null parameters are sent as {}, so the procedure always receives a JSON object.
    request.body = QByteArray::fromStdString(params.is_null() ? std::string("{}") : params.dump());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.service = BackendException::Service::Rest;
    const HttpResponse response = co_await send(std::move(request));
    // An empty reply gives a null JSON value here, unlike table queries, which give an empty
    // array.
    if (response.body.trimmed().isEmpty())
        co_return nlohmann::ordered_json();
    auto parsed = parseOutsideJson(response.body);
    if (parsed.is_discarded()) {
        throw BackendException(BackendException::Kind::InvalidReply, BackendException::Service::Rest,
                               QString::number(response.status), QStringLiteral("The procedure's answer is not JSON"));
    }
    co_return parsed;
}

QUrl SupabaseClient::endpoint(const QString &path) const
{
    QUrl url = _config.baseUrl;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path, QUrl::StrictMode);
    return url;
}

void SupabaseClient::ensureConfigured() const
{
    if (!_config.isConfigured())
        throw BackendException::notConfigured();
    if (!_network)
        throw BackendException(BackendException::Kind::Network, BackendException::Service::None, {},
                               QStringLiteral("The backend client is shutting down"));
}

bool SupabaseClient::isExpiredTokenReply(const HttpResponse &response)
{
    // Only 400, 401 and 403 can mean an expired token. The lower-cased body is searched for known
    // phrases; the last phrase matches "exp" claim with its quotes escaped as they appear inside a
    // JSON string.
    if (response.status != 401 && response.status != 403 && response.status != 400)
        return false;
    const QByteArray body = response.body.toLower();
    return body.contains("jwt expired") || body.contains("token is expired") || body.contains("token has expired")
        || body.contains("\\\"exp\\\" claim");
}

QCoro::Task<HttpResponse> SupabaseClient::send(HttpRequest request, Token token)
{
    ensureConfigured();
    QString bearer;
    // An empty result means there is no user token. The anon key is sent instead, and `userToken`
    // stays false, so no refresh retry is tried.
    if (token == Token::User)
        bearer = co_await _auth->accessTokenForRequest();
    const bool userToken = !bearer.isEmpty();
    if (bearer.isEmpty())
        bearer = _config.anonKey;

    request.setHeader("apikey", _config.anonKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + bearer.toUtf8());
    if (request.timeoutMs <= 0)
        request.timeoutMs = _config.requestTimeoutMs;
    ensureConfigured();  // the token wait above may have outlived the client's network
    HttpResponse response = co_await sendHttp(_network, request);

    // There is at most one retry, and only when a user token was sent. If no fresh token comes
    // back, the first reply is kept and thrown below.
    if (userToken && isExpiredTokenReply(response)) {
        const QString fresh = co_await _auth->accessTokenAfterExpiry(bearer);
        if (!fresh.isEmpty()) {
            ensureConfigured();
            request.setHeader("Authorization", "Bearer " + fresh.toUtf8());
            response = co_await sendHttp(_network, request);
        }
    }
    // Every error status, including one from the retry, becomes an exception built from the reply.
    if (response.status >= 400)
        throw BackendException::fromReply(request.service, response.status, response.body, response.headers);
    co_return response;
}

// Uses the caller's token with no refresh retry, and falls back to the anon key when it is empty.
// No await comes before the send, so one configuration check is enough.
QCoro::Task<HttpResponse> SupabaseClient::sendWithBearer(HttpRequest request, const QString &bearer)
{
    ensureConfigured();
    request.setHeader("apikey", _config.anonKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + (bearer.isEmpty() ? _config.anonKey : bearer).toUtf8());
    if (request.timeoutMs <= 0)
        request.timeoutMs = _config.requestTimeoutMs;
    const HttpResponse response = co_await sendHttp(_network, request);
    if (response.status >= 400)
        throw BackendException::fromReply(request.service, response.status, response.body, response.headers);
    co_return response;
}

} // namespace qv::backend
