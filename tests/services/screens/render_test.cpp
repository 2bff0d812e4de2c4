// Draws the price list (empty and full) and the service sheet in both
// themes at 1280, 500 and 360 wide. The pictures go to QUORVANE_SHOTS_DIR
// when it is set.
#include "services_fixture.h"

#include "widgets/fitted_label.h"
#include "widgets/style/theme.h"

#include <QMenu>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Each test draws the same screen at several widths, rebuilding it for every look.
class ServicesRenderTest : public ServicesTest {
protected:
    // Restores the theme with Theme::apply(false) before the base teardown, since the looks switch
    // themes and the next test must not start in the last one drawn.
    void TearDown() override
    {
        Theme::apply(false);
        ServicesTest::TearDown();
    }

    // Drops any navigator left by the previous look, first popping to home and settling, so the
    // old screen is gone before a new one is shown at this look's width and a height of 800.
    // Waiting for the spinner to go means the picture shows loaded content.
    QWidget *showAt(const Look &look)
    {
        if (navigator) {
            navigator->popToHome();
            navigator.reset();
            settle();
        }
        show(look.width, 800);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return navigator.get();
    }

    // Sets the active branch to the first branch before adding, so the branch-bound comforter is
    // offered; the other services have no branch. The five types include "premium", which is
    // outside the known ones. Three orders, numbered N-1 to N-3 with claims C-1 to C-3, each sell
    // one service, in quantities 42, 12 and 7, so the most-availed panel has rows to draw.
    void stock()
    {
        container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
        addService({.name = QStringLiteral("Wash & Fold"), .price = 4000, .pricingType = QStringLiteral("per_kg"),
                    .minCharge = 15000, .minWeight = 5});
        addService({.name = QStringLiteral("Comforter (King Size, Heavy Duty)"), .price = 25000,
                    .pricingType = QStringLiteral("per_item"), .branch = branchIds[0]});
        addService({.name = QStringLiteral("Dry Clean Barong"), .price = 35000, .pricingType = QStringLiteral("fixed"),
                    .minCharge = 10000});
        addService({.name = QStringLiteral("Full Load Wash-Dry-Fold"), .price = 18000,
                    .pricingType = QStringLiteral("per_load")});
        addService({.name = QStringLiteral("Shoe Cleaning"), .price = 20000, .pricingType = QStringLiteral("premium")});
        int number = 0;
        for (const auto &[name, quantity] : std::vector<std::pair<QString, qint64>>{
                 {QStringLiteral("Wash & Fold"), 42}, {QStringLiteral("Comforter (King Size, Heavy Duty)"), 12},
                 {QStringLiteral("Dry Clean Barong"), 7}}) {
            ++number;
            const QString order = seeds.order(
                {.number = QStringLiteral("N-%1").arg(number), .claim = QStringLiteral("C-%1").arg(number), .business = business});
            seeds.orderService(order, name, QStringLiteral("per_kg"), quantity, 100);
        }
    }
};

} // namespace

TEST_F(ServicesRenderTest, EmptyPriceList)
{
    signIn();
    renderLooks(QStringLiteral("services_empty"), [&](const Look &look) { return showAt(look); }, {}, {360});
}

// The shot waits for a most-availed row, which can appear after the list itself.
TEST_F(ServicesRenderTest, PriceList)
{
    signIn();
    stock();
    renderLooks(
        QStringLiteral("services"),
        [&](const Look &look) {
            QWidget *window = showAt(look);
            EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("mostAvailedRow")); }));
            return window;
        },
        {}, {360});
}

// The largest price a field takes, in the figures, on a card and as a
// minimum charge: the page keeps to the window.
TEST_F(ServicesRenderTest, PriceListOfTheLargestPrice)
{
    signIn();
    // 9999999999999 centavos is ₱99,999,999,999.99, used as the price and the minimum charge at
    // once.
    addService({.name = QStringLiteral("Comforter (King Size, Heavy Duty)"), .price = 9999999999999,
                .pricingType = QStringLiteral("per_item"), .minCharge = 9999999999999, .minWeight = 5});
    renderLooks(QStringLiteral("services_largest_price"), [&](const Look &look) { return showAt(look); }, {}, {360});
}

