// The More menu: header, counts, search, Reports card, tiles and badge.
#include "frame/frame_fixture.h"

#include "widgets/elided_label.h"
#include "widgets/style/theme.h"
#include "widgets/tile_grid.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/more_screen.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Each helper looks its widget up from the navigator's home, so they hold only after showMore has
// hosted a menu; a test that signs in again must call showMore again, because signInLocal drops
// the navigator.
class MoreScreenTest : public FrameTest {
protected:
    // Builds the menu on the fixture's container and hosts it as the navigator's home, at a width
    // of 1280 unless one is given.
    MoreScreen *showMore(int width = 1280) { return host(new MoreScreen(*container), width); }
    // qobject_cast gives null when the home is some other widget.
    MoreScreen *more() const { return qobject_cast<MoreScreen *>(navigator->home()); }
    QLineEdit *search() const { return more()->findChild<QLineEdit *>("moreSearch"); }
    // The named QLabel must exist on the menu, as the lookup's result is used unchecked.
    QString label(const QString &name) const { return more()->findChild<QLabel *>(name)->text(); }

    // Inserts a shop settings row carrying only the shop name and waits for the write, so a menu
    // built afterwards can read the name.
    void setShopName(const QString &business, const QString &name)
    {
        auto shop = db::ShopSettingsCompanion::insert(business);
        shop.shopName = name;
        await(database().insert(shop));
    }
};

} // namespace

TEST_F(MoreScreenTest, SearchMatchesTitlesOnlyInLowerCase)
{
    // An owner sees every tile and the Reports card, so the filter is the only thing that hides
    // anything.
    signInLocal("owner");
    showMore();
    struct Case {
        QString typed;
        QStringList tiles;
        QStringList sections;
        bool reports;
    };
    // Worked cases: "SHIFT" matches Shifts once lowered. "rep" matches no tile title but keeps the
    // Reports card. "s" keeps the nine titles with an s, drops Delivery Board, Inventory, My
    // Account and Backup, and keeps the card because "reports" has an s. The empty text shows all
    // thirteen tiles in three sections.
    const std::vector<Case> cases{
        {"SHIFT", {"Shifts"}, {"Operations"}, false},
        {"stock", {}, {}, false}, // only a subtitle has it
        {"rep", {}, {}, true},    // the Reports card stays for administrators
        {"s", {"Shifts", "Expenses", "Services", "Analytics", "Employees", "Branches",
               "SMS Templates", "Settings", "Activity Logs"},
         {"Operations", "Management", "Account & System"}, true},
        {"", {"Delivery Board", "Shifts", "Inventory", "Expenses", "Services", "Analytics", "Employees", "Branches",
              "SMS Templates", "My Account", "Settings", "Backup", "Activity Logs"},
         {"Operations", "Management", "Account & System"}, true},
    };
    // The cases run on one menu, and each setText replaces the previous text, so each case also
    // checks that the filter recovers from the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        search()->setText(c.typed);
        // The query is kept lowercased, which is how "SHIFT" finds "Shifts".
        EXPECT_EQ(more()->searchQuery(), c.typed.toLower());
        EXPECT_EQ(more()->tileTitles(), c.tiles);
        EXPECT_EQ(more()->sectionNames(), c.sections);
        EXPECT_EQ(more()->reportsCardShown(), c.reports);
        // Even with no matching tile or section, the search box and header stay on screen.
        EXPECT_TRUE(search()->isVisible() && more()->findChild<QWidget *>("moreHeader")->isVisible());
    }
}

