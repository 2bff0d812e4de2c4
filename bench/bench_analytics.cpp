// The business analytics and the analytics of the shop's branch (a shop of
// three years at one counter, bench_shop.h: 100,000 orders, or
// $QUORVANE_BENCH_ORDERS, in its one branch), each order with one or two
// service lines and every other one with an add-on, beside its stock
// movements, expenses, shifts and audit lines. BM_BusinessAnalytics and
// BM_BranchAnalytics read the figures as the screens read them when opened
// (the holder made anew through the root container); BM_AnalyticsScreen and
// BM_BranchAnalyticsScreen open the screens in a 1280 by 800 window, from
// making the screen to the first paint of its figures. The clock stands at
// the end of the three years, so the last six months hold a sixth of the
// orders. Goal: 100 ms median or less through the screens at 100,000. The
// CPU column is the whole process's (the database thread's work included),
// which a busy shared machine stretches less than the time.
#include "bench_shop.h"
#include "bench_support.h"
#include "screen_open_support.h"
#include "core/utils/clock.h"
#include "providers/analytics_provider.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/branch_analytics_screen.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");
const QDateTime kNow(QDate(2025, 12, 31), QTime(18, 0));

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
            shape.orders = bench::shopOrdersFromEnvironment();
            auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Main Branch"));
            branch.id = bench::branchIdOf(0);
            tx.insert(branch);
            bench::seedShop(tx, shape);
            seedLines(tx, shape.orders);
            bench::seedShopWork(tx, kBusiness, bench::branchIdOf(0), shape.orders, kNow);
        })
    {
    }
};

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
    readAnew(state, branchAnalyticsProvider(bench::branchIdOf(0)));
}

template <typename Value>
bool isRead(const Value &value)
{
    return !value.isLoading() && value.hasValue();
}

// From making the screen (its holder made anew) to the first paint of a
// figure card in a 1280 by 800 window. Beside it, as counters, the part
// until the figures were read (`read`: the holder has its value) and the
// part after it (building and painting the screen).
void openToFigures(benchmark::State &state, const std::function<QWidget *()> &make, const std::function<bool()> &read)
{
    Fixture &f = Fixture::get();
    const auto previous = Clock::setSource([] { return kNow; });
    bench::PaintWatch watch;
    double readMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        ui::Navigator window;
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        watch.arm([](QObject *o) {
            auto *w = qobject_cast<QWidget *>(o);
            return w && w->objectName() == QLatin1String("figureValue") && w->isVisible();
        });
        QElapsedTimer clock;
        clock.start();
        window.setHome(make());
        qint64 readAt = -1;
        bench::spinUntil(
            [&] {
                if (readAt < 0 && read())
                    readAt = clock.nsecsElapsed();
                return watch.painted();
            },
            "the figures were never painted");
        const qint64 paintedAt = clock.nsecsElapsed();
        state.SetIterationTime(double(paintedAt) / 1e9);
        readMs += double(readAt < 0 ? paintedAt : readAt) / 1e6;
        totalMs += double(paintedAt) / 1e6;
        (void)f;
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["read_ms"] = readMs / runs;
    state.counters["screen_ms"] = (totalMs - readMs) / runs;
    Clock::setSource(previous);
}

void BM_AnalyticsScreen(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    openToFigures(state, [&f] {
        f.container->invalidate(analyticsProvider);
        return new ui::AnalyticsScreen(*f.container);
    }, [&f] { return isRead(f.container->read(analyticsProvider)); });
}

void BM_BranchAnalyticsScreen(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    openToFigures(state, [&f] {
        f.container->invalidate(branchAnalyticsProvider(bench::branchIdOf(0)));
        return new ui::BranchAnalyticsScreen(*f.container, bench::branchIdOf(0), QStringLiteral("Main Branch"));
    }, [&f] { return isRead(f.container->read(branchAnalyticsProvider(bench::branchIdOf(0)))); });
}

} // namespace

BENCHMARK(BM_BusinessAnalytics)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BranchAnalytics)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyticsScreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BranchAnalyticsScreen)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
