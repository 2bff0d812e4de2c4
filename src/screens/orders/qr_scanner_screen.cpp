/*
 * Reads one QR code from a camera or from an image file, then pops the screen with its text.
 * Frames from the video sink go through _frameArrived, which keeps only the newest and queues one
 * _showLatestFrame. That pass shows the picture in the ScannerViewport and hands it to
 * readPicture, which decodes on a worker thread one picture at a time. A file chosen through the
 * platform is read and decoded on a worker thread too. Every path ends in handleScan, which sets
 * _hasScanned, stops the camera and pops; from then on that flag makes frames, reads and file
 * choices do nothing.
 */
#include "screens/orders/qr_scanner_screen.h"

#include "core/utils/qr_codes.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"

#include <QCamera>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace qv::ui {

namespace {

// One platform is shared by the process and made on first use. setPlatform swaps it, and each
// screen copies it when built, so a swap only reaches screens built afterwards.
QrScannerPlatform &currentPlatform()
{
    static QrScannerPlatform platform = QrScannerPlatform::system();
    return platform;
}

// Back camera first, as on a phone; then the system's default; then the first.
int preferredCamera(const QList<QCameraDevice> &cameras)
{
    for (int i = 0; i < cameras.size(); ++i)
        if (cameras[i].position() == QCameraDevice::BackFace)
            return i;
    for (int i = 0; i < cameras.size(); ++i)
        if (cameras[i].isDefault())
            return i;
    // This returns -1 only for an empty list. The constructor calls it only with a non-empty list,
    // so _startCamera never receives -1.
    return cameras.isEmpty() ? -1 : 0;
}

const QString kChooseImage = QStringLiteral("Choose image");

} // namespace

// The camera picture, cropped to cover the page, with the aiming frame and
// the hint over it. The frame is only a guide: the whole picture is read.
class ScannerViewport : public QWidget {
public:
    ScannerViewport(const QString &hint, QWidget *parent)
        : QWidget(parent)
        , _hint(new QLabel(hint, this))
    {
        setObjectName(QStringLiteral("scannerViewport"));
        // The paint is marked opaque because paintEvent fills the whole rect with black first, so
        // Qt need not clear the background.
        setAttribute(Qt::WA_OpaquePaintEvent);
        _hint->setObjectName(QStringLiteral("scannerHint"));
        _hint->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
        _hint->setAlignment(Qt::AlignCenter);
        _hint->setWordWrap(true);
    }

    void setPicture(const QImage &picture)
    {
        _picture = picture;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The hint sits 40 pixels above the bottom edge and 16 in from each side, at the height
        // its wrapped text needs for that width.
        const int margin = 16;
        const int width = qMax(0, this->width() - 2 * margin);
        const int height = _hint->heightForWidth(width);
        _hint->setGeometry(margin, this->height() - 40 - height, width, height);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!_picture.isNull()) {
            // The picture is scaled to cover the viewport and the overflow is centred off the
            // edges. For example, a 640x480 picture in a 400x400 viewport is drawn at 533x400 from
            // x -66, which crops both sides.
            const QSize scaled = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, _picture);
        }
        // The frame is at most 250 square and is otherwise 8 less than the shorter side, so a
        // 200-tall viewport gets 192. Nothing is drawn when that comes to zero or less.
        const qreal side = qMin<qreal>(250, qMin(width(), height()) - 8);
        if (side <= 0)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(Qt::NoBrush);
        const QRectF frame((width() - side) / 2, (height() - side) / 2, side, side);
        // The rectangle is inset by half the 4-pixel pen so the stroke stays inside the frame's
        // square.
        painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), radius::button, radius::button);
    }

private:
    QLabel *_hint;
    QImage _picture;
};

QrScannerPlatform QrScannerPlatform::system()
{
    QrScannerPlatform platform;
    platform.videoInputs = [] { return QMediaDevices::videoInputs(); };
    platform.chooseImageFile = [](QWidget *parent) {
        // A folder that does not exist would be typed in as the file name.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose an image with a QR code"), folder,
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;All files (*)"));
    };
    return platform;
}

