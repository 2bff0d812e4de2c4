// A picture copied as a JPEG: always a JPEG whatever it was, transparent
// parts on white, and a file without a picture refused.
#include "core/utils/picture_file.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;

TEST(PictureFile, AnyPictureBecomesAJpegOnWhite)
{
    QTemporaryDir folder;
    // Fully transparent except for a blue 10 by 10 square in the middle, so the corner pixel
    // checked below starts out transparent and is expected to come out white.
    QImage clear(30, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            clear.setPixelColor(x, y, Qt::blue);
    // An opaque image whose corner should keep its dark green after conversion.
    QImage opaque(30, 30, QImage::Format_RGB32);
    opaque.fill(Qt::darkGreen);
    const struct {
        const char *name;
        QImage picture;
        const char *format;
        QRgb corner;
    } cases[] = {
        {"transparent PNG behind a .jpg name", clear, "PNG", qRgb(255, 255, 255)},
        {"opaque PNG", opaque, "PNG", QColor(Qt::darkGreen).rgb()},
        {"JPEG", opaque, "JPG", QColor(Qt::darkGreen).rgb()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The source is always named .jpg, even when PNG data is written to it, so the conversion
        // has to go by the file's content and not its extension.
        const QString source = folder.filePath("picked.jpg");
        // The "sub" folder does not exist yet, and a saved result means it was created for the
        // target.
        const QString target = folder.filePath("sub/kept.jpg");
        ASSERT_TRUE(c.picture.save(source, c.format));
        EXPECT_EQ(saveAsJpeg(source, target, 85), JpegCopy::saved);
        QImageReader reader(target);
        // QImageReader::format reports the format found in the file data, confirming the copy
        // really is a JPEG.
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage kept = reader.read();
        ASSERT_EQ(kept.size(), QSize(30, 30));
        for (int channel : {0, 1, 2}) {
            const int want = channel == 0 ? qRed(c.corner) : channel == 1 ? qGreen(c.corner) : qBlue(c.corner);
            const QRgb got = kept.pixel(1, 1);
            const int have = channel == 0 ? qRed(got) : channel == 1 ? qGreen(got) : qBlue(got);
            // A tolerance of 12 per channel absorbs JPEG compression loss at quality 85.
            EXPECT_NEAR(have, want, 12) << "channel " << channel;
        }
    }
}

TEST(PictureFile, AFileWithoutAPictureIsNotCopied)
{
    QTemporaryDir folder;
    const QString source = folder.filePath("broken.jpg");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();
    // A non-image file with a .jpg name and a path that does not exist both report unreadable.
    EXPECT_EQ(saveAsJpeg(source, folder.filePath("kept.jpg"), 85), JpegCopy::unreadable);
    EXPECT_EQ(saveAsJpeg(folder.filePath("missing.png"), folder.filePath("kept.jpg"), 85), JpegCopy::unreadable);
    // A refused copy leaves no target file behind.
    EXPECT_FALSE(QFile::exists(folder.filePath("kept.jpg")));
}
