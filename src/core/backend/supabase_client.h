#pragma once

#include "core/backend/auth_client.h"
#include "core/backend/backend_config.h"
#include "core/backend/backend_exception.h"
#include "core/backend/http_transport.h"
#include "core/backend/rest_query.h"
#include "core/backend/storage_client.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <memory>

class QNetworkAccessManager;

namespace qv::backend {

class RealtimeClient;

// The hosted backend: auth, REST tables, remote procedures, storage and
// realtime under one project URL. Every request carries the anonymous key and
// the signed-in user's token (the key itself when nobody is signed in).
//
// With no URL or key configured, every call fails with a BackendException of
// kind NotConfigured and realtime stays closed.
class SupabaseClient : public QObject {
    Q_OBJECT
public:
    explicit SupabaseClient(BackendConfig config, QObject *parent = nullptr);
    ~SupabaseClient() override;

    const BackendConfig &config() const { return _config; }
    bool isConfigured() const { return _config.isConfigured(); }

    AuthClient &auth() { return *_auth; }
    // A query on one table: client.from("orders").select().eq("business_id", id).execute()
    TableQuery from(const QString &table);
    // Calls a remote procedure with named parameters; gives its JSON result.
    QCoro::Task<nlohmann::ordered_json> rpc(const QString &name,
                                            nlohmann::ordered_json params = nlohmann::ordered_json::object());
    StorageClient &storage() { return _storage; }
    RealtimeClient &realtime() { return *_realtime; }

    QNetworkAccessManager *network() const { return _network; }

    // The project URL with `path` appended ("/rest/v1/orders").
    QUrl endpoint(const QString &path) const;

    enum class Token {
        Anonymous,  // only the key: sign-in, sign-up, refresh
        User,       // the user's token when signed in, refreshed when due
    };
    // Sends a request with the key and token; retries once with a refreshed
    // token when the server says the token expired. Throws on an error status.
    QCoro::Task<HttpResponse> send(HttpRequest request, Token token = Token::User);
    // Same, with an explicit bearer token (no refresh handling).
    QCoro::Task<HttpResponse> sendWithBearer(HttpRequest request, const QString &bearer);

private:
    void ensureConfigured() const;
    static bool isExpiredTokenReply(const HttpResponse &response);

    BackendConfig _config;
    QNetworkAccessManager *_network;
    std::unique_ptr<AuthClient> _auth;
    StorageClient _storage;
    std::unique_ptr<RealtimeClient> _realtime;
};

} // namespace qv::backend
