// The shop profile screen offline: filling the form from the row, what a
// save stores (and that nothing is queued), the pictures copied into the
// data folder, and the business ID card with its copy button and QR code.
#include "shop_fixture.h"

#include "support/test_clock.h"
#include "widgets/common_widgets.h"
#include "widgets/modal_overlay.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

using namespace qv;
using namespace qv::test;

namespace {

class ShopScreenTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // Every test in this file runs under an offline owner session.
        signInOffline();
    }

    bool typeField(const QString &name, const QString &text) { return driver().type(name, text); }
    QString fieldText(const QString &name) const { return driver().textOf(name); }
};

} // namespace

TEST_F(ShopScreenTest, WithoutARowTheFormOpensEmptyAndTheFirstSaveInsertsItLocallyOnly)
{
    showShop();
    // With no row for the business, every field starts empty.
    for (const char *name : {"shopNameField", "addressField", "currencyField", "receiptFooterField"})
        EXPECT_EQ(fieldText(name), "") << name;

    // Surrounding spaces are typed on purpose; the row must hold them trimmed.
    ASSERT_TRUE(typeField("shopNameField", "  Suds & Bubbles "));
    ASSERT_TRUE(typeField("currencyField", "PHP"));
    ASSERT_TRUE(typeField("gcashNumberField", " 09171234567 "));
    saveShop();
    EXPECT_EQ(snack(), "Shop profile saved");

    const std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->businessId, business);
    EXPECT_EQ(row->shopName, "Suds & Bubbles");
    EXPECT_EQ(row->currency, "PHP");
    EXPECT_EQ(row->gcashNumber, std::optional<QString>("09171234567"));
    // An offline save still marks the row pending, even though nothing is queued.
    EXPECT_EQ(row->syncStatus, "pending");
    // Blank texts: null for address, phone and header, empty otherwise.
    EXPECT_EQ(row->address, std::nullopt);
    EXPECT_EQ(row->phone, std::nullopt);
    EXPECT_EQ(row->receiptHeader, std::nullopt);
    EXPECT_EQ(row->receiptFooter, "");
    EXPECT_EQ(row->currencySymbol, "");
    // The Maya number column is optional, but a blank one is stored as "" and not as null.
    EXPECT_EQ(row->mayaNumber, std::optional<QString>(""));
    // Columns the screen does not edit keep their defaults.
    EXPECT_TRUE(row->showLogo);
    EXPECT_FALSE(row->taxEnabled);
    EXPECT_TRUE(shopQueue().empty()) << "an offline session queues nothing";
}

TEST_F(ShopScreenTest, TheFormFillsFromTheRowOnlyWhileTheShopNameIsEmpty)
{
    // Phone is left unset in the seed, so it stays null in the row.
    const QString id = seeds.shop({.name = "Sunshine Laundry", .address = QString("1 Rizal Ave"), .footer = "Salamat!", .business = business},
                                  [](db::ShopSettingsCompanion &c) { c.gcashNumber = std::optional<QString>("0917"); });
    showShop();
    EXPECT_EQ(fieldText("shopNameField"), "Sunshine Laundry");
    EXPECT_EQ(fieldText("addressField"), "1 Rizal Ave");
    EXPECT_EQ(fieldText("phoneField"), "") << "null shows as empty";
    EXPECT_EQ(fieldText("receiptFooterField"), "Salamat!");
    EXPECT_EQ(fieldText("gcashNumberField"), "0917");

    // Typed text survives a change of the row that arrives meanwhile.
    ASSERT_TRUE(typeField("addressField", "2 Mabini St"));
    // The companion sets only address and logoPath, so no other column is touched.
    db::ShopSettingsCompanion change;
    change.address = std::optional<QString>("From another computer");
    change.logoPath = std::optional<QString>(picture("synced.jpg"));
    await(database().update(change, database().shopSettings().id.eq(id)));
    ASSERT_TRUE(waitUntil([&] { return screen()->tile(ShopImage::logo)->showsImage(); }))
        << "the stored pictures follow the row";
    // The address field keeps what was typed, because the form refills from the row only while the
    // shop name is empty.
    EXPECT_EQ(fieldText("addressField"), "2 Mabini St");

    // With the name emptied, the next value of the row fills the form again.
    ASSERT_TRUE(typeField("shopNameField", ""));
    change.address = std::optional<QString>("3 Luna St");
    await(database().update(change, database().shopSettings().id.eq(id)));
    ASSERT_TRUE(waitUntil([&] { return fieldText("shopNameField") == "Sunshine Laundry"; }));
    EXPECT_EQ(fieldText("addressField"), "3 Luna St");
}

