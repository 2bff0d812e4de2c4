// Draws the shop profile filled in (with its pictures and business ID),
// empty, its picture menu and its QR dialog in both themes at 1280, 500 and
// 360 wide. The pictures go to QUORVANE_SHOTS_DIR when it is set.
#include "shop_fixture.h"

#include "support/screen_looks.h"
#include "widgets/style/theme.h"

#include <QPainter>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class ShopRenderTest : public ShopTest {
protected:
    void TearDown() override
    {
        // Switches the theme back after each test, so the next test does not start in the theme
        // the shots left on.
        Theme::apply(false);
        ShopTest::TearDown();
    }

    QString qrPicture(const QString &name, const QColor &colour)
    {
        // A 240×240 white image with a coloured ring: a 180-pixel square at (30,30) with a white
        // 100-pixel square at (70,70), leaving a 40-pixel band. It is saved as PNG.
        QImage image(240, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(QRect(30, 30, 180, 180), colour);
        p.fillRect(QRect(70, 70, 100, 100), Qt::white);
        p.end();
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    void seedFilledShop()
    {
        const QString logo = qrPicture("logo.png", QColor(0x4A, 0x90, 0xD9));
        const QString gcash = qrPicture("gcash.png", QColor(0x00, 0x70, 0xE0));
        // The logo and GCash QR are real files. The Maya path points to a missing file, so its
        // tile shows an error, as ready() waits for.
        seeds.shop({.name = "Sunshine Laundry & Dry Cleaning Services of Barangay San Isidro",
                    .address = QString("1234 Rizal Avenue corner Bonifacio Street, Quezon City"),
                    .phone = QString("0917 123 4567"),
                    .footer = "Thank you for your business! Come again.",
                    .business = business},
                   [&](db::ShopSettingsCompanion &c) {
                       c.receiptHeader = std::optional<QString>("Open daily 7 AM to 9 PM");
                       c.gcashNumber = std::optional<QString>("09171234567");
                       c.logoPath = std::optional<QString>(logo);
                       c.gcashQrPath = std::optional<QString>(gcash);
                       c.mayaQrPath = std::optional<QString>("/nowhere/maya.png");
                   });
    }

    void shoot(const QString &name, const std::function<bool()> &open)
    {
        // Shows the shop at each look's width, 900 high. The `open` callback brings the screen to
        // the state to draw and returns false if it cannot.
        renderScreenLooks(navigator, name, [&](const Look &look) { showShop(look.width, 900); }, open);
    }

    bool ready()
    {
        // Waits until loading has ended, the short ID has arrived, the logo is drawn, and the Maya
        // tile shows its error.
        return waitUntil([&] {
            return screen() && !screen()->isLoading() && screen()->shortBusinessId().has_value()
                && screen()->tile(ShopImage::logo)->showsImage() && screen()->tile(ShopImage::mayaQr)->showsError();
        });
    }
};

TEST_F(ShopRenderTest, FilledFormMenuAndQrDialog)
{
    signInOffline();
    seedFilledShop();
    shoot(QStringLiteral("shop_profile"), [&] { return ready(); });
    shoot(QStringLiteral("shop_profile_menu"), [&] {
        // The logo tile holds a picture, so its menu includes the removal choice this waits for.
        return ready() && driver().click(screen()->tile(ShopImage::logo))
            && waitUntil([&] { return driver().inDialog(QStringLiteral("removeImage")) != nullptr; });
    });
    shoot(QStringLiteral("shop_profile_qr"), [&] {
        return ready() && driver().click(QStringLiteral("showQrButton"))
            && waitUntil([&] { return driver().inDialog(QStringLiteral("businessQrCode")) != nullptr; });
    });
}

TEST_F(ShopRenderTest, EmptyForm)
{
    signInOffline();
    shoot(QStringLiteral("shop_profile_empty"), [&] {
        // The optional short ID converts to true once it has a value.
        return waitUntil([&] { return screen() && !screen()->isLoading() && screen()->shortBusinessId(); });
    });
}

} // namespace
