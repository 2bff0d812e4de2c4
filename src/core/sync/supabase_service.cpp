#include "core/sync/supabase_service.h"

#include "core/utils/not_available.h"

namespace qv {

namespace {
std::unique_ptr<backend::SupabaseClient> &programClient()
{
    static std::unique_ptr<backend::SupabaseClient> client;
    return client;
}
} // namespace

backend::SupabaseClient &Supabase::initialize(backend::BackendConfig config)
{
    programClient() = std::make_unique<backend::SupabaseClient>(std::move(config));
    return *programClient();
}

backend::SupabaseClient *Supabase::instance()
{
    return programClient().get();
}

void Supabase::dispose()
{
    programClient().reset();
}

const state::Provider<backend::SupabaseClient *> supabaseProvider{
    "supabaseProvider",
    [](state::Ref ref) -> backend::SupabaseClient * {
        if (auto *client = Supabase::instance())
            return client;
        auto *own = new backend::SupabaseClient(backend::BackendConfig::fromSettings());
        ref.onDispose([own] { delete own; });
        return own;
    },
    state::Lifetime::KeepAlive};

SupabaseService::SupabaseService(backend::SupabaseClient &client)
    : _client(client)
{
}

QCoro::Task<backend::AuthResponse> SupabaseService::loginBusinessAccount(QString, QString)
{
    throw NotAvailableError(QStringLiteral("Business account sign-in"));
    co_return backend::AuthResponse{};
}

QCoro::Task<backend::AuthResponse> SupabaseService::loginEmployeeAccount(QString, QString, QString)
{
    throw NotAvailableError(QStringLiteral("Employee account sign-in"));
    co_return backend::AuthResponse{};
}

QCoro::Task<> SupabaseService::createEmployeeFromOwner(QString, QString, QString, QString, QString, QString)
{
    throw NotAvailableError(QStringLiteral("Employee account creation"));
    co_return;
}

const state::Provider<SupabaseService *> supabaseServiceProvider{
    "supabaseServiceProvider",
    [](state::Ref ref) {
        backend::SupabaseClient *client = ref.watch(supabaseProvider);
        auto *service = new SupabaseService(*client);
        ref.onDispose([service] { delete service; });
        return service;
    },
    state::Lifetime::KeepAlive};

} // namespace qv
