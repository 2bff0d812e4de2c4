// The period figures over one small shop: two branches, orders at the edges
// of a month, payments on old, deleted and other branches' orders, voided
// and deleted expenses.
#include "reports_fixture.h"

#include <QSignalSpy>

using namespace qv;
using namespace qv::test;

namespace {

class ReportFiguresTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        const QString cash = method(PaymentMethod::cash);
        sale({.id = "a1", .status = status(OrderStatus::completed), .total = 10000, .at = on(3, 1, 0)});
        sale({.id = "a2", .status = status(OrderStatus::received), .total = 20000, .balance = 5000, .at = on(3, 10)});
        sale({.id = "a3", .status = status(OrderStatus::cancelled), .total = 7000, .balance = 7000, .at = on(3, 12)});
        sale({.id = "a4", .status = status(OrderStatus::ready), .total = 30000, .at = on(4, 1, 0)});
        sale({.id = "a5", .status = status(OrderStatus::completed), .total = 50000, .balance = 2500, .at = on(2, 2)});
        sale({.id = "a6", .total = 9000, .at = on(3, 15), .deleted = true});
        sale({.id = "b1", .branch = 1, .status = status(OrderStatus::completed), .total = 40000, .balance = 1000,
              .at = on(3, 6)});
        pay("a1", 10000, cash, on(3, 5));
        pay("a2", 15000, method(PaymentMethod::gcash), on(3, 10));
        pay("a5", 2000, method(PaymentMethod::maya), on(3, 3)); // an old order paid this month
        pay("b1", 39000, cash, on(3, 6));
        pay("a6", 9000, cash, on(3, 15)); // a deleted order
        pay("a1", 500, method(PaymentMethod::bankTransfer), on(3, 20));
        pay("a2", 100, cash, on(2, 28, 23, 59));
        pay("a2", 100, QStringLiteral("Cash"), on(3, 21)); // not "cash": case matters
        spend({.amount = 3000, .at = on(3, 7)});
        spend({.amount = 1000, .at = on(3, 7), .voided = true});
        spend({.amount = 1000, .at = on(3, 7), .deleted = true});
        spend({.branch = 1, .amount = 4000, .at = on(3, 8)});
        spend({.amount = 2000, .at = on(4, 1, 0)});
    }

    DailyReportData figures(const ReportPeriod &period) { return settledValue(dailyReportProvider(period)); }
};

} // namespace

