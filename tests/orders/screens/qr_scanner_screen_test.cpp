/*
 * Drives the QR scanner screen inside a real navigator: home, a caller page, then the scanner
 * pushed with pushFor<QString>. The fixture fakes a machine without a camera, and the file chooser
 * pops paths from chosenFiles, returning an empty string once the list is empty. record awaits the
 * push and stores the popped value in result, so a test can tell a scanned text, a back-out (inner
 * nullopt) and no pop yet (outer empty). Cases cover titles and hints, reading from image files,
 * ignoring repeated or empty detections, camera frames read off the UI thread, and backing out.
 */
#include "core/utils/qr_codes.h"
#include "screens/orders/qr_scanner_screen.h"
#include "support/await.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;

namespace {

// Awaits the pushed screen's task and stores its value, then counts the call, so a test can prove
// the screen resolved exactly once.
template <typename T>
QCoro::Task<> record(QCoro::Task<T> task, std::optional<T> *out, int *calls)
{
    *out = co_await std::move(task);
    ++*calls;
}

// A window with a navigator: home, the caller's page, then the scanner, on a
// machine without a camera whose file chooser answers from `chosenFiles`.
class ScannerTest : public ::testing::Test {
protected:
    // The fake platform replaces the camera and the file dialog before any screen is built; the
    // old platform is kept for TearDown.
    void SetUp() override
    {
        QrScannerPlatform platform;
        platform.videoInputs = [] { return QList<QCameraDevice>{}; };
        platform.chooseImageFile = [this](QWidget *) {
            ++chooserCalls;
            // takeFirst hands out the queued files in order; an empty list answers with an empty
            // string, which the tests treat as a cancelled chooser.
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        };
        previous = QrScannerScreen::setPlatform(platform);

        navigator.resize(480, 640);
        navigator.setHome(new QLabel(QStringLiteral("home")));
        // The caller page sits above home, so after the scanner pops the navigator is one page
        // deep with the caller on top.
        navigator.push(new QLabel(QStringLiteral("caller")));
        navigator.show();
    }
    // record writes into result and resultCount, so every pushed scanner must resolve before the
    // fixture's members go away.
    void TearDown() override
    {
        // Let every waiting pusher finish while this fixture still exists.
        navigator.popToHome();
        // Popping to home resolves any open scanner's task; the wait makes sure record has
        // finished writing.
        if (opened)
            EXPECT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
        QCoreApplication::processEvents();
        // Deferred deletes are flushed so popped screens are destroyed before the real platform is
        // restored.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QrScannerScreen::setPlatform(previous);
    }

    // The screen is owned by the navigator once pushed. record is started but not awaited; its
    // outcome shows up in result.
    QrScannerScreen *open(bool isBusinessIdScan = false)
    {
        auto *screen = new QrScannerScreen(isBusinessIdScan);
        opened = true;
        record(navigator.pushFor<QString>(screen), &result, &resultCount);
        return screen;
    }

