#pragma once

#include "core/state/container.h"

namespace qv {

namespace backend {
class SupabaseClient;
}
class SupabaseService;

// The backend client as a state holder. Start-up makes the program's client
// from the settings (restoring the stored session) and hands it to its
// container with useBackendClient(); a container given none makes its own
// from the settings and owns it. Either way each container has its own, so
// two program contexts can live in one process.
extern const state::Provider<backend::SupabaseClient *> supabaseProvider;

// Makes `container` use `client`, which must outlive it. Call before the
// holder is first read.
void useBackendClient(state::ProviderContainer &container, backend::SupabaseClient &client);

// One SupabaseService over supabaseProvider's client, for the container's life.
extern const state::Provider<SupabaseService *> supabaseServiceProvider;

} // namespace qv
