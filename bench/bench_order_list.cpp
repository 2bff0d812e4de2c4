// The order list's first page out of 100,000 orders in the file (one
// business): counts, grouping, merge, sort and the page, as the order list
// holder reads them (AppDatabase::orderListPage into typed rows).
//   BM_OrderListPage/<tab>/<sort>/<branch>: tab 0 All .. 3 Completed, sort
//   0 newest .. 3 lowest amount; branch 0 holds a quarter of the orders
//   (four branches), branch 1 is the only branch of a second file that
//   holds all 100,000.
//   BM_OrderListLoadWhole: the old way, the branch's every order read.
//   BM_OrderSearch: the search over the branch, a few digits of a phone.
// Most orders are completed or cancelled, as in a shop; 2 % are open, some
// customers with two or more of them (the group cards).
#include "bench_support.h"
#include "core/database/app_database.h"

#include <QCoreApplication>
#include <algorithm>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

constexpr int kOrders = 100000;
constexpr int kCustomers = 3000;
const QDateTime kFirstDay(QDate(2025, 1, 1), QTime(0, 0));

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    explicit Fixture(int branches)
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        runTask(db->transaction([branches](Transaction &tx) {
            for (int c = 0; c < kCustomers; ++c) {
                CustomersCompanion customer;
                customer.id = QStringLiteral("cust%1").arg(c);
                customer.businessId = QStringLiteral("biz1");
                customer.name = QStringLiteral("Customer %1").arg(c);
                customer.phone = QStringLiteral("0917%1").arg(c * 7919 % 10000000, 7, 10, QLatin1Char('0'));
                tx.insert(customer);
            }
            const QStringList open{QStringLiteral("received"), QStringLiteral("washing"), QStringLiteral("ready")};
            for (int i = 0; i < kOrders; ++i) {
                OrdersCompanion o;
                o.businessId = QStringLiteral("biz1");
                o.branchId = QStringLiteral("br%1").arg(i % branches);
                o.orderNumber = QStringLiteral("QV-biz1-%1").arg(i);
                o.claimNumber = QStringLiteral("C%1").arg(i);
                // Open orders fall on 700 customers, so many have two or more.
                const bool isOpen = i >= kOrders - kOrders / 50;
                o.customerId = QStringLiteral("cust%1").arg(isOpen ? i * 31 % 700 : i * 31 % kCustomers);
                o.createdBy = QStringLiteral("u1");
                o.totalAmount = 15000 + (i * 37) % 5000;
                o.orderType = i % 5 == 0 ? QStringLiteral("delivery") : QStringLiteral("walkin");
                // The newest 2 % are open, the rest finished (1 in 20 cancelled).
                if (isOpen)
                    o.status = open[i % open.size()];
                else
                    o.status = i % 20 == 0 ? QStringLiteral("cancelled") : QStringLiteral("completed");
                const qint64 day = qint64(i) * 365 / kOrders;
                const qint64 second = 8 * 3600 + (qint64(i) * 7919) % (12 * 3600);
                const QDateTime at = kFirstDay.addDays(day).addSecs(second);
                o.createdAt = at;
                o.updatedAt = at;
                tx.insert(o);
            }
            return 0;
        }));
    }
    static Fixture &get(int file)
    {
        static Fixture quarter(4);
        static Fixture whole(1);
        return file == 0 ? quarter : whole;
    }
};

void BM_OrderListPage(benchmark::State &state)
{
    Fixture &f = Fixture::get(int(state.range(2)));
    OrderListRequest request;
    request.businessId = QStringLiteral("biz1");
    request.branchId = QStringLiteral("br0");
    request.tab = OrderTab(state.range(0));
    request.sort = OrderSort(state.range(1));
    request.page = 1;
    size_t entries = 0;
    size_t groups = 0;
    for (auto _ : state) {
        auto page = runTask(f.db->orderListPage(request));
        entries = page.value.entries.size();
        groups = size_t(std::count_if(page.value.entries.begin(), page.value.entries.end(),
                                      [](const OrderListEntry &e) { return e.isGroup(); }));
        benchmark::DoNotOptimize(page.value.entries.data());
    }
    state.counters["entries"] = double(entries);
    state.counters["groups"] = double(groups);
}

void BM_OrderListLoadWhole(benchmark::State &state)
{
    Fixture &f = Fixture::get(int(state.range(0)));
    const auto &t = f.db->orders();
    SelectOptions options;
    options.where = t.isDeleted.eq(false) && t.businessId.eq(QStringLiteral("biz1")) && t.branchId.eq(QStringLiteral("br0"));
    options.orderBy.push_back(t.createdAt.desc());
    size_t rows = 0;
    for (auto _ : state) {
        auto all = runTask(f.db->select<Order>(options));
        rows = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["rows"] = double(rows);
}

void BM_OrderSearch(benchmark::State &state)
{
    Fixture &f = Fixture::get(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        auto found = runTask(f.db->searchBranchOrders(QStringLiteral("biz1"), QStringLiteral("br0"),
                                                      QStringLiteral("4242"), 50));
        rows = found.value.size();
        benchmark::DoNotOptimize(found.value.data());
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_OrderListPage)
    ->ArgsProduct({{0, 1, 2, 3}, {0}, {0, 1}})
    ->ArgsProduct({{0, 3}, {1, 2, 3}, {0, 1}})
    ->ArgNames({"tab", "sort", "file"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderListLoadWhole)->Arg(0)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrderSearch)->Args({0})->Args({1})->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    Fixture::get(0);
    Fixture::get(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
