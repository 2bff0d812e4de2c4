/*
 * Builds one backend client and one service over it for each container, and frees each one when
 * its holder is disposed. useBackendClient swaps in an outside client, which the container never
 * deletes.
 */
#include "providers/supabase_provider.h"

#include "core/backend/supabase_client.h"
#include "core/sync/supabase_service.h"
namespace qv {

const state::Provider<backend::SupabaseClient *> supabaseProvider{
    "supabaseProvider",
    [](state::Ref ref) -> backend::SupabaseClient * {
        // Owned by this holder; the dispose hook below is what deletes it.
        auto *own = new backend::SupabaseClient(backend::BackendConfig::fromSettings());
        ref.onDispose([own] { delete own; });
        return own;
    },
    state::Lifetime::KeepAlive};

void useBackendClient(state::ProviderContainer &container, backend::SupabaseClient &client)
{
    backend::SupabaseClient *given = &client;
    // The replacement only captures the pointer and registers no dispose hook, so the caller keeps
    // ownership.
    container.overrideWith(supabaseProvider,
                           state::Provider<backend::SupabaseClient *>(
                               "supabaseProvider", [given](state::Ref) { return given; }, state::Lifetime::KeepAlive));
}

const state::Provider<SupabaseService *> supabaseServiceProvider{
    "supabaseServiceProvider",
    [](state::Ref ref) {
        // Watched, so after an override the service wraps the given client instead of a self-made
        // one.
        backend::SupabaseClient *client = ref.watch(supabaseProvider);
        auto *service = new SupabaseService(*client);
        ref.onDispose([service] { delete service; });
        return service;
    },
    state::Lifetime::KeepAlive};

} // namespace qv