TEST_F(ReportFiguresTest, PeriodFiguresByBranchAndForTheWholeBusiness)
{
    struct Case {
        const char *what;
        int branch; // -1: none active
        ReportPeriod period;
        DailyReportData expected;
    };
    const std::vector<Case> cases{
        // Start included, end excluded; receivables of every date, cancelled left out; the
        // old order's payment counts, the deleted and other branch's do not.
        {"March, branch A", 0, monthOf(3),
         {.grossSales = 30000, .orderCount = 3, .totalCollected = 27600, .cashCollected = 10000,
          .gcashCollected = 15000, .mayaCollected = 2000, .otherCollected = 600, .totalExpenses = 3000,
          .netProfit = 27000, .receivables = 7500, .completedCount = 1, .pendingCount = 1, .cancelledCount = 1}},
        // Without a branch, payments count whatever their order, deleted ones too.
        {"March, whole business", -1, monthOf(3),
         {.grossSales = 70000, .orderCount = 4, .totalCollected = 75600, .cashCollected = 58000,
          .gcashCollected = 15000, .mayaCollected = 2000, .otherCollected = 600, .totalExpenses = 7000,
          .netProfit = 63000, .receivables = 8500, .completedCount = 2, .pendingCount = 1, .cancelledCount = 1}},
        // The order and expense at March's end open April.
        {"April, branch A", 0, monthOf(4),
         {.grossSales = 30000, .orderCount = 1, .totalExpenses = 2000, .netProfit = 28000, .receivables = 7500,
          .pendingCount = 1}},
        {"Branch B, one day with a large expense", 1, {on(3, 8, 0), on(3, 9, 0)},
         {.totalExpenses = 4000, .netProfit = -4000, .receivables = 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.branch >= 0)
            useBranch(c.branch);
        else
            container->notifier(activeBranchProvider)->reset();
        EXPECT_EQ(figures(c.period), c.expected);
    }
}

TEST_F(ReportFiguresTest, WithoutABusinessTheRecordIsZero)
{
    // A computer where nobody has signed in and no profile waits for a PIN,
    // over a file that holds sales.
    await(database().customSelect(QStringLiteral("DELETE FROM users")));
    start(newClient());
    seeds.order({.createdAt = on(3, 5), .business = business});
    ASSERT_TRUE(settled().businessId.isEmpty());
    EXPECT_EQ(figures(monthOf(3)), DailyReportData{});
}

TEST_F(ReportFiguresTest, AWatchedPeriodFollowsWritesAndKeepsItsFiguresWhenARecalculationFails)
{
    useBranch(0);
    std::vector<state::AsyncValue<DailyReportData>> seen;
    auto subscription = container->listen(
        dailyReportProvider(monthOf(3)), [&](const state::AsyncValue<DailyReportData> &v) { seen.push_back(v); }, true);
    const auto cash = [&] {
        return !seen.empty() && seen.back().isData() ? seen.back().value().cashCollected : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return cash() == 10000; }));

    pay("a1", 1000, method(PaymentMethod::cash), on(3, 22));
    ASSERT_TRUE(waitUntil([&] { return cash() == 11000; }));

    // The next recalculation cannot read the expenses: the figures stay, with no error.
    await(database().customSelect(QStringLiteral("ALTER TABLE expenses RENAME TO expenses_away")));
    seen.clear();
    pay("a1", 1000, method(PaymentMethod::cash), on(3, 22));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2 && !seen.back().isLoading(); }));
    EXPECT_FALSE(seen.back().hasError());
    EXPECT_EQ(cash(), 11000);

    // It still follows the tables: the next write computes again.
    await(database().customSelect(QStringLiteral("ALTER TABLE expenses_away RENAME TO expenses")));
    pay("a1", 1000, method(PaymentMethod::cash), on(3, 22));
    EXPECT_TRUE(waitUntil([&] { return cash() == 13000; }));
}

TEST_F(ReportFiguresTest, AFailureAfterAChangeOfBranchIsAnErrorNotTheOtherBranchsFigures)
{
    useBranch(0);
    std::optional<state::AsyncValue<DailyReportData>> last;
    auto subscription = container->listen(
        dailyReportProvider(monthOf(3)), [&](const state::AsyncValue<DailyReportData> &v) { last = v; }, true);
    ASSERT_TRUE(waitUntil([&] { return last && last->isData(); }));

    await(database().customSelect(QStringLiteral("ALTER TABLE expenses RENAME TO expenses_away")));
    useBranch(1);
    ASSERT_TRUE(waitUntil([&] { return last && !last->isLoading(); }));
    EXPECT_TRUE(last->hasError());
}

TEST_F(ReportFiguresTest, AFailedFirstComputationIsAnError)
{
    await(database().customSelect(QStringLiteral("ALTER TABLE payments RENAME TO payments_away")));
    std::optional<state::AsyncValue<DailyReportData>> last;
    auto subscription = container->listen(
        dailyReportProvider(monthOf(3)), [&](const state::AsyncValue<DailyReportData> &v) { last = v; }, true);
    ASSERT_TRUE(waitUntil([&] { return last && !last->isLoading(); }));
    EXPECT_TRUE(last->hasError());
}

TEST_F(ReportFiguresTest, APeriodNobodyWatchesIsDroppedAndComputedAfreshWhenWatchedAgain)
{
    useBranch(0);
    const ReportPeriod march = monthOf(3);
    {
        auto subscription = container->listen(dailyReportProvider(march), [](const auto &) {}, true);
        // A key made apart from the first, with the same bounds, is the same holder.
        const ReportPeriod same{QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 1), QTime(0, 0))};
        EXPECT_TRUE(container->contains(dailyReportProvider(same)));
        EXPECT_EQ(figures(march).cashCollected, 10000);
    }
    container->disposeUnused();
    EXPECT_FALSE(container->contains(dailyReportProvider(march)));

    pay("a1", 1000, method(PaymentMethod::cash), on(3, 22));
    EXPECT_FALSE(container->contains(dailyReportProvider(march)));
    EXPECT_EQ(figures(march).cashCollected, 11000);
}
