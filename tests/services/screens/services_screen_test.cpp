// The price list: search and type chips over pages of 15, the summary of
// the whole list, the five services sold most and the wide layout.
#include "services_fixture.h"

#include "widgets/fitted_label.h"
#include "widgets/style/scales.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <set>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class ServicesScreenTest : public ServicesTest {};

} // namespace

// Prices of 5000, 4500 and 4502 centavos give the average ₱46.67. Each case clicks a chip and then
// sets the search; the cards and "Total" follow both, while the three summary figures stay those
// of the whole list. Search ignores case: "C" with the fixed chip finds "Dry clean", and "wash"
// with it finds nothing, which shows the empty state.
TEST_F(ServicesScreenTest, SearchAndChipsFilterTheCardsButNotTheSummary)
{
    signIn();
    addService({.name = QStringLiteral("Wash KG"), .price = 5000, .pricingType = QStringLiteral("per_kg")});
    addService({.name = QStringLiteral("comforter"), .price = 4500, .pricingType = QStringLiteral("per_item")});
    addService({.name = QStringLiteral("Dry clean"), .price = 4502, .pricingType = QStringLiteral("fixed")});
    ServicesScreen *screen = show();

    struct Case {
        const char *search;
        const char *chip;
        QStringList names;
    };
    const Case cases[] = {
        {"", "chip_all", {"comforter", "Dry clean", "Wash KG"}},
        {"kg", "chip_all", {"Wash KG"}},
        {"", "chip_per_item", {"comforter"}},
        {"C", "chip_fixed", {"Dry clean"}},
        {"wash", "chip_fixed", {}},
        {"", "chip_per_load", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " / " + c.chip);
        ASSERT_TRUE(driver().click(QString::fromLatin1(c.chip)));
        find<QLineEdit>(QStringLiteral("servicesSearch"))->setText(QString::fromLatin1(c.search));
        settle();
        EXPECT_EQ(shownNames(screen), c.names);
        EXPECT_EQ(text(QStringLiteral("servicesTotal")), QStringLiteral("Total: %1").arg(c.names.size()));
        EXPECT_EQ(driver().shows(QStringLiteral("servicesEmpty")), c.names.isEmpty());
        EXPECT_EQ(text(QStringLiteral("statTotal")), "3");
        EXPECT_EQ(text(QStringLiteral("statAverage")), QString::fromUtf8("₱46.67"));
        EXPECT_EQ(text(QStringLiteral("statTypes")), "3");
    }
    // The clear button empties the search.
    find<QLineEdit>(QStringLiteral("servicesSearch"))->setText(QStringLiteral("wash"));
    // The clear action is a child of the search field named clearSearch; triggering it acts as its
    // click would.
    find<QLineEdit>(QStringLiteral("servicesSearch"))->findChild<QAction *>(QStringLiteral("clearSearch"))->trigger();
    settle();
    EXPECT_EQ(text(QStringLiteral("servicesSearch")), "");
}

