// The shop profile's rules without a screen: which blank fields are stored
// as null and which as the empty text, the payload's keys and values in
// order, the offline short ID, and where a picked picture goes offline and
// which earlier copy it replaces.
#include "core/constants/codes.h"
#include "core/shop/shop_profile.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::shop;
using Json = nlohmann::ordered_json;

namespace {

const QDateTime noon(QDate(2026, 3, 4), QTime(12, 30, 15, 250));

ShopProfileForm blankForm()
{
    // Designated initializers must follow the declaration order of ShopProfileForm's members. Each
    // value here is blank or whitespace only, so every field trims to the empty text, and the
    // tests check which of them then become null.
    return {.shopName = "  ", .address = " ", .phone = "\t", .currency = "", .currencySymbol = " ",
            .receiptHeader = "  ", .receiptFooter = " ", .gcashNumber = "  ", .mayaNumber = ""};
}

// ASSERT_TRUE in a void helper returns only from this helper. A failed open is reported with the
// path, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Gives an empty byte array when the file cannot be opened, so a missing file fails a comparison
// with the expected content instead of ending the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ShopProfileRulesTest, BlankAddressPhoneAndHeaderAreNullOtherBlanksAreEmptyText)
{
    const ShopProfileValues values = shopProfileValues(blankForm());
    // Only address, phone and receipt header are optional in ShopProfileValues, and a blank one
    // comes back as std::nullopt.
    EXPECT_EQ(values.address, std::nullopt);
    EXPECT_EQ(values.phone, std::nullopt);
    EXPECT_EQ(values.receiptHeader, std::nullopt);
    // Stored as the empty text, never null.
    for (const QString *text : {&values.shopName, &values.currency, &values.currencySymbol, &values.receiptFooter,
                                &values.gcashNumber, &values.mayaNumber}) {
        // isEmpty alone would also pass for a null QString. isNull being false proves the value is
        // the empty text, which is stored as "" rather than as null.
        EXPECT_TRUE(text->isEmpty());
        EXPECT_FALSE(text->isNull());
    }
}

TEST(ShopProfileRulesTest, EveryTextIsTrimmed)
{
    // Each field has different surrounding whitespace (spaces, newlines), and all of it must be
    // removed from both ends.
    const ShopProfileValues values = shopProfileValues({.shopName = " Suds ",
                                                        .address = " 1 Rizal Ave ",
                                                        .phone = " 0917 ",
                                                        .currency = " PHP ",
                                                        .currencySymbol = " ₱ ",
                                                        .receiptHeader = "\nWelcome\n",
                                                        .receiptFooter = " Thanks ",
                                                        .gcashNumber = " 09171234567 ",
                                                        .mayaNumber = " 09181234567 "});
    // The optional fields are built as QString(...) so the expected struct holds engaged optionals
    // and not nullopt.
    EXPECT_EQ(values, (ShopProfileValues{.shopName = "Suds",
                                         .address = QString("1 Rizal Ave"),
                                         .phone = QString("0917"),
                                         .currency = "PHP",
                                         .currencySymbol = "₱",
                                         .receiptHeader = QString("Welcome"),
                                         .receiptFooter = "Thanks",
                                         .gcashNumber = "09171234567",
                                         .mayaNumber = "09181234567"}));
}

// The shop's name is one line wherever it shows; the address and the
// receipt's header and footer keep the lines they were typed on.
TEST(ShopProfileRulesTest, TheNameIsJoinedOntoOneLineTheOtherTextsKeepTheirLines)
{
    // "Suds\n\tLaundry\r\n" loses the trailing "\r\n", and the newline-and-tab run between the
    // words becomes one space, giving "Suds Laundry".
    const ShopProfileValues values = shopProfileValues({.shopName = "Suds\n\tLaundry\r\n",
                                                        .address = "1 Rizal Ave\nQuezon City",
                                                        .receiptHeader = "Welcome\nOpen daily",
                                                        .receiptFooter = "Thanks\nCome again"});
    EXPECT_EQ(values.shopName, "Suds Laundry");
    EXPECT_EQ(values.address, QString("1 Rizal Ave\nQuezon City"));
    EXPECT_EQ(values.receiptHeader, QString("Welcome\nOpen daily"));
    EXPECT_EQ(values.receiptFooter, "Thanks\nCome again");
}

// ordered_json keeps keys in insertion order, so collecting items() checks the order in which
// shopProfilePayload adds the keys, not just which keys are present.
TEST(ShopProfileRulesTest, PayloadKeysComeInTheirOrderWithCreatedAtOnlyForACreate)
{
    // The positions are logo, GCash QR and Maya QR: a local path, an absent picture and a URL.
    // Each must reach the payload unchanged, or as null.
    const ShopImagePaths images{QString("/data/biz_logos.jpg"), std::nullopt, QString("https://x/maya.jpg")};
    const ShopProfileValues values = shopProfileValues(blankForm());
    // These fifteen keys are shared by both operations, and a create adds created_at after them.
    const std::vector<std::string> updateKeys{
        "id",           "business_id",    "shop_name",      "address",       "phone",         "currency",
        "currency_symbol", "receipt_header", "receipt_footer", "logo_path",  "gcash_qr_path", "maya_qr_path",
        "gcash_number", "maya_number",    "updated_at"};
    const struct {
        QLatin1String operation;
        bool created;
    } cases[] = {{codes::syncOperation::create, true}, {codes::syncOperation::update, false}};
    for (const auto &c : cases) {
        // Puts the operation's name in every failure message from this iteration.
        SCOPED_TRACE(c.operation.data());
        const Json payload = shopProfilePayload(c.operation, "row-1", "biz-1", values, images, noon);
        std::vector<std::string> keys;
        for (const auto &item : payload.items())
            keys.push_back(item.key());
        std::vector<std::string> expected = updateKeys;
        if (c.created)
            expected.push_back("created_at");
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(payload["id"], "row-1");
        EXPECT_EQ(payload["business_id"], "biz-1");
        // Null exactly where the row gets null; the same texts otherwise.
        EXPECT_TRUE(payload["address"].is_null());
        EXPECT_TRUE(payload["phone"].is_null());
        EXPECT_TRUE(payload["receipt_header"].is_null());
        // Blank footer, GCash number and currency appear as "" in the payload, matching the empty
        // text the row stores.
        EXPECT_EQ(payload["receipt_footer"], "");
        EXPECT_EQ(payload["gcash_number"], "");
        EXPECT_EQ(payload["currency"], "");
        // Picture paths pass through untouched, whether a local file path or a URL.
        EXPECT_EQ(payload["logo_path"], "/data/biz_logos.jpg");
        EXPECT_TRUE(payload["gcash_qr_path"].is_null());
        EXPECT_EQ(payload["maya_qr_path"], "https://x/maya.jpg");
        // Local time with milliseconds and no zone.
        EXPECT_EQ(payload["updated_at"], "2026-03-04T12:30:15.250");
        if (c.created) {
            EXPECT_EQ(payload["created_at"], "2026-03-04T12:30:15.250");
        }
        // The local bookkeeping columns are left out of the payload.
        EXPECT_FALSE(payload.contains("sync_status"));
        EXPECT_FALSE(payload.contains("is_deleted"));
    }
}

TEST(ShopProfileRulesTest, OfflineShortIdIsTheFirstEightCharactersUpperCased)
{
    // "3F2A9C1E" is the first eight characters of the UUID, upper-cased. "abc" is shorter than
    // eight, so it is kept whole and upper-cased. "ABCDEFGHIJ" is cut to "ABCDEFGH".
    const struct {
        const char *businessId;
        const char *shortId;
    } cases[] = {
        {"3f2a9c1e-7b4d-4e2a-9c1e-3f2a9c1e7b4d", "3F2A9C1E"},
        {"abc", "ABC"},
        {"ABCDEFGHIJ", "ABCDEFGH"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(offlineShortBusinessId(QString::fromLatin1(c.businessId)), QString::fromLatin1(c.shortId));
}

TEST(ShopProfileRulesTest, PicturePathsNameTheBusinessAndTheKind)
{
    const struct {
        ShopImage image;
        const char *offline;
        const char *upload;
    } cases[] = {
        {ShopImage::logo, "/data/biz-1_logos.jpg", "logos/biz-1_1700000000123.jpg"},
        {ShopImage::gcashQr, "/data/biz-1_gcash_qr.jpg", "gcash_qr/biz-1_1700000000123.jpg"},
        {ShopImage::mayaQr, "/data/biz-1_maya_qr.jpg", "maya_qr/biz-1_1700000000123.jpg"},
    };
    for (const auto &c : cases) {
        // Offline is <folder>/<business>_<kind>.jpg, and the logo's kind is plural ("logos").
        // Upload is <kind>/<business>_<number>.jpg, with the given number written unchanged.
        EXPECT_EQ(offlineImagePath("/data", "biz-1", c.image), QString::fromLatin1(c.offline));
        EXPECT_EQ(uploadObjectPath(c.image, "biz-1", 1700000000123), QString::fromLatin1(c.upload));
    }
}

// dataDir comes from DataDirTest, so each test gets its own data folder.
class ShopImageCopyTest : public qv::test::DataDirTest {
protected:
    QString folder() const { return dataDir.path(); }
    QString inFolder(const QString &name) const { return QDir(folder()).filePath(name); }
};

TEST_F(ShopImageCopyTest, OnlyAnEarlierCopyInTheDataFolderIsReplaced)
{
    // A second folder outside the data folder holds a file with the matching name, for the
    // "outside the data folder" row.
    QTemporaryDir elsewhere;
    const QString target = inFolder("biz-1_logos.jpg");
    // Every path in the rows below exists except "gone_logos.jpg", so each row other than that one
    // is decided by the name or location and not by absence.
    writeFile(target, "current");
    writeFile(inFolder("old-biz_logos.jpg"), "x");
    writeFile(inFolder("family_logos.jpg"), "x");
    writeFile(inFolder("biz-1_maya_qr.jpg"), "x");
    writeFile(inFolder("holiday.jpg"), "x");
    writeFile(inFolder("_logos.jpg"), "x");
    writeFile(elsewhere.filePath("biz-1_logos.jpg"), "x");
    // The first row targets this other name, so the existing biz-1_logos.jpg counts as an earlier
    // copy rather than as the target itself.
    const QString otherTarget = inFolder("biz-1_new_logos.jpg");
    const struct {
        QString path;
        QString target;
        bool replaced;
        const char *why;
    } rows[] = {
        {target, otherTarget, true, "this business's copy of this kind"},
        {inFolder("old-biz_logos.jpg"), target, false, "another business's name: may be anyone's file"},
        {inFolder("family_logos.jpg"), target, false, "a user's file that ends in the kind"},
        {inFolder("biz-1_maya_qr.jpg"), target, false, "this business's copy of another kind"},
        {target, target, false, "the target itself"},
        {inFolder("holiday.jpg"), target, false, "not named after a business and a kind"},
        {inFolder("_logos.jpg"), target, false, "no business id in the name"},
        {inFolder("gone_logos.jpg"), target, false, "no such file"},
        {elsewhere.filePath("biz-1_logos.jpg"), otherTarget, false, "outside the data folder"},
        {"https://cloud/shop_logos/logos/biz-1_1.jpg", target, false, "an address"},
        {QString(), target, false, "no path"},
    };
    // Each row asks whether c.path is an earlier copy that storing biz-1's logo at c.target would
    // replace. Only the first row is expected to be: an existing file in the data folder named
    // exactly biz-1_logos.jpg that is not the target.
    for (const auto &c : rows)
        EXPECT_EQ(isReplacedImageCopy(c.path, folder(), c.target, "biz-1", ShopImage::logo), c.replaced) << c.why;
}

TEST_F(ShopImageCopyTest, ASecondPickReplacesTheFirstAtTheSameNameAndLeavesOtherFilesAlone)
{
    // The picked files live in a separate folder, so the data folder ends up holding only what
    // copyImageForOffline writes plus the file this test adds.
    QTemporaryDir pictures;
    const QString first = pictures.filePath("first.jpg");
    const QString second = pictures.filePath("second.jpg");
    writeFile(first, "first picture");
    writeFile(second, "second picture");

    // With no earlier copy, the picture is copied to <folder>/biz-1_logos.jpg, and that path is
    // returned.
    const QString stored = copyImageForOffline(folder(), "biz-1", ShopImage::logo, first, std::nullopt);
    EXPECT_EQ(stored, inFolder("biz-1_logos.jpg"));
    EXPECT_EQ(readFile(stored), "first picture");

    // Passing the stored path as the earlier copy overwrites it in place: same path, new content.
    EXPECT_EQ(copyImageForOffline(folder(), "biz-1", ShopImage::logo, second, stored), stored);
    EXPECT_EQ(readFile(stored), "second picture");
    EXPECT_TRUE(QFile::exists(first)) << "the picked files are never deleted";
    EXPECT_TRUE(QFile::exists(second));

    // A stored file under another name is left alone, in the data folder
    // ("family_logos.jpg" may be the user's own) or elsewhere on the disk.
    const QString earlier = inFolder("family_logos.jpg");
    writeFile(earlier, "old");
    // An earlier copy under another name does not change where the new copy goes, and that earlier
    // file is kept.
    EXPECT_EQ(copyImageForOffline(folder(), "biz-1", ShopImage::logo, first, earlier), stored);
    EXPECT_TRUE(QFile::exists(earlier));
    // Here the earlier path is the picked file itself, outside the data folder. It is not deleted.
    EXPECT_EQ(copyImageForOffline(folder(), "biz-1", ShopImage::logo, second, first), stored);
    EXPECT_TRUE(QFile::exists(first));
    // entryList sorts by name by default. Exactly these two files show that no extra copies were
    // written.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{"biz-1_logos.jpg", "family_logos.jpg"}));
}

TEST_F(ShopImageCopyTest, AFailedCopyKeepsThePickedFilesOwnPath)
{
    // The subfolder "nowhere" is never created, so the source cannot be read.
    const QString missing = QDir(folder()).filePath("nowhere/picture.jpg");
    // When the copy fails, the picked file's own path is returned, and nothing is written at the
    // offline name.
    EXPECT_EQ(copyImageForOffline(folder(), "biz-1", ShopImage::gcashQr, missing, std::nullopt), missing);
    EXPECT_FALSE(QFile::exists(inFolder("biz-1_gcash_qr.jpg")));
}
