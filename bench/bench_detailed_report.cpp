// The Detailed tab of the reports as an owner meets it, over a shop of
// three years (bench_shop.h with its order lines and payments; 100,000
// orders, or QUORVANE_BENCH_ORDERS, in one branch, chosen): the report
// screen opened in a 1280 by 800 window, offscreen, then its Detailed tab
// (2000 to 2100, every order).
//   BM_DetailedTab, each iteration a report screen anew:
//     first_paint_ms    choosing the tab until its rows are painted;
//     method_change_ms  Method "Cash", then "All", each until the new rows
//                       are painted;
//     view_change_ms    View By "Payment Date", then "Order Date", the same;
//     ui_block_max_ms   the longest the event loop was held at once from
//                       choosing the tab to the last change painted;
//     rss_MB            resident memory while the tab shows;
//   all medians over the iterations but the block (the most) and rss (the
//   most). Goals: 200 ms for the paint and each change, 50 ms of block,
//   150 MB.
//   BM_DetailedCsv/<days>: the tab's CSV export (writeReportCsv) of the
//   Detailed period (2000 to 2100, days 0) or of the last <days> days, from
//   the call to the file written; each iteration a new file. Goal: 1 s for
//   the Detailed period at 100,000 orders, growing with the orders.
#include "app/program_setup.h"
#include "bench_shop.h"
#include "screen_open_support.h"
#include "providers/report_export.h"
#include "screens/reports/report_screen.h"

#include <QComboBox>
#include <QTabBar>

using namespace qv;

namespace {

int shopOrders()
{
    bool ok = false;
    const int orders = qEnvironmentVariableIntValue("QUORVANE_BENCH_ORDERS", &ok);
    return ok && orders > 0 ? orders : 100000;
}

// The shop seeded anew, or (QUORVANE_BENCH_SHOP_FILE) a copy of a data
// file seeded before with the same shape: seeding 300,000 orders takes
// minutes. A file named there that is missing is written after seeding.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;
    QDateTime newestOrder;

    explicit Shop(const bench::ShopShape &shape)
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        const QString kept = qEnvironmentVariable("QUORVANE_BENCH_SHOP_FILE");
        const bool seed = kept.isEmpty() || !QFile::exists(kept);
        if (!seed && !QFile::copy(kept, dir.filePath(QStringLiteral("quorvane.sqlite"))))
            throw std::runtime_error("cannot copy the seeded shop");
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *database = container->read(databaseProvider);
        bench::runTask(database->transaction([&](db::Transaction &tx) {
            tx.connection().exec(QStringLiteral("DELETE FROM users WHERE id = 'u1'"));
            bench::addOwner(tx, shape.businessId);
            if (seed) {
                bench::seedShop(tx, shape);
                bench::seedOrderLines(tx, shape);
            }
            return 0;
        }));
        if (seed && !kept.isEmpty())
            bench::runTask(database->customSelect(QStringLiteral("VACUUM INTO ?"), {kept}));
        const db::SqlValue newestValue =
            bench::runTask(database->customSelect(QStringLiteral("SELECT max(created_at) FROM orders"))).rows.front().front();
        newestOrder = db::readDateTime(newestValue);
        bench::signInOffline(*container);
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));
    }
};

std::unique_ptr<Shop> shop;

// Runs the event loop for `ms`.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// Runs the event loop until `done`, noting the longest single turn.
void spinNoting(const std::function<bool()> &done, double &longestMs, const char *what)
{
    QDeadlineTimer deadline(120000);
    QElapsedTimer turn;
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error(what);
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        longestMs = std::max(longestMs, double(turn.nsecsElapsed()) / 1e6);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_DetailedTab(benchmark::State &state)
{
    bench::PaintWatch watch;
    std::vector<double> firstPaint;
    std::vector<double> methodChange;
    std::vector<double> viewChange;
    double block = 0;
    double rss = 0;
    for (auto _ : state) {
        ui::Navigator window;
        window.resize(1280, 800);
        window.show();
        auto *screen = new ui::ReportScreen(*shop->container);
        window.setHome(screen);
        // The summaries read first, as when the screen opens.
        runFor(1000);

        // Rows of a table other than `old` painted.
        QObject *old = nullptr;
        const auto armNewRows = [&] {
            watch.arm([&old](QObject *o) {
                auto *w = qobject_cast<QWidget *>(o);
                if (!w || w->objectName() != QLatin1String("detailedRow") || !w->isVisible())
                    return false;
                for (QObject *up = w->parent(); up; up = up->parent()) {
                    if (up == old)
                        return false;
                }
                return true;
            });
        };
        const auto shownTable = [&]() -> QObject * {
            for (auto *table : screen->findChildren<QWidget *>(QStringLiteral("detailedTable"))) {
                if (table->isVisible())
                    return table;
            }
            return nullptr;
        };
        const auto timed = [&](const std::function<void()> &change, std::vector<double> &into, const char *what) {
            old = shownTable();
            armNewRows();
            QElapsedTimer clock;
            clock.start();
            change();
            spinNoting([&] { return watch.painted(); }, block, what);
            into.push_back(double(clock.nsecsElapsed()) / 1e6);
        };

        timed([&] { screen->tabBar()->setCurrentIndex(3); }, firstPaint, "the Detailed tab never showed its rows");
        state.SetIterationTime(firstPaint.back() / 1e3);
        runFor(300);
        rss = std::max(rss, bench::residentMegabytes());

        auto *method = screen->findChild<QComboBox *>(QStringLiteral("detailedMethod"));
        auto *viewBy = screen->findChild<QComboBox *>(QStringLiteral("detailedViewBy"));
        timed([&] { method->setCurrentIndex(method->findData(enumName(PaymentMethod::cash))); }, methodChange,
              "the cash rows never showed");
        timed([&] { method->setCurrentIndex(0); }, methodChange, "every row never showed again");
        timed([&] { viewBy->setCurrentIndex(viewBy->findData(QStringLiteral("payment_date"))); }, viewChange,
              "the rows by payment date never showed");
        runFor(300);
        rss = std::max(rss, bench::residentMegabytes());
        timed([&] { viewBy->setCurrentIndex(viewBy->findData(QStringLiteral("order_date"))); }, viewChange,
              "the rows by order date never showed again");
    }
    state.counters["first_paint_ms"] = median(firstPaint);
    state.counters["method_change_ms"] = median(methodChange);
    state.counters["view_change_ms"] = median(viewChange);
    state.counters["ui_block_max_ms"] = block;
    state.counters["rss_MB"] = rss;
    state.counters["orders"] = shopOrders();
}

void BM_DetailedCsv(benchmark::State &state)
{
    const int days = int(state.range(0));
    const QDateTime newest = shop->newestOrder;
    const ReportPeriod period = days == 0
        ? ReportPeriod{QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))}
        : ReportPeriod{newest.addDays(-days), newest.addSecs(1)};
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString path = bench::runTask(writeReportCsv(*shop->container, period));
        bytes = QFileInfo(path).size();
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["orders"] = shopOrders();
}

} // namespace

BENCHMARK(BM_DetailedCsv)->Arg(0)->Arg(365)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DetailedTab)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    bench::useProgramSettings();
    QApplication app(argc, argv);
    ui::setUpProgramApplication(app);
    ui::Theme::apply(false);
    bench::ShopShape shape;
    shape.orders = shopOrders();
    shape.customers = std::max(50, shape.orders / 20);
    shop = std::make_unique<Shop>(shape);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