// Zero-padded names make the name order match the number order. The steps share one screen. A 16th
// service adds a second page without a reload, and next moves there. Deleting the only service on
// page 2 clamps the list back to page 1 of 1, with both arrows disabled.
TEST_F(ServicesScreenTest, FifteenServicesMakeOnePageAndASixteenthASecond)
{
    signIn();
    for (int i = 1; i <= 15; ++i)
        addService({.name = QStringLiteral("Service %1").arg(i, 2, 10, QLatin1Char('0'))});
    ServicesScreen *screen = show();

    struct Step {
        const char *what;
        std::function<void()> act;
        QString pageLabel;
        int cards;
        bool previous;
        bool next;
    };
    QString sixteenth;
    const Step steps[] = {
        {"15 services", [] {}, QStringLiteral("1 / 1"), 15, false, false},
        {"a 16th", [&] { sixteenth = addService({.name = QStringLiteral("Service 16")}); }, QStringLiteral("1 / 2"), 15,
         false, true},
        {"next page", [&] { ASSERT_TRUE(driver().click(QStringLiteral("nextPage"))); }, QStringLiteral("2 / 2"), 1, true,
         false},
        {"the last page empties",
         [&] {
             // Deletes through the service notifier rather than with raw SQL; stored must still
             // find the row at this point.
             auto removed = container->notifier(serviceNotifierProvider)->deleteService(*stored(sixteenth));
             await(std::move(removed));
         },
         QStringLiteral("1 / 1"), 15, false, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(waitUntil([&] { return text(QStringLiteral("pageLabel")) == step.pageLabel; }))
            << text(QStringLiteral("pageLabel")).toStdString();
        EXPECT_EQ(screen->shownServiceIds().size(), step.cards);
        EXPECT_EQ(find<QToolButton>(QStringLiteral("previousPage"))->isEnabled(), step.previous);
        EXPECT_EQ(find<QToolButton>(QStringLiteral("nextPage"))->isEnabled(), step.next);
    }
    // Page 1 starts with the lowest name.
    EXPECT_EQ(shownNames(screen).front(), "Service 01");

    // A search goes back to page 1.
    addService({.name = QStringLiteral("Service 17")});
    // With 16 services again, the list has two pages.
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("pageLabel")) == QStringLiteral("1 / 2"); }));
    ASSERT_TRUE(driver().click(QStringLiteral("nextPage")));
    // From page 2, the search "Service 1" matches 10 to 15 and 17. These seven names fit on one
    // page, so the list goes back to page 1; "Service 01" does not contain the search.
    find<QLineEdit>(QStringLiteral("servicesSearch"))->setText(QStringLiteral("Service 1"));
    settle();
    EXPECT_EQ(text(QStringLiteral("pageLabel")), "1 / 1");
    EXPECT_EQ(shownNames(screen), (QStringList{"Service 10", "Service 11", "Service 12", "Service 13", "Service 14",
                                              "Service 15", "Service 17"}));
}

// signIn and show run again for each case, so each case's figures come from its own services only;
// an empty list shows ₱0.00 and 0.
TEST_F(ServicesScreenTest, AveragePriceRoundsHalfAwayFromZero)
{
    struct Case {
        std::vector<qint64> prices;
        const char *average;
    };
    const Case cases[] = {
        {{5000, 4500, 4502}, "₱46.67"},
        {{101, 102}, "₱1.02"},
        {{}, "₱0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.average);
        signIn();
        for (const qint64 price : c.prices)
            addService({.name = QStringLiteral("P%1").arg(price), .price = price});
        show();
        EXPECT_EQ(text(QStringLiteral("statAverage")), QString::fromUtf8(c.average));
        EXPECT_EQ(text(QStringLiteral("statTotal")), QString::number(c.prices.size()));
    }
}

// Quantities add up per name: Wash 2 + 3 + 1 = 6, Fold 1 + 2 = 3. Odd-numbered orders are
// cancelled and still count, since Wash's total needs orders 1 and 3. Shoes, with 1, is sixth and
// left out, and its 50 sold by another business never count. After the refresh Shoes has 1 + 9 =
// 10 and leads.
TEST_F(ServicesScreenTest, MostAvailedShowsTheFiveLargestQuantitiesUntilRefreshed)
{
    signIn();
    const std::vector<std::pair<QString, std::vector<qint64>>> sold = {
        {QStringLiteral("Wash"), {2, 3, 1}}, {QStringLiteral("Dry"), {5}},   {QStringLiteral("Iron"), {4}},
        {QStringLiteral("Fold"), {1, 2}},   {QStringLiteral("Steam"), {2}}, {QStringLiteral("Shoes"), {1}},
    };
    int number = 0;
    const auto sell = [&](const QString &name, qint64 quantity, const QString &businessId) {
        ++number;
        const QString order = seeds.order({.number = QStringLiteral("N-%1").arg(number),
                                           .claim = QStringLiteral("C-%1").arg(number),
                                           .status = number % 2 ? QStringLiteral("cancelled") : QStringLiteral("received"),
                                           .business = businessId});
        // Swaps the seeds' business for this one sale, so the order service is written under the
        // given business, then restores it.
        const QString keep = seeds.business;
        seeds.business = businessId;
        seeds.orderService(order, name, QStringLiteral("per_kg"), quantity, 100);
        seeds.business = keep;
    };
    for (const auto &[name, quantities] : sold)
        for (const qint64 q : quantities)
            sell(name, q, business);
    sell(QStringLiteral("Shoes"), 50, QStringLiteral("another-business"));

    show();
    // Reads each visible row as its count label plus the name's full text, so an elided name still
    // compares whole.
    const auto rows = [&] {
        QStringList shown;
        for (QWidget *row : top()->findChildren<QWidget *>(QStringLiteral("mostAvailedRow")))
            if (row->isVisibleTo(top()))
                shown << ScreenDriver::textOf(row->findChild<QLabel *>(QStringLiteral("mostAvailedCount")))
                             + QLatin1Char(' ')
                             + row->findChild<ElidedLabel *>(QStringLiteral("mostAvailedName"))->fullText();
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 5; }));
    EXPECT_EQ(rows(), (QStringList{"6x Wash", "5x Dry", "4x Iron", "3x Fold", "2x Steam"}));

    // A new sale shows only after a refresh: the figure is not watched.
    sell(QStringLiteral("Shoes"), 9, business);
    settle();
    // Without a refresh, the first row is still Wash at 6.
    EXPECT_EQ(rows().front(), "6x Wash");
    ASSERT_TRUE(driver().click(QStringLiteral("refreshServices")));
    EXPECT_TRUE(waitUntil([&] { return !rows().isEmpty() && rows().front() == "10x Shoes"; }));
}

