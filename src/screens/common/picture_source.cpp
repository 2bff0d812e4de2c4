/*
 * Lets the user pick a picture for a picture slot, from a bottom-sheet menu that offers the
 * gallery, the camera and optionally removal. When the container supplies a PhotoPicker, it both
 * answers whether a photo can be taken and does the picking; otherwise the camera's presence comes
 * from QMediaDevices, files come from QFileDialog and photos from a camera dialog built on Qt
 * Multimedia. A camera photo is saved as a CameraPhoto and returned inside PickedPicture, so its
 * file lasts only as long as the caller holds it. Each chooser is a coroutine that resolves to
 * nullopt on cancel.
 */
#include "screens/common/picture_source.h"

#include "providers/photo_picker_provider.h"
#include "widgets/bottom_sheet.h"
#include "widgets/content_button.h"
#include "widgets/fonts.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"

#include "widgets/dialog_card.h"
#include "widgets/modal_overlay.h"
#include "widgets/text_roles.h"

#include <QCamera>
#include <QFrame>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace qv::ui {

bool cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

bool canTakePhoto(state::ProviderContainer &container)
{
    const std::shared_ptr<PhotoPicker> picker = container.read(photoPickerProvider);
    // A picker that is present always decides; the real camera is only checked when there is none.
    return picker ? picker->hasCamera() : cameraAvailable();
}

QCoro::Task<std::optional<PickedPicture>> choosePicture(QWidget *parent, state::ProviderContainer &container,
                                                        bool camera)
{
    if (const std::shared_ptr<PhotoPicker> picker = container.read(photoPickerProvider)) {
        // The picker's answer is only a path, so the result carries no CameraPhoto.
        auto picking = camera ? picker->takePhoto() : picker->pickImage();
        const std::optional<QString> picked = co_await std::move(picking);
        if (!picked)
            co_return std::nullopt;
        co_return PickedPicture{*picked, nullptr};
    }
    if (camera) {
        auto taking = captureCameraPhoto(parent);
        co_return co_await std::move(taking);
    }
    // The dialog opens in the user's Pictures folder; an empty name means it was cancelled.
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Choose from Gallery"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.webp *.gif)"));
    if (file.isEmpty())
        co_return std::nullopt;
    co_return PickedPicture{file, nullptr};
}

