#pragma once

#include "core/state/container.h"
#include "services/camera_photo.h"
#include "widgets/style/theme.h"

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
// when cancelled. A camera photo's file lasts while the answer's `photo` is
// held: keep it until the picture has been re-encoded.
QCoro::Task<std::optional<PickedPicture>> choosePicture(QWidget *parent, state::ProviderContainer &container,
                                                        bool camera);

// Shows the default camera's picture over the window of `context` with
// "Capture" and "Cancel"; gives the captured photo (CameraPhoto), or none
// when cancelled.
QCoro::Task<std::optional<PickedPicture>> captureCameraPhoto(QWidget *context);

// What the bottom menu of a picture slot was answered with.
enum class PictureMenuChoice { gallery, camera, remove };

// The names and look of a picture slot's menu.
struct PictureMenuLook {
    QString menuName;   // the menu card's object name
    QString removeText; // "Remove Photo"; empty: no removal entry
    QString removeName; // the removal entry's object name
    ScreenStyle style;  // the rules the menu takes
    int maximumWidth = 600;
};

// The bottom menu of a picture slot over the window of `anchor`: "Choose
// from Gallery", "Take a Photo" where one can be taken, and the removal in
// red when the look names one. None when dismissed.
QCoro::Task<std::optional<PictureMenuChoice>> showPictureMenu(QWidget *anchor, state::ProviderContainer &container,
                                                               PictureMenuLook look);

} // namespace qv::ui
