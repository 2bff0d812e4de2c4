// The report screen's tabs as an owner goes through them, over the shop of
// three years up to today (bench_shop.h's FullShop: 100,000 orders, or
// $QUORVANE_BENCH_ORDERS, with their lines and payments, expenses, stock,
// shifts and audit lines; one branch, chosen; $QUORVANE_BENCH_SHOP_FILE
// keeps the seeded file), in a 1280 by 800 window, offscreen, a 2 ms timer
// watching the UI thread (UiBlockWatch).
//   BM_ReportTabs: the screen opened and left a second, then 48 tab
//   switches in an order that makes every move between Daily, Weekly,
//   Monthly and Detailed (the Detailed tab made at its first visit), each
//   followed until the chosen tab painted its content and left a third of
//   a second.
//     block_max_ms     the longest block of any switch, from the tap until
//                      a third of a second after the picture;
//     block_median_ms  the median of each switch's longest block;
//     <tab>_block_max_ms  the longest block of the switches to that tab;
//     paint_median_ms  from the tap to the chosen tab's content painted.
// Goal: no block over 50 ms on any tab at 100,000 and 300,000 orders.
#include "bench_shop.h"
#include "screen_open_support.h"
#include "screens/reports/report_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabBar>
#include <benchmark/benchmark.h>

#include <array>

using namespace qv;

namespace {

struct Fixture : bench::LazyFixture<Fixture>, bench::FullShop {};

constexpr int kTabs = 4;
const char *const kTabNames[kTabs] = {"daily", "weekly", "monthly", "detailed"};

// The page of tab `tab` and the widgets whose picture shows its content.
QWidget *pageOf(QWidget *screen, int tab)
{
    return tab == 3 ? screen->findChild<QWidget *>(QStringLiteral("detailedSlot"))
                    : screen->findChild<QWidget *>(QStringLiteral("reportSummary%1").arg(tab));
}

bool isContent(QObject *o, int tab)
{
    return o->objectName() == QLatin1String(tab == 3 ? "detailedRow" : "netProfitAmount");
}

// From Daily, every move between two of the four tabs once (12), four
// times over.
std::vector<int> switchOrder()
{
    const int round[] = {1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1, 0};
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        order.insert(order.end(), std::begin(round), std::end(round));
    return order;
}

void BM_ReportTabs(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    ui::Navigator window;
    bench::showWindow(window);
    std::vector<double> blocks;
    std::vector<double> cpus;
    std::vector<double> paints;
    std::array<double, kTabs> tabBlock{};
    for (auto _ : state) {
        auto *screen = new ui::ReportScreen(*f.container, true, &window);
        (void)window.push(screen);
        bench::PaintWatch watch;
        watch.arm([screen](QObject *o) {
            auto *w = qobject_cast<QWidget *>(o);
            return w && w->isVisible() && isContent(w, 0) && bench::isWithin(w, pageOf(screen, 0));
        });
        bench::spinUntil([&] { return watch.painted(); }, "the report never showed");
        bench::runEventsFor(1000);

        bench::UiBlockWatch watchBlocks;
        QElapsedTimer total;
        total.start();
        for (const int tab : switchOrder()) {
            watch.arm([screen, tab](QObject *o) {
                auto *w = qobject_cast<QWidget *>(o);
                return w && w->isVisible() && isContent(w, tab) && bench::isWithin(w, pageOf(screen, tab));
            });
            watchBlocks.start();
            QElapsedTimer clock;
            clock.start();
            screen->tabBar()->setCurrentIndex(tab);
            bench::spinUntil([&] { return watch.painted(); }, "a tab was never painted");
            paints.push_back(double(clock.nsecsElapsed()) / 1e6);
            bench::runEventsFor(330);
            blocks.push_back(watchBlocks.stop());
            cpus.push_back(watchBlocks.busiest());
            tabBlock[std::size_t(tab)] = std::max(tabBlock[std::size_t(tab)], blocks.back());
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        bench::closeTop(window);
    }
    state.counters["block_max_ms"] = *std::max_element(blocks.begin(), blocks.end());
    state.counters["block_median_ms"] = bench::medianOf(blocks);
    state.counters["block_cpu_max_ms"] = *std::max_element(cpus.begin(), cpus.end());
    state.counters["paint_median_ms"] = bench::medianOf(paints);
    for (int tab = 0; tab < kTabs; ++tab)
        state.counters[std::string(kTabNames[tab]) + "_block_max_ms"] = tabBlock[std::size_t(tab)];
    state.counters["switches"] = double(blocks.size());
    state.counters["orders"] = bench::shopOrdersFromEnvironment();
}

} // namespace

BENCHMARK(BM_ReportTabs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
