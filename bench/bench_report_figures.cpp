// The Monthly report figures of one branch in a shop of three years
// (bench_shop.h: 100,000 orders), with 150,000 payments (one per order, a
// second on every other order a day later; cash, GCash and Maya in turn)
// and 10,000 expenses: the holder invalidated and read again through the
// root container, as a write to orders, payments or expenses makes it.
#include "bench_shop.h"
#include "bench_support.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/detailed_report_provider.h"
#include "providers/report_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");
constexpr int kExpenses = 10000;

void seedMoney(db::Transaction &tx, const bench::ShopShape &shape)
{
    const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::gcash, PaymentMethod::maya};
    for (int i = 0; i < shape.orders; ++i) {
        const qint64 day = qint64(i) * 1095 / shape.orders;
        const QDateTime at = shape.firstDay.addDays(day).addSecs(9 * 3600 + (i * 7919) % (10 * 3600));
        for (int k = 0; k < (i % 2 == 0 ? 2 : 1); ++k) {
            auto p = db::PaymentsCompanion::insert(shape.businessId, QStringLiteral("order%1").arg(i), 7500,
                                                   shape.createdBy);
            p.method = enumName(methods[(i + k) % 3]);
            p.paymentDate = at.addDays(k);
            tx.insert(p);
        }
    }
    for (int e = 0; e < kExpenses; ++e) {
        auto x = db::ExpensesCompanion::insert(shape.businessId, 2000 + e % 500, enumName(ExpenseCategory::supplies),
                                               shape.createdBy);
        x.branchId = std::optional<QString>(bench::branchIdOf(0));
        x.expenseDate = shape.firstDay.addDays(qint64(e) * 1095 / kExpenses).addSecs(12 * 3600);
        x.isVoided = e % 50 == 0;
        tx.insert(x);
    }
}

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            const bench::ShopShape shape;
            bench::seedShop(tx, shape);
            seedMoney(tx, shape);
        })
    {
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

void BM_MonthlyReportFigures(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const ReportPeriod june{QDateTime(QDate(2024, 6, 1), QTime(0, 0)), QDateTime(QDate(2024, 7, 1), QTime(0, 0))};
    const auto holder = dailyReportProvider(june);
    auto keep = f.container->listen(holder, [](const auto &) {});
    DailyReportData figures;
    for (auto _ : state) {
        f.container->invalidate(holder);
        figures = runTask(f.container->future(holder));
    }
    state.counters["orders"] = double(figures.orderCount);
    state.counters["collected"] = double(figures.totalCollected);
    state.counters["expenses"] = double(figures.totalExpenses);
}

// Not a goal of its own: what the Detailed tab (2000 to 2100) reads for the
// same branch before its first rows show (its first page), and the count and
// sums of every order it lists, read apart (bench_detailed_report times the tab).
void BM_DetailedReportAllTime(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const DetailedReportQuery all{QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))};
    const auto holder = detailedReportProvider(all);
    const auto counted = detailedReportTotalsProvider(all);
    auto keep = f.container->listen(holder, [](const auto &) {});
    auto keepTotals = f.container->listen(counted, [](const auto &) {});
    std::size_t rows = 0;
    qint64 orders = 0;
    for (auto _ : state) {
        f.container->invalidate(holder);
        f.container->invalidate(counted);
        rows = runTask(f.container->future(holder))->rows.size();
        orders = runTask(f.container->future(counted)).count;
    }
    state.counters["rows"] = double(rows);
    state.counters["orders"] = double(orders);
}

} // namespace

BENCHMARK(BM_DetailedReportAllTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MonthlyReportFigures)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runBenchmarks<Fixture>(argc, argv);
}
