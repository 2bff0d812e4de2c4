// The resident memory (VmRSS) of the program over the shared shop of three
// years up to today (bench_shop.h's FullShop: 100,000 orders with their
// lines and payments, or QUORVANE_BENCH_ORDERS, in one branch, chosen, with
// its expenses, stock items and movements, shifts and audit lines, so every
// report tab has rows to show) once every screen has been
// opened in turn, each shown until it has its content, then closed, in a
// 1280 by 800 window, offscreen: the order list on each of its tabs, the
// order search (a text with many hits), an order's details, its receipt
// preview, then every screen the menus open (the reports on each of their
// tabs, the Detailed one too).
//   BM_CounterScreensMemory: counters rss_start_MB (the shop open, signed
//   in, no screen yet), rss_peak_MB (the most with one screen open) and
//   rss_MB (every screen opened and closed again); today_orders and
//   month_expenses show that the report tabs have rows (the month's are
//   from its first day to the clock). Goal: rss_MB at most 150 MB at
//   100,000 orders.
#include "app/program_setup.h"
#include "bench_shop.h"
#include "screen_open_support.h"
#include "screens/frame/nav_entries.h"
#include "screens/orders/delivery_screen.h"
#include "screens/orders/order_cards.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/order_list_screen.h"
#include "screens/orders/unpaid_screen.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "screens/reports/report_screen.h"

#include <QLineEdit>
#include <QTabBar>

using namespace qv;

namespace {

std::unique_ptr<bench::FullShop> shop;

// Every screen the menus open (nav_entries.cpp), by name.
const char *const kMenuScreens[] = {
    "HomeContent", "OrderListScreen", "DeliveryScreen", "CustomerListScreen", "UnpaidScreen", "NewOrderScreen",
    "MoreScreen", "ShiftScreen", "InventoryListScreen", "ExpenseListScreen", "ServicesScreen", "AnalyticsScreen",
    "ReportScreen", "EmployeeListScreen", "BranchManagementScreen", "NotificationTemplateScreen", "MyAccountScreen",
    "BackupScreen", "ActivityLogScreen", "SettingsMenuScreen", "ShopScreen", "ReceiptSettingsScreen",
    "PrinterSettingsScreen", "AppSettingsScreen",
};

// Runs the event loop for `ms`: what a screen reads or builds after its
// first content (a second holder, cards built ahead) is counted too.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

bool anyVisible(QWidget *screen, const char *name)
{
    for (auto *w : screen->findChildren<QWidget *>(QString::fromLatin1(name))) {
        if (w->isVisible())
            return true;
    }
    return false;
}

// Rows of `table` whose `column` falls from `from` to the clock.
double rowsSince(const char *table, const char *column, const QDateTime &from)
{
    db::AppDatabase *db = shop->container->read(databaseProvider);
    const auto rows = bench::runTask(db->customSelect(
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ? AND %2 <= ?").arg(QLatin1String(table), QLatin1String(column)),
        {db::toSql(from), db::toSql(Clock::now())}));
    return double(db::readInteger(rows.rows.at(0).at(0)));
}

QString newestOrderId()
{
    db::AppDatabase *db = shop->container->read(databaseProvider);
    const auto rows = bench::runTask(db->customSelect(QStringLiteral("SELECT id FROM orders ORDER BY created_at DESC LIMIT 1")));
    return db::readText(rows.rows.at(0).at(0));
}

void BM_CounterScreensMemory(benchmark::State &state)
{
    const QString orderId = newestOrderId();
    double start = bench::residentMegabytes();
    double peak = start;
    for (auto _ : state) {
        ui::Navigator window;
        window.resize(1280, 800);
        window.show();
        window.setHome(new QWidget);
        // Shows `screen` until `ready`, then closes it.
        const auto visit = [&](QWidget *screen, const std::function<bool()> &ready, const char *what) {
            (void)window.push(screen);
            bench::spinUntil(ready, what);
            runFor(300);
            peak = std::max(peak, bench::residentMegabytes());
            window.pop(QVariant());
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        auto *list = new ui::OrderListScreen(*shop->container, true);
        visit(list, [&] {
            if (!anyVisible(list, "orderCard"))
                return false;
            // Each tab in turn; the last one is left when it shows its cards.
            const int tab = list->tabBar()->currentIndex();
            if (tab == 3)
                return true;
            list->setTab(tab + 1);
            return false;
        }, "the order list never showed its tabs");

        auto *search = new ui::OrderSearchDelegate(*shop->container, [](const QString &) {});
        visit(search, [&] {
            if (search->field()->text().isEmpty())
                search->field()->setText(QStringLiteral("customer 12"));
            return search->shownIds().size() == 50 && search->builtCards() > 0;
        }, "the search never answered");

        auto *detail = new ui::OrderDetailScreen(*shop->container, orderId);
        visit(detail, [&] { return anyVisible(detail, "orderDetailBody"); },
              "the order's details never showed");
        auto *receipt = new ui::ReceiptPreviewScreen(*shop->container, orderId);
        visit(receipt, [] { return true; }, "");
        for (const char *name : kMenuScreens) {
            QWidget *screen = ui::makeScreen(QString::fromLatin1(name), *shop->container, ui::ScreenMode::page, &window);
            if (!screen)
                throw std::runtime_error(std::string("no screen ") + name);
            std::function<bool()> ready = [] { return true; };
            if (auto *unpaid = qobject_cast<ui::UnpaidScreen *>(screen)) {
                ready = [unpaid] { return unpaid->customersLoaded() && !unpaid->shownOrderIds().isEmpty(); };
            } else if (auto *delivery = qobject_cast<ui::DeliveryScreen *>(screen)) {
                ready = [delivery] { return !delivery->shownOrderIds(0).isEmpty(); };
            } else if (auto *reports = qobject_cast<ui::ReportScreen *>(screen)) {
                // Each tab in turn, the Detailed one last, until its rows show.
                auto onTab = std::make_shared<QElapsedTimer>();
                onTab->start();
                ready = [reports, onTab] {
                    if (reports->tabBar()->currentIndex() == 3)
                        return anyVisible(reports, "detailedRow");
                    if (onTab->elapsed() > 500) {
                        reports->tabBar()->setCurrentIndex(reports->tabBar()->currentIndex() + 1);
                        onTab->restart();
                    }
                    return false;
                };
            }
            visit(screen, ready, name);
        }
        runFor(300);
    }
    const QDate today = Clock::now().date();
    state.counters["today_orders"] = rowsSince("orders", "created_at", QDateTime(today, QTime(0, 0)));
    state.counters["month_expenses"] =
        rowsSince("expenses", "expense_date", QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    state.counters["rss_start_MB"] = start;
    state.counters["rss_peak_MB"] = peak;
    state.counters["rss_MB"] = bench::residentMegabytes();
}

} // namespace

BENCHMARK(BM_CounterScreensMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    bench::useProgramSettings();
    QApplication app(argc, argv);
    ui::setUpProgramApplication(app);
    ui::Theme::apply(false);
    shop = std::make_unique<bench::FullShop>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