QrScannerPlatform QrScannerScreen::setPlatform(QrScannerPlatform platform)
{
    // std::exchange installs the new platform and returns the old one, so a test can put the old
    // one back.
    return std::exchange(currentPlatform(), std::move(platform));
}

QrScannerScreen::QrScannerScreen(bool isBusinessIdScan, QWidget *parent)
    : QWidget(parent)
    , _isBusinessIdScan(isBusinessIdScan)
    , _platform(currentPlatform())
    , _session(new QMediaCaptureSession(this))
    , _sink(new QVideoSink(this))
{
    setObjectName(QStringLiteral("qrScannerScreen"));
    const BarredPage barred = barredPage(
        this, isBusinessIdScan ? QStringLiteral("Scan Business ID") : QStringLiteral("Scan QR Code"), true);
    auto *layout = barred.column;
    _appBar = barred.bar;
    _torchButton = _appBar->addAction(QStringLiteral("flash_off"), QStringLiteral("Torch"), [this] { _toggleTorch(); });
    _torchButton->setObjectName(QStringLiteral("torchButton"));
    _switchButton =
        _appBar->addAction(QStringLiteral("cameraswitch"), QStringLiteral("Switch camera"), [this] { _switchCamera(); });
    _switchButton->setObjectName(QStringLiteral("switchCameraButton"));
    QToolButton *imageAction =
        _appBar->addAction(QStringLiteral("image"), QStringLiteral("Read from an image file"), [this] { chooseImage(); });
    imageAction->setObjectName(QStringLiteral("chooseImageAction"));

    _body = new QStackedWidget(this);
    layout->addWidget(_body, 1);

    _viewport = new ScannerViewport(isBusinessIdScan ? QStringLiteral("Align the Business ID QR code within the frame")
                                                     : QStringLiteral("Align the QR code within the frame"),
                                    _body);
    _body->addWidget(_viewport);

    _problem = new QWidget(_body);
    _problem->setObjectName(QStringLiteral("cameraProblem"));
    // A centred column at most 420 wide that narrows with the window.
    auto *problemRow = new QHBoxLayout(_problem);
    problemRow->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    auto *column = new QWidget(_problem);
    column->setMaximumWidth(420);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    problemRow->addStretch();
    problemRow->addWidget(column, 0, Qt::AlignVCenter);
    problemRow->addStretch();
    auto *problemLayout = new QVBoxLayout(column);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemLayout->setSpacing(space::medium);
    auto *icon = new QLabel(column);
    icon->setPixmap(materialIconPixmap(QStringLiteral("no_photography"), QColor::fromRgba(colors::grey), 72, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    problemLayout->addWidget(icon);
    _problemTitle = new QLabel(column);
    _problemTitle->setObjectName(QStringLiteral("cameraProblemTitle"));
    _problemTitle->setFont(Fonts::head(fontSize::heading));
    _problemTitle->setAlignment(Qt::AlignCenter);
    _problemTitle->setWordWrap(true);
    problemLayout->addWidget(_problemTitle);
    _problemText = new QLabel(column);
    _problemText->setObjectName(QStringLiteral("cameraProblemText"));
    _problemText->setFont(Fonts::sub(fontSize::bodyLarge));
    _problemText->setAlignment(Qt::AlignCenter);
    _problemText->setWordWrap(true);
    problemLayout->addWidget(_problemText);
    auto *choose = new PrimaryButton(kChooseImage, column);
    choose->setObjectName(QStringLiteral("chooseImageButton"));
    choose->setIconName(QStringLiteral("image"));
    choose->setOnPressed([this] { chooseImage(); });
    problemLayout->addSpacing(space::small);
    problemLayout->addWidget(choose);
    _body->addWidget(_problem);

    _session->setVideoSink(_sink);
    // Frames may arrive on the camera's own thread; they are queued to this
    // one and only the newest is shown and read (see frameArrived).
    connect(_sink, &QVideoSink::videoFrameChanged, this, &QrScannerScreen::_frameArrived);

    // A platform without a videoInputs function counts as a machine with no camera.
    _cameras = _platform.videoInputs ? _platform.videoInputs() : QList<QCameraDevice>{};
    if (_cameras.isEmpty())
        _showCameraProblem(QStringLiteral("No camera found"),
                          QStringLiteral("This computer has no camera. You can read the QR code from an image file "
                                         "instead."));
    else
        _startCamera(preferredCamera(_cameras));
    // This hides the torch when there is no camera, and hides the switch button unless there are
    // two or more cameras.
    _refreshActions();
}

QrScannerScreen::~QrScannerScreen()
{
    // Stops the camera and detaches it from the session while the screen is still whole. The
    // camera is a child and is removed with the screen.
    _stopCamera();
}

bool QrScannerScreen::hasCamera() const
{
    return _camera != nullptr;
}

void QrScannerScreen::_startCamera(int index)
{
    // Any running camera is stopped first, so the session never holds more than one camera.
    _stopCamera();
    _cameraIndex = index;
    _camera = new QCamera(_cameras.at(index), this);
    connect(_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        // Errors that come after a text was accepted are ignored, so the problem page never
        // replaces a closing screen.
        if (error == QCamera::NoError || _hasScanned)
            return;
        // The failed camera is dropped, so hasCamera() turns false and _refreshActions hides the
        // torch.
        _stopCamera();
        _showCameraProblem(QStringLiteral("Camera unavailable"),
                          (text.isEmpty() ? QStringLiteral("The camera could not be started.")
                                          : QStringLiteral("The camera could not be started: %1.").arg(text))
                              + QStringLiteral(" You can read the QR code from an image file instead."));
        _refreshActions();
    });
    connect(_camera, &QCamera::activeChanged, this, [this] { _refreshActions(); });
    _session->setCamera(_camera);
    // The previous camera's last picture is cleared, so after a switch the viewport shows black
    // until the new camera's first frame.
    _viewport->setPicture({});
    _body->setCurrentWidget(_viewport);
    _camera->start();
}

void QrScannerScreen::_stopCamera()
{
    if (!_camera)
        return;
    // _camera is cleared before stop(), so _frameArrived and _toggleTorch see no camera from here
    // on. deleteLater is used rather than delete because this runs from the camera's own
    // errorOccurred handler.
    QCamera *camera = _camera;
    _camera = nullptr;
    // Disconnecting first keeps the error and activeChanged handlers from running for a camera
    // that is being dropped.
    camera->disconnect(this);
    camera->stop();
    _session->setCamera(nullptr);
    camera->deleteLater();
    // A frame kept from the stopped camera is dropped so _showLatestFrame cannot show it.
    _latestFrame = {};
}

void QrScannerScreen::_showCameraProblem(const QString &title, const QString &message)
{
    _problemTitle->setText(title);
    _problemText->setText(message);
    _body->setCurrentWidget(_problem);
}

void QrScannerScreen::_refreshActions()
{
    const bool torch = _camera && _camera->isTorchModeSupported(QCamera::TorchOn);
    _torchButton->setVisible(torch);
    if (torch)
        _torchButton->setIcon(materialIcon(
            _camera->torchMode() == QCamera::TorchOn ? QStringLiteral("flash_on") : QStringLiteral("flash_off"),
            Qt::white, 24));
    // Switching is offered only with two or more cameras and never after a text was accepted.
    _switchButton->setVisible(_cameras.size() > 1 && !_hasScanned);
}

void QrScannerScreen::_toggleTorch()
{
    if (!_camera)
        return;
    _camera->setTorchMode(_camera->torchMode() == QCamera::TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
    _refreshActions();
}

void QrScannerScreen::_switchCamera()
{
    if (_cameras.size() < 2 || _hasScanned)
        return;
    // Cameras are cycled in list order; with three cameras, index 2 moves to 0.
    _startCamera((_cameraIndex + 1) % int(_cameras.size()));
    _refreshActions();
}

void QrScannerScreen::_frameArrived(const QVideoFrame &frame)
{
    // Frames are ignored once a text was accepted or while no camera runs, such as a late frame
    // from one just stopped.
    if (_hasScanned || !_camera || !frame.isValid())
        return;
    // When the UI falls behind, queued frames only replace each other here
    // and one later pass shows and reads the newest.
    _latestFrame = frame;
    if (_framePending)
        return;
    // _framePending keeps at most one _showLatestFrame queued, however many frames arrive before
    // it runs.
    _framePending = true;
    QMetaObject::invokeMethod(this, &QrScannerScreen::_showLatestFrame, Qt::QueuedConnection);
}

void QrScannerScreen::_showLatestFrame()
{
    // This is cleared first, so a frame arriving after this point queues a new pass.
    _framePending = false;
    if (_hasScanned || !_latestFrame.isValid())
        return;
    const QImage picture = _latestFrame.toImage();
    // The frame is released at once so its buffer is not held while the picture is decoded.
    _latestFrame = {};
    if (picture.isNull())
        return;
    _viewport->setPicture(picture);
    // The viewport always shows the picture, but readPicture drops it if an earlier one is still
    // being decoded.
    readPicture(picture);
}

void QrScannerScreen::readPicture(const QImage &picture)
{
    if (_hasScanned || _reading || picture.isNull())
        return;
    _readInBackground(picture);
}

QCoro::Task<> QrScannerScreen::_readInBackground(QImage picture)
{
    // A QPointer is used because the screen may be deleted while the worker runs. The worker only
    // touches its own copy of the picture.
    QPointer<QrScannerScreen> self(this);
    _reading = true;
    // Named future: GCC 12 destroys a lambda temporary inside a co_await
    // expression twice.
    QFuture<std::optional<QString>> reading = QtConcurrent::run([picture] { return decodeQr(picture); });
    co_await reading;
    const std::optional<QString> text = reading.result();
    // On a deleted screen nothing else is touched, including _reading.
    if (!self)
        co_return;
    // _reading clears only when the worker finishes, so readPicture refuses pictures until then. A
    // picture with no code simply lets the next frame in.
    _reading = false;
    if (text)
        handleScan(*text);
}

QCoro::Task<> QrScannerScreen::chooseImage()
{
    // With no chooser function in the platform, the choice does nothing.
    if (_hasScanned || !_platform.chooseImageFile)
        co_return;
    QPointer<QrScannerScreen> self(this);
    // The chooser may sit in a modal dialog, and the screen may be deleted or accept a camera read
    // meanwhile, so both are checked afterwards.
    const QString path = _platform.chooseImageFile(this);
    if (!self || _hasScanned || path.isEmpty())
        co_return;

    // The text read, or the reason the file could not be opened.
    using Outcome = std::pair<std::optional<QString>, QString>;
    QFuture<Outcome> reading = QtConcurrent::run([path]() -> Outcome {
        QImageReader reader(path);
        // Auto-transform applies the image's orientation metadata, so a rotated phone photo is
        // decoded upright.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // An unreadable file gives the reader's error text and no decoded text. A readable file
        // gives an empty failure text and whatever decodeQr found, if anything.
        if (image.isNull())
            return {std::nullopt, reader.errorString()};
        return {decodeQr(image), QString()};
    });
    co_await reading;
    if (!self || _hasScanned)
        co_return;
    const auto [text, failure] = reading.result();
    // A non-empty failure text means the file could not be read. Otherwise an empty optional means
    // the image held no code.
    if (!failure.isEmpty())
        SnackBar::showError(this, QStringLiteral("Failed to open image: ") + failure);
    else if (!text)
        SnackBar::showWarning(this, QStringLiteral("No QR code found in the image"));
    else
        handleScan(*text);
}

void QrScannerScreen::handleScan(const QString &text)
{
    if (_hasScanned || text.isEmpty())
        return;
    // The flag is set before anything else, so frames, background reads, file choices and camera
    // errors all stop at their _hasScanned checks.
    _hasScanned = true;
    _stopCamera();
    _refreshActions();
    Navigator *navigator = Navigator::of(this);
    // The screen pops only while it is on top of its navigator. Otherwise the text is accepted,
    // the camera stops, and nothing is popped.
    if (navigator && navigator->top() == this)
        navigator->pop(text);
}

} // namespace qv::ui