QCoro::Task<std::optional<PickedPicture>> captureCameraPhoto(QWidget *context)
{
    auto *card = new DialogCard(QStringLiteral("cameraDialog"), DialogLook{.minimumWidth = 360, .maximumWidth = 720});
    card->addTitle(QStringLiteral("Take a Photo"));
    auto *preview = new QVideoWidget(card);
    preview->setObjectName(QStringLiteral("cameraPreview"));
    preview->setMinimumSize(320, 240);
    // The preview takes the dialog's spare height.
    card->column()->addWidget(preview, 1);
    QLabel *problem = card->addMessage(QString());
    problem->setObjectName(QStringLiteral("cameraProblem"));
    problem->hide();
    card->dismissOn(card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), DialogAction::cancel));
    QPushButton *take = card->addAction(QStringLiteral("Capture"), QStringLiteral("captureButton"));
    // Capture stays disabled until the image capture reports that it is ready.
    take->setEnabled(false);

    // The session, camera and capture are parented to the card, so they are destroyed along with
    // the dialog.
    auto *session = new QMediaCaptureSession(card);
    auto *camera = new QCamera(QMediaDevices::defaultVideoInput(), card);
    auto *capture = new QImageCapture(card);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(preview);
    // Any problem shows its message under the preview and disables Capture until the capture is
    // ready again.
    auto showProblem = [problem, take](const QString &text) {
        problem->setText(text);
        problem->show();
        take->setEnabled(false);
    };
    QObject::connect(capture, &QImageCapture::readyForCaptureChanged, take, &QPushButton::setEnabled);
    QObject::connect(camera, &QCamera::errorOccurred, card, [showProblem](QCamera::Error error) {
        if (error != QCamera::NoError)
            showProblem(QStringLiteral("The camera could not be started. Choose a photo from a file instead."));
    });
    QObject::connect(capture, &QImageCapture::errorOccurred, card, [showProblem](int, QImageCapture::Error error) {
        if (error != QImageCapture::NoError)
            showProblem(QStringLiteral("The photo could not be taken. Try again or choose one from a file."));
    });
    // Disabled at once, so a second click cannot start another capture while one is in progress.
    QObject::connect(take, &QPushButton::clicked, capture, [capture, take] {
        take->setEnabled(false);
        capture->capture();
    });
    // The photo lives in a private folder only until the sheet has re-encoded
    // it; a capture abandoned or not written leaves nothing behind.
    auto taken = std::make_shared<std::shared_ptr<CameraPhoto>>();
    QObject::connect(capture, &QImageCapture::imageCaptured, card, [card, showProblem, taken](int, const QImage &image) {
        *taken = CameraPhoto::save(image);
        // A photo that could not be saved keeps the dialog open so the user can try again.
        if (!*taken) {
            showProblem(QStringLiteral("The photo could not be taken. Try again or choose one from a file."));
            return;
        }
        // A saved photo closes the dialog with its path as the answer.
        if (ModalOverlay *overlay = card->overlay())
            overlay->finish((*taken)->path());
    });
    card->open(context);
    camera->start();
    auto shown = card->exec();
    const std::optional<QVariant> finished = co_await std::move(shown);
    // Moved out, so a dismissed dialog drops its only reference here and the saved photo goes with
    // it.
    std::shared_ptr<CameraPhoto> photo = std::move(*taken);
    if (!finished || !photo)
        co_return std::nullopt;
    co_return PickedPicture{photo->path(), std::move(photo)};
}

QCoro::Task<std::optional<PictureMenuChoice>> showPictureMenu(QWidget *anchor, state::ProviderContainer &container,
                                                               PictureMenuLook look)
{
    // The menu has no parent; showSheet takes it over and shows it over the window of `anchor`.
    auto *menu = new QFrame;
    menu->setObjectName(look.menuName);
    menu->setAttribute(Qt::WA_StyledBackground);
    useScreenStyle(menu, look.style);
    menu->setMaximumWidth(look.maximumWidth);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    // Entry icons take the anchor's text colour, except the removal entry, which is red.
    const QColor text = anchor->palette().color(QPalette::WindowText);
    auto entry = [&](const QString &icon, const QString &label, const QString &name, PictureMenuChoice choice) {
        const bool danger = choice == PictureMenuChoice::remove;
        auto *row = new ContentButton(menu);
        row->setObjectName(name);
        row->setProperty("menuEntry", true);
        row->setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
        layout->setSpacing(space::regular);
        layout->addWidget(iconLabel(icon, danger ? QColor::fromRgba(colors::red) : text, iconSize::regular, row));
        layout->addWidget(textLabel(label, TextRole::bodyStrong, danger ? TextTone::danger : TextTone::normal, row), 1);
        // Each row closes the sheet with its choice as an int, and the result is cast back to the
        // enum below.
        finishSheetOn(row, QVariant::fromValue(int(choice)));
        column->addWidget(row);
    };
    entry(QStringLiteral("photo_library"), QStringLiteral("Choose from Gallery"), QStringLiteral("chooseFromGallery"),
          PictureMenuChoice::gallery);
    if (canTakePhoto(container))
        entry(QStringLiteral("photo_camera"), QStringLiteral("Take a Photo"), QStringLiteral("takePhoto"),
              PictureMenuChoice::camera);
    // An empty removal text leaves the removal entry out.
    if (!look.removeText.isEmpty())
        entry(QStringLiteral("delete"), look.removeText, look.removeName, PictureMenuChoice::remove);
    auto shown = showSheet(anchor, menu);
    const std::optional<QVariant> chosen = co_await std::move(shown);
    if (!chosen)
        co_return std::nullopt;
    co_return PictureMenuChoice(chosen->toInt());
}

} // namespace qv::ui
