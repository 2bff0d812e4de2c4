// The item sheet: what a new or edited product stores, what it refuses, the
// movement a changed quantity records, and where a photo goes.
#include "inventory_screens_fixture.h"

#include "core/utils/data_paths.h"
#include "widgets/modal_overlay.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the item sheet tests. Each test starts signed in to a shop. The helpers open the
// sheet, type into fields by object name, press save and read back the stored rows.
class InventoryItemSheetTest : public InventoryScreensTest {
protected:
    void SetUp() override
    {
        InventoryScreensTest::SetUp();
        // signInShop also installs `picker` as the photo picker. It has to run before any test
        // sets picker->file or picker->shot for the sheet to use them.
        signInShop();
    }

    // Passing nullopt opens the sheet for a new product, and an item opens it for editing. settle
    // lets the overlay appear before openSheet waits for it. The result is null when no sheet
    // showed up in time.
    InventoryItemSheet *openEditor(const std::optional<db::InventoryItem> &item)
    {
        InventoryItemSheet::open(navigator->home(), *container, item);
        settle();
        return openSheet<InventoryItemSheet>();
    }

    void fill(InventoryItemSheet *sheet, const QString &name, const QString &text)
    {
        // ASSERT_TRUE in a void helper returns only from the helper. A missing field fails the
        // test, the streamed name says which field it was, and the caller goes on.
        auto *field = sheet->findChild<AppInput *>(name);
        ASSERT_TRUE(field) << name.toStdString();
        field->setText(text);
    }

    void saveSheet(InventoryItemSheet *sheet)
    {
        // Save is pressed through the button rather than called directly, so the sheet's own
        // checks and snack messages run.
        ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveProductButton"))));
    }

    // Reads every inventory row without a filter, so the counts below include rows of any branch
    // or business.
    std::vector<db::InventoryItem> allItems() { return await(database().select<db::InventoryItem>()); }

