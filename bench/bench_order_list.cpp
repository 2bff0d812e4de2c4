// The order list's first page out of 100,000 orders in the file (one
// business): counts, grouping, merge, sort and the page, as the order list
// holder reads them (AppDatabase::orderListPage into typed rows). The shop
// is bench_shop.h's: 5,000 customers, 2 % open, many customers with two or
// more open orders (the group cards).
//   BM_OrderListPage/<tab>/<sort>/<file>: tab 0 All, 1 Active, 2 Ready,
//   3 Completed; sort 0 newest .. 3 lowest amount; file 0 holds four
//   branches (a quarter of the orders in the one read), file 1 one branch
//   that holds all 100,000.
//   BM_OrderListLoadWhole: the old way, the branch's every order read.
//   BM_OrderSearch/<query>/<file>: one search keystroke's read: 0 a few
//   digits of a phone (about 50 orders of a few customers), 1 part of one
//   claim code (one order), 2 a text nothing holds, 3 the order number
//   prefix that every order holds, 4 two characters (below the index).
#include "bench_shop.h"
#include "bench_support.h"
#include "core/database/app_database.h"

#include <QCoreApplication>
#include <algorithm>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString claimPart;

    explicit Fixture(int branches)
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        qv::bench::ShopShape shape;
        shape.branches = branches;
        runTask(db->transaction([&shape](Transaction &tx) {
            qv::bench::seedShop(tx, shape);
            return 0;
        }));
        // Five characters of a claim code of the branch's.
        const auto row = runTask(db->customSelect(
            QStringLiteral("SELECT claim_number FROM orders WHERE branch_id = 'br0' ORDER BY rowid LIMIT 1 OFFSET 5000")));
        claimPart = readText(row.rows.at(0).at(0)).mid(1, 5).toLower();
    }
    static std::unique_ptr<Fixture> &slot(int file)
    {
        static std::unique_ptr<Fixture> files[2];
        return files[file];
    }
    static Fixture &get(int file)
    {
        if (!slot(file))
            slot(file) = std::make_unique<Fixture>(file == 0 ? 4 : 1);
        return *slot(file);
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
    const char *tabs[] = {"All", "Active", "Ready", "Completed"};
    state.SetLabel(tabs[state.range(0)]);
}

// The first page read after a write, as the list reads it after a sale:
// the tab counts are worked out again (later readers of the same write
// share them, as BM_OrderListPage shows).
void BM_OrderListPageAfterWrite(benchmark::State &state)
{
    Fixture &f = Fixture::get(int(state.range(1)));
    OrderListRequest request;
    request.businessId = QStringLiteral("biz1");
    request.branchId = QStringLiteral("br0");
    request.tab = OrderTab(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        runTask(f.db->customSelect(QStringLiteral("UPDATE orders SET updated_at = updated_at WHERE rowid = 1")));
        state.ResumeTiming();
        auto page = runTask(f.db->orderListPage(request));
        benchmark::DoNotOptimize(page.value.entries.data());
    }
    const char *tabs[] = {"All", "Active", "Ready", "Completed"};
    state.SetLabel(tabs[state.range(0)]);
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
    Fixture &f = Fixture::get(int(state.range(1)));
    const QString queries[] = {QStringLiteral("4242"), f.claimPart, QStringLiteral("zq-nothing"), QStringLiteral("qv-biz1-"),
                               QStringLiteral("42")};
    const QString query = queries[state.range(0)];
    size_t rows = 0;
    for (auto _ : state) {
        auto found = runTask(f.db->searchBranchOrders(QStringLiteral("biz1"), QStringLiteral("br0"), query, 50));
        rows = found.value.size();
        benchmark::DoNotOptimize(found.value.data());
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(query.toStdString());
}

} // namespace

BENCHMARK(BM_OrderListPage)
    ->ArgsProduct({{0, 1, 2, 3}, {0}, {0, 1}})
    ->ArgsProduct({{0, 1, 3}, {1, 2, 3}, {0, 1}})
    ->ArgNames({"tab", "sort", "file"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderListPageAfterWrite)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"tab", "file"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderListLoadWhole)->Arg(0)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrderSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"query", "file"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    Fixture::get(0);
    Fixture::get(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture::slot(0).reset();
    Fixture::slot(1).reset();
    return 0;
}
