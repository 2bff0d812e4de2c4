// The share dialog offers what fits the file, and its file dialogs start in a
// folder that exists.
#include "support/await.h"
#include "support/screen_harness.h"
#include "widgets/modal_overlay.h"
#include "widgets/share_dialog.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;
using namespace qv::test;

namespace {

// A FileShare that records each path handed to copyToClipboard instead of using the clipboard, so
// the test can check which file reached it; folder() is the system temp folder and chooseCopyPath
// declines every choice.
class RecordingShare : public FileShare {
public:
    QString folder() override { return QDir::tempPath(); }
    QCoro::Task<std::optional<QString>> chooseCopyPath(QString) override { co_return std::nullopt; }
    void copyToClipboard(const QString &file) override { copied << file; }
    // Paths passed to copyToClipboard, in call order; each case expects exactly one entry, the
    // file it shared.
    QStringList copied;
};

} // namespace

TEST(ShareDialog, OffersToCopyAPictureAsAnImageAndAnyOtherFileAsAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("customer_qr.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(picture));
    // Writes the bytes to a file of that name in the temporary folder and returns its full path; a
    // failed open is reported but the path is still returned.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // One file to share, the button label it should be offered, that button's object name, and the
    // snack-bar text expected after clicking it.
    struct Case {
        QString file;
        const char *offer;
        const char *button;
        const char *done;
    };
    // Only the real image is offered "Copy image"; a text file, a database header and text under a
    // picture's name are all offered as files.
    const Case cases[] = {
        {picture, "Copy image", "shareCopyImage", "Image copied"},
        {write(QStringLiteral("report.csv"), "Date,Total\n2026-03-01,100.00\n"), "Copy file", "shareCopyFile",
         "File copied"},
        {write(QStringLiteral("quorvane_backup.db"), QByteArray("SQLite format 3\0", 16)), "Copy file", "shareCopyFile",
         "File copied"},
        // A picture's name is not enough: what the file holds decides.
        {write(QStringLiteral("not_a_picture.png"), "Date,Total\n"), "Copy file", "shareCopyFile", "File copied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case builds its own window, so a dialog or snack bar left from an earlier case
        // cannot be found by this one.
        QMainWindow window;
        window.resize(800, 600);
        window.setCentralWidget(new QWidget);
        window.show();
        RecordingShare share;
        // The returned task is kept in `shown` so the dialog stays open for the case;
        // processEvents lets it appear before the driver looks for it.
        auto shown = shareFileDialog(window.centralWidget(), &share, ShareRequest{c.file, QStringLiteral("Shared"), {}});
        QCoreApplication::processEvents();
        ScreenDriver driver(&window, window.centralWidget());
        ASSERT_TRUE(driver.inDialog(QStringLiteral("shareDialog")));
        EXPECT_TRUE(driver.findByText<QPushButton>(QString::fromLatin1(c.offer)));
        // The other label must be absent: a picture offers only "Copy image" and any other file
        // only "Copy file".
        EXPECT_FALSE(driver.findByText<QPushButton>(QString::fromLatin1(
            QString::fromLatin1(c.offer) == QStringLiteral("Copy image") ? "Copy file" : "Copy image")));
        ASSERT_TRUE(driver.click(QString::fromLatin1(c.button)));
        EXPECT_EQ(share.copied, QStringList{c.file});
        EXPECT_EQ(driver.snack(), QString::fromLatin1(c.done));
        // Closing the overlay and flushing deferred deletes empties the window before it is
        // destroyed at the end of the iteration.
        ModalOverlay::current(&window)->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ShareDialog, FileDialogsStartInAFolderThatExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The absolute form of the temporary path, so it compares equal to the folder existingFolder
    // returns.
    const QString here = QDir(dir.path()).absolutePath();
    // An asked folder and where a file dialog should start: a missing folder falls back to its
    // nearest existing parent (the three-level missing path climbs all the way to `here`), and an
    // empty request starts at the home folder.
    const struct {
        QString asked;
        QString starts;
    } cases[] = {
        {here, here},
        {here + QStringLiteral("/Documents"), here},
        {here + QStringLiteral("/Documents/Quorvane/Reports"), here},
        {QString(), QDir::homePath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(existingFolder(c.asked), c.starts);
    }
}
