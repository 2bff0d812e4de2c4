// How long the UI thread is held when screens open, over the shared shop
// (bench_shop.h's FullShop: 100,000 orders, or $QUORVANE_BENCH_ORDERS, with
// their lines, payments, expenses, stock, shifts and audit lines up to
// today, one branch, chosen), in a 1280 by 800 window. A 2 ms timer on the
// UI thread notes the longest gap between its ticks: the longest block.
//   BM_FirstOpen/<screen>: one open, the first in this process when it is
//   the only one run (--benchmark_filter=BM_FirstOpen/screen:<n>/): 0 the home
//   frame, 1 the order list, 2 new order, 3 shop profile, 4 backup,
//   5 expenses, 6 reports. paint_ms: from making the screen to its first
//   picture with content; block_ms: the longest block from making it until
//   a second after that picture; block_cpu_ms: the most CPU time the UI
//   thread spent in one block (on a busy machine the wall time of a block
//   holds the time other processes had the core).
//   BM_Reopen/<screen>: the same screens opened again, five times.
//   BM_PaymentStage: New Order's way to its payment stage, five times in
//   one process: the screen opened (its later turns given a second), a
//   service chosen, then "Continue to Pay". paint_ms: from the press to the
//   stage's first picture; block_ms: the longest block from the press until
//   a second after it. It adds a service to the shop: run it on its own
//   (--benchmark_filter=BM_PaymentStage).
// The window's application is set up as the program's (runThemedBenchmarks:
// names, locale, fonts, the wheel guard and plain-text labels).
// The report tabs' switches are timed by bench_report_tabs, the order list's
// opens in full by bench_order_list_open.
// Goals: paint_ms at most 200, block_ms at most 50.
#include "bench_shop.h"
#include "bench_support.h"
#include "screen_open_support.h"
#include "core/database/tables/shop_services.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/frame/nav_entries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace qv;

namespace {

struct Fixture : bench::LazyFixture<Fixture>, bench::FullShop {};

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

// Made in the window, as the program makes them.
QWidget *make(const QString &name, state::ProviderContainer &container, QWidget *window)
{
    if (name == QLatin1String("DashboardScreen"))
        return new ui::DashboardScreen(container, {}, window);
    return ui::makeScreen(name, container, ui::ScreenMode::page, window);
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
    bench::UiBlockWatch beat;
    QPointer<QWidget> screen;
    const QStringList content = QString::fromLatin1(s.content).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    watch.arm([&](QObject *o) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !screen || !w->isVisible() || !bench::isWithin(w, screen))
            return false;
        return content.isEmpty() || content.contains(w->objectName());
    });
    beat.start();
    QElapsedTimer clock;
    clock.start();
    screen = make(QString::fromLatin1(s.name), *f.container, &window);
    if (!screen)
        throw std::runtime_error(std::string("no screen ") + s.name);
    (void)window.push(screen);
    bench::spinUntil([&] { return watch.painted(); }, s.name);
    const double paint = double(clock.nsecsElapsed()) / 1e6;
    bench::runEventsFor(1000);
    const double block = beat.stop();
    bench::closeTop(window);
    return {paint, block, beat.busiest()};
}

ui::Navigator &window()
{
    static ui::Navigator *shown = [] {
        auto *w = new ui::Navigator;
        bench::showWindow(*w);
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
    state.counters["block_cpu_median_ms"] = bench::medianOf(cpus);
    state.counters["paint_median_ms"] = bench::medianOf(paints);
    state.counters["block_median_ms"] = bench::medianOf(blocks);
    state.counters["block_max_ms"] = *std::max_element(blocks.begin(), blocks.end());
    state.SetLabel(kScreens[state.range(0)].name);
}

void BM_PaymentStage(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    db::AppDatabase *database = f.container->read(databaseProvider);
    auto service = db::ShopServicesCompanion::insert(bench::ShopShape{}.businessId, QStringLiteral("Wash & Fold"));
    service.price = qint64(6000);
    service.pricingType = QString(codes::pricingType::perKg);
    const QString serviceId = bench::runTask(database->insertReturning(service)).id;
    ui::Navigator &w = window();
    std::vector<double> paints;
    std::vector<double> blocks;
    std::vector<double> cpus;
    for (auto _ : state) {
        QPointer<QWidget> screen = make(QStringLiteral("NewOrderScreen"), *f.container, &w);
        (void)w.push(screen);
        QAbstractButton *toggle = nullptr;
        bench::spinUntil([&] {
            toggle = screen->findChild<QAbstractButton *>(QStringLiteral("serviceToggle_") + serviceId);
            return toggle && toggle->isVisible();
        }, "the service was never offered");
        bench::runEventsFor(1000);
        toggle->click();
        auto *nameField = screen->findChild<QWidget *>(QStringLiteral("customerNameField"));
        auto *name = nameField ? nameField->findChild<QLineEdit *>() : nullptr;
        if (!name)
            throw std::runtime_error("no customer name field");
        name->setText(QStringLiteral("Maria"));
        bench::runEventsFor(200);
        auto *pay = screen->findChild<QAbstractButton *>(QStringLiteral("continueToPayButton"));
        if (!pay)
            throw std::runtime_error("no Continue to Pay button");
        bench::PaintWatch watch;
        watch.arm([&](QObject *o) {
            auto *widget = qobject_cast<QWidget *>(o);
            return widget && widget->isVisible() && widget->objectName() == QLatin1String("paymentDetailsCard");
        });
        bench::UiBlockWatch beat;
        beat.start();
        QElapsedTimer clock;
        clock.start();
        pay->click();
        bench::spinUntil([&] { return watch.painted(); }, "the payment stage was never painted");
        paints.push_back(double(clock.nsecsElapsed()) / 1e6);
        bench::runEventsFor(1000);
        blocks.push_back(beat.stop());
        cpus.push_back(beat.busiest());
        state.SetIterationTime(paints.back() / 1e3);
        bench::closeTop(w);
    }
    state.counters["paint_median_ms"] = bench::medianOf(paints);
    state.counters["block_median_ms"] = bench::medianOf(blocks);
    state.counters["block_max_ms"] = *std::max_element(blocks.begin(), blocks.end());
    state.counters["block_cpu_median_ms"] = bench::medianOf(cpus);
}

} // namespace

BENCHMARK(BM_FirstOpen)->DenseRange(0, 6)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Reopen)->DenseRange(0, 6)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PaymentStage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
