#pragma once

#include "core/state/container.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace qv::ui {

// Whether this computer has a camera to take a photo with.
bool cameraAvailable();

// Whether the photo menus offer "Take a Photo": the picker given to the
// container says, else whether a camera exists.
bool canTakePhoto(state::ProviderContainer &container);

// A picture chosen by the user: from the container's picker when it has one
// (tests), else from the desktop's file dialog or the camera dialog. None
// when cancelled.
QCoro::Task<std::optional<QString>> choosePicture(QWidget *parent, state::ProviderContainer &container, bool camera);

// Shows the default camera's picture over the window of `context` with
// "Capture" and "Cancel"; gives the path of the captured picture (a JPEG in
// the temporary folder), or none when cancelled.
QCoro::Task<std::optional<QString>> captureCameraPhoto(QWidget *context);

} // namespace qv::ui