// With no services and no sales, the wide layout shows the empty most-availed text and an add
// button inside the empty state. At 600 wide the screen is narrow, and the empty state drops its
// add button and just says "No services match".
TEST_F(ServicesScreenTest, NoServicesAndNoSalesSayNothingYet)
{
    signIn();
    ServicesScreen *screen = show(1280);
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noMostAvailed")); }));
    EXPECT_TRUE(driver().shows(QStringLiteral("emptyAddService")));
    EXPECT_EQ(text(QStringLiteral("pageLabel")), "1 / 1");
    EXPECT_EQ(text(QStringLiteral("servicesTotal")), "Total: 0");

    resizeTo(600);
    EXPECT_FALSE(screen->isWide());
    EXPECT_FALSE(driver().shows(QStringLiteral("emptyAddService")));
    EXPECT_TRUE(driver().findByText<QLabel>(QStringLiteral("No services match")));
}

TEST_F(ServicesScreenTest, WideFromAThousandPixels)
{
    signIn();
    // Wide starts at exactly 1000 pixels of screen width. The widths go down and then up again on
    // one screen, so the layout is checked changing both ways.
    const std::pair<int, bool> cases[] = {{1000, true}, {999, false}, {1280, true}, {360, false}};
    ServicesScreen *screen = show();
    for (const auto &[width, wide] : cases) {
        SCOPED_TRACE(width);
        resizeTo(width);
        EXPECT_EQ(screen->width(), width);
        EXPECT_EQ(screen->isWide(), wide);
        // The side panel shows only when the layout is wide.
        EXPECT_EQ(driver().shows(QStringLiteral("servicesSidePanel")), wide);
    }
}