TEST_F(ShopScreenTest, ASaveUpdatesTheRowByItsIdAndKeepsWhatTheScreenDoesNotEdit)
{
    // These columns have no field on the screen; the save must leave them as seeded.
    const QString id = seeds.shop({.name = "Old Name", .business = business}, [](db::ShopSettingsCompanion &c) {
        c.taxEnabled = true;
        c.showClaimStub = false;
        c.email = std::optional<QString>("shop@example.com");
    });
    showShop();
    ASSERT_TRUE(typeField("shopNameField", "New Name"));
    ASSERT_TRUE(typeField("receiptHeaderField", "Open daily"));
    saveShop();
    const std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    // The same id shows the save updated the existing row instead of inserting one.
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->shopName, "New Name");
    EXPECT_EQ(row->receiptHeader, std::optional<QString>("Open daily"));
    EXPECT_TRUE(row->taxEnabled);
    EXPECT_FALSE(row->showClaimStub);
    EXPECT_EQ(row->email, std::optional<QString>("shop@example.com"));
    EXPECT_TRUE(shopQueue().empty());
}

TEST_F(ShopScreenTest, PicturesAreCopiedIntoTheDataFolderByBusinessAndKind)
{
    showShop();
    // The file name contains a space. The stored copy is named by business and kind, not after the
    // picked file.
    const QString logo = picture("my logo.jpg", Qt::red);
    const QString gcash = picture("gcash.jpg", Qt::blue);
    pickThroughMenu(ShopImage::logo, logo);
    pickThroughMenu(ShopImage::gcashQr, gcash);
    EXPECT_TRUE(waitUntil([&] { return screen()->tile(ShopImage::logo)->showsImage(); }));
    saveShop();

    const QString folder = qv::dataDir();
    std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->logoPath, std::optional<QString>(QDir(folder).filePath(business + "_logos.jpg")));
    EXPECT_EQ(row->gcashQrPath, std::optional<QString>(QDir(folder).filePath(business + "_gcash_qr.jpg")));
    EXPECT_EQ(row->mayaQrPath, std::nullopt);
    EXPECT_TRUE(QFile::exists(*row->logoPath));
    EXPECT_TRUE(QFile::exists(logo)) << "the picked file stays where it was";

    // A removal stores null at the next save and deletes no file.
    ASSERT_TRUE(driver().click(screen()->tile(ShopImage::gcashQr)));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("removeImage")) != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("removeImage")));
    // The tile clears at once, before any save.
    EXPECT_FALSE(screen()->tile(ShopImage::gcashQr)->showsImage());
    saveShop();
    row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->gcashQrPath, std::nullopt);
    // The earlier copy in the data folder is not deleted by the removal.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(business + "_gcash_qr.jpg")));
    EXPECT_TRUE(row->logoPath.has_value()) << "the other pictures stay";
}

TEST_F(ShopScreenTest, APickedPictureIsKeptAsAJpegOnWhite)
{
    showShop();
    // A PNG behind a ".jpg" name, transparent but for a red square.
    QImage qr(40, 40, QImage::Format_ARGB32);
    qr.fill(Qt::transparent);
    // Paints a 10×10 red square at x and y 10 through 19. Pixel (2,2) stays transparent and
    // (15,15) is red.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            qr.setPixelColor(x, y, Qt::red);
    const QString file = pictures.filePath("qr.jpg");
    ASSERT_TRUE(qr.save(file, "PNG"));
    pickThroughMenu(ShopImage::gcashQr, file);
    saveShop();

    const std::optional<db::ShopSetting> row = stored();
    ASSERT_TRUE(row && row->gcashQrPath);
    QImageReader reader(*row->gcashQrPath);
    // QImageReader reports "jpeg" here, so the stored file was encoded anew and not copied byte
    // for byte.
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage kept = reader.read();
    ASSERT_FALSE(kept.isNull());
    // JPEG is lossy, so colours are checked against thresholds rather than exact values.
    EXPECT_GT(qGray(kept.pixel(2, 2)), 240) << "the transparent part is white, not black";
    EXPECT_GT(qRed(kept.pixel(15, 15)), 200);
    EXPECT_LT(qGreen(kept.pixel(15, 15)), 60);

    // A file that holds no picture is not taken.
    const QString broken = pictures.filePath("broken.jpg");
    // A file whose content is plain text, behind a ".jpg" name.
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a picture");
    out.close();
    picker->file = broken;
    ASSERT_TRUE(driver().click(screen()->tile(ShopImage::logo)));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("chooseFromGallery")) != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("chooseFromGallery")));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("The image could not be read.")));
    // After the unreadable pick, no picture is held for the logo.
    EXPECT_TRUE(screen()->images()[size_t(ShopImage::logo)].picked.isEmpty());
}

