#pragma once

#include <QCameraDevice>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVideoFrame>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QStackedWidget;
class QToolButton;
class QVideoSink;

namespace qv::ui {

class AppBar;
class ScannerViewport;

// How the scanner reaches the machine. Tests put a machine without a camera
// and a scripted file chooser in place, so no test opens a real camera or a
// file dialog.
struct QrScannerPlatform {
    // The cameras that may be used; empty when the machine has none.
    std::function<QList<QCameraDevice>()> videoInputs;
    // Asks the user for an image file; an empty text when they cancel.
    std::function<QString(QWidget *parent)> chooseImageFile;

    // Qt Multimedia's cameras and a file dialog.
    static QrScannerPlatform system();
};

// Reads one code with the camera and pops itself from its navigator with the
// code's text (a QString, unchanged) as soon as the first non-empty text is
// read. At most one text per opening; backing out pops with nothing.
//
//   const auto text = co_await Navigator::of(this)->pushFor<QString>(new QrScannerScreen(true));
//
// Without a camera, or when the camera fails, it says so and offers to read
// the code from an image file; that choice is offered with a camera too.
class QrScannerScreen : public QWidget {
    Q_OBJECT
public:
    // isBusinessIdScan: opened by the sign-in screen for a business ID; only
    // the title and the hint change.
    explicit QrScannerScreen(bool isBusinessIdScan = false, QWidget *parent = nullptr);
    ~QrScannerScreen() override;

    // The platform that scanners made from now on use; returns the one it
    // replaces. The system platform until replaced.
    static QrScannerPlatform setPlatform(QrScannerPlatform platform);

    bool isBusinessIdScan() const { return _isBusinessIdScan; }
    // Whether a camera was found and has not failed.
    bool hasCamera() const;

    // Asks for an image file and reads a code from it; tells the user when
    // the file cannot be opened or holds no code.
    QCoro::Task<> chooseImage();
    // Reads codes from one camera picture off the UI thread. A picture that
    // arrives while another is being read is dropped, which keeps the reading
    // to the pace the machine manages.
    void readPicture(const QImage &picture);
    // Accepts a read text: the first non-empty one closes the screen with it
    // while the screen is shown; everything after it is ignored.
    void handleScan(const QString &text);

    // For tests.
    // Whether a text was accepted (the screen is closing or closed).
    bool hasScanned() const { return _hasScanned; }

private:
    void _startCamera(int index);
    void _stopCamera();
    void _showCameraProblem(const QString &title, const QString &message);
    void _frameArrived(const QVideoFrame &frame);
    void _showLatestFrame();
    void _refreshActions();
    void _toggleTorch();
    void _switchCamera();
    QCoro::Task<> _readInBackground(QImage picture);

    bool _isBusinessIdScan;
    bool _hasScanned = false;
    bool _reading = false;
    bool _framePending = false;
    QrScannerPlatform _platform;
    QList<QCameraDevice> _cameras;
    int _cameraIndex = -1;

    AppBar *_appBar;
    QToolButton *_torchButton;
    QToolButton *_switchButton;
    QStackedWidget *_body;
    ScannerViewport *_viewport;
    QWidget *_problem;
    QLabel *_problemTitle;
    QLabel *_problemText;

    QMediaCaptureSession *_session;
    QVideoSink *_sink;
    QPointer<QCamera> _camera;
    QVideoFrame _latestFrame;
};

} // namespace qv::ui
