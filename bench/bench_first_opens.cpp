// How long the UI thread is held when screens open, over the shared shop
// (bench_shop.h: 100,000 orders with their lines and payments, or
// $QUORVANE_BENCH_ORDERS, one branch, chosen; and bench_shop.h's expenses,
// stock, shifts and audit lines over the year up to the pinned today), in a
// 1280 by 800 window. A 2 ms timer on the UI thread notes the longest gap
// between its ticks: the longest block.
//   BM_FirstOpen/<screen>: one open, the first in this process when it is
//   the only one run (--benchmark_filter=BM_FirstOpen/<n>$): 0 the home
//   frame, 1 the order list, 2 new order, 3 shop profile, 4 backup,
//   5 expenses, 6 reports. paint_ms: from making the screen to its first
//   picture with content; block_ms: the longest block from making it until
//   a second after that picture; block_cpu_ms: the most CPU time the UI
//   thread spent in one block (on a busy machine the wall time of a block
//   holds the time other processes had the core).
//   BM_Reopen/<screen>: the same screens opened again, five times.
//   BM_ReportTabSwitches: 50 switches among Daily, Weekly and Monthly, each
//   left a third of a second; block_max_ms and block_median_ms per switch,
//   paint_median_ms to the chosen tab's picture; block_cpu_max_ms as above.
// Goals: paint_ms at most 200, block_ms at most 50.
#include "bench_shop.h"
#include "bench_support.h"
#include "screen_open_support.h"
#include "providers/branch_provider.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/nav_entries.h"
#include "screens/reports/report_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace qv;

namespace {

const QString kBusiness = QStringLiteral("biz1");
const QDateTime kToday(QDate(2026, 1, 14), QTime(17, 0));

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            bench::ShopShape shape;
            shape.orders = bench::shopOrdersFromEnvironment();
            auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Main Branch"));
            branch.id = bench::branchIdOf(0);
            tx.insert(branch);
            bench::seedShop(tx, shape);
            bench::seedOrderLines(tx, shape);
            bench::seedShopWork(tx, kBusiness, bench::branchIdOf(0), shape.orders, kToday);
        })
    {
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

// The longest gap between two ticks of a 2 ms timer while it runs.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            const qint64 cpu = threadCpu();
            _longest = std::max(_longest, now - _last);
            _busiest = std::max(_busiest, cpu - _lastCpu);
            _last = now;
            _lastCpu = cpu;
        });
    }
    void start()
    {
        _clock.start();
        _last = 0;
        _longest = 0;
        _lastCpu = threadCpu();
        _busiest = 0;
        _timer.start();
    }
    // The most CPU time the UI thread spent between two ticks, in ms: the
    // longest block as an idle machine would see it.
    double busiest() const { return std::max(0.0, double(_busiest) / 1e6); }
    // The longest gap, less the timer's own interval, in ms.
    double stop()
    {
        const qint64 now = _clock.nsecsElapsed();
        _longest = std::max(_longest, now - _last);
        _busiest = std::max(_busiest, threadCpu() - _lastCpu);
        _timer.stop();
        return std::max(0.0, double(_longest) / 1e6 - 2.0);
    }

private:
    static qint64 threadCpu()
    {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
    qint64 _lastCpu = 0;
    qint64 _busiest = 0;
};

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

struct Screen {
    const char *name;
    // The object names ("a|b") of widgets whose picture shows the content;
    // empty: any picture of the screen.
    const char *content;
};

const Screen kScreens[] = {
    {"DashboardScreen", "homeContent"}, {"OrderListScreen", "orderCard|groupedOrderCard"}, {"NewOrderScreen", ""},
    {"ShopScreen", ""},                 {"BackupScreen", ""},                    {"ExpenseListScreen", "expenseRow"},
    {"ReportScreen", "netProfitAmount"},
};

QWidget *make(const QString &name, state::ProviderContainer &container)
{
    if (name == QLatin1String("DashboardScreen"))
        return new ui::DashboardScreen(container);
    return ui::makeScreen(name, container, ui::ScreenMode::page);
}

bool isWithin(QObject *o, QWidget *screen)
{
    for (auto *w = qobject_cast<QWidget *>(o); w; w = w->parentWidget()) {
        if (w == screen)
            return true;
    }
    return false;
}

// Opens screen `index` once: the time to its first picture with content
// and the longest block until a second after it.
struct Opened {
    double paint = 0;
    double block = 0;
    double blockCpu = 0;
};

