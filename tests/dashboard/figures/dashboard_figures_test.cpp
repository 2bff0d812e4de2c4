// Today's figures of the active branch: what counts, what is left out, and
// how the holder follows writes.
#include "orders/model/orders_fixture.h"

#include "core/state/watched_query.h"
#include "providers/rebuild_on_new_day.h"

#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Fixture on top of OrdersTest. Its helpers seed orders, payments and stock for the business
// `biz`, and read the dashboard figures through the provider container.
class DashboardFiguresTest : public OrdersTest {
protected:
    // A listener is held for the whole call, so the provider has a subscriber while its future is
    // awaited. The listener is dropped on return.
    DashboardStats figures()
    {
        auto keep = container->listen(dashboardStatsProvider, [](const auto &) {});
        return await(container->future(dashboardStatsProvider));
    }
    QString order(const QString &branch, const char *status, qint64 total, const QDateTime &created,
                  bool deleted = false)
    {
        // An empty branch string becomes std::nullopt, so order(QString(), ...) seeds an order
        // with no branch at all.
        return seeds.order({.branch = branch.isEmpty() ? std::nullopt : std::optional<QString>(branch),
                            .status = QString::fromLatin1(status),
                            .total = total,
                            .createdAt = created,
                            .deleted = deleted,
                            .business = biz});
    }
    QString stock(const QString &name, double qty, double minimum, const std::optional<QString> &branch,
                  bool deleted = false)
    {
        // Writes the item straight to the database. A null branch gives an item of no branch.
        // Returns the new row's id, which a later update uses to find the row.
        auto item = db::InventoryItemsCompanion::insert(biz, name);
        item.currentQty = qty;
        item.minStockLevel = minimum;
        item.branchId = branch;
        item.isDeleted = deleted;
        return await(database().insertReturning(item)).id;
    }
    // Keeps the order of the items, so comparing against a QStringList also checks the order in
    // which the figures list low-stock items.
    QStringList names(const std::vector<db::InventoryItem> &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item.name;
        return out;
    }

    const QString biz = QString::fromLatin1(business);
    // Start of the fixture's `now` day. An order created exactly then already counts as today.
    const QDateTime midnight = QDateTime(now.date(), QTime(0, 0));
};

