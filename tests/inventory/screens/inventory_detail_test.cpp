// The item details and the adjust sheet: what each role sees, the stepper,
// typed amounts, and what a save stores or refuses.
#include "inventory_screens_fixture.h"

#include <QLabel>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the detail screen. stock adds a "Bar soap" item priced 2500 with the given quantity
// in the signed-in business and returns its id.
class InventoryDetailTest : public InventoryScreensTest {
protected:
    QString stock(double qty) { return addItem({.name = QStringLiteral("Bar soap"), .qty = qty, .price = 2500, .business = business}); }

    // Waits for the button on the detail screen, clicks it, and returns the sheet it opened. It
    // uses EXPECT checks because gtest's ASSERT macros only work in functions returning void.
    AdjustStockSheet *openAdjust(const QString &button)
    {
        EXPECT_TRUE(waitUntil([&] { return driver().shows(button); }));
        EXPECT_TRUE(driver().click(button));
        return openSheet<AdjustStockSheet>();
    }

    // Clicks the amount text first so the field can be typed into, then types, presses Return only
    // when asked, and settles.
    void typeAmount(AdjustStockSheet *sheet, const QString &text, bool enter)
    {
        ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("amountText"))));
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("amountField"));
        ASSERT_TRUE(ScreenDriver::typeInto(field, text));
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
};

TEST_F(InventoryDetailTest, ARestockAddsAHistoryRowAtOnce)
{
    signInShop();
    const QString soap = stock(2);
    showDetail(soap);
    // The quantity is shown with the unit "piece", and a new item starts with no history.
    EXPECT_EQ(driver().textOf(QStringLiteral("inStockValue")), "2 piece");
    EXPECT_TRUE(driver().shows(QStringLiteral("noMovements")));
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("restockButton"));
    ASSERT_TRUE(sheet);
    // Two presses of plus from the starting amount of 1 make 3, so the new stock is 2 + 3 = 5.
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("amountPlus"))));
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("amountPlus"))));
    EXPECT_EQ(textIn(sheet, QStringLiteral("newStockLine")), "New Stock: 5 piece");
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveAdjustmentButton"))));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Stock added successfully")));
    EXPECT_EQ(qtyOf(soap), 5);
    // The history row appears without reopening the screen.
    ASSERT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("movementRow")); }));
    EXPECT_EQ(driver().textOf(QStringLiteral("movementReason")), "New stock arrival");
    // Only the start of the line is fixed, "Qty: 2 → 5 • "; the rest is not checked.
    EXPECT_TRUE(driver().textOf(QStringLiteral("movementLine")).startsWith("Qty: 2 → 5 • "));
    EXPECT_EQ(driver().textOf(QStringLiteral("movementChange")), "+3");
    EXPECT_EQ(driver().textOf(QStringLiteral("inStockValue")), "5 piece");
}

TEST_F(InventoryDetailTest, ADeductionBeyondTheStockIsShownRedAndRefused)
{
    signInShop();
    const QString soap = stock(4);
    showDetail(soap);
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("deductButton"));
    ASSERT_TRUE(sheet);
    typeAmount(sheet, QStringLiteral("10"), true);
    auto *line = sheet->findChild<QLabel *>(QStringLiteral("newStockLine"));
    // 4 - 10 = -6 is shown, and the "enough" property is false, which marks the line as short.
    EXPECT_EQ(line->text(), "New Stock: -6 piece");
    EXPECT_FALSE(line->property("enough").toBool());
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveAdjustmentButton"))));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Failed to adjust stock: Cannot deduct more than available quantity.")));
    // After a refused save, the same sheet stays open with the amount still 10 and the stock still
    // 4.
    EXPECT_EQ(openSheet<AdjustStockSheet>(), sheet) << "the sheet stays open";
    EXPECT_EQ(sheet->amount(), 10);
    EXPECT_EQ(qtyOf(soap), 4);

    // Deducting exactly the stock of 4 leaves 0, which still counts as enough.
    typeAmount(sheet, QStringLiteral("4"), true);
    EXPECT_EQ(line->text(), "New Stock: 0 piece");
    EXPECT_TRUE(line->property("enough").toBool());
}

TEST_F(InventoryDetailTest, TheAmountFollowsTheStepperAndWhatIsTyped)
{
    signInShop();
    const QString soap = stock(20);
    showDetail(soap);
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("restockButton"));
    ASSERT_TRUE(sheet);
    struct Case {
        const char *typed;
        double amount;
        const char *shown;
    };
    // "2.5" is taken and shown as "2.50". "0", "-3" and empty text all fall back to 1.
    for (const Case &c : {Case{"2.5", 2.5, "2.50"}, Case{"0", 1, "1"}, Case{"-3", 1, "1"}, Case{"", 1, "1"}}) {
        SCOPED_TRACE(c.typed);
        typeAmount(sheet, QString::fromLatin1(c.typed), true);
        EXPECT_EQ(sheet->amount(), c.amount);
        EXPECT_EQ(textIn(sheet, QStringLiteral("amountText")), c.shown);
    }
    typeAmount(sheet, QStringLiteral("1.5"), true);
    // From 1.5, one step down gives 0.5; a further step from 0.5 ends at 1, not at -0.5.
    sheet->step(-1);
    EXPECT_EQ(sheet->amount(), 0.5);
    sheet->step(-1);
    EXPECT_EQ(sheet->amount(), 1) << "the minus never goes below 1";
}

