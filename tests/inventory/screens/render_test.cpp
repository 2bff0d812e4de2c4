// Draws the stock list (with a selection), the item details, and the item
// and adjust sheets in both themes at 1280, 500 and 360 wide. The pictures
// go to QUORVANE_SHOTS_DIR when it is set.
#include "inventory_screens_fixture.h"

#include "widgets/style/theme.h"
#include "support/screen_looks.h"
#include "widgets/sort_menu.h"

#include <QMenu>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for the screenshot tests. TearDown puts back the light theme, because the sort-menu test
// applies a dark one.
class InventoryRenderTest : public InventoryScreensTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        InventoryScreensTest::TearDown();
    }

    // Seeds four items. The first has a long name, unit kg and minimum 5, so it is low. It then
    // gets two adjustments, 2.5 + 3 − 3.5 = 2, so its details have movement rows. Returns that
    // item's id.
    QString seedShop()
    {
        signInShop();
        const QString powder = addItem({.name = QStringLiteral("Ariel Detergent Powder Sunrise Fresh 1kg pack"),
                                        .qty = 2.5, .price = 1999, .branch = shownBranch(), .business = business});
        setItem(powder, [](auto &c) {
            c.minStockLevel = 5.0;
            c.unit = QStringLiteral("kg");
        });
        addItem({.name = QStringLiteral("Downy Fabcon"), .qty = 24, .price = 1200, .branch = shownBranch(), .business = business});
        addItem({.name = QStringLiteral("Plastic bag"), .qty = 150, .price = 500, .branch = shownBranch(), .business = business});
        addItem({.name = QStringLiteral("Zonrox"), .qty = 0, .price = 3550, .branch = shownBranch(), .business = business});
        await(inventory().adjustStock(powder, QStringLiteral("New stock arrival"), 3));
        await(inventory().adjustStock(powder, QStringLiteral("Damaged/Expired"), -3.5));
        return powder;
    }

    // Wraps renderScreenLooks with a show callback whose returned widget is ignored. open is
    // passed through unchanged.
    void shoot(const QString &name, const std::function<QWidget *(const Look &)> &show,
               const std::function<bool()> &open = {})
    {
        renderScreenLooks(navigator, name, [&](const Look &look) { show(look); }, open);
    }
};

TEST_F(InventoryRenderTest, ListDetailsAndSheets)
{
    const QString powder = seedShop();
    auto list = [&](const Look &look) -> QWidget * {
        InventoryListScreen *screen = showList(look.width, 800);
        // Waits for the seeded tile so the picture is taken with the grid filled.
        EXPECT_TRUE(waitUntil([&] { return tile(powder) != nullptr; }));
        return screen;
    };
    shoot(QStringLiteral("inventory"), list);
    shoot(QStringLiteral("inventory_selected"), list, [&] {
        auto *screen = qobject_cast<InventoryListScreen *>(navigator->home());
        // The open step long-presses the first item and succeeds only if selection started.
        screen->longPressItem(powder);
        return screen->isSelecting();
    });
    auto detail = [&](const Look &look) -> QWidget * {
        InventoryDetailScreen *screen = showDetail(powder, look.width);
        // Waits for the movement rows that seedShop's adjustments created.
        EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("movementRow")); }));
        return screen;
    };
    shoot(QStringLiteral("inventory_detail"), detail);
    shoot(QStringLiteral("inventory_adjust"), detail, [&] {
        // The deduct button opens the adjust sheet pictured here.
        return driver().click(QStringLiteral("deductButton")) && openSheet<AdjustStockSheet>() != nullptr;
    });
    shoot(QStringLiteral("inventory_edit"), detail, [&] {
        return driver().click(QStringLiteral("editItemButton")) && openSheet<InventoryItemSheet>() != nullptr;
    });
}

// The sort menu opens inside the window at every width, in both themes: at
// 360 the button's own menu ran past the window's right edge.
TEST_F(InventoryRenderTest, TheSortMenuOpensInsideTheWindow)
{
    const QString powder = seedShop();
    for (const Look &look : looks({360})) {
        const QString name = QStringLiteral("inventory_sort_menu_%1_%2").arg(look.width).arg(look.dark ? "dark" : "light");
        SCOPED_TRACE(name.toStdString());
        // The theme is applied before the screen is shown, so the list and its menu both take the
        // look's theme.
        Theme::apply(look.dark);
        InventoryListScreen *screen = showList(look.width, 800);
        ASSERT_TRUE(waitUntil([&] { return tile(powder) != nullptr; }));
        auto *button = screen->findChild<QToolButton *>(QStringLiteral("inventorySortButton"));
        ASSERT_TRUE(button && button->isVisible());
        ASSERT_TRUE(ScreenDriver::click(button));
        QMenu *menu = sortMenuOf(button);
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // The opened menu must lie within the navigator's window at this width.
        EXPECT_TRUE(insideWindow(menu, navigator.get()));
        saveShot(withPopup(navigator.get(), menu), name);
        // Closes the menu and settles before the next look opens its own.
        menu->close();
        settle();
    }
}

TEST_F(InventoryRenderTest, EmptyStock)
{
    signInShop();
    // With no items seeded, the open step waits for the empty-state widget.
    shoot(QStringLiteral("inventory_empty"), [&](const Look &look) -> QWidget * { return showList(look.width, 800); },
          [&] { return driver().shows(QStringLiteral("noInventoryItems")); });
}

} // namespace
