// The home figures of one branch (100,000 orders, 150,000 payments, a
// hundred stock items), read as the frame reads them after a write: the
// holder invalidated and read again through the root container.
#include "bench_shop.h"
#include "bench_support.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/database_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");
constexpr int kPayments = 150000;
constexpr int kPaidToday = 300;

// One or two payments per order on its day; the last few are today's.
void seedPayments(db::Transaction &tx, const bench::ShopShape &shape)
{
    const QDateTime today = QDateTime(Clock::now().toLocalTime().date(), QTime(9, 0));
    const char *methods[] = {"cash", "gcash", "maya", "bankTransfer"};
    for (int p = 0; p < kPayments; ++p) {
        const int order = int(qint64(p) * shape.orders / kPayments);
        // The order is placed across 1095 days from the first day. For example, order 50,000 of
        // 100,000 lands on day 547.
        const qint64 day = qint64(order) * 1095 / shape.orders;
        db::PaymentsCompanion pay;
        pay.businessId = shape.businessId;
        pay.orderId = QStringLiteral("order%1").arg(order);
        pay.amount = 5000 + p % 1000;
        pay.method = QString::fromLatin1(methods[p % 4]);
        // The last kPaidToday payments (from p = 149,700) are dated today, between 9:00 and
        // 9:59:59, so today's payment figures are not empty. Every earlier payment falls on its
        // order's day.
        pay.paymentDate = p >= kPayments - kPaidToday ? today.addSecs(p % 3600)
                                                     : shape.firstDay.addDays(day).addSecs(9 * 3600 + p % 3600);
        pay.recordedBy = shape.createdBy;
        tx.insert(pay);
    }
    // There are 100 items in branch 0 with quantities 0 to 19 against a minimum of 5, so some of
    // them sit below their minimum.
    for (int i = 0; i < 100; ++i) {
        auto item = db::InventoryItemsCompanion::insert(shape.businessId, QStringLiteral("Item %1").arg(i));
        item.branchId = std::optional<QString>(bench::branchIdOf(0));
        item.currentQty = double(i % 20);
        item.minStockLevel = 5.0;
        tx.insert(item);
    }
}

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            const bench::ShopShape shape;
            bench::seedShop(tx, shape);
            seedPayments(tx, shape);
        })
    {
        // The branch is chosen only after seeding, so the stats are read for branch 0, the branch
        // holding the items.
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

void BM_DashboardStats(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    auto keep = f.container->listen(dashboardStatsProvider, [](const auto &) {});
    DashboardStats stats;
    for (auto _ : state) {
        // Without the invalidation, each later iteration could return the value already held
        // instead of reading the tables again.
        f.container->invalidate(dashboardStatsProvider);
        stats = runTask(f.container->future(dashboardStatsProvider));
    }
    // The counters come from the last iteration's stats, so a run shows the seeded rows were
    // actually counted.
    state.counters["receivedOrders"] = double(stats.receivedOrders);
    state.counters["paymentsToday"] = double(stats.paymentsCount);
    state.counters["lowStock"] = double(stats.lowStockItems.size());
}

} // namespace

BENCHMARK(BM_DashboardStats)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runBenchmarks<Fixture>(argc, argv);
}