TEST_F(InventoryDetailTest, TheNewStockLineFollowsWhatIsTyped)
{
    signInShop();
    const QString soap = stock(20);
    showDetail(soap);
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("restockButton"));
    ASSERT_TRUE(sheet);
    // Without Enter, the line already shows 20 + 3 = 23.
    typeAmount(sheet, QStringLiteral("3"), false);
    EXPECT_EQ(textIn(sheet, QStringLiteral("newStockLine")), "New Stock: 23 piece") << "before Enter";
    // Plus counts up from the typed 3, giving an amount of 4 and a new stock of 24.
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("amountPlus"))));
    EXPECT_EQ(sheet->amount(), 4) << "the press counts from the typed amount";
    EXPECT_EQ(textIn(sheet, QStringLiteral("newStockLine")), "New Stock: 24 piece");
}

TEST_F(InventoryDetailTest, ARestockOntoAStockBelowZeroIsTaken)
{
    signInShop();
    const QString soap = stock(-5);
    showDetail(soap);
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("restockButton"));
    ASSERT_TRUE(sheet);
    typeAmount(sheet, QStringLiteral("2"), true);
    auto *line = sheet->findChild<QLabel *>(QStringLiteral("newStockLine"));
    // -5 + 2 = -3 is shown as enough, and saving stores -3.
    EXPECT_EQ(line->text(), "New Stock: -3 piece");
    EXPECT_TRUE(line->property("enough").toBool()) << "a restock is never short";
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveAdjustmentButton"))));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Stock added successfully")));
    EXPECT_EQ(qtyOf(soap), -3);
}

TEST_F(InventoryDetailTest, ATypedAmountCountsOnSaveWithoutEnter)
{
    signInShop();
    const QString soap = stock(2);
    showDetail(soap);
    AdjustStockSheet *sheet = openAdjust(QStringLiteral("restockButton"));
    ASSERT_TRUE(sheet);
    // The typed 7 counts on save without Enter: 2 + 7 = 9.
    typeAmount(sheet, QStringLiteral("7"), false);
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveAdjustmentButton"))));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Stock added successfully")));
    EXPECT_EQ(qtyOf(soap), 9);

    // A new sheet is opened for the deduction. A typed 0 saved without Enter is refused with its
    // own message instead of falling back to 1.
    sheet = openAdjust(QStringLiteral("deductButton"));
    ASSERT_TRUE(sheet);
    typeAmount(sheet, QStringLiteral("0"), false);
    ASSERT_TRUE(ScreenDriver::click(sheet->findChild<QWidget *>(QStringLiteral("saveAdjustmentButton"))));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Quantity must be greater than 0")));
    EXPECT_EQ(qtyOf(soap), 9);
}

TEST_F(InventoryDetailTest, ACashierSeesTheItemAndHistoryOnly)
{
    signInShop(QStringLiteral("cashier"));
    const QString soap = stock(3);
    // A movement is written through the notifier, so the cashier sees a history row without making
    // an adjustment.
    await(inventory().adjustStock(soap, QStringLiteral("Counted"), 1));
    showDetail(soap);
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("movementRow")); }));
    EXPECT_TRUE(driver().shows(QStringLiteral("itemHeaderCard")));
    // The cashier sees the header and history, but none of the restock, deduct or edit buttons.
    for (const char *hidden : {"restockButton", "deductButton", "editItemButton"})
        EXPECT_FALSE(driver().shows(QString::fromLatin1(hidden))) << hidden;
}

TEST_F(InventoryDetailTest, AMissingItemStillListsItsMovements)
{
    signInShop();
    const QString soap = stock(3);
    await(inventory().adjustStock(soap, QStringLiteral("Counted"), -1));
    // With foreign keys off, the item rows are deleted and the movement from the deduction of 1 is
    // left behind.
    await(database().customSelect(QStringLiteral("PRAGMA foreign_keys = OFF")));
    await(database().customSelect(QStringLiteral("DELETE FROM inventory_items")));
    showDetail(soap);
    // The detail shows its not-found state yet still lists the leftover movement as "-1".
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("itemNotFound")); }));
    EXPECT_TRUE(driver().shows(QStringLiteral("movementRow")));
    EXPECT_EQ(driver().textOf(QStringLiteral("movementChange")), "-1");
}

} // namespace
