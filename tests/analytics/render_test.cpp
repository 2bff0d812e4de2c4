// Draws the business and branch analytics, full and empty, in both themes
// at 1280, 500 and 360 wide. The pictures go to QUORVANE_SHOTS_DIR when set.
#include "analytics/analytics_fixture.h"

#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/branch_analytics_screen.h"
#include "support/screen_looks.h"
#include "widgets/style/theme.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// One fixed time for every shot, so the buckets and pictures match from run to run.
const QDateTime now(QDate(2026, 3, 4), QTime(15, 0));

class AnalyticsRenderTest : public AnalyticsTest {
protected:
    // The light theme is put back before the base teardown, so a dark look cannot carry into the
    // next test.
    void TearDown() override
    {
        Theme::apply(false);
        AnalyticsTest::TearDown();
    }

    // Three branches, the first renamed to a long name. Sale i goes back (i * 7 % 60) hours and
    // then 0, 9 or 18 days, with branches and totals taken in turn. Five more sales fall in each
    // of the five previous months, all on the second branch.
    void seedShop()
    {
        signIn(3);
        await(database().customSelect(QStringLiteral("UPDATE branches SET name = ?1 WHERE id = ?2"),
                                      {QStringLiteral("Main Branch on Rizal Avenue near the Market"), branchIds[0]}));
        const qint64 totals[] = {125000, 48000, 9900000, 31000, 76050, 15500, 230000};
        for (int i = 0; i < 40; ++i) {
            const QString order =
                sale({.at = now.addSecs(-3600 * (i * 7 % 60)).addDays(-(i % 3) * 9),
                      .total = totals[i % 7],
                      .branch = branchIds[std::size_t(i % 3)]});
            service(order, i % 2 ? QStringLiteral("Wash, Dry & Fold (Premium Detergent)") : QStringLiteral("Dry Clean"));
            addOn(order, i % 3 ? QStringLiteral("Fabric Conditioner") : QStringLiteral("Ariel"), 1 + i % 4);
        }
        for (int m = 1; m < 6; ++m)
            sale({.at = now.addMonths(-m), .total = 1500000 * m, .branch = branchIds[1]});
    }

    // For each look, a new screen is built and hosted at the look's width and 1750 high; ready
    // decides when the picture may be taken.
    void shoot(const QString &name, const std::function<QWidget *(const Look &)> &make,
               const std::function<bool()> &ready)
    {
        renderScreenLooks(
            navigator, name, [&](const Look &look) { host(make(look), look.width, 1750); }, ready);
    }

    // Ready once the spinner is gone and a widget named trendCard exists on the page on top.
    bool shown()
    {
        return waitUntil([&] { return !showsSpinner(navigator.get()) && top()->findChild<QWidget *>("trendCard"); });
    }
};

TEST_F(AnalyticsRenderTest, BusinessAndBranch)
{
    ScopedClock clock(now);
    seedShop();
    shoot(QStringLiteral("analytics"), [&](const Look &) { return new AnalyticsScreen(*container); },
          [&] { return shown(); });
    shoot(QStringLiteral("analytics_branch"),
          [&](const Look &) {
              return new BranchAnalyticsScreen(*container, branchIds[0],
                                               QStringLiteral("Main Branch on Rizal Avenue near the Market"));
          },
          [&] { return shown(); });
}

// No branches at all; the branch screen gets the id "none".
TEST_F(AnalyticsRenderTest, NothingYet)
{
    ScopedClock clock(now);
    signIn(0);
    shoot(QStringLiteral("analytics_empty"), [&](const Look &) { return new AnalyticsScreen(*container); },
          [&] { return shown(); });
    shoot(QStringLiteral("analytics_branch_empty"),
          [&](const Look &) { return new BranchAnalyticsScreen(*container, QStringLiteral("none"), QStringLiteral("Annex")); },
          [&] { return shown(); });
}

} // namespace
