// The figures of the business and of a branch, read from the database.
#include "analytics/analytics_fixture.h"

#include "core/constants/enums.h"

using namespace qv;
using namespace qv::test;
using analytics::BranchSales;
using analytics::NamedFigures;

namespace {

// Wednesday 4 March 2026, 10:00.
const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));

// Name of the cancelled status, in the form the orders' status field stores.
QString cancelled() { return enumName(OrderStatus::cancelled); }

TEST_F(AnalyticsTest, OnlyCountedOrdersAndTheirLinesCount)
{
    ScopedClock clock(now);
    signIn();
    // Dated 09:00, one hour before the clock, so it falls in hour 9 of today.
    const QString kept = sale({.at = now.addSecs(-3600), .total = 100});
    service(kept, "Wash", 3);
    addOn(kept, "Soap", 3);
    // Both orders are dated now, but their totals of 900 and 700 and all their lines appear in no
    // figure.
    for (const Sale &gone : {Sale{.at = now, .total = 900, .status = cancelled()},
                             Sale{.at = now, .total = 700, .deleted = true}}) {
        const QString order = sale(gone);
        service(order, "Wash");
        service(order, "Dry Clean");
        addOn(order, "Soap", 10);
        addOn(order, "Bleach");
    }

    const AnalyticsData data = businessFigures();
    EXPECT_EQ(data.todaySales, 100);
    EXPECT_EQ(data.weekSales, 100);
    EXPECT_EQ(data.monthSales, 100);
    // The kept sale at 09:00 puts its 100 in hour slot 9.
    EXPECT_EQ(data.hourlySales[9], 100);
    // A service line counts once whatever its quantity; an add-on by its quantity.
    EXPECT_EQ(data.topServices, (NamedFigures{{"Wash", 1}}));
    EXPECT_EQ(data.topProducts, (NamedFigures{{"Soap", 3}}));
    // The single default branch holds just the kept order.
    EXPECT_EQ(data.branchStats.front().orderCount, 1);
}

TEST_F(AnalyticsTest, BranchesAreTheLiveOnesInStoredOrderWithAllTimeFigures)
{
    ScopedClock clock(now);
    signIn(2);
    // Its 8 counts toward today's business total, but the branch gets no entry in `branchStats`.
    const QString closed = addBranch(business, QStringLiteral("Closed"), true);
    const QString other = addBranch(QStringLiteral("elsewhere"), QStringLiteral("Far"));
    sale({.at = now, .total = 100, .branch = branchIds[0]});
    sale({.at = QDateTime(QDate(2024, 1, 5), QTime(9, 0)), .total = 40, .branch = branchIds[0]});
    sale({.at = now, .total = 20, .branch = QString()});
    sale({.at = now, .total = 8, .branch = closed});
    sale({.at = now, .total = 5000, .branch = branchIds[0], .status = cancelled()});
    // An order of another business, which counts in no figure here.
    seeds.order({.branch = other, .total = 3000, .createdAt = now, .business = QStringLiteral("elsewhere")});

    const AnalyticsData data = businessFigures();
    // Branch A sums all time: 100 today plus 40 from 2024, over 2 orders; the cancelled 5000 is
    // left out. Branch B is listed with zeros.
    EXPECT_EQ(data.branchStats, (std::vector<BranchSales>{{branchIds[0], "Branch A", 140, 2}, {branchIds[1], "Branch B", 0, 0}}));
    // Orders of no branch or a closed one still count for the business.
    EXPECT_EQ(data.todaySales, 128);
    EXPECT_EQ(data.monthSales, 128);
}

