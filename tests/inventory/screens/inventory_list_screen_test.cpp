// The stock list: its figures, search, sorts, columns, who may select, and
// the bulk delete with its failures.
#include "inventory_screens_fixture.h"

#include "widgets/sort_menu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using Json = nlohmann::ordered_json;

namespace {

// Fixture for the stock list tests, with helpers to seed an item, read a summary card and
// long-press a tile.
class InventoryListScreenTest : public InventoryScreensTest {
protected:
    // Adds an item to the shown branch with a price in hundredths, then sets its minimum stock
    // level. Returns the item's id.
    QString item(const QString &name, double qty, double min, qint64 price)
    {
        const QString id = addItem({.name = name, .qty = qty, .price = price, .branch = shownBranch(), .business = business});
        setItem(id, [min](auto &c) { c.minStockLevel = min; });
        return id;
    }

    // Returns the text of the figureValue label inside the named summary card.
    QString figure(const QString &card) { return textIn(find(card), QStringLiteral("figureValue")); }

    // A long press is simulated by emitting the tile's context-menu signal at its centre. settle
    // lets the screen react before the caller checks the selection.
    void longPress(const QString &id)
    {
        QAbstractButton *t = tile(id);
        ASSERT_TRUE(t);
        Q_EMIT t->customContextMenuRequested(t->rect().center());
        settle();
    }
};

TEST_F(InventoryListScreenTest, FiguresCountEveryItemWhateverTheSearch)
{
    signInShop();
    const QString powder = item(QStringLiteral("Powder"), 2.5, 0, 1999);
    item(QStringLiteral("Bag"), 1, 1, 1);
    auto *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(powder) != nullptr; }));
    // The cards sum every item: 2.5 × 1999 + 1 × 1 = 4998.5 hundredths.
    EXPECT_EQ(figure(QStringLiteral("totalItemsCard")), "2");
    EXPECT_EQ(figure(QStringLiteral("lowStockCard")), "1") << "1 of minimum 1 is low";
    EXPECT_EQ(figure(QStringLiteral("totalValueCard")), "₱49.98") << "4,998.5 centavos, truncated";
    EXPECT_EQ(find(QStringLiteral("lowStockCard"))->property("tone").toString(), "redAccent");

    // A search that matches nothing empties the grid, while the cards keep their figures.
    driver().type(QStringLiteral("inventorySearch"), QStringLiteral("nothing like it"));
    EXPECT_TRUE(screen->shownItemIds().isEmpty());
    EXPECT_EQ(figure(QStringLiteral("totalItemsCard")), "2");
    EXPECT_EQ(figure(QStringLiteral("totalValueCard")), "₱49.98");
    // Matching ignores case: "POW" finds Powder.
    driver().type(QStringLiteral("inventorySearch"), QStringLiteral("POW"));
    EXPECT_EQ(screen->shownItemIds(), QStringList{powder});
}

// An item is low when its quantity is at or below its minimum. 5 of 5 and 0 of 0 are low, while
// 0.5 against 0 is not.
TEST_F(InventoryListScreenTest, LowStockIsMarkedAtEqualityAndOpensItsDialog)
{
    signInShop();
    const QString equal = item(QStringLiteral("Equal"), 5, 5, 100);
    const QString fine = item(QStringLiteral("Fine"), 0.5, 0, 100);
    const QString empty = item(QStringLiteral("Empty"), 0, 0, 100);
    showList();
    ASSERT_TRUE(waitUntil([&] { return tile(equal) && tile(fine) && tile(empty); }));
    struct Case {
        QString id;
        bool low;
    };
    for (const Case &c : {Case{equal, true}, Case{fine, false}, Case{empty, true}}) {
        QAbstractButton *t = tile(c.id);
        EXPECT_EQ(t->findChild<QWidget *>(QStringLiteral("lowBadge")) != nullptr, c.low);
        EXPECT_EQ(t->findChild<QWidget *>(QStringLiteral("itemStock"))->property("low").toBool(), c.low);
    }
    ASSERT_TRUE(driver().click(QStringLiteral("lowStockCard")));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("lowStockDialog")) != nullptr; }));
    QStringList rows;
    for (auto *row : driver().dialog()->findChildren<QWidget *>(QStringLiteral("lowStockRow")))
        rows << textIn(row, QStringLiteral("lowStockLeft"));
    // The dialog lists only the two low items, each with its quantity and unit.
    EXPECT_EQ(rows, (QStringList{"Only 5 piece left", "Only 0 piece left"}));
    ASSERT_TRUE(driver().click(QStringLiteral("closeLowStockButton")));
}

TEST_F(InventoryListScreenTest, WithNothingLowTheCardIsGreenAndIgnoresTaps)
{
    signInShop();
    item(QStringLiteral("Plenty"), 10, 2, 100);
    showList();
    ASSERT_TRUE(waitUntil([&] { return figure(QStringLiteral("lowStockCard")) == "0"; }));
    EXPECT_EQ(find(QStringLiteral("lowStockCard"))->property("tone").toString(), "green");
    // The click itself goes through, but it opens no dialog when nothing is low.
    ASSERT_TRUE(driver().click(QStringLiteral("lowStockCard")));
    EXPECT_EQ(driver().dialog(), nullptr);
}