    QString writeImage(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString snackText() const
    {
        auto *bar = SnackBar::current(&navigator);
        return bar ? bar->text() : QString();
    }

    QrScannerPlatform previous;
    bool opened = false;
    QStringList chosenFiles;
    int chooserCalls = 0;
    QTemporaryDir files;
    Navigator navigator;
    // Outer optional is empty until the screen pops; the inner one is nullopt when the user backed
    // out without a code.
    std::optional<std::optional<QString>> result;
    int resultCount = 0;
};

} // namespace

TEST_F(ScannerTest, WithoutCameraSaysSoAndOffersAnImageFile)
{
    QrScannerScreen *screen = open();
    // With no video inputs the screen reports no camera, shows the problem panel and both ways to
    // choose an image, and hides the torch and camera-switch buttons.
    EXPECT_FALSE(screen->hasCamera());
    EXPECT_EQ(screen->findChild<QLabel *>("appBarTitle")->text(), "Scan QR Code");
    EXPECT_TRUE(screen->findChild<QWidget *>("cameraProblem")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>("cameraProblemTitle")->text(), "No camera found");
    EXPECT_TRUE(screen->findChild<QLabel *>("cameraProblemText")->text().contains("image file"));
    EXPECT_TRUE(screen->findChild<QPushButton *>("chooseImageButton")->isVisible());
    EXPECT_TRUE(screen->findChild<QToolButton *>("chooseImageAction")->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton *>("torchButton")->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton *>("switchCameraButton")->isVisible());
}

TEST_F(ScannerTest, BusinessIdScanHasItsOwnTitleAndHint)
{
    // true selects the business-ID variant, which changes the title and the hint.
    QrScannerScreen *screen = open(true);
    EXPECT_EQ(screen->findChild<QLabel *>("appBarTitle")->text(), "Scan Business ID");
    EXPECT_EQ(screen->findChild<QLabel *>("scannerHint")->text(), "Align the Business ID QR code within the frame");

    // Built without arguments and never pushed, this screen shows the default hint.
    QrScannerScreen plain;
    EXPECT_EQ(plain.findChild<QLabel *>("scannerHint")->text(), "Align the QR code within the frame");
}

TEST_F(ScannerTest, CodeFromChosenImagePopsWithItsTextOnce)
{
    // The trailing newline checks that the decoded text is passed on exactly, not trimmed.
    chosenFiles << writeImage("claim.png", renderQr(QStringLiteral("aB3xK9pQ\n"), 6));
    // QPointer becomes null if the popped screen is deleted, so the late call below is only made
    // on a live screen.
    QPointer<QrScannerScreen> screen = open();
    QTest::mouseClick(screen->findChild<QPushButton *>("chooseImageButton"), Qt::LeftButton);

    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("aB3xK9pQ\n")) << "the text is handed on unchanged";
    EXPECT_EQ(chooserCalls, 1);
    // Depth 1 with the caller on top means exactly one page, the scanner, was popped.
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top()->objectName(), QString()) << "the caller's page is shown again";
    EXPECT_EQ(static_cast<QLabel *>(navigator.top())->text(), "caller");

    // A late detection of the same code must not close the caller's page too.
    if (screen)
        screen->handleScan(QStringLiteral("aB3xK9pQ\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator.depth(), 1);
    // A second detection after the pop must neither pop again nor resolve the task twice.
    EXPECT_EQ(resultCount, 1);
}

TEST_F(ScannerTest, SecondDetectionInQuickSuccessionIsIgnored)
{
    QrScannerScreen *screen = open();
    // An empty text does not count as a scan, so hasScanned stays false and the next code is still
    // taken.
    screen->handleScan(QString()); // a code without text is skipped
    EXPECT_FALSE(screen->hasScanned());
    screen->handleScan(QStringLiteral("first"));
    // The second code arrives before the pop has happened and must be dropped; only "first" is
    // returned.
    screen->handleScan(QStringLiteral("second"));

    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("first"));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(static_cast<QLabel *>(navigator.top())->text(), "caller");
}

TEST_F(ScannerTest, ImageWithoutCodeOrUnreadableFileKeepsScanning)
{
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString notAnImage = files.filePath("notes.png");
    {
        QFile file(notAnImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // The queue gives a blank image, then a file that is not an image, then nothing, which stands
    // for a cancelled chooser.
    chosenFiles << writeImage("blank.png", blank) << notAnImage;
    QrScannerScreen *screen = open();
    auto *choose = screen->findChild<QPushButton *>("chooseImageButton");

    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return snackText() == "No QR code found in the image"; }));

    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return snackText().startsWith("Failed to open image: "); }));

    // With the queue empty the chooser returns an empty path. The screen stays open and shows
    // nothing new, yet the chooser was still called, making three calls.
    QTest::mouseClick(choose, Qt::LeftButton); // the user cancels the chooser
    QCoreApplication::processEvents();
    EXPECT_EQ(chooserCalls, 3);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(navigator.top(), screen);

    // A code read afterwards still closes the screen.
    chosenFiles << writeImage("customer.png", renderQr(QStringLiteral("Juan Dela Cruz"), 5));
    // The toolbar action reads an image file just as the button does.
    QTest::mouseClick(screen->findChild<QToolButton *>("chooseImageAction"), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("Juan Dela Cruz"));
}

TEST_F(ScannerTest, CameraPictureWithCodeIsReadOffTheUiThread)
{
    QrScannerScreen *screen = open();
    QImage nothing(640, 480, QImage::Format_RGB32);
    nothing.fill(Qt::darkGray);
    // This blank frame keeps the reader busy, so frames offered right after it may be dropped.
    screen->readPicture(nothing);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter(&picture).drawImage(200, 120, renderQr(QStringLiteral("k7m2xq9z"), 6));
    // Pictures offered while one is being read are dropped; the camera keeps
    // offering new ones, so one of them is read once the reader is free.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        // The picture is offered on each poll until one is read, the way a camera keeps sending
        // frames.
        if (!result)
            screen->readPicture(picture);
        return result.has_value();
    }));
    EXPECT_EQ(*result, QStringLiteral("k7m2xq9z"));
    // Even though the same code was offered many times, the task resolved only once.
    EXPECT_EQ(resultCount, 1);
}

TEST_F(ScannerTest, BackingOutPopsWithNothing)
{
    QrScannerScreen *screen = open();
    // The app bar's back button pops the scanner with no value, and the file chooser is never
    // opened.
    QTest::mouseClick(screen->findChild<QToolButton *>("appBarBack"), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(static_cast<QLabel *>(navigator.top())->text(), "caller");
    EXPECT_EQ(chooserCalls, 0);
}
