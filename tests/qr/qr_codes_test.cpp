/*
 * Tests QR encoding and decoding. Text rendered by renderQr at a given pixels-per-module scale
 * must decode back unchanged through decodeQr, including non-ASCII text, surrounding whitespace, a
 * trailing line feed, an embedded NUL and long text. It also checks the inputs that give no code,
 * the image size from modules and quiet zone, custom colours on a transparent background, finding
 * a code inside a larger picture, and that images without a code decode to nothing.
 */
#include "core/utils/qr_codes.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct RoundTrip {
    const char *name;
    QString text;
};

// Parameterised fixture; the lambda at the end of INSTANTIATE_TEST_SUITE_P turns each RoundTrip
// name into the test name.
class QrRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

QString longText()
{
    QString text;
    // Appends numbered segments until the text holds at least 1200 characters, which forces a
    // large version; the non-ASCII letters make the encoded data longer than the character count.
    for (int i = 0; text.size() < 1200; ++i)
        text += QStringLiteral("Order %1 of Ñoño's Laundry, ₱%2.50; ").arg(i).arg(i * 7);
    return text;
}

} // namespace

TEST_P(QrRoundTrip, RenderedCodeReadsBackUnchanged)
{
    const QString text = GetParam().text;
    // The second argument is the number of pixels per module.
    const QImage image = renderQr(text, 4);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(decodeQr(image), text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QrRoundTrip,
    ::testing::Values(RoundTrip{"claimCodeMixedCase", QStringLiteral("aB3xK9pQ")},
                      RoundTrip{"claimCodeLowerCase", QStringLiteral("k7m2xq9z")},
                      RoundTrip{"digitsOnly", QStringLiteral("0012345678")},
                      RoundTrip{"businessId", QStringLiteral("3f2b8c1e-9a4d-4e7f-b6c5-0d1e2f3a4b5c")},
                      RoundTrip{"customerNameUtf8", QStringLiteral("Señora Peña — 洗濯 ₱")},
                      RoundTrip{"singleAccent", QStringLiteral("é")},
                      RoundTrip{"trailingLineFeed", QStringLiteral("aB3xK9pQ\n")},
                      RoundTrip{"surroundingSpaces", QStringLiteral("  Juan Dela Cruz  ")},
                      RoundTrip{"embeddedNul", QString::fromUtf8("ab\0cd", 5)},
                      RoundTrip{"longText", longText()}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(QrCodes, NothingToEncodeGivesNoCode)
{
    EXPECT_FALSE(QrCode::encode(QString()));
    EXPECT_TRUE(renderQr(QString(), 4).isNull());
    // 8000 characters go beyond the capacity of the largest version, so no code can be made and
    // the image is null.
    EXPECT_TRUE(renderQr(QString(8000, QLatin1Char('x')), 1).isNull()) << "beyond the largest version";
    // A scale of zero also gives a null image instead of an empty picture.
    EXPECT_TRUE(renderQr(QStringLiteral("aB3xK9pQ"), 0).isNull());
}

TEST(QrCodes, ImageSizeFollowsModulesAndQuietZone)
{
    const auto code = QrCode::encode(QStringLiteral("aB3xK9pQ"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 21) << "a short text fits version 1";
    const QImage image = renderQr(QStringLiteral("aB3xK9pQ"), 5, {.quietZone = 2});
    // Version 1 is 21 modules wide; a quiet zone of 2 modules on each side adds 4, and at 5 pixels
    // per module each side is 25 × 5 = 125 pixels.
    EXPECT_EQ(image.size(), QSize((21 + 4) * 5, (21 + 4) * 5));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // Pixel (10, 10) is the first pixel after the 2 × 5 pixels of quiet zone, so it is the
    // top-left corner module of the finder pattern.
    EXPECT_EQ(image.pixelColor(2 * 5, 2 * 5), QColor(Qt::black)) << "finder pattern corner";
}

TEST(QrCodes, DarkCodeOnTransparentBackgroundIsRead)
{
    const QImage image = renderQr(QStringLiteral("aB3xK9pQ"), 4,
                                  {.dark = QColor(0xFF2C3E50), .light = Qt::transparent});
    // The corner pixel lies in the quiet zone, which is painted in the light colour, here fully
    // transparent.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(decodeQr(image), QStringLiteral("aB3xK9pQ"));
}

TEST(QrCodes, CodeInsideALargerPictureIsRead)
{
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(0x90, 0x90, 0x80));
    QPainter painter(&photo);
    // The code is drawn without a quiet zone, 30 pixels inside a 260-pixel white patch, so that
    // white margin serves as its quiet zone on the grey photo.
    painter.fillRect(QRect(300, 150, 260, 260), Qt::white);
    painter.drawImage(330, 180, renderQr(QStringLiteral("Juan Dela Cruz"), 6, {.quietZone = 0}));
    painter.end();
    EXPECT_EQ(decodeQr(photo), QStringLiteral("Juan Dela Cruz"));
}

TEST(QrCodes, ImageWithoutCodeGivesNothing)
{
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(decodeQr(blank), std::nullopt);

    QImage stripes(400, 300, QImage::Format_RGB32);
    QPainter painter(&stripes);
    for (int x = 0; x < 400; x += 20)
        painter.fillRect(x, 0, 10, 300, (x / 20) % 3 ? Qt::black : Qt::gray);
    painter.end();
    EXPECT_EQ(decodeQr(stripes), std::nullopt);

    // A null image gives nullopt rather than an error.
    EXPECT_EQ(decodeQr(QImage()), std::nullopt);
}