    // Writes a 40×30 PNG into the data folder and returns its absolute path. The JPEG test later
    // checks that same size after conversion.
    QString writePicture(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(qv::dataDir()).absoluteFilePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(InventoryItemSheetTest, ANewProductWithBlankFieldsStoresZeros)
{
    showList();
    InventoryItemSheet *sheet = openEditor(std::nullopt);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(textIn(sheet, QStringLiteral("itemSheetTitle")), "Add New Product");
    // The spaces around the name are typed on purpose: the stored name comes back trimmed to
    // "Fabcon".
    fill(sheet, QStringLiteral("productNameField"), QStringLiteral("  Fabcon  "));
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item added successfully!")));
    const auto items = allItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "Fabcon");
    // Blank quantity, minimum and price fields all store 0, and a new item's blank unit becomes
    // "piece".
    EXPECT_EQ(items[0].currentQty, 0);
    EXPECT_EQ(items[0].minStockLevel, 0);
    EXPECT_EQ(items[0].unit, "piece");
    EXPECT_EQ(items[0].sellingPrice, 0);
    EXPECT_EQ(items[0].branchId, shownBranch()) << "the active branch's own item";
    EXPECT_EQ(items[0].imagePath, std::nullopt);
}

// Each case first types a valid name, so only the named field can be at fault. It then checks the
// exact snack text, that nothing was stored and that the sheet is still open.
TEST_F(InventoryItemSheetTest, RefusalsNameTheFieldAndStoreNothing)
{
    showList();
    struct Case {
        const char *field;
        const char *text;
        const char *message;
    };
    // The number cases cover a negative, plain text and a malformed decimal. The name case is only
    // spaces, which trimming turns into an empty name.
    const std::vector<Case> cases{
        {"productNameField", "   ", "Product Name is required"},
        {"quantityField", "-3", "Quantity must be a number of 0 or more"},
        {"quantityField", "abc", "Quantity must be a number of 0 or more"},
        {"minStockField", "1.2.3", "Min Stock must be a number of 0 or more"},
        {"sellingPriceField", "-5", "Selling Price must be an amount of 0 or more"},
    };
    for (const Case &c : cases) {
        // The typed text is used as the trace because the two quantityField cases share a field
        // and a message.
        SCOPED_TRACE(c.text);
        InventoryItemSheet *sheet = openEditor(std::nullopt);
        ASSERT_TRUE(sheet);
        fill(sheet, QStringLiteral("productNameField"), QStringLiteral("Soap"));
        fill(sheet, QString::fromLatin1(c.field), QString::fromLatin1(c.text));
        saveSheet(sheet);
        EXPECT_TRUE(driver().waitForSnack(QString::fromLatin1(c.message)));
        EXPECT_TRUE(allItems().empty());
        EXPECT_EQ(openSheet<InventoryItemSheet>(), sheet) << "the sheet stays open";
        // Closes the still-open sheet through the topmost overlay, so the next case opens a fresh
        // sheet. settle lets the old one go before openEditor waits for a new one.
        ModalOverlay::current(navigator.get())->dismiss();
        settle();
    }
}

TEST_F(InventoryItemSheetTest, AnEditStartsFromTheStoredFiguresAndRecordsAChangedQuantity)
{
    // Prices are stored in hundredths: 1999 is shown as "19.99", and typing "12.50" saves 1250.
    const QString soap = addItem({.name = QStringLiteral("Soap"), .qty = 5, .price = 1999, .business = business});
    showList();
    InventoryItemSheet *sheet = openEditor(storedItem(soap));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(textIn(sheet, QStringLiteral("itemSheetTitle")), "Edit Product");
    // A whole quantity is shown with one decimal, so 5 reads "5.0".
    EXPECT_EQ(sheet->findChild<AppInput *>(QStringLiteral("quantityField"))->text(), "5.0");
    EXPECT_EQ(sheet->findChild<AppInput *>(QStringLiteral("sellingPriceField"))->text(), "19.99");
    fill(sheet, QStringLiteral("quantityField"), QStringLiteral("4"));
    fill(sheet, QStringLiteral("sellingPriceField"), QStringLiteral("12.50"));
    // Clearing the unit on an edit stores an empty unit, not the "piece" that a new item falls
    // back to.
    fill(sheet, QStringLiteral("unitField"), QString());
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item updated successfully!")));
    const auto stored = storedItem(soap);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currentQty, 4);
    EXPECT_EQ(stored->sellingPrice, 1250);
    EXPECT_EQ(stored->unit, "") << "a cleared unit stays empty";
    // Only the quantity change records a movement. Going from 5 to 4 gives a change of 4 − 5 = −1,
    // while the price and unit changes record nothing.
    const auto moves = movementsOf(soap);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].reason, "Stock edited");
    EXPECT_EQ(moves[0].changeQty, -1);
}

// Each value is stored as quantity, minimum and price, then opened and saved untouched, and must
// read back identically. The check on 'e' keeps every field free of exponent notation, large
// values included.
TEST_F(InventoryItemSheetTest, StoredFiguresAreShownInFullAndSaveBackUnchanged)
{
    showList();
    for (const double value : {5.0, 2.5, 19.99, 100000.0, 12345678.9}) {
        SCOPED_TRACE(value);
        // llround is used rather than a cast because value * 100 can land just below the whole
        // number in floating point, and a cast would cut off a hundredth.
        const qint64 price = qint64(std::llround(value * 100));
        const QString id = addItem({.name = QStringLiteral("Soap"), .qty = value, .price = price, .business = business});
        setItem(id, [&](db::InventoryItemsCompanion &c) { c.minStockLevel = value; });
        InventoryItemSheet *sheet = openEditor(storedItem(id));
        ASSERT_TRUE(sheet);
        for (const char *field : {"quantityField", "minStockField", "sellingPriceField"})
            EXPECT_FALSE(sheet->findChild<AppInput *>(QString::fromLatin1(field))->text().contains(QLatin1Char('e')))
                << field;
        saveSheet(sheet);
        // Waits for the sheet to close instead of for a particular snack. If it stays open, the
        // streamed snack text shows what was refused.
        ASSERT_TRUE(waitUntil([&] { return navigator->window()->findChild<InventoryItemSheet *>() == nullptr; }))
            << driver().snack().toStdString();
        EXPECT_EQ(driver().snack(), "Item updated successfully!");
        const auto stored = storedItem(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->currentQty, value);
        EXPECT_EQ(stored->minStockLevel, value);
        EXPECT_EQ(stored->sellingPrice, price);
        EXPECT_TRUE(movementsOf(id).empty()) << "an unchanged quantity records no movement";
        // Lets the closed sheet be deleted before the next value opens one, so openSheet cannot
        // find the old sheet.
        settle();
    }
}