TEST_F(ShopScreenTest, TheMenuOffersRemovalOnlyForAPictureThatIsThere)
{
    // The GCash QR path is stored as the empty text, which still counts as a stored path.
    seeds.shop({.business = business}, [](db::ShopSettingsCompanion &c) { c.gcashQrPath = std::optional<QString>(""); });
    showShop();
    const struct {
        ShopImage image;
        bool removable;
        const char *why;
    } cases[] = {
        {ShopImage::logo, false, "no stored path and nothing picked"},
        {ShopImage::gcashQr, true, "a stored path, even an empty one"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(driver().click(screen()->tile(c.image)));
        ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("chooseFromGallery")) != nullptr; }));
        EXPECT_EQ(driver().inDialog(QStringLiteral("removeImage")) != nullptr, c.removable);
        // Closes the menu and lets events settle, so the next case starts with no dialog open.
        ui::ModalOverlay::current(navigator.get())->dismiss();
        settle();
    }
}

TEST_F(ShopScreenTest, APictureThatCannotBeLoadedShowsImageError)
{
    // The logo path points to a file that does not exist.
    seeds.shop({.business = business}, [](db::ShopSettingsCompanion &c) { c.logoPath = std::optional<QString>("/nowhere/logo.jpg"); });
    showShop();
    ASSERT_TRUE(waitUntil([&] { return screen()->tile(ShopImage::logo)->showsError(); }));
    EXPECT_NE(driver().findByText<QLabel>("Image Error"), nullptr);
    EXPECT_FALSE(screen()->tile(ShopImage::mayaQr)->showsError()) << "no path shows the add icon";
}

TEST_F(ShopScreenTest, TheBusinessIdCardShowsTheOfflineShortIdWithCopyAndQr)
{
    showShop();
    // Offline, the short ID is worked out locally: the business id's first eight characters,
    // upper-cased.
    const QString shortId = business.left(8).toUpper();
    ASSERT_TRUE(waitUntil([&] { return screen()->shortBusinessId() == shortId; }));
    EXPECT_EQ(driver().textOf("businessIdText"), shortId);

    // Clearing first means the clipboard check can only pass through this click.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(driver().click(QStringLiteral("copyBusinessIdButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shortId);
    EXPECT_EQ(snack(), "Business ID copied to clipboard!");

    ASSERT_TRUE(driver().click(QStringLiteral("showQrButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("businessQrCode")) != nullptr; }));
    EXPECT_EQ(driver().textOf("businessQrId"), shortId);
    EXPECT_EQ(driver().textOf("businessQrHint"), "Employees can scan this code to log in.");
    ASSERT_TRUE(driver().click(QStringLiteral("closeQrButton")));
    EXPECT_EQ(driver().inDialog(QStringLiteral("businessQrCode")), nullptr);
}

TEST_F(ShopScreenTest, TheFormStandsInTwoColumnsFrom800PixelsWide)
{
    showShop(1280);
    EXPECT_TRUE(screen()->isTwoColumns());
    // In two columns the address is a multi-line field with no line edit. Below 800 it becomes a
    // single-line field.
    EXPECT_TRUE(screen()->field("addressField")->lineEdit() == nullptr) << "two lines beside the pictures";
    // 799 and 800 straddle the switch, so 800 is the first width with two columns.
    resizeTo(799);
    EXPECT_FALSE(screen()->isTwoColumns());
    EXPECT_NE(screen()->field("addressField")->lineEdit(), nullptr);
    resizeTo(800);
    EXPECT_TRUE(screen()->isTwoColumns());
}

TEST_F(ShopScreenTest, AFailedWriteIsShownAndTheFormKeepsItsText)
{
    showShop();
    // The trigger aborts every insert with "disk is full", and the snack shows that message after
    // "Failed to save: ".
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_shop BEFORE INSERT ON shop_settings BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    ASSERT_TRUE(typeField("shopNameField", "Suds"));
    saveShop();
    EXPECT_EQ(snack(), "Failed to save: disk is full");
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // No row exists, since the insert was refused.
    EXPECT_FALSE(stored());
    EXPECT_EQ(fieldText("shopNameField"), "Suds");
    // The save button is enabled again, so the save can be retried.
    EXPECT_TRUE(screen()->findChild<ui::PrimaryButton *>("saveShopButton")->isEnabled());
}
