/*
 * Holds the computer's file-sharing service as a shared pointer, which is null unless a container
 * is given one; useFileShare swaps the holder in a given container for one that returns the given
 * service.
 */
#include "providers/file_share_provider.h"

namespace qv {

const state::Provider<std::shared_ptr<FileShare>> fileShareProvider{
    "fileShareProvider", [](state::Ref) { return std::shared_ptr<FileShare>(); }, state::Lifetime::KeepAlive};

void useFileShare(state::ProviderContainer &container, std::shared_ptr<FileShare> share)
{
    container.overrideWith(fileShareProvider,
                           state::Provider<std::shared_ptr<FileShare>>(
                               "fileShareProvider", [share](state::Ref) { return share; }, state::Lifetime::KeepAlive));
}

} // namespace qv
