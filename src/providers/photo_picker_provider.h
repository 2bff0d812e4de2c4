#pragma once

#include "core/state/container.h"
#include "services/photo_picker.h"

#include <memory>

namespace qv {

// The photo picker of this computer. A container given none uses the
// desktop's file dialog; tests give a stand-in.
extern const state::Provider<std::shared_ptr<PhotoPicker>> photoPickerProvider;

// Makes `container` pick photos through `picker`. Call before the holder is
// first read.
void usePhotoPicker(state::ProviderContainer &container, std::shared_ptr<PhotoPicker> picker);

} // namespace qv
