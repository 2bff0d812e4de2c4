// The More tab's record counts (customers, orders, services, stock items)
// of a shop of three years (bench_shop.h: 100,000 orders, 5,000
// customers), read as the tab reads them on build and on each keystroke:
// the holder invalidated and read again through the root container.
#include "bench_shop.h"
#include "bench_support.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/record_counts_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) { bench::seedShop(tx, bench::ShopShape{}); })
    {
    }
};

void BM_MoreCounts(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    auto keep = f.container->listen(recordCountsProvider, [](const auto &) {});
    RecordCounts counts;
    for (auto _ : state) {
        f.container->invalidate(recordCountsProvider);
        counts = runTask(f.container->future(recordCountsProvider));
    }
    state.counters["orders"] = double(counts.orders);
    state.counters["customers"] = double(counts.customers);
}

} // namespace

BENCHMARK(BM_MoreCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runBenchmarks<Fixture>(argc, argv);
}
