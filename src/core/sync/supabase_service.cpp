#include "core/sync/supabase_service.h"

#include <QDebug>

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

namespace {

using json = nlohmann::ordered_json;

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// An auth failure that says the e-mail address already has an account.
bool isAlreadyRegistered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (!e.isAuthError())
            return false;
        const QString message = e.message().toLower();
        return e.status() == QLatin1String("422") || message.contains(QLatin1String("already registered"))
            || message.contains(QLatin1String("already been registered"));
    } catch (...) {
        return false;
    }
}

QString idOf(const std::optional<json> &row)
{
    if (!row || !row->is_object())
        return {};
    const auto it = row->find("id");
    if (it == row->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

json memberRow(const QString &businessId, const QString &userId)
{
    return json{{"business_id", businessId.toStdString()}, {"user_id", userId.toStdString()}, {"role", "staff"}};
}

json linkParams(const QString &email, const QString &businessId)
{
    return json{{"p_email", email.toStdString()}, {"p_business_id", businessId.toStdString()}, {"p_role", "staff"}};
}

json fullNameMetadata(const QString &fullName)
{
    return json{{"full_name", fullName.toStdString()}};
}

} // namespace

QCoro::Task<backend::AuthResponse> SupabaseService::loginBusinessAccount(QString email, QString password)
{
    const backend::AuthResponse response = co_await _client.auth().signInWithPassword(email, password);
    co_return response;
}

QCoro::Task<backend::AuthResponse> SupabaseService::loginEmployeeAccount(QString businessCode, QString email,
                                                                          QString password)
{
    const backend::AuthResponse response = co_await _client.auth().signInWithPassword(email, password);
    if (!response.user)
        co_return response;

    std::exception_ptr failure;
    try {
        backend::TableQuery businesses = _client.from(QStringLiteral("businesses"));
        businesses.select(QStringLiteral("id")).eq(QStringLiteral("business_id"), businessCode);
        const std::optional<json> business = co_await businesses.maybeSingle();
        const QString businessId = idOf(business);
        if (businessId.isEmpty())
            throw AccountError(QStringLiteral("Business ID not found."));

        backend::TableQuery members = _client.from(QStringLiteral("business_members"));
        members.select(QStringLiteral("id"))
            .eq(QStringLiteral("user_id"), response.user->id)
            .eq(QStringLiteral("business_id"), businessId);
        const std::optional<json> member = co_await members.maybeSingle();
        if (!member)
            throw AccountError(QStringLiteral("You are not authorized to access this business."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return response;

    // No session stays behind whose membership was not confirmed.
    try {
        co_await _client.auth().signOut();
    } catch (...) {
        // Ended here whatever the server said.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> SupabaseService::createEmployeeFromOwner(QString businessId, QString employeeEmail, QString fullName,
                                                       QString employeePassword, QString ownerEmail,
                                                       QString ownerPassword)
{
    Q_UNUSED(ownerPassword);
    // The owner never signs out here: the sign-up's session is not adopted
    // and every write below carries the owner's token.
    const std::optional<backend::Session> owner = _client.auth().currentSession();
    if (!owner || owner->user.email.compare(ownerEmail, Qt::CaseInsensitive) != 0)
        throw AccountError(QStringLiteral("Owner context missing. Please log in again."));

    std::exception_ptr failure;
    try {
        backend::SignUpOptions options;
        options.adoptSession = false;
        const json metadata = fullNameMetadata(fullName);
        const backend::AuthResponse created =
            co_await _client.auth().signUp(employeeEmail, employeePassword, metadata, options);
        if (!created.user)
            throw AccountError(QStringLiteral("Failed to create employee account."));

        try {
            backend::TableQuery insert = _client.from(QStringLiteral("business_members"));
            insert.insert(memberRow(businessId, created.user->id));
            const json rows = co_await insert.execute();
            Q_UNUSED(rows);
        } catch (...) {
            const QString error = failureText(std::current_exception());
            const QString rule(50, QLatin1Char('='));
            qDebug().noquote() << rule;
            qDebug().noquote() << QStringLiteral("❌❌❌ FAILED TO INSERT INTO business_members: ") + error;
            qDebug().noquote() << rule;
            throw AccountError(QStringLiteral("Failed to link employee to business: ") + error);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (!isAlreadyRegistered(failure))
        std::rethrow_exception(failure);

    qDebug().noquote() << QStringLiteral("Employee already registered. Linking existing account...");
    const json params = linkParams(employeeEmail, businessId);
    const json linked = co_await _client.rpc(QStringLiteral("link_existing_employee"), params);
    Q_UNUSED(linked);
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