// A quantity already below zero is shown and kept as it is while other fields are edited. Typing a
// negative quantity is still refused.
TEST_F(InventoryItemSheetTest, AnItemBelowZeroSavesWithItsQuantityUntouchedButATypedNegativeIsRefused)
{
    // Two counters sold the last pieces at once.
    const QString soap = addItem({.name = QStringLiteral("Soap"), .qty = -2, .business = business});
    showList();
    InventoryItemSheet *sheet = openEditor(storedItem(soap));
    ASSERT_TRUE(sheet);
    // The negative stored figure is shown as it is, with one decimal.
    EXPECT_EQ(sheet->findChild<AppInput *>(QStringLiteral("quantityField"))->text(), "-2.0");
    fill(sheet, QStringLiteral("productNameField"), QStringLiteral("Bar soap"));
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item updated successfully!")));
    EXPECT_EQ(storedItem(soap)->name, "Bar soap");
    EXPECT_EQ(storedItem(soap)->currentQty, -2);
    // The quantity field was left at −2, so no movement is recorded.
    EXPECT_TRUE(movementsOf(soap).empty());

    sheet = openEditor(storedItem(soap));
    ASSERT_TRUE(sheet);
    fill(sheet, QStringLiteral("quantityField"), QStringLiteral("-3"));
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Quantity must be a number of 0 or more")));
    // The refusal leaves the stored −2 in place.
    EXPECT_EQ(storedItem(soap)->currentQty, -2);
}

TEST_F(InventoryItemSheetTest, APickedPhotoIsStoredAsAJpegInTheDataFolder)
{
    showList();
    // picker->file is what pickImage hands back, so choosePhoto shows this PNG.
    picker->file = writePicture(QStringLiteral("picked.png"));
    InventoryItemSheet *sheet = openEditor(std::nullopt);
    ASSERT_TRUE(sheet);
    sheet->choosePhoto();
    // Until save, the sheet shows the picked file's own path.
    EXPECT_TRUE(waitUntil([&] { return sheet->shownPhoto() == *picker->file; }));
    fill(sheet, QStringLiteral("productNameField"), QStringLiteral("Bag"));
    // The clock is fixed because the stored file name is built from its milliseconds: this instant
    // gives inventory_1772000000123.jpg below.
    ScopedClock clock(QDateTime::fromMSecsSinceEpoch(1772000000123));
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item added successfully!")));
    const auto items = allItems();
    ASSERT_EQ(items.size(), 1u);
    const QString expected = QDir(qv::dataDir()).absoluteFilePath(QStringLiteral("inventory_1772000000123.jpg"));
    EXPECT_EQ(items[0].imagePath, std::optional<QString>(expected));
    QImageReader reader(expected);
    // The PNG is stored converted to JPEG and keeps its 40×30 size.
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(40, 30));
}