TEST_F(MoreScreenTest, CountsOfTheWholeBusinessAreReadAgainOnEachKeystroke)
{
    // A cashier in a business of two branches, so the order count can be checked across branches.
    const QString business = signInLocal("cashier", 2);
    // Soft-deleted customer, expected to be left out of the count.
    auto gone = db::CustomersCompanion::insert(business, "Gone");
    gone.isDeleted = true;
    await(database().insert(gone));
    await(database().insert(db::CustomersCompanion::insert(business, "Ana")));
    // Same name pattern but another business, so it must not be counted.
    await(database().insert(db::CustomersCompanion::insert("other-shop", "Elsewhere")));
    // An inactive service, expected to be left out.
    auto paused = db::ShopServicesCompanion::insert(business, "Paused");
    paused.isActive = false;
    await(database().insert(paused));
    await(database().insert(db::ShopServicesCompanion::insert(business, "Wash")));
    // Two live orders in different branches and one deleted, so the order count should be 2.
    addOrder(business, {.branchId = branchIds[0]});
    addOrder(business, {.branchId = branchIds[1]}); // another branch counts too
    addOrder(business, {.branchId = branchIds[0], .deleted = true});
    await(database().insert(db::InventoryItemsCompanion::insert(business, "Soap")));

    showMore();
    // Counts load after the menu is built, so the test waits for the order count before comparing
    // the whole set.
    ASSERT_TRUE(waitUntil([&] { return more()->shownCounts().orders == 2; }));
    // Only Ana, the Wash service and the Soap item count: 1 customer, 2 orders, 1 service, 1 item.
    EXPECT_EQ(more()->shownCounts(), (RecordCounts{.customers = 1, .orders = 2, .services = 1, .items = 1}));
    EXPECT_EQ(more()->findChild<QWidget *>("count_cust")->findChild<QLabel *>("countValue")->text(), "1");
    EXPECT_TRUE(more()->tileTitles() == (QStringList{"Shifts", "My Account", "Settings"}));
    EXPECT_FALSE(more()->reportsCardShown()) << "a cashier has no Reports card";

    await(database().insert(db::CustomersCompanion::insert(business, "Ben")));
    // Ben is written after the counts were shown; any keystroke in the search makes the menu read
    // them again, raising customers to 2.
    QTest::keyClicks(search(), "m");
    EXPECT_TRUE(waitUntil([&] { return more()->shownCounts().customers == 2; }));
}

TEST_F(MoreScreenTest, HeaderFromTheShopSettingsAndTheSignedInPerson)
{
    // A person without a name: first, as later shops share the data folder.
    const QString first = signInLocal("staff", 1, QString());
    // Built with no shop settings row and an empty full name.
    showMore();
    // With no shop name the avatar and shop name fall back to these texts, and the label named
    // moreEmail shows N/A for the empty name.
    EXPECT_EQ(label("moreAvatar"), "QV");
    EXPECT_EQ(qobject_cast<ElidedLabel *>(more()->findChild<QLabel *>("moreShopName"))->fullText(), "Quorvane");
    EXPECT_EQ(qobject_cast<ElidedLabel *>(more()->findChild<QLabel *>("moreEmail"))->fullText(), "N/A");

    struct Case {
        QString shopName;
        QString avatar;
    };
    // The avatar takes up to two letters of the shop name, uppercased: "S" stays "S" and
    // "sunshine" becomes "SU".
    for (const Case &c : std::vector<Case>{{"S", "S"}, {"sunshine", "SU"}}) {
        // Each case signs in to a fresh business, so its shop name is the only one set for that
        // business.
        const QString business = signInLocal("owner");
        setShopName(business, c.shopName);
        showMore();
        // The shop settings are read asynchronously, so the avatar is polled rather than read
        // once.
        EXPECT_TRUE(waitUntil([&] { return label("moreAvatar") == c.avatar; })) << c.shopName.toStdString();
        EXPECT_EQ(qobject_cast<ElidedLabel *>(more()->findChild<QLabel *>("moreEmail"))->fullText(), "Ana Cruz");
    }
    Q_UNUSED(first);
}

TEST_F(MoreScreenTest, DeliveryBoardPillCountsOpenDeliveries)
{
    // The delivery role is given the Delivery Board tile.
    const QString business = signInLocal("delivery");
    showMore();
    // Empty when the tile or its badge is absent, so "no pill" and "no tile" compare the same.
    auto pill = [&]() -> QString {
        auto *tile = more()->findChild<QPushButton *>("tileDeliveryScreen");
        auto *badge = tile ? tile->findChild<QLabel *>("tileBadge") : nullptr;
        return badge ? badge->text() : QString();
    };
    QTest::qWait(50); // bounded on purpose: no pill may appear
    EXPECT_EQ(pill(), "");
    // Destroys this menu so the next one is built after the orders exist, since the count is read
    // at build time.
    navigator.reset();
    settle();

    // The open deliveries are read when the menu is built.
    for (const char *status : {"received", "ready", "outForDelivery", "completed"})
        addOrder(business, {.branchId = branchIds[0], .status = status, .orderType = "delivery"});
    // Four delivery orders, of which only the completed one is left out of the count, giving
    // three.
    showMore();
    EXPECT_TRUE(waitUntil([&] { return pill() == "3 low"; })) << pill().toStdString();
    EXPECT_EQ(more()->tileTitles(), (QStringList{"Delivery Board", "Shifts", "My Account", "Settings"}));
}

