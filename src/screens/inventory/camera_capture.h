#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace qv::ui {

// Whether this computer has a camera to take a product photo with.
bool cameraAvailable();

// Shows the default camera's picture over the window of `context` with
// "Capture" and "Cancel"; gives the path of the captured picture (a JPEG in
// the temporary folder), or none when cancelled.
QCoro::Task<std::optional<QString>> captureCameraPhoto(QWidget *context);

} // namespace qv::ui
