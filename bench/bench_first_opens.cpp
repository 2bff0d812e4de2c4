// How long the UI thread is held when screens open, over the shared shop
// (bench_shop.h's FullShop: 100,000 orders, or $QUORVANE_BENCH_ORDERS, with
// their lines, payments, expenses, stock, shifts and audit lines up to
// today, one branch, chosen), in a 1280 by 800 window. A 2 ms timer on the
// UI thread notes the longest gap between its ticks: the longest block.
//   BM_FirstOpen/<screen>: one open, the first in this process when it is
//   the only one run (--benchmark_filter=BM_FirstOpen/screen:<n>/): 0 the home
//   frame, 1 the order list, 2 new order, 3 shop profile, 4 backup,
//   5 expenses, 6 reports, 7 analytics. paint_ms: from making the screen to
//   its first picture with content (New Order's: of its service rows;
//   Analytics': of a figure, once read); block_ms: the
//   longest block from making it until a second after that picture;
//   block_cpu_ms: the most CPU time the UI thread spent in one block (on a
//   busy machine the wall time of a block holds the time other processes
//   had the core).
//   BM_Reopen/<screen>: the same screens opened again, five times.
//   BM_PaymentStage: New Order's way to its payment stage over the shop's
//   price list, customers and stock, five times in one process, each step
//   as a user takes it (keys and clicks), with the longest block of each
//   step over the five as a counter (<step>_ms): open (until every service
//   row shows and a second more), name (a stored name typed key by key,
//   then cleared), prefix (then "09" key by key, which every customer's
//   phone holds), digit (a further digit), backspace (back to "09", then to
//   one character, which empties the list), scroll (the list, "09" again,
//   scrolled by wheel notches and drags of its handle to the last match),
//   choose (a click on the last match), pick (a click on four services of
//   the four pricing types), addons (the add-on picker opened, + pressed
//   on a row, Done), continue ("09" typed again so the list is open, then
//   "Continue to Pay" until a second after the stage's first picture).
//   paint_median_ms: from the press to that picture; block_max_ms: the
//   longest block of all steps.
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
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

using namespace qv;

