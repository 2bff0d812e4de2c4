#include "core/sync/sync_engine.h"

#include "core/database/app_database.h"
#include "core/sync/supabase_service.h"
#include "core/utils/not_available.h"
#include "providers/database_provider.h"

namespace qv {

SyncEngine::SyncEngine(state::ProviderContainer &container, db::AppDatabase *database,
                       backend::SupabaseClient *client, QObject *parent)
    : QObject(parent)
    , _container(container)
    , _database(database)
    , _client(client)
    , _softDeleteTables{QStringLiteral("orders"),          QStringLiteral("customers"),
                        QStringLiteral("expenses"),        QStringLiteral("inventory_items"),
                        QStringLiteral("branches"),        QStringLiteral("shop_settings")}
{
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::init()
{
    dispose();
    ++_startCount;
    Q_EMIT started();
}

void SyncEngine::dispose() {}

QCoro::Task<> SyncEngine::addToSyncQueue(QString operation, nlohmann::ordered_json payload, QString recordId,
                                         QString targetTable)
{
    const QString text = QString::fromStdString(payload.dump());
    const auto item = db::SyncQueueCompanion::insert(std::move(operation), text, std::move(recordId),
                                                     std::move(targetTable));
    const qint64 id = co_await _database->insert(item);
    Q_UNUSED(id);
}

QCoro::Task<> SyncEngine::processOutboundSync()
{
    co_return;
}

QCoro::Task<> SyncEngine::pullCloudChanges(QString)
{
    throw NotAvailableError(QStringLiteral("The full pull from the backend"));
    co_return;
}

const state::Provider<SyncEngine *> syncEngineProvider{
    "syncEngineProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        auto *engine = new SyncEngine(ref.container(), database, &service->client());
        ref.onDispose([engine] { delete engine; });
        return engine;
    },
    state::Lifetime::KeepAlive};

} // namespace qv
