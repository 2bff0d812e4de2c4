// The expenses screen's tabs over a shop of three years (bench_shop.h:
// 100,000 orders, or $QUORVANE_BENCH_ORDERS, with 10,000 expenses in the
// year before the clock, its stock movements, shifts and audit lines), the
// clock in the middle of a month. BM_ExpensesTab/<tab>: with the screen
// open in a 1280 by 800 window, the time from choosing the tab (0 Today,
// 1 Weekly, 2 Monthly; another was shown before) to the first paint of its
// rows. rows_built counts the rows the list built for that paint; the CPU
// column is the whole process's for the switch.
// Goal: 50 ms or less per tab.
#include "bench_shop.h"
#include "bench_support.h"
#include "screen_open_support.h"
#include "core/utils/clock.h"
#include "providers/branch_provider.h"
#include "providers/expense_provider.h"
#include "screens/expenses/expense_list_screen.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

const QString kBusiness = QStringLiteral("biz1");
// A Wednesday in the middle of December.
const QDateTime kNow(QDate(2025, 12, 17), QTime(15, 0));

struct Fixture : bench::LazyFixture<Fixture>, bench::ShopDatabase {
    Fixture()
        : ShopDatabase(kBusiness, [](db::Transaction &tx) {
            bench::ShopShape shape;
            shape.orders = bench::shopOrdersFromEnvironment();
            auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Main Branch"));
            branch.id = bench::branchIdOf(0);
            tx.insert(branch);
            bench::seedShop(tx, shape);
            bench::seedShopWork(tx, kBusiness, bench::branchIdOf(0), shape.orders, kNow);
        })
    {
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

bool isShownRow(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    return w && w->objectName() == QLatin1String("expenseRow") && w->isVisible();
}

void BM_ExpensesTab(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const auto previous = Clock::setSource([] { return kNow; });
    const int tab = int(state.range(0));
    ui::Navigator window;
    window.resize(1280, 800);
    window.show();
    auto *screen = new ui::ExpenseListScreen(*f.container);
    window.setHome(screen);
    bench::spinUntil([&] { return !screen->shownExpenseIds().isEmpty(); }, "the expenses never showed");
    bench::PaintWatch watch;
    int built = 0;
    for (auto _ : state) {
        // Another tab first, as a user comes from one (not counted).
        state.PauseTiming();
        watch.arm(isShownRow);
        screen->tabBar()->setCurrentIndex((tab + 1) % 3);
        bench::spinUntil([&] { return watch.painted(); }, "the other tab was never painted");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();

        watch.arm(isShownRow);
        QElapsedTimer clock;
        clock.start();
        screen->tabBar()->setCurrentIndex(tab);
        bench::spinUntil([&] { return watch.painted(); }, "the tab was never painted");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        for (auto *list : screen->findChildren<ui::LazyList *>()) {
            if (list->isVisible())
                built = list->builtCount();
        }
    }
    state.counters["rows_shown"] = double(screen->shownExpenseIds().size());
    state.counters["rows_built"] = double(built);
    const char *names[] = {"Today", "Weekly", "Monthly"};
    state.SetLabel(names[tab]);
    Clock::setSource(previous);
}

} // namespace

BENCHMARK(BM_ExpensesTab)
    ->DenseRange(0, 2)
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
