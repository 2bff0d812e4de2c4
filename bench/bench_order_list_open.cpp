// Opening the order list as a user does, over the shop of three years up
// to today (bench_shop.h's FullShop: 100,000 orders, or
// $QUORVANE_BENCH_ORDERS, with their lines and payments, 2 % open on 700
// customers, so its All page starts with group cards; one branch, chosen;
// $QUORVANE_BENCH_SHOP_FILE keeps the seeded file), in a 1280 by 800
// window, offscreen, a 2 ms timer watching the UI thread (UiBlockWatch).
//   BM_OrderListOpen: each iteration opens the screen on top of the window's
//   home and closes it again; the first is the first open in this process
//   (nothing of the screen made or read before).
//     first_paint_ms  the first open: from making the screen to the first
//                     picture of an order or group card;
//     first_block_ms  the first open: the longest block from making the
//                     screen until a second after that picture;
//     paint_median_ms, block_max_ms  the same over the opens that follow;
//     widgets         widgets the screen holds a second after its picture.
// Goals: 200 ms to the picture and 50 ms of block at 300,000 orders, the
// first open included.
#include "bench_shop.h"
#include "screen_open_support.h"
#include "screens/orders/order_list_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct Fixture : bench::LazyFixture<Fixture>, bench::FullShop {};

struct Open {
    double paintMs = 0;
    double blockMs = 0;
    int widgets = 0;
};

Open openOnce(ui::Navigator &window, state::ProviderContainer &container)
{
    bench::PaintWatch watch;
    bench::UiBlockWatch blocks;
    QPointer<QWidget> screen;
    watch.arm([&](QObject *o) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !screen || !w->isVisible() || !bench::isWithin(w, screen))
            return false;
        return w->objectName() == QLatin1String("orderCard") || w->objectName() == QLatin1String("groupedOrderCard");
    });
    Open open;
    blocks.start();
    QElapsedTimer clock;
    clock.start();
    screen = new ui::OrderListScreen(container, true, &window);
    (void)window.push(screen);
    bench::spinUntil([&] { return watch.painted(); }, "the order list never showed a card");
    open.paintMs = double(clock.nsecsElapsed()) / 1e6;
    bench::runEventsFor(1000);
    open.blockMs = blocks.stop();
    open.widgets = int(screen->findChildren<QWidget *>().size());
    bench::closeTop(window);
    return open;
}

void BM_OrderListOpen(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    ui::Navigator window;
    bench::showWindow(window);
    std::vector<Open> opens;
    for (auto _ : state) {
        opens.push_back(openOnce(window, *f.container));
        state.SetIterationTime(opens.back().paintMs / 1e3);
    }
    std::vector<double> paints;
    double block = 0;
    for (std::size_t i = 1; i < opens.size(); ++i) {
        paints.push_back(opens[i].paintMs);
        block = std::max(block, opens[i].blockMs);
    }
    state.counters["first_paint_ms"] = opens.front().paintMs;
    state.counters["first_block_ms"] = opens.front().blockMs;
    state.counters["paint_median_ms"] = bench::medianOf(paints);
    state.counters["block_max_ms"] = block;
    state.counters["widgets"] = opens.back().widgets;
    state.counters["orders"] = bench::shopOrdersFromEnvironment();
}

} // namespace

BENCHMARK(BM_OrderListOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
