// The analytics screens as the owner sees them, and the way from a branch
// card to that branch's analytics.
#include "analytics/analytics_fixture.h"

#include "core/utils/money_utils.h"
#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/branch_analytics_screen.h"
#include "widgets/app_bar.h"

#include <QTabBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Wednesday 4 March 2026, 10:00.
const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));

class AnalyticsScreenTest : public AnalyticsTest {
protected:
    // trendCard only appears once the figures are read, so the returned screen is already filled.
    AnalyticsScreen *showAnalytics(int width = 1280)
    {
        auto *screen = host(new AnalyticsScreen(*container), width, 900);
        EXPECT_TRUE(waitUntil([&] { return screen->trendCard() != nullptr; }));
        return screen;
    }

    // The shown labels named `name` on the page on top, in layout order.
    QStringList texts(const QString &name) const
    {
        QStringList out;
        // findChildren keeps layout order; labels hidden within the page are skipped.
        for (QLabel *label : top()->findChildren<QLabel *>(name))
            if (label->isVisibleTo(top()))
                out << label->text();
        return out;
    }

    // Gives an empty string when the card or the label is absent, so the check fails on the text.
    QString text(const QString &card, const QString &label) const
    {
        QWidget *box = top()->findChild<QWidget *>(card);
        QLabel *found = box ? box->findChild<QLabel *>(label) : nullptr;
        return found ? found->text() : QString();
    }

    std::vector<QPushButton *> branchCards() const
    {
        std::vector<QPushButton *> cards;
        for (auto *card : top()->findChildren<QPushButton *>(QStringLiteral("branchAnalyticsCard")))
            cards.push_back(card);
        return cards;
    }

    // The fraction of each BarTrack in the card, in findChildren order.
    std::vector<double> barsOf(const QString &card) const
    {
        std::vector<double> out;
        for (auto *bar : top()->findChild<QWidget *>(card)->findChildren<BarTrack *>())
            out.push_back(bar->fraction());
        return out;
    }
};

// One sale today on the second branch (150000) and one in December 2025 on the first (600000), so
// today, week and month all show only 150000.
TEST_F(AnalyticsScreenTest, ShowsTheBusinessFigures)
{
    ScopedClock clock(now);
    signIn(2);
    const QString order = sale({.at = now, .total = 150000, .branch = branchIds[1]});
    addOn(order, "Ariel", 12);
    addOn(order, "Downy", 3);
    service(order, "Wash & Fold", 3);
    sale({.at = QDateTime(QDate(2025, 12, 2), QTime(9, 0)), .total = 600000});
    showAnalytics();

    EXPECT_EQ(text("todayCard", "figureValue"), MoneyUtils::format(150000));
    EXPECT_EQ(text("weekCard", "figureValue"), MoneyUtils::format(150000));
    EXPECT_EQ(text("monthCard", "figureValue"), MoneyUtils::format(150000));
    EXPECT_FALSE(top()->findChild<SideBySide *>()->stacked());
    // The first six bar labels are the months. December's 600000 is the largest and fills its
    // track, and March's 150000 is a quarter of it.
    EXPECT_EQ(texts("barLabel").mid(0, 6), (QStringList{"Oct", "Nov", "Dec", "Jan", "Feb", "Mar"}));
    // Dec is the largest month and fills its track; March a quarter of it.
    EXPECT_EQ(barsOf("monthlyCard"), (std::vector<double>{0, 0, 1, 0, 0, 0.25}));
    // Ariel's 12 beats Downy's 3. The service shows 1 time for a line of quantity 3, so services
    // count lines, not quantities.
    EXPECT_EQ(text("topProductsList", "rankedValue"), "12 pcs");
    EXPECT_EQ(text("topServicesList", "rankedValue"), "1 times");
    EXPECT_EQ(texts("branchCardName"), (QStringList{"Branch A", "Branch B"}));
    // Each branch has exactly one order. The branch bars run Business 150000, A 600000, B 150000
    // against 600000: 0.25, 1, 0.25.
    EXPECT_EQ(texts("branchCardOrders"), (QStringList{"1 Orders", "1 Orders"}));
    // The Business row sets this month against the branches' all-time totals.
    EXPECT_EQ(barsOf("branchBarsCard"), (std::vector<double>{0.25, 1, 0.25}));
}

