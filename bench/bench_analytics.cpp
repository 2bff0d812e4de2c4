// The business analytics and one branch's analytics of a shop of three
// years (bench_shop.h: 100,000 orders over three branches), each order with
// one or two service lines and every other one with an add-on, read as the
// screens read them when opened: the holder made anew through the root
// container. The clock stands at the end of the three years, so the last
// six months hold a sixth of the orders. Goal: 100 ms median or less.
#include "bench_shop.h"
#include "bench_support.h"
#include "core/utils/clock.h"
#include "providers/analytics_provider.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");
constexpr int kBranches = 3;

void seedLines(db::Transaction &tx, int orders)
{
    const QString services[] = {QStringLiteral("Wash & Fold"), QStringLiteral("Dry Clean"), QStringLiteral("Press"),
                                QStringLiteral("Comforter"), QStringLiteral("Shoe Clean"), QStringLiteral("Curtains"),
                                QStringLiteral("Rush")};
    const QString products[] = {QStringLiteral("Ariel"), QStringLiteral("Downy"), QStringLiteral("Zonrox"),
                                QStringLiteral("Breeze"), QStringLiteral("Tide"), QStringLiteral("Surf"),
                                QStringLiteral("Plastic Bag")};
    for (int i = 0; i < orders; ++i) {
        const QString order = QStringLiteral("order%1").arg(i);
        for (int k = 0; k < 1 + i % 2; ++k) {
            db::OrderServicesCompanion s;
            s.businessId = kBusiness;
            s.orderId = order;
            s.serviceName = services[(i + k * 3) % 7];
            s.quantity = 1 + i % 3;
            tx.insert(s);
        }
        if (i % 2 == 0) {
            db::OrderAddOnsCompanion a;
            a.businessId = kBusiness;
            a.orderId = order;
            a.productName = products[i % 7];
            a.quantity = 1 + i % 4;
            tx.insert(a);
        }
    }
}

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            bench::ShopShape shape;
            shape.branches = kBranches;
            for (int b = 0; b < kBranches; ++b) {
                auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Branch %1").arg(b));
                branch.id = bench::branchIdOf(b);
                tx.insert(branch);
            }
            bench::seedShop(tx, shape);
            seedLines(tx, shape.orders);
        })
    {
    }
};

const QDateTime kNow(QDate(2025, 12, 31), QTime(18, 0));

template <typename Holder>
void readAnew(benchmark::State &state, const Holder &holder)
{
    Fixture &f = Fixture::get();
    const auto previous = Clock::setSource([] { return kNow; });
    for (auto _ : state) {
        // Opening the screen makes the holder; closing it disposes it.
        auto keep = f.container->listen(holder, [](const auto &) {});
        benchmark::DoNotOptimize(runTask(f.container->future(holder)));
        keep.close();
        f.container->invalidate(holder);
    }
    Clock::setSource(previous);
}

void BM_BusinessAnalytics(benchmark::State &state)
{
    readAnew(state, analyticsProvider);
}

void BM_BranchAnalytics(benchmark::State &state)
{
    readAnew(state, branchAnalyticsProvider(bench::branchIdOf(1)));
}

} // namespace

BENCHMARK(BM_BusinessAnalytics)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BranchAnalytics)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runBenchmarks<Fixture>(argc, argv);
}
