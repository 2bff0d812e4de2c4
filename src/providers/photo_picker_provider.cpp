/*
 * Holds the photo picker as a KeepAlive provider whose default value is a null pointer.
 * usePhotoPicker replaces that provider in one container with one returning the given picker.
 */
#include "providers/photo_picker_provider.h"

namespace qv {

const state::Provider<std::shared_ptr<PhotoPicker>> photoPickerProvider{
    "photoPickerProvider", [](state::Ref) { return std::shared_ptr<PhotoPicker>(); }, state::Lifetime::KeepAlive};

void usePhotoPicker(state::ProviderContainer &container, std::shared_ptr<PhotoPicker> picker)
{
    // The replacement keeps the same name and KeepAlive lifetime, and every read returns the same
    // shared picker.
    container.overrideWith(photoPickerProvider,
                           state::Provider<std::shared_ptr<PhotoPicker>>(
                               "photoPickerProvider", [picker](state::Ref) { return picker; },
                               state::Lifetime::KeepAlive));
}

} // namespace qv