// Every card shows its name and price whole: beside the side panel in the
// frame of a 1280 window (1040 for the screen) the grid keeps one column,
// on a wider screen two, and narrow windows one.
TEST_F(ServicesScreenTest, CardsShowTheirNameAndPriceAtEveryWidth)
{
    signIn();
    addService({.name = QStringLiteral("Wash & Fold"), .price = 4000, .pricingType = QStringLiteral("per_kg"),
                .minCharge = 15000, .minWeight = 5});
    addService({.name = QStringLiteral("Full Load Wash"), .price = 18000,
                .pricingType = QStringLiteral("per_load")});
    addService({.name = QStringLiteral("Dry Clean Barong"), .price = 1234500, .pricingType = QStringLiteral("per_item"),
                .minCharge = 10000});
    struct Case {
        int width;
        int columns;
    };
    ServicesScreen *screen = show();
    for (const Case c : {Case{1000, 1}, Case{1040, 1}, Case{1280, 2}, Case{1600, 2}, Case{999, 1}, Case{500, 1},
                         Case{360, 1}}) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        ASSERT_EQ(screen->shownServiceIds().size(), 3);
        // Columns are counted as the distinct left edges of the cards within the screen.
        std::set<int> columns;
        for (const QString &id : screen->shownServiceIds()) {
            QWidget *shown = card(id);
            ASSERT_TRUE(shown);
            columns.insert(shown->mapTo(screen, QPoint(0, 0)).x());
            for (const char *part : {"serviceName", "servicePrice"}) {
                auto *label = shown->findChild<QLabel *>(QString::fromLatin1(part));
                ASSERT_TRUE(label);
                // A label is whole when its text's advance in its own font fits its content width;
                // 1234500 centavos gives the longest price here, ₱12,345.00.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << part << " \"" << label->text().toStdString() << "\" cut to " << label->width();
            }
        }
        EXPECT_EQ(int(columns.size()), c.columns);
    }
}

// The largest price a field takes widens nothing: the figures, the search
// field and the cards stay inside the page at every width, with enough
// services that the narrow page scrolls.
TEST_F(ServicesScreenTest, TheLargestPriceKeepsThePageInsideTheWindow)
{
    signIn();
    addService({.name = QStringLiteral("Comforter"), .price = 9999999999999, .pricingType = QStringLiteral("per_item"),
                .minCharge = 9999999999999, .minWeight = 5});
    // Fifteen services at the largest price fill one page. The average stays ₱99,999,999,999.99,
    // and the narrow page is long enough to scroll.
    for (int i = 0; i < 14; ++i)
        addService({.name = QStringLiteral("Wash %1").arg(i), .price = 9999999999999});
    ServicesScreen *screen = show();
    for (const int width : {1280, 1000, 999, 500, 360}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        EXPECT_EQ(screen->width(), width);
        QStringList parts = {QStringLiteral("servicesSummary"), QStringLiteral("servicesSearch"),
                             QStringLiteral("serviceStatCard")};
        for (const QString &id : screen->shownServiceIds())
            ASSERT_TRUE(card(id));
        // Checks every visible summary, search field, stat card and service card at this width.
        for (QWidget *w : screen->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (!w->isVisibleTo(screen) || !(parts.contains(name) || name == QStringLiteral("serviceCard")))
                continue;
            // Inside the part of the page that scrolls, or beside it: never past its right edge.
            const QWidget *viewport = w->parentWidget();
            // qt_scrollarea_viewport is the object name Qt gives a scroll area's viewport; the
            // walk stops at the nearest one.
            while (viewport && viewport->objectName() != QStringLiteral("qt_scrollarea_viewport"))
                viewport = viewport->parentWidget();
            ASSERT_TRUE(viewport);
            const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
            // QRect::right() is left + width - 1, so the last allowed pixel is the viewport's
            // width - 1.
            EXPECT_LE(at.right(), viewport->width() - 1) << name.toStdString() << " reaches " << at.right();
        }
        // The figure shows in full, wrapping between its digit groups
        // rather than asking its row for the width of the whole amount.
        auto *average = find<QLabel>(QStringLiteral("statAverage"));
        ASSERT_TRUE(average);
        const QString full = QString::fromUtf8("₱99,999,999,999.99");
        EXPECT_EQ(QString(average->text()).remove(QChar(0x200B)), full);
        // A minimum width below the advance of the full text shows that the label can wrap rather
        // than widen its row.
        EXPECT_LT(average->minimumSizeHint().width(), average->fontMetrics().horizontalAdvance(full));
        EXPECT_LE(average->mapTo(screen, QPoint(average->width(), 0)).x(), width);
    }
}