TEST_F(InventoryListScreenTest, TheSortMenuReordersTheGrid)
{
    signInShop();
    const QString wax = item(QStringLiteral("Wax"), 1, 0, 900);
    const QString bleach = item(QStringLiteral("bleach"), 3, 0, 500);
    auto *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return screen->shownItemIds().size() == 2; }));
    // The default order compares names case-sensitively, so "Wax" comes before "bleach".
    EXPECT_EQ(screen->shownItemIds(), (QStringList{wax, bleach})) << "capitals first";
    auto *menu = sortMenuOf(find<QToolButton>(QStringLiteral("inventorySortButton")));
    // The "stock_high" action orders by quantity, highest first: bleach (3) before wax (1).
    for (QAction *action : menu->actions())
        if (action->objectName() == "stock_high")
            action->trigger();
    EXPECT_EQ(screen->shownItemIds(), (QStringList{bleach, wax}));
}

TEST_F(InventoryListScreenTest, TwoColumnsOnlyWhenTheGridIsWiderThan800)
{
    signInShop();
    item(QStringLiteral("One"), 1, 0, 1);
    auto *screen = showList(1280);
    EXPECT_EQ(screen->gridColumns(), 2);
    // 16 on each side of the grid.
    resizeTo(800 + 32);
    // The grid is the window width less 32, so 832 gives an 800 grid and one column, and 833 gives
    // 801 and two columns.
    EXPECT_EQ(screen->gridColumns(), 1);
    resizeTo(801 + 32);
    EXPECT_EQ(screen->gridColumns(), 2);
}

TEST_F(InventoryListScreenTest, AnOwnerSelectsAndDeletesInSelectionOrder)
{
    signInShop();
    // A has 1 against a minimum of 5, so it is low. Its tile shows the LOW badge where other tiles
    // show the check.
    const QString a = item(QStringLiteral("A"), 1, 5, 1);
    const QString b = item(QStringLiteral("B"), 9, 0, 1);
    const QString c = item(QStringLiteral("C"), 9, 0, 1);
    auto *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(c) != nullptr; }));
    EXPECT_TRUE(driver().shows(QStringLiteral("addProductFab")));

    // The long press starts selection with C already selected, and later taps toggle tiles.
    longPress(c);
    ASSERT_TRUE(screen->isSelecting());
    ASSERT_TRUE(driver().click(tile(a)));
    auto *bar = screen->findChild<AppBar *>();
    EXPECT_EQ(bar->title(), "2 Selected");
    EXPECT_FALSE(driver().shows(QStringLiteral("addProductFab")));
    EXPECT_FALSE(tile(a)->findChild<QWidget *>(QStringLiteral("selectedCheck"))) << "a low item shows LOW instead";
    EXPECT_TRUE(tile(a)->property("selected").toBool());
    EXPECT_TRUE(tile(c)->findChild<QWidget *>(QStringLiteral("selectedCheck"))->isVisibleTo(tile(c)));
    EXPECT_FALSE(tile(b)->findChild<QWidget *>(QStringLiteral("selectedCheck"))->isVisibleTo(tile(b)));

    ASSERT_TRUE(driver().click(tile(b)));
    ASSERT_TRUE(driver().click(tile(b)));
    // The selection keeps tap order: C, then A. B was added and removed again.
    EXPECT_EQ(screen->selectedIds(), (QStringList{c, a})) << "toggled off again";

    ASSERT_TRUE(driver().click(QStringLiteral("deleteSelectedButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("Delete")));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Items deleted successfully")));
    EXPECT_FALSE(screen->isSelecting());
    EXPECT_EQ(bar->title(), "Inventory & Add-ons");
    // Each deleted item queues a payload with only its id and the deletion mark, in the order the
    // items were selected.
    const auto items = queue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].payload, (Json{{"id", c.toStdString()}, {"isDeleted", true}}));
    EXPECT_EQ(items[1].payload, (Json{{"id", a.toStdString()}, {"isDeleted", true}}));
    // Deleted items drop out of the list, leaving only B.
    EXPECT_TRUE(waitUntil([&] { return screen->shownItemIds() == QStringList{b}; }));
}

TEST_F(InventoryListScreenTest, AFailedDeleteKeepsTheSelection)
{
    signInShop();
    const QString a = item(QStringLiteral("A"), 1, 0, 1);
    auto *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(a) != nullptr; }));
    // The trigger makes every update of inventory_items abort. The bulk delete marks rows through
    // an update, so it fails.
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_items BEFORE UPDATE ON inventory_items BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    longPress(a);
    ASSERT_TRUE(driver().click(QStringLiteral("deleteSelectedButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("Delete")));
    EXPECT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to delete: ")));
    // After the failure, the selection and the queue are left as they were before the delete.
    EXPECT_EQ(screen->selectedIds(), QStringList{a});
    EXPECT_TRUE(queue().empty());
}

TEST_F(InventoryListScreenTest, ACashierOpensItemsButNeitherAddsNorSelects)
{
    signInShop(QStringLiteral("cashier"));
    const QString a = item(QStringLiteral("A"), 1, 0, 1);
    auto *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(a) != nullptr; }));
    EXPECT_FALSE(driver().shows(QStringLiteral("addProductFab")));
    longPress(a);
    // For a cashier a long press starts no selection, and a tap opens the item's details instead.
    EXPECT_FALSE(screen->isSelecting());
    ASSERT_TRUE(driver().click(tile(a)));
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<InventoryDetailScreen *>(top()) != nullptr; }));
}

TEST_F(InventoryListScreenTest, AnEmptyStockShowsItsInvitation)
{
    signInShop();
    showList();
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noInventoryItems")); }));
    EXPECT_TRUE(driver().findByText<QLabel>(QStringLiteral("No inventory items yet")));
}

} // namespace