// Only the second branch's sale counts on its screen: 1 order and 2500 today, not 999. Its ranked
// values carry no space, and its services count one time per line.
TEST_F(AnalyticsScreenTest, ABranchCardOpensThatBranchsAnalytics)
{
    ScopedClock clock(now);
    signIn(2);
    const QString order = sale({.at = now, .total = 2500, .branch = branchIds[1]});
    addOn(order, "Ariel", 12);
    service(order, "Wash", 3);
    service(order, "Dry");
    sale({.at = now, .total = 999, .branch = branchIds[0]});
    showAnalytics();

    // Clicking the second card pushes that branch's screen on top of the navigator.
    click(branchCards().at(1));
    auto *branch = qobject_cast<BranchAnalyticsScreen *>(top());
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->branchId(), branchIds[1]);
    EXPECT_EQ(top()->findChild<AppBar *>()->title(), "Branch B Analytics");
    ASSERT_TRUE(waitUntil([&] { return branch->trendCard() != nullptr; }));
    EXPECT_EQ(text("ordersCard", "figureValue"), "1");
    EXPECT_EQ(text("todayCard", "figureValue"), MoneyUtils::format(2500));
    EXPECT_EQ(texts("rankedValue"), (QStringList{"1times", "1times", "12pcs"}));
    EXPECT_EQ(texts("sectionTitle"), (QStringList{"SALES TRENDS", "TOP SERVICES (BRANCH)", "TOP PRODUCTS (BRANCH)"}));
}

// An empty branch makes a sale with no branch. A width of 500 is narrow enough to stack the two
// lists.
TEST_F(AnalyticsScreenTest, WithoutBranchesOrLinesTheEmptyTextsShow)
{
    ScopedClock clock(now);
    signIn(0);
    sale({.at = now, .total = 500, .branch = QString()});
    showAnalytics(500);

    EXPECT_EQ(texts("noBranchesFound"), QStringList{"No branches found."});
    EXPECT_EQ(texts("rankedEmpty"), (QStringList{"No data available yet.", "No data available yet."}));
    // Too narrow for two lists side by side: one above the other.
    EXPECT_TRUE(top()->findChild<SideBySide *>()->stacked());
    // Only the Business row, against a scale of 1: its bar fills the track.
    EXPECT_EQ(barsOf("branchBarsCard"), std::vector<double>{1});
}

// Seven branches over six accents: the seventh card takes the first accent again.
TEST_F(AnalyticsScreenTest, TheSeventhBranchTakesTheFirstColourAgain)
{
    ScopedClock clock(now);
    signIn(7);
    showAnalytics();
    const std::vector<QPushButton *> cards = branchCards();
    ASSERT_EQ(cards.size(), 7u);
    QStringList accents;
    for (QPushButton *card : cards)
        accents << card->property("accent").toString();
    EXPECT_EQ(accents, (QStringList{"seed", "redAccent", "teal", "orange", "purple", "indigo", "seed"}));
}

// The tabs are hourly (24 points), weekly (7) and March's daily (31). The last labelled index is
// 21h, Sun and day 31. After the loop the daily tab is shown, and 4 March is index 3, holding the
// 700 sale.
TEST_F(AnalyticsScreenTest, EachTrendTabDrawsItsSeries)
{
    ScopedClock clock(now);
    signIn(1);
    sale({.at = now, .total = 700});
    AnalyticsScreen *screen = showAnalytics();
    TrendCard *trend = screen->trendCard();
    const struct {
        int tab;
        int points;
        QString firstLabel;
        double lastLabelled;
    } tabs[] = {{0, 24, "0h", 21}, {1, 7, "Mon", 6}, {2, 31, "1", 30}};
    for (const auto &t : tabs) {
        trend->tabBar()->setCurrentIndex(t.tab);
        const LineChartPainter &chart = trend->chartView()->chart();
        EXPECT_EQ(int(chart.values.size()), t.points);
        EXPECT_EQ(chart.labels.front(), t.firstLabel);
        EXPECT_FALSE(chart.labels.at(qsizetype(t.lastLabelled)).isEmpty());
        EXPECT_EQ(chart.lineColor.alpha(), 255);
        EXPECT_NEAR(chart.fillColor.alphaF(), 0.15, 0.01);
        EXPECT_EQ(screen->trendTab(), t.tab);
    }
    EXPECT_EQ(trend->chartView()->chart().values[3], 700);
}

} // namespace