// An average up to ₱999,999.99 shows on one line, whole, at 1280 and 500 (it
// wrapped after its first comma); in a smaller font where its card is
// narrow, never below the smallest.
TEST_F(ServicesScreenTest, ASixFigureAverageStaysOnOneLine)
{
    signIn();
    // 99999999 centavos is the only price, so the average is ₱999,999.99.
    addService({.name = QStringLiteral("Comforter"), .price = 99999999, .pricingType = QStringLiteral("per_item")});
    show();
    for (const int width : {1280, 1000, 999, 500, 360}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        // Settles so the label fits itself to the new width before it is measured.
        settle();
        auto *average = find<FittedLabel>(QStringLiteral("statAverage"));
        ASSERT_TRUE(average);
        EXPECT_EQ(QString(average->text()).remove(QChar(0x200B)), QString::fromUtf8("₱999,999.99"));
        EXPECT_LE(average->fontMetrics().horizontalAdvance(average->text()), average->contentsRect().width());
        // A height under two line spacings means the amount takes one line.
        EXPECT_LT(average->height(), 2 * average->fontMetrics().lineSpacing()) << "one line";
        // The label may shrink its font to fit, but never below fontSize::small.
        EXPECT_GE(average->font().pixelSize(), fontSize::small);
    }
}

// A card's menu opens inside the window, even where the card's menu button
// sits at the window's right edge.
TEST_F(ServicesScreenTest, TheCardMenuOpensInsideTheWindow)
{
    signIn();
    const QString id = addService({.name = QStringLiteral("Wash & Fold")});
    show();
    // One screen is resized from narrow to wide, and the card's menu button is clicked at each
    // width.
    for (const int width : {360, 500, 1280}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }));
        ASSERT_TRUE(ScreenDriver::click(card(id)->findChild<QToolButton *>(QStringLiteral("serviceMenuButton"))));
        QMenu *menu = nullptr;
        // Takes the visible menu among any named serviceMenu, since menus from earlier widths may
        // still exist, hidden.
        ASSERT_TRUE(waitUntil([&] {
            for (QMenu *m : top()->findChildren<QMenu *>(QStringLiteral("serviceMenu")))
                if (m->isVisible())
                    menu = m;
            return menu != nullptr;
        }));
        EXPECT_TRUE(insideWindow(menu, &*navigator));
        // Closes the menu and settles before the next width.
        menu->close();
        settle();
    }
}

// Renaming the table makes every read of shop_services fail until it is renamed back. The error
// state names the failure and hides the add button. After the rename back, retry loads the list
// with its one service.
TEST_F(ServicesScreenTest, AFailedLoadSaysWhyAndRetries)
{
    signIn();
    const QString id = addService({.name = QStringLiteral("Wash")});
    // The list follows its table, so a failure is met when it is read.
    await(database().customSelect(QStringLiteral("ALTER TABLE shop_services RENAME TO shop_services_away")));
    // Hosted directly instead of through show(), which waits for loaded().
    auto *screen = host(new ServicesScreen(*container), 1280, 800);
    ASSERT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("servicesError")); }));
    EXPECT_TRUE(driver().findByText<QLabel>(QStringLiteral("Failed to load services")));
    EXPECT_TRUE(text(QStringLiteral("servicesErrorText")).contains(QStringLiteral("shop_services")));
    EXPECT_FALSE(driver().shows(QStringLiteral("addServiceFab")));

    await(database().customSelect(QStringLiteral("ALTER TABLE shop_services_away RENAME TO shop_services")));
    ASSERT_TRUE(driver().click(QStringLiteral("retryServices")));
    EXPECT_TRUE(waitUntil([&] { return screen->shownServiceIds() == QStringList{id}; }));
    EXPECT_TRUE(driver().shows(QStringLiteral("addServiceFab")));
}
