#include "providers/sync_provider.h"

#include "core/sync/supabase_service.h"
#include "core/sync/sync_engine.h"
#include "providers/supabase_provider.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/customer_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/database_provider.h"
#include "providers/expense_provider.h"
#include "providers/inventory_provider.h"
#include "providers/order_provider.h"
#include "providers/settings_provider.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace qv {

namespace {

// Holders by what they show; a list holder over another synced table needs
// its row here and in allHolders(). The dashboard figures watch orders,
// payments and stock items themselves; the rows here that name them are
// writes that do not reach those three tables.
const std::vector<std::pair<QString, std::vector<const state::AnyProvider *>>> &holdersByTable()
{
    static const std::vector<std::pair<QString, std::vector<const state::AnyProvider *>>> table{
        {QStringLiteral("orders"), {&orderTabCountsProvider}},
        {QStringLiteral("order_items"), {&orderTabCountsProvider, &dashboardStatsProvider}},
        {QStringLiteral("order_services"), {&orderTabCountsProvider, &dashboardStatsProvider}},
        {QStringLiteral("order_add_ons"), {&orderTabCountsProvider, &dashboardStatsProvider}},
        {QStringLiteral("payments"), {&orderTabCountsProvider}},
        {QStringLiteral("customers"), {&customerListProvider}},
        {QStringLiteral("expenses"), {&expenseListProvider, &dashboardStatsProvider}},
        {QStringLiteral("inventory_items"), {&inventoryListProvider}},
        {QStringLiteral("inventory_movements"), {&inventoryListProvider, &dashboardStatsProvider}},
        {QStringLiteral("shop_settings"), {&shopSettingsProvider}},
        {QStringLiteral("branches"), {&branchListProvider}},
    };
    return table;
}

// Every list holder, in the order they are refreshed after a full pull.
const std::vector<const state::AnyProvider *> &allHolders()
{
    static const std::vector<const state::AnyProvider *> all{
        &orderTabCountsProvider, &customerListProvider, &expenseListProvider, &inventoryListProvider,
        &shopSettingsProvider,   &branchListProvider};
    return all;
}

std::vector<const state::AnyProvider *> holdersFor(const QString &table)
{
    if (table == QLatin1String("all"))
        return allHolders();
    for (const auto &[name, holders] : holdersByTable()) {
        if (name == table)
            return holders;
    }
    return {};
}

SyncSession sessionOf(const AuthState &state)
{
    SyncSession session;
    session.businessId = state.businessId;
    session.isOfflineSession = state.isOfflineSession;
    if (state.currentUser)
        session.userId = state.currentUser->id;
    return session;
}

} // namespace

void invalidateSyncedHolders(state::ProviderContainer &container, const QString &table)
{
    for (const state::AnyProvider *holder : holdersFor(table))
        container.invalidate(*holder);
}

QStringList syncedHolderNames(const QString &table)
{
    QStringList names;
    for (const state::AnyProvider *holder : holdersFor(table))
        names << holder->name();
    return names;
}

const state::Provider<SyncEngine *> syncEngineProvider{
    "syncEngineProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        auto *engine = new SyncEngine(database, &service->client());
        state::ProviderContainer *container = &ref.container();
        // Read at each decision; before the sign-in state exists nobody is signed in.
        engine->setSessionSource([container]() {
            if (!container->contains(authProvider))
                return SyncSession{};
            return sessionOf(container->read(authProvider));
        });
        QObject::connect(engine, &SyncEngine::tablesChanged, container->context(),
                         [container](const QString &table) { invalidateSyncedHolders(*container, table); });
        ref.onDispose([engine] { delete engine; });
        return engine;
    },
    state::Lifetime::KeepAlive};

namespace {

// Nothing is shown about the push; rows that fail stay queued.
QCoro::Task<> pushQuietly(QPointer<SyncEngine> engine)
{
    if (!engine)
        co_return;
    try {
        auto push = engine->processOutboundSync();
        co_await std::move(push);
    } catch (...) {
    }
}

} // namespace

void pushPendingInBackground(state::ProviderContainer &container)
{
    pushQuietly(container.read(syncEngineProvider));
}

} // namespace qv