TEST_F(DashboardFiguresTest, FiguresOfTheActiveBranch)
{
    seeds.business = biz;
    const QDateTime lastWeek = now.addDays(-7);
    const QDateTime lastMonth = now.addMonths(-1);
    // Created at midnight exactly, so it counts as today. Most of the payments below hang on it.
    const QString today = order(branchA, "received", 10000, midnight);
    // Counted in todayOrders but not in todaySales. Today's orders are midnight, this one, later
    // today and the one dated ahead, which gives 4.
    order(branchA, "cancelled", 5000, now);
    order(branchA, "received", 4000, lastWeek);
    const QString old = order(branchA, "washing", 3000, lastMonth);
    // Together with the washing order these make processingOrders 4. "completed" falls in no
    // status figure.
    for (const char *stage : {"sorting", "drying", "folding", "completed"})
        order(branchA, stage, 1000, lastMonth);
    // An order later today, and one dated ahead, both count. Today has a lower bound (midnight)
    // and no upper bound: todaySales = 10000 + 7000 + 6000.
    order(branchA, "ready", 7000, now.addSecs(3 * 3600)); // later today
    order(branchA, "ready", 6000, now.addDays(2));        // dated ahead by mistake
    const QString deleted = order(branchA, "received", 9000, now, true);
    const QString other = order(branchB, "received", 8000, now);
    // Orders of branch B and orders with no branch must stay out of every branch A figure.
    order(QString(), "received", 8000, now);

    // Paid an hour ago on a month-old order. It counts toward cash because a payment is judged by
    // its own time, not its order's date: cash = 1000 + 100.
    seeds.payment(old, 1000, "cash", now.addSecs(-3600));
    seeds.payment(today, 100, "cash", now);
    seeds.payment(today, 2000, "gcash", midnight);
    seeds.payment(today, 3000, "maya", now);
    // A differently cased code is not matched as gcash but still adds to totalCollected: 1100 +
    // 2000 + 3000 + 400 + 500 = 7000 over 6 payments.
    seeds.payment(today, 400, "GCash", now);
    seeds.payment(today, 500, "bankTransfer", now);
    seeds.payment(today, 700, "cash", midnight.addSecs(-1)); // yesterday
    // One second after `now`, so it falls outside the reading and is counted nowhere.
    seeds.payment(today, 600, "cash", now.addSecs(1));       // after the reading
    seeds.payment(deleted, 800, "cash", now);
    seeds.payment(other, 900, "cash", now);

    // An item is low when its quantity is at or below its minimum. Bleach 5 ≤ 5, Hangers 0 ≤ 0 and
    // Bags -1 ≤ 0 qualify. Softener 6 > 5 does not.
    stock("Bleach", 5, 5, branchA);
    stock("Hangers", 0, 0, branchA);
    stock("Bags", -1, 0, branchA);
    stock("Softener", 6, 5, branchA);
    stock("Soap", 1, 5, branchA, true);
    stock("Detergent", 1, 5, std::nullopt);
    stock("Starch", 1, 5, branchB);

    // The figures are scoped to the active branch, so it must be chosen before the read.
    chooseBranch(branchA);
    const DashboardStats s = figures();
    struct Row {
        const char *figure;
        qint64 shown;
        qint64 expected;
        const char *why;
    };
    // A table of rows, so each failed figure prints its name and the reason for its expected
    // value.
    const std::vector<Row> rows{
        {"todaySales", s.todaySales, 10000 + 7000 + 6000, "today's and later orders, the cancelled one left out"},
        {"todayOrders", s.todayOrders, 4, "the cancelled one counts, earlier days do not"},
        {"receivedOrders", s.receivedOrders, 2, "of any date, not another branch, none without a branch"},
        {"processingOrders", s.processingOrders, 4, "sorting, washing, drying and folding"},
        {"readyOrders", s.readyOrders, 2, "of any date"},
        {"cashCollected", s.cashCollected, 1000 + 100, "on last month's order too; not yesterday or after now + 1 s"},
        {"gcashCollected", s.gcashCollected, 2000, "\"GCash\" is another code"},
        {"mayaCollected", s.mayaCollected, 3000, ""},
        {"totalCollected", s.totalCollected, 1100 + 2000 + 3000 + 400 + 500, "every method"},
        {"paymentsCount", s.paymentsCount, 6, "not on a deleted order or another branch's"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.shown, row.expected) << row.figure << ": " << row.why;
    // Inserted as Bleach, Hangers, Bags but expected alphabetically, so the list comes back sorted
    // by name.
    EXPECT_EQ(names(s.lowStockItems), (QStringList{"Bags", "Bleach", "Hangers"}))
        << "at the minimum, 0 of 0 and below zero; not deleted, of no branch or of another branch";
}

// With no branch chosen, every figure is zero, even with a branch A order and low stock of branch
// A and of no branch.
TEST_F(DashboardFiguresTest, NoActiveBranchGivesZeros)
{
    seeds.business = biz;
    order(branchA, "received", 10000, now);
    stock("Bleach", 0, 5, branchA);
    stock("Detergent", 0, 5, std::nullopt);
    DashboardStats s = figures();
    // scope is the one field left out of the comparison. It is cleared so the rest must equal a
    // default DashboardStats.
    s.scope.clear();
    EXPECT_EQ(s, DashboardStats{});
}

TEST_F(DashboardFiguresTest, FollowsWritesToOrdersPaymentsAndStock)
{
    seeds.business = biz;
    chooseBranch(branchA);
    // The listener keeps the provider live, so each write below triggers a new reading.
    auto keep = container->listen(dashboardStatsProvider, [](const auto &) {});
    // True only once the provider holds data that passes the predicate. Loading and error states
    // count as not yet.
    auto shown = [&](auto matches) {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && matches(v.value());
    };
    ASSERT_TRUE(waitUntil([&] { return shown([](DashboardStats s) {
        s.scope.clear();
        return s == DashboardStats{};
    }); }));

    const QString id = order(branchA, "washing", 2500, now);
    EXPECT_TRUE(waitUntil([&] { return shown([](const DashboardStats &s) { return s.processingOrders == 1; }); }));
    seeds.payment(id, 2500, "maya", now);
    EXPECT_TRUE(waitUntil([&] { return shown([](const DashboardStats &s) { return s.mayaCollected == 2500; }); }));
    // An item of no branch shows only once it belongs to the active one.
    const QString item = stock("Detergent", 1, 5, std::nullopt);
    // A second order forces a reading taken after the item was written. Once processingOrders is
    // 2, the empty low-stock list shows the no-branch item is left out, not merely unread.
    order(branchA, "washing", 1000, now); // a reading taken after the item was written
    ASSERT_TRUE(waitUntil([&] { return shown([](const DashboardStats &s) { return s.processingOrders == 2; }); }));
    EXPECT_TRUE(container->read(dashboardStatsProvider).value().lowStockItems.empty());
    // Only branchId is set on the companion. Moving the item to branch A is a write to
    // inventory_items, which must bring a new reading that includes it.
    db::InventoryItemsCompanion move;
    move.branchId = std::optional<QString>(branchA);
    await(database().update(move, database().inventoryItems().id.eq(item)));
    EXPECT_TRUE(waitUntil([&] {
        return shown([](const DashboardStats &s) { return s.lowStockItems.size() == 1; });
    }));
}

// What it reads is what it follows: a write to any other table leaves it.
TEST_F(DashboardFiguresTest, ReadsOnlyTheTablesItFollows)
{
    chooseBranch(branchA);
    // readDashboardStats reports the tables it read. The provider re-reads only on writes to
    // these, so a table read but missing here would leave figures stale.
    const DashboardRead read = await(readDashboardStats(database(), biz, branchA, now));
    EXPECT_EQ(read.tables, (QSet<QString>{"orders", "payments", "inventory_items"}));
}

TEST_F(DashboardFiguresTest, TodaysFiguresStartAfreshAtMidnight)
{
    seeds.business = biz;
    chooseBranch(branchA);
    // Set just before midnight, so the order below is today's.
    now = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 700));
    order(branchA, "received", 2500, now);
    auto keep = container->listen(dashboardStatsProvider, [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && v.value().todayOrders == 1;
    }));
    // No write happens here. Only the new-day rebuild can refresh: todayOrders drops to 0 while
    // receivedOrders, which counts any date, stays 1.
    now = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1));
    EXPECT_TRUE(waitUntil([&] {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && v.value().todayOrders == 0 && v.value().receivedOrders == 1;
    }));
}

