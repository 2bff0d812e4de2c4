#pragma once

#include "core/state/container.h"
#include "services/file_share.h"

#include <memory>

namespace qv {

// How files are shared on this computer. A container given none has none,
// and sharing there fails ("Sharing is not available."); start-up gives the
// desktop's, tests a stand-in.
extern const state::Provider<std::shared_ptr<FileShare>> fileShareProvider;

// Makes `container` share through `share`. Call before the holder is first read.
void useFileShare(state::ProviderContainer &container, std::shared_ptr<FileShare> share);

} // namespace qv