TEST_F(MoreScreenTest, TilesFlowInColumnsByWidthAndOpenTheirScreensAsPages)
{
    signInLocal("owner");
    // Starts narrow, and the loop then widens the window step by step.
    showMore(500);
    auto *grid = more()->findChild<TileGrid *>("moreGrid");
    ASSERT_TRUE(grid);
    for (const int width : {500, 800, 1000, 1280}) {
        resizeTo(width);
        // The column count follows the grid's own width, not the window's, which is smaller by the
        // page margins.
        EXPECT_EQ(grid->columnCount(), moreColumns(grid->width())) << width;
        const int cellWidth = grid->tiles().front()->width();
        EXPECT_EQ(grid->tiles().front()->height(), 140);
        // Cells share the width left after 12 px gaps: a grid 1000 px wide has 4 columns, so (1000
        // - 3 * 12) / 4 = 241 px per tile, within 1 px for rounding.
        EXPECT_NEAR(cellWidth, (grid->width() - (grid->columnCount() - 1) * 12) / grid->columnCount(), 1);
    }

    // Filtering leaves the Shifts tile, which is then looked up by its object name.
    search()->setText("shi");
    click(more()->findChild<QPushButton *>("tileShiftScreen"));
    EXPECT_EQ(top()->objectName(), "shiftScreen");
    // Back to the menu, which stays the navigator's home while the page was on top.
    navigator->pop();
    settle();
    EXPECT_EQ(search()->text(), "shi") << "back from a page, the search stays";

    // "shi" hides the Reports card, so the search is cleared before the card is clicked.
    search()->clear();
    click(more()->findChild<QPushButton *>("reportsCard"));
    EXPECT_EQ(top()->objectName(), "reportScreen");
}

namespace {

// The menu scrolls and its page ends 32 px below its last tile, no more.
void expectEndsBelowLastTile(MoreScreen *more, int width)
{
    auto *scroll = more->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QWidget *content = scroll->widget();
    // The largest bottom edge, in content coordinates, over every tile shown in any grid; tiles
    // hidden by the filter are skipped.
    int lastBottom = 0;
    for (TileGrid *grid : content->findChildren<TileGrid *>()) {
        for (QWidget *tile : grid->tiles()) {
            if (tile->isVisibleTo(content))
                lastBottom = std::max(lastBottom, tile->mapTo(content, QPoint(0, tile->height())).y());
        }
    }
    // Unless the content is taller than the viewport, the margin is not set by the scroll area and
    // the check below would mean nothing.
    ASSERT_GT(content->height(), scroll->viewport()->height()) << width << ": the menu scrolls";
    EXPECT_EQ(content->height() - lastBottom, 32) << width << ": 32 px under the last tile, no more";
}

} // namespace

TEST_F(MoreScreenTest, ThePageEndsItsOwnMarginBelowTheLastTile)
{
    signInLocal("owner");
    showMore(1280);
    // Goes from wide to narrow, including 360.
    for (const int width : {1280, 500, 360}) {
        resizeTo(width);
        expectEndsBelowLastTile(more(), width);
    }

    // As the frame's tab in the program's theme, built before the frame has
    // its width.
    Theme::apply(false);
    // A no-op background sync, so nothing else writes while the layout is measured.
    DashboardScreenOptions quiet;
    quiet.backgroundSync = [](state::ProviderContainer &) {};
    auto *frame = host(new DashboardScreen(*container, quiet), 1280);
    // Tab index 4 holds the More menu, found below as the frame's MoreScreen child.
    frame->changeTab(4);
    settle();
    // Ends back at 1280, so growing again after shrinking is checked too.
    for (const int width : {1280, 500, 360, 1280}) {
        resizeTo(width);
        auto *tab = frame->findChild<MoreScreen *>();
        ASSERT_TRUE(tab);
        expectEndsBelowLastTile(tab, width);
    }
}

TEST_F(MoreScreenTest, TheCountsCaptionsFitAWindowOf360)
{
    signInLocal("owner");
    showMore(360);
    settle();
    // Only the ElidedLabels with the statLabel property are count captions; each one's full text
    // must fit its contents width, so nothing is elided at 360 px.
    for (auto *caption : more()->findChildren<ElidedLabel *>()) {
        if (!caption->property("statLabel").toBool())
            continue;
        EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(caption->fullText()), caption->contentsRect().width())
            << caption->fullText().toStdString();
    }
    saveShot(navigator->grab().toImage(), QStringLiteral("more-counts-360"));
}