TEST_F(AnalyticsTest, FixedListsAndTheLastSixMonths)
{
    ScopedClock clock(now);
    signIn(1);
    // The six months end in March, so they run from October; its first second counts, and the sale
    // one second earlier counts nowhere.
    sale({.at = QDateTime(QDate(2025, 10, 1), QTime(0, 0)), .total = 300});
    sale({.at = QDateTime(QDate(2025, 9, 30), QTime(23, 59, 59)), .total = 999});
    sale({.at = QDateTime(QDate(2026, 1, 15), QTime(12, 0)), .total = 50});

    const AnalyticsData data = businessFigures();
    EXPECT_EQ(data.monthlySales, (NamedFigures{{"Oct", 300}, {"Nov", 0}, {"Dec", 0}, {"Jan", 50}, {"Feb", 0}, {"Mar", 0}}));
    EXPECT_EQ(data.weekDayLabels, (QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    std::vector<QRgb> palette;
    for (const QColor &c : data.branchColors)
        palette.push_back(c.rgba());
    // The branch colours are a fixed list of six, compared as ARGB values.
    EXPECT_EQ(palette, (std::vector<QRgb>{0xFF4A90D9, 0xFFFF5252, 0xFF009688, 0xFFFF9800, 0xFF9C27B0, 0xFF3F51B5}));
    // One slot per day of a 31-day month and one per hour of the day.
    EXPECT_EQ(data.dailySales.size(), 31u);
    EXPECT_EQ(data.hourlySales.size(), 24u);
}

TEST_F(AnalyticsTest, TopListsRankBySizeWithTiesInTheOrderMet)
{
    ScopedClock clock(now);
    signIn(1);
    // These sales are dated now, 40 days back and 400 days back, and all of them feed the top
    // lists.
    const QString first = sale({.at = now});
    for (const char *name : {"Fabcon", "Zonrox", "Ariel", "Downy", "Tide"})
        addOn(first, name, 2);
    const QString second = sale({.at = now.addDays(-40)});
    addOn(second, "Breeze", 2);
    addOn(second, "Ariel", 1);
    for (const char *name : {"Press", "Wash", "Dry"})
        service(second, name);
    const QString third = sale({.at = now.addDays(-400)});
    service(third, "Wash", 6);
    service(third, "Dry");
    service(third, "Wash");

    const AnalyticsData data = businessFigures();
    // Ariel 2 + 1 = 3 leads. Fabcon, Zonrox, Downy, Tide and Breeze tie at 2 and keep the order
    // they were met in. The list holds five, so Breeze, met last, is cut.
    EXPECT_EQ(data.topProducts,
              (NamedFigures{{"Ariel", 3}, {"Fabcon", 2}, {"Zonrox", 2}, {"Downy", 2}, {"Tide", 2}}));
    // Wash: one line in the second order and two in the third = 3, with its quantity of 6 counted
    // once. Dry has 2, Press 1.
    EXPECT_EQ(data.topServices, (NamedFigures{{"Wash", 3}, {"Dry", 2}, {"Press", 1}}));
}

TEST_F(AnalyticsTest, NamesAreMetInTheOrdersThatCount)
{
    ScopedClock clock(now);
    signIn(1);
    // The first lines of "Dry" and "Ariel" belong to a cancelled order.
    const QString dropped = sale({.at = now, .status = cancelled()});
    service(dropped, "Dry");
    addOn(dropped, "Ariel", 4);
    const QString kept = sale({.at = now});
    service(kept, "Wash");
    service(kept, "Dry");
    addOn(kept, "Tide", 2);
    addOn(kept, "Ariel", 2);
    const QString onlyDropped = sale({.at = now, .deleted = true});
    service(onlyDropped, "Iron");

    const AnalyticsData data = businessFigures();
    // Wash comes before Dry because the kept order lists it first; the cancelled order's earlier
    // Dry line does not set the order.
    EXPECT_EQ(data.topServices, (NamedFigures{{"Wash", 1}, {"Dry", 1}}));
    // Tide comes before Ariel for the same reason, and the Iron line of the deleted order appears
    // nowhere.
    EXPECT_EQ(data.topProducts, (NamedFigures{{"Tide", 2}, {"Ariel", 2}}));
}

TEST_F(AnalyticsTest, LinesWhoseOrderIsNotInTheFileCountInNoList)
{
    ScopedClock clock(now);
    signIn(2);
    // Lines can arrive before their order, or stay after it is gone; these
    // are the first lines of "Dry" and "Ariel".
    const QString missing = QStringLiteral("order-not-here");
    // Lines of an order id that has no order row.
    service(missing, "Dry");
    addOn(missing, "Ariel", 4);
    service(missing, "Iron");
    const QString kept = sale({.at = now});
    service(kept, "Wash");
    service(kept, "Dry");
    addOn(kept, "Tide", 2);
    addOn(kept, "Ariel", 2);
    for (int i = 0; i < 2; ++i) {
        const QString other = sale({.at = now, .branch = branchIds[1]});
        service(other, "Press");
        addOn(other, "Downy");
    }

    const AnalyticsData data = businessFigures();
    EXPECT_EQ(data.topServices, (NamedFigures{{"Press", 2}, {"Wash", 1}, {"Dry", 1}}));
    // Downy counts 1 in each of the two orders, making 2. It ties with Tide and Ariel but is met
    // after them.
    EXPECT_EQ(data.topProducts, (NamedFigures{{"Tide", 2}, {"Ariel", 2}, {"Downy", 2}}));
    // The first branch holds few of the lines' orders, the second most.
    const struct {
        QString branch;
        NamedFigures services;
        NamedFigures products;
    } branches[] = {
        {branchIds[0], {{"Wash", 1}, {"Dry", 1}}, {{"Tide", 2}, {"Ariel", 2}}},
        {branchIds[1], {{"Press", 2}}, {{"Downy", 2}}},
    };
    // Each branch's lists hold only the lines of its own orders; the lines without an order appear
    // in neither.
    for (const auto &b : branches) {
        const BranchAnalyticsData branch = branchFigures(b.branch);
        EXPECT_EQ(branch.topServices, b.services) << b.branch.toStdString();
        EXPECT_EQ(branch.topProducts, b.products) << b.branch.toStdString();
    }
}

TEST_F(AnalyticsTest, ABranchOfEveryOrderLeavesOutWhatDoesNotCount)
{
    // One branch holds every order: its lists are the business's, less the
    // lines of cancelled and deleted orders, met in the orders that count.
    ScopedClock clock(now);
    signIn(1);
    const QString dropped = sale({.at = now, .status = cancelled()});
    service(dropped, "Dry");
    addOn(dropped, "Ariel", 4);
    const QString kept = sale({.at = now});
    service(kept, "Wash");
    service(kept, "Dry");
    addOn(kept, "Tide", 2);
    addOn(kept, "Ariel", 2);
    const QString gone = sale({.at = now, .deleted = true});
    service(gone, "Iron");
    addOn(gone, "Tide", 9);

    const BranchAnalyticsData branch = branchFigures(branchIds[0]);
    EXPECT_EQ(branch.topServices, (NamedFigures{{"Wash", 1}, {"Dry", 1}}));
    EXPECT_EQ(branch.topProducts, (NamedFigures{{"Tide", 2}, {"Ariel", 2}}));
    // Only the kept order counts; the cancelled and deleted orders are left out.
    EXPECT_EQ(branch.orderCount, 1);
}

TEST_F(AnalyticsTest, ABranchMeetsNamesInItsOwnCountedOrders)
{
    // The first lines of "Dry" and "Ariel" belong to another branch's order,
    // the next to a cancelled, a deleted and a missing order of this one;
    // the branch holds most of the lines' orders, so it is tallied as the
    // business is, and its ties are met in its own counted orders.
    ScopedClock clock(now);
    signIn(2);
    const QString elsewhere = sale({.at = now, .branch = branchIds[1]});
    service(elsewhere, "Dry");
    addOn(elsewhere, "Ariel", 2);
    for (const Sale &gone : {Sale{.at = now, .status = cancelled()}, Sale{.at = now, .deleted = true}}) {
        const QString order = sale(gone);
        service(order, "Dry");
        addOn(order, "Ariel", 2);
    }
    service(QStringLiteral("order-not-here"), "Dry");
    addOn(QStringLiteral("order-not-here"), "Ariel", 2);
    const QString first = sale({.at = now});
    service(first, "Wash");
    addOn(first, "Tide", 2);
    const QString second = sale({.at = now});
    service(second, "Dry");
    addOn(second, "Ariel", 2);
    for (int i = 0; i < 3; ++i)
        service(sale({.at = now.addDays(-400)}), "Press");

    const BranchAnalyticsData branch = branchFigures(branchIds[0]);
    EXPECT_EQ(branch.topServices, (NamedFigures{{"Press", 3}, {"Wash", 1}, {"Dry", 1}}));
    EXPECT_EQ(branch.topProducts, (NamedFigures{{"Tide", 2}, {"Ariel", 2}}));
    // 5 = the two sales of today plus the three Press sales from 400 days back; the cancelled and
    // deleted orders are not counted.
    EXPECT_EQ(branch.orderCount, 5);
    const AnalyticsData business = businessFigures();
    // For the business: Press 3, then Dry 2 from the other branch and this one, then Wash 1. Ariel
    // is 2 + 2 = 4.
    EXPECT_EQ(business.topServices, (NamedFigures{{"Press", 3}, {"Dry", 2}, {"Wash", 1}}));
    EXPECT_EQ(business.topProducts, (NamedFigures{{"Ariel", 4}, {"Tide", 2}}));
    // The business's today total is this branch's plus the other branch's, whose single sale is
    // today.
    EXPECT_EQ(business.todaySales, branch.todaySales + business.branchStats.at(1).totalSales);
}

TEST_F(AnalyticsTest, BranchFiguresCoverThatBranchOnly)
{
    ScopedClock clock(now);
    signIn(2);
    const QString today = sale({.at = now.addSecs(-1800), .total = 100});
    service(today, "Wash", 3);
    addOn(today, "Soap", 3);
    sale({.at = now.addDays(-2), .total = 20});                                   // Monday
    sale({.at = QDateTime(QDate(2026, 3, 1), QTime(8, 0)), .total = 7});          // last Sunday
    sale({.at = QDateTime(QDate(2025, 6, 1), QTime(8, 0)), .total = 4});          // long ago
    // Stamped ahead: today, this week and this month, on its own day number.
    sale({.at = QDateTime(QDate(2026, 4, 30), QTime(8, 0)), .total = 1});
    const QString dropped = sale({.at = now, .total = 500, .status = cancelled()});
    service(dropped, "Iron");
    const QString elsewhere = sale({.at = now, .total = 900, .branch = branchIds[1]});
    service(elsewhere, "Wash");
    addOn(elsewhere, "Soap", 5);

    const BranchAnalyticsData data = branchFigures(branchIds[0]);
    // 100 plus the sale dated 30 April = 101.
    EXPECT_EQ(data.todaySales, 101);
    // Monday 20 + today 100 + 1 = 121; Sunday 1 March is before this Monday.
    EXPECT_EQ(data.weekSales, 121);
    // 100 + 20 + 7 + 1 = 128; the 2025 sale falls outside the month.
    EXPECT_EQ(data.monthSales, 128);
    // The five non-cancelled sales of this branch, from every date.
    EXPECT_EQ(data.orderCount, 5);
    // Monday first: Monday 20, Wednesday 100, and the 30 April sale, a Thursday, 1.
    EXPECT_EQ(data.weeklySales, (std::vector<qint64>{20, 0, 100, 1, 0, 0, 0}));
    EXPECT_EQ(data.hourlySales[8], 1);
    EXPECT_EQ(data.hourlySales[9], 100);
    EXPECT_EQ(data.dailySales[0], 7);
    // Slot 0 holds day 1 (the Sunday's 7) and slot 29 holds day 30 (the 30 April sale).
    EXPECT_EQ(data.dailySales[29], 1);
    EXPECT_EQ(data.topServices, (NamedFigures{{"Wash", 1}}));
    EXPECT_EQ(data.topProducts, (NamedFigures{{"Soap", 3}}));

    // A branch id with no orders gives zero totals, 24 zero hours and empty lists.
    const BranchAnalyticsData quiet = branchFigures(QStringLiteral("no-such-branch"));
    EXPECT_EQ(quiet.orderCount, 0);
    EXPECT_EQ(quiet.monthSales, 0);
    EXPECT_EQ(quiet.hourlySales, std::vector<qint64>(24, 0));
    EXPECT_TRUE(quiet.topServices.empty() && quiet.topProducts.empty());
}

} // namespace
