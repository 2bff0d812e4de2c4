// The order list's tabs over a shop of three years at one counter
// (bench_shop.h: 100,000 orders, or $QUORVANE_BENCH_ORDERS, 2 % of them
// open on 700 customers, so the first pages are group cards), with the
// screen open in a 1280 by 800 window. BM_OrderListTab/<tab>: the time from
// choosing the tab (0 All, 1 Active, 2 Ready, 3 Completed; the one before
// it was shown) to the window painted with its page; widgets counts what the
// list holds then; the CPU column is the whole process's for the switch.
// Goal: 50 ms or less per switch.
#include "bench_shop.h"
#include "bench_support.h"
#include "screen_open_support.h"
#include "providers/branch_provider.h"
#include "screens/orders/order_list_screen.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

const QString kBusiness = QStringLiteral("biz1");

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            bench::ShopShape shape;
            shape.orders = bench::shopOrdersFromEnvironment();
            auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Main Branch"));
            branch.id = bench::branchIdOf(0);
            tx.insert(branch);
            bench::seedShop(tx, shape);
            bench::seedShopWork(tx, kBusiness, bench::branchIdOf(0), shape.orders,
                                shape.firstDay.addDays(1095));
        })
    {
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

void BM_OrderListTab(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const int tab = int(state.range(0));
    const int before = (tab + 3) % 4;
    ui::Navigator window;
    window.resize(1280, 800);
    window.show();
    auto *screen = new ui::OrderListScreen(*f.container, true);
    window.setHome(screen);
    bench::PaintWatch watch;
    const auto pageOf = [&](int shownTab) {
        return [screen, shownTab](QObject *o) {
            auto *w = qobject_cast<QWidget *>(o);
            return w && screen->shownTab() == db::OrderTab(shownTab) && w->isVisible()
                   && (w->objectName() == QLatin1String("orderCard")
                       || w->objectName() == QLatin1String("groupedOrderCard"));
        };
    };
    watch.arm(pageOf(0));
    bench::spinUntil([&] { return watch.painted(); }, "the list never showed");
    double widgets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (screen->shownTab() != db::OrderTab(before)) {
            screen->setTab(before);
            bench::spinUntil([&] { return screen->shownTab() == db::OrderTab(before); }, "the tab before never showed");
            QCoreApplication::processEvents();
            window.repaint();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();

        // A page whose cards the tab before showed too may bring nothing
        // new to paint: once it is in place, the window is painted.
        QElapsedTimer clock;
        clock.start();
        screen->setTab(tab);
        bench::spinUntil([&] { return screen->shownTab() == db::OrderTab(tab); }, "the tab was never shown");
        QCoreApplication::processEvents();
        window.repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("orderListScroll")))
            widgets = double(scroll->widget()->findChildren<QWidget *>().size());
    }
    state.counters["widgets"] = widgets;
    const char *names[] = {"All", "Active", "Ready", "Completed"};
    state.SetLabel(names[tab]);
}

} // namespace

BENCHMARK(BM_OrderListTab)
    ->DenseRange(0, 3)
    ->ArgName("tab")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
