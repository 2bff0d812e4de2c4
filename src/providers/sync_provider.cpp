/*
 * Makes the container's sync engine from the database and the backend client, and gives it a
 * callback that reports the current sign-in state. pushPendingInBackground starts a push of the
 * queued changes and does not wait for it. pushQuietly holds the engine through a QPointer, so it
 * does nothing if the engine is already gone.
 */
#include "providers/sync_provider.h"

#include "core/sync/supabase_service.h"
#include "core/sync/sync_engine.h"
#include "providers/supabase_provider.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

namespace qv {

namespace {

// Copies only the sign-in fields the engine decides on. The user id stays unset when nobody is
// signed in, and a sign-in still loading shows as signingIn.
SyncSession sessionOf(const AuthState &state)
{
    SyncSession session;
    session.businessId = state.businessId;
    session.isOfflineSession = state.isOfflineSession;
    session.signingIn = state.isLoading;
    if (state.currentUser)
        session.userId = state.currentUser->id;
    return session;
}

} // namespace

const state::Provider<SyncOptions> syncOptionsProvider{
    "syncOptionsProvider", [](state::Ref) { return SyncOptions{}; }, state::Lifetime::KeepAlive};

const state::Provider<SyncEngine *> syncEngineProvider{
    "syncEngineProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SupabaseService *service = ref.watch(supabaseServiceProvider);
        // The timings are read once rather than watched, so changing them later does not rebuild
        // the engine.
        auto *engine = new SyncEngine(database, &service->client(), nullptr, ref.read(syncOptionsProvider));
        state::ProviderContainer *container = &ref.container();
        // Read at each decision; before the sign-in state exists nobody is signed in.
        engine->setSessionSource([container]() {
            if (!container->contains(authProvider))
                return SyncSession{};
            return sessionOf(container->read(authProvider));
        });
        ref.onDispose([engine] { delete engine; });
        return engine;
    },
    state::Lifetime::KeepAlive};

namespace {

// Nothing is shown about the push; rows that fail stay queued.
QCoro::Task<> pushQuietly(QPointer<SyncEngine> engine)
{
    // The engine may have been deleted with its container before this coroutine runs.
    if (!engine)
        co_return;
    try {
        // No caller awaits this task, so an exception would have nowhere to go; it is swallowed
        // below.
        auto push = engine->processOutboundSync();
        co_await std::move(push);
    } catch (...) {
    }
}

} // namespace

void pushPendingInBackground(state::ProviderContainer &container)
{
    // The returned task is dropped, so the push continues on its own after this returns.
    pushQuietly(container.read(syncEngineProvider));
}

} // namespace qv