// Woken at 7 the next morning, the midnight timer is hours off (a timer
// counts only the time the computer is awake); the date check finds the new
// day, and finds nothing to do while the date stays the same.
TEST_F(DashboardFiguresTest, TheNewDayIsFoundAfterASleepWithNoTimerDue)
{
    // The date is checked every 20 ms, so the 200 ms wait below spans about ten checks.
    useDayCheckInterval(*container, std::chrono::milliseconds(20));
    seeds.business = biz;
    chooseBranch(branchA);
    now = QDateTime(QDate(2026, 3, 14), QTime(18, 0));
    order(branchA, "received", 2500, now);
    int changes = 0;
    // Counts every notification of the provider, so a needless re-read shows as an extra change.
    auto keep = container->listen(dashboardStatsProvider, [&](const auto &) { ++changes; });
    ASSERT_TRUE(waitUntil([&] {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && v.value().todayOrders == 1;
    }));

    // A later hour on the same date: the checks must find nothing to do.
    now = QDateTime(QDate(2026, 3, 14), QTime(22, 0));
    const int before = changes;
    QTest::qWait(200); // ten checks on the same date: none reads again
    EXPECT_EQ(changes, before);

    // A new date, reached with no write. Today's figures must reset while receivedOrders stays 1.
    now = QDateTime(QDate(2026, 3, 15), QTime(7, 0));
    EXPECT_TRUE(waitUntil([&] {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && v.value().todayOrders == 0 && v.value().todaySales == 0 && v.value().receivedOrders == 1;
    }));
}

TEST_F(DashboardFiguresTest, AFailedReadKeepsTheFiguresShown)
{
    seeds.business = biz;
    chooseBranch(branchA);
    order(branchA, "ready", 2500, now);
    auto keep = container->listen(dashboardStatsProvider, [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] {
        const auto v = container->read(dashboardStatsProvider);
        return v.isData() && v.value().readyOrders == 1;
    }));
    // The stock table gone, the next reading fails.
    sql("DROP TABLE inventory_movements");
    sql("DROP TABLE inventory_items");
    // A write to orders triggers a new reading, which now fails without the stock table.
    order(branchA, "ready", 2500, now);
    ASSERT_TRUE(waitUntil([&] { return container->read(dashboardStatsProvider).hasError(); }));
    // The provider keeps the last value alongside the error: hasError and hasValue are both true.
    const auto v = container->read(dashboardStatsProvider);
    ASSERT_TRUE(v.hasValue());
    EXPECT_EQ(v.value().readyOrders, 1) << "the figures before the failure";
    ASSERT_TRUE(shownDashboardStats(*container).hasValue()) << "the same branch keeps its figures";
    EXPECT_EQ(shownDashboardStats(*container).value().readyOrders, 1);

    // Another branch: its read fails too, and branch A's figures are not
    // shown as B's, neither while B's load nor after their failure.
    chooseBranch(branchB);
    // Waits until the switch to branch B has reached the active-branch provider before checking
    // what is shown.
    ASSERT_TRUE(waitUntil([&] { return container->read(activeBranchProvider).activeBranchId == branchB; }));
    EXPECT_FALSE(shownDashboardStats(*container).hasValue()) << "not while B's figures load";
    // Once B's load ends, only its error is shown. A's last value must not carry over to another
    // branch.
    ASSERT_TRUE(waitUntil([&] { return !container->read(dashboardStatsProvider).isLoading(); }));
    const auto shown = shownDashboardStats(*container);
    EXPECT_TRUE(shown.hasError());
    EXPECT_FALSE(shown.hasValue()) << "no figures of branch A under branch B";
}

} // namespace