TEST_F(InventoryItemSheetTest, ARemovedPhotoStoresNoneAndItsOwnFileGoes)
{
    // The old photo uses the sheet's inventory_ naming inside the data folder.
    const QString old = QDir(qv::dataDir()).absoluteFilePath(QStringLiteral("inventory_17.jpg"));
    QImage(4, 4, QImage::Format_RGB32).save(old, "JPG");
    const QString soap = addItem({.name = QStringLiteral("Soap"), .business = business});
    // The photo path is written straight into the row, so the file belongs to this item.
    setItem(soap, [&](auto &c) { c.imagePath = std::optional<QString>(old); });
    showList();
    InventoryItemSheet *sheet = openEditor(storedItem(soap));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shownPhoto(), old);
    // Removing the photo clears the shown path at once. The stored path changes only on save.
    sheet->removePhoto();
    EXPECT_EQ(sheet->shownPhoto(), QString());
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item updated successfully!")));
    EXPECT_EQ(storedItem(soap)->imagePath, std::nullopt);
    // The file is removed after the save completes, hence the wait. It goes because nothing queued
    // refers to it, unlike the next test.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(old); })) << "no pending push names it";
}

TEST_F(InventoryItemSheetTest, AReplacedPhotoThatAPendingPushNamesStays)
{
    const QString old = QDir(qv::dataDir()).absoluteFilePath(QStringLiteral("inventory_18.jpg"));
    QImage(4, 4, QImage::Format_RGB32).save(old, "JPG");
    // This item is added through the stock book, which queues a CREATE whose payload carries the
    // old image path.
    db::InventoryFields fields{.name = QStringLiteral("Soap"), .unit = QStringLiteral("piece"), .imagePath = old};
    const db::InventoryItem soap = await(inventory().addItem(std::nullopt, fields));
    showList();
    picker->file = writePicture(QStringLiteral("new.png"));
    InventoryItemSheet *sheet = openEditor(soap);
    ASSERT_TRUE(sheet);
    sheet->choosePhoto();
    ASSERT_TRUE(waitUntil([&] { return sheet->shownPhoto() == *picker->file; }));
    saveSheet(sheet);
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Item updated successfully!")));
    // The item now points at the new JPEG, but the old file stays on disk while the queued CREATE
    // names it.
    EXPECT_NE(storedItem(soap.id)->imagePath, std::optional<QString>(old));
    EXPECT_TRUE(QFileInfo::exists(old)) << "the queued CREATE still uploads it";
}

// Runs once without and once with a camera. The gallery entry is always offered, and "takePhoto"
// appears only when hasCamera is true.
TEST_F(InventoryItemSheetTest, ThePhotoMenuOffersTheCameraOnlyWhereOneExists)
{
    showList();
    // picker->shot is what takePhoto hands back.
    picker->shot = writePicture(QStringLiteral("shot.png"));
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "camera" : "no camera");
        picker->camera = camera;
        InventoryItemSheet *sheet = openEditor(std::nullopt);
        ASSERT_TRUE(sheet);
        sheet->showPhotoMenu();
        settle();
        // The menu is a second overlay opened over the sheet, found through the sheet.
        ModalOverlay *menu = ModalOverlay::current(sheet);
        ASSERT_TRUE(menu && menu->content() && menu->content()->objectName() == QStringLiteral("photoMenu"));
        EXPECT_TRUE(menu->content()->findChild<QWidget *>(QStringLiteral("chooseFromGallery")));
        QWidget *take = menu->content()->findChild<QWidget *>(QStringLiteral("takePhoto"));
        EXPECT_EQ(take != nullptr, camera);
        if (take) {
            ASSERT_TRUE(ScreenDriver::click(take));
            EXPECT_TRUE(waitUntil([&] { return sheet->shownPhoto() == *picker->shot; }));
        } else {
            menu->dismiss();
            settle();
        }
        // The sheet's parent widget is its own overlay, and dismissing that overlay closes the
        // sheet.
        auto *sheetOverlay = qobject_cast<ModalOverlay *>(sheet->parentWidget());
        ASSERT_TRUE(sheetOverlay);
        sheetOverlay->dismiss();
        ASSERT_TRUE(waitUntil([&] {
            settle(); // the closed sheet goes at the next deferred delete
            return !navigator->window()->findChild<InventoryItemSheet *>();
        }));
    }
}

} // namespace