// An average of six figures on one line in its card.
TEST_F(ServicesRenderTest, PriceListOfASixFigureAverage)
{
    signIn();
    // 99999999 centavos is ₱999,999.99, the one service's price and so also the average.
    addService({.name = QStringLiteral("Comforter"), .price = 99999999, .pricingType = QStringLiteral("per_item")});
    renderLooks(
        QStringLiteral("services_six_figures"),
        [&](const Look &look) {
            QWidget *window = showAt(look);
            // Measures only once the picture stops changing, while the label may still be fitting
            // its font.
            waitForStillPicture(window);
            auto *figure = window->findChild<FittedLabel *>(QStringLiteral("statAverage"));
            EXPECT_TRUE(figure && figure->isVisibleTo(window));
            if (figure) {
                // Its digit groups may break, past the smallest font only.
                EXPECT_EQ(QString(figure->text()).remove(QChar(0x200B)), QString::fromUtf8("₱999,999.99"));
                // shownText differs from text when the label elides, so equality means the amount
                // shows whole.
                EXPECT_EQ(figure->shownText(), figure->text()) << "whole, with no ellipsis";
                const QFontMetrics metrics(figure->font());
                // Measured with the label's own font, the text must fit the content width, which a
                // wrapped or cut amount would not.
                EXPECT_LE(metrics.horizontalAdvance(figure->text()), figure->contentsRect().width()) << "on one line";
                EXPECT_LE(metrics.height(), figure->contentsRect().height());
            }
            return window;
        },
        {}, {360});
}

TEST_F(ServicesRenderTest, ServiceSheet)
{
    signIn();
    stock();
    renderLooks(
        QStringLiteral("service_sheet"),
        [&](const Look &look) -> QWidget * {
            QWidget *window = showAt(look);
            // Takes the first stored row and clicks its card to open the sheet; if the card never
            // appears, the look returns nullptr.
            const QString id = services().front().id;
            if (!waitUntil([&] { return card(id) != nullptr; }))
                return nullptr;
            ScreenDriver::click(card(id));
            return window;
        },
        {}, {360});
}

// A name of 300 characters, with spaces and without, wraps inside the delete
// confirmation, whose buttons stay in sight.
TEST_F(ServicesRenderTest, DeleteConfirmationOfALongName)
{
    signIn();
    struct Case {
        const char *name;
        QString serviceName;
    };
    // Repeats the 14-character phrase "Wash Dry Fold " until there are at least 300 characters (22
    // times, 308), then cuts the result to exactly 300.
    QString spaced;
    while (spaced.size() < 300)
        spaced += QStringLiteral("Wash Dry Fold ");
    for (const Case &c : {Case{"spaced", spaced.left(300)}, Case{"one_word", QString(300, QLatin1Char('W'))}}) {
        SCOPED_TRACE(c.name);
        // Removes every service with raw SQL, so each case's pictures show only its own long name.
        for (const auto &service : services())
            await(database().customSelect(QStringLiteral("DELETE FROM shop_services WHERE id = '%1'").arg(service.id)));
        const QString id = addService({.name = c.serviceName});
        renderLooks(
            QStringLiteral("service_delete_") + QString::fromLatin1(c.name),
            [&](const Look &look) -> QWidget * {
                QWidget *window = showAt(look);
                if (!waitUntil([&] { return card(id) != nullptr; }))
                    return nullptr;
                auto *menu = card(id)->findChild<QToolButton *>(QStringLiteral("serviceMenuButton"));
                if (!menu)
                    return nullptr;
                if (!ScreenDriver::click(menu))
                    return nullptr;
                auto *popup = window->findChild<QMenu *>(QStringLiteral("serviceMenu"));
                if (!popup)
                    return nullptr;
                // Picks the delete entry by its data value "delete", not by the text it shows.
                for (QAction *action : popup->actions()) {
                    if (action->data().toString() == QStringLiteral("delete"))
                        action->trigger();
                }
                // Closes the menu and settles, so the confirmation dialog can open before the
                // wait.
                popup->close();
                settle();
                if (!waitUntil([&] { return driver().inDialog(QStringLiteral("deleteServiceDialog")) != nullptr; }))
                    return nullptr;
                return window;
            },
            {}, {360});
    }
}