Opened openOnce(ui::Navigator &window, int index)
{
    Fixture &f = Fixture::get();
    const Screen &s = kScreens[index];
    bench::PaintWatch watch;
    Heartbeat beat;
    QPointer<QWidget> screen;
    const QStringList content = QString::fromLatin1(s.content).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    watch.arm([&](QObject *o) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !screen || !w->isVisible() || !isWithin(w, screen))
            return false;
        return content.isEmpty() || content.contains(w->objectName());
    });
    beat.start();
    QElapsedTimer clock;
    clock.start();
    screen = make(QString::fromLatin1(s.name), *f.container);
    if (!screen)
        throw std::runtime_error(std::string("no screen ") + s.name);
    (void)window.push(screen);
    bench::spinUntil([&] { return watch.painted(); }, s.name);
    const double paint = double(clock.nsecsElapsed()) / 1e6;
    runFor(1000);
    const double block = beat.stop();
    window.pop(QVariant());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {paint, block, beat.busiest()};
}

ui::Navigator &window()
{
    static ui::Navigator *shown = [] {
        auto *w = new ui::Navigator;
        w->resize(1280, 800);
        w->setHome(new QWidget);
        w->show();
        runFor(100);
        return w;
    }();
    return *shown;
}

void BM_FirstOpen(benchmark::State &state)
{
    Fixture::get();
    ui::Navigator &w = window();
    Opened opened;
    for (auto _ : state) {
        opened = openOnce(w, int(state.range(0)));
        state.SetIterationTime(opened.paint / 1e3);
    }
    state.counters["paint_ms"] = opened.paint;
    state.counters["block_ms"] = opened.block;
    state.counters["block_cpu_ms"] = opened.blockCpu;
    state.SetLabel(kScreens[state.range(0)].name);
}

void BM_Reopen(benchmark::State &state)
{
    Fixture::get();
    ui::Navigator &w = window();
    (void)openOnce(w, int(state.range(0)));
    std::vector<double> paints;
    std::vector<double> blocks;
    std::vector<double> cpus;
    for (auto _ : state) {
        const Opened opened = openOnce(w, int(state.range(0)));
        paints.push_back(opened.paint);
        blocks.push_back(opened.block);
        cpus.push_back(opened.blockCpu);
        state.SetIterationTime(opened.paint / 1e3);
    }
    std::sort(paints.begin(), paints.end());
    std::sort(blocks.begin(), blocks.end());
    std::sort(cpus.begin(), cpus.end());
    state.counters["block_cpu_median_ms"] = cpus[cpus.size() / 2];
    state.counters["paint_median_ms"] = paints[paints.size() / 2];
    state.counters["block_median_ms"] = blocks[blocks.size() / 2];
    state.counters["block_max_ms"] = blocks.back();
    state.SetLabel(kScreens[state.range(0)].name);
}

void BM_ReportTabSwitches(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    ui::Navigator &w = window();
    std::vector<double> blocks;
    std::vector<double> cpus;
    std::vector<double> paints;
    for (auto _ : state) {
        auto *screen = new ui::ReportScreen(*f.container, true);
        (void)w.push(screen);
        bench::spinUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("netProfitAmount")) != nullptr; },
                         "the report never showed");
        runFor(1000);
        bench::PaintWatch watch;
        Heartbeat beat;
        const int order[] = {1, 2, 1, 0};
        for (int i = 0; i < 50; ++i) {
            const int tab = order[i % 4];
            QWidget *page = screen->findChild<QWidget *>(QStringLiteral("reportSummary%1").arg(tab));
            watch.arm([page](QObject *o) {
                auto *wd = qobject_cast<QWidget *>(o);
                return wd && wd->isVisible() && isWithin(wd, page);
            });
            beat.start();
            QElapsedTimer clock;
            clock.start();
            screen->tabBar()->setCurrentIndex(tab);
            bench::spinUntil([&] { return watch.painted(); }, "the tab was never painted");
            paints.push_back(double(clock.nsecsElapsed()) / 1e6);
            runFor(330);
            blocks.push_back(beat.stop());
            cpus.push_back(beat.busiest());
        }
        w.pop(QVariant());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(paints.begin(), paints.end());
    std::sort(blocks.begin(), blocks.end());
    std::sort(cpus.begin(), cpus.end());
    state.counters["paint_median_ms"] = paints[paints.size() / 2];
    state.counters["block_median_ms"] = blocks[blocks.size() / 2];
    state.counters["block_max_ms"] = blocks.back();
    state.counters["block_cpu_max_ms"] = cpus.back();
}

} // namespace

BENCHMARK(BM_FirstOpen)->DenseRange(0, 6)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Reopen)->DenseRange(0, 6)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReportTabSwitches)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    Clock::setSource([] { return kToday; });
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