namespace {

struct Fixture : bench::LazyFixture<Fixture>, bench::FullShop {};

struct Screen {
    const char *name;
    // The object names ("a|b", "a*" for a beginning) of widgets whose
    // picture shows the content; empty: any picture of the screen.
    const char *content;
};

const Screen kScreens[] = {
    {"DashboardScreen", "homeContent"}, {"OrderListScreen", "orderCard|groupedOrderCard"}, {"NewOrderScreen", "serviceRow_*"},
    {"ShopScreen", ""},                 {"BackupScreen", ""},                    {"ExpenseListScreen", "expenseRow"},
    {"ReportScreen", "netProfitAmount"},   {"AnalyticsScreen", "figureValue"},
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
        return content.isEmpty() || std::any_of(content.begin(), content.end(), [&](const QString &name) {
                   return name.endsWith(QLatin1Char('*')) ? w->objectName().startsWith(name.chopped(1))
                                                          : w->objectName() == name;
               });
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

// The widget named `name` (a beginning with "*") shown in `window`, or null.
template <typename W = QWidget>
W *shown(QWidget *window, const QString &name)
{
    const bool prefix = name.endsWith(QLatin1Char('*'));
    for (W *w : window->findChildren<W *>()) {
        if (w->isVisible() && (prefix ? w->objectName().startsWith(name.chopped(1)) : w->objectName() == name))
            return w;
    }
    return nullptr;
}

template <typename W = QWidget>
W *need(QWidget *window, const QString &name)
{
    W *w = nullptr;
    bench::spinUntil([&] { return (w = shown<W>(window, name)) != nullptr; }, qPrintable(name + " never showed"));
    return w;
}

// Runs `act`, then the event loop until `done` holds and `ms` more; the
// longest block meanwhile, with the most CPU time of one block in `cpu`.
template <typename Act, typename Done>
double blockOf(Act act, Done done, double &cpu, int ms = 100)
{
    bench::UiBlockWatch beat;
    beat.start();
    act();
    bench::spinUntil(done, "a step never ended");
    bench::runEventsFor(ms);
    const double block = beat.stop();
    cpu = std::max(cpu, beat.busiest());
    return block;
}

void BM_PaymentStage(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    ui::Navigator &w = window();
    std::map<std::string, double> longest;
    std::vector<double> paints;
    double cpu = 0;
    const auto note = [&](const char *step, double block) { longest[step] = std::max(longest[step], block); };
    const auto always = [] { return true; };
    for (auto _ : state) {
        QPointer<QWidget> screen;
        note("open", blockOf(
                         [&] {
                             screen = make(QStringLiteral("NewOrderScreen"), *f.container, &w);
                             (void)w.push(screen);
                         },
                         [&] {
                             int rows = 0;
                             for (QWidget *row : screen->findChildren<QWidget *>())
                                 rows += row->isVisible() && row->objectName().startsWith(QLatin1String("serviceRow_"));
                             return rows == bench::kPriceListServices;
                         },
                         cpu, 1000));
        auto *name = need<QWidget>(screen, QStringLiteral("customerNameField"))->findChild<QLineEdit *>();
        name->setFocus();
        const auto typeKey = [&](const char *step, const QString &key) {
            note(step, blockOf([&] { QTest::keyClicks(name, key); }, always, cpu));
        };
        const auto pressKey = [&](const char *step, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            note(step, blockOf([&] { QTest::keyClick(name, key, modifiers); }, always, cpu));
        };

        for (const QChar c : QStringLiteral("Customer 4321"))
            typeKey("name", c);
        pressKey("name", Qt::Key_A, Qt::ControlModifier);
        pressKey("name", Qt::Key_Backspace);
        typeKey("prefix", QStringLiteral("0"));
        typeKey("prefix", QStringLiteral("9"));
        typeKey("digit", QStringLiteral("1"));
        pressKey("backspace", Qt::Key_Backspace);
        pressKey("backspace", Qt::Key_Backspace);
        typeKey("prefix", QStringLiteral("9"));

        // Down the list to its last match: wheel notches, drags of the
        // handle, and notches at the end; each until it is drawn.
        auto *list = need<QListView>(screen, QStringLiteral("customerSuggestionList"));
        QWidget *viewport = list->viewport();
        QScrollBar *bar = list->verticalScrollBar();
        bench::PaintWatch drawn;
        const auto scrollStep = [&](const std::function<void()> &move) {
            drawn.arm([viewport](QObject *o) { return o == viewport; });
            note("scroll", blockOf(move, [&] { return drawn.painted(); }, cpu, 20));
        };
        const auto notch = [&] {
            const QPointF at = QRectF(viewport->rect()).center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        };
        for (int i = 0; i < 10; ++i)
            scrollStep(notch);
        for (int part = 1; part <= 4; ++part) {
            scrollStep([&] {
                bar->setSliderPosition(bar->maximum() * part / 4);
                bar->triggerAction(QAbstractSlider::SliderMove);
            });
        }
        for (int i = 0; i < 3; ++i) {
            drawn.arm([viewport](QObject *o) { return o == viewport; });
            note("scroll", blockOf(notch, always, cpu, 20));
        }
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        const QRect lastRect = list->visualRect(last);
        if (list->model()->rowCount() < bench::fullShopCustomers() || !viewport->rect().contains(lastRect))
            throw std::runtime_error("the last match was not scrolled to");
        note("choose", blockOf([&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, lastRect.center()); },
                               [&] { return !list->isVisible(); }, cpu));

        const QStringList picks = {QStringLiteral("serviceToggle_service0"), QStringLiteral("serviceStepper_service1"),
                                   QStringLiteral("serviceStepper_service2"), QStringLiteral("serviceStepper_service3")};
        for (const QString &pick : picks) {
            QWidget *control = need<QWidget>(screen, pick);
            if (auto *plus = control->findChild<QAbstractButton *>(QStringLiteral("stepperPlus")))
                control = plus;
            note("pick", blockOf([&] { QTest::mouseClick(control, Qt::LeftButton); }, always, cpu));
        }

        QWidget *sheet = nullptr;
        note("addons", blockOf([&] { QTest::mouseClick(need<QWidget>(screen, QStringLiteral("selectAddOnsButton")), Qt::LeftButton); },
                               [&] { return (sheet = shown<QWidget>(&w, QStringLiteral("addOnsSheet"))) != nullptr; }, cpu,
                               500));
        QWidget *stepper = need<QWidget>(sheet, QStringLiteral("addOnStepper_*"));
        note("addons", blockOf([&] { QTest::mouseClick(stepper->findChild<QAbstractButton *>(QStringLiteral("stepperPlus")), Qt::LeftButton); },
                               always, cpu));
        note("addons", blockOf([&] { QTest::mouseClick(need<QWidget>(sheet, QStringLiteral("addOnsDoneButton")), Qt::LeftButton); },
                               [&] { return shown<QWidget>(&w, QStringLiteral("addOnsSheet")) == nullptr; }, cpu, 500));

        name->setFocus();
        pressKey("continue", Qt::Key_A, Qt::ControlModifier);
        pressKey("continue", Qt::Key_Backspace);
        typeKey("continue", QStringLiteral("0"));
        typeKey("continue", QStringLiteral("9"));
        if (!list->isVisible())
            throw std::runtime_error("the list is not open");
        auto *pay = need<QAbstractButton>(screen, QStringLiteral("continueToPayButton"));
        bench::PaintWatch watch;
        watch.arm([&](QObject *o) {
            auto *widget = qobject_cast<QWidget *>(o);
            return widget && widget->isVisible() && widget->objectName() == QLatin1String("paymentDetailsCard");
        });
        QElapsedTimer clock;
        bool painted = false;
        note("continue", blockOf(
                             [&] {
                                 clock.start();
                                 QTest::mouseClick(pay, Qt::LeftButton);
                             },
                             [&] {
                                 if (watch.painted() && !painted) {
                                     paints.push_back(double(clock.nsecsElapsed()) / 1e6);
                                     painted = true;
                                 }
                                 return painted;
                             },
                             cpu, 1000));
        state.SetIterationTime(paints.back() / 1e3);
        bench::closeTop(w);
    }
    double all = 0;
    for (const auto &[step, block] : longest) {
        state.counters[step + "_ms"] = block;
        all = std::max(all, block);
    }
    state.counters["block_max_ms"] = all;
    state.counters["block_cpu_max_ms"] = cpu;
    state.counters["paint_median_ms"] = bench::medianOf(paints);
}

} // namespace

BENCHMARK(BM_FirstOpen)->DenseRange(0, 7)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Reopen)->DenseRange(0, 7)->ArgName("screen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PaymentStage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks<Fixture>(argc, argv);
}
