// The add-on picker of New Order over a shop's stock of 1,000 and 3,000
// items, in a 1280 by 800 window, offscreen: the longest the UI thread is
// held (a 2 ms heartbeat; wall time, and the thread's own CPU time beside
// it) while "Select Add-ons" opens the sheet until its rows are painted, a
// + on the first item, a scroll of 6,000 px in wheel notches and then to
// the last item in one drag, a + and a − on the last item, a digit typed
// into its box and a custom add-on; each until painted.
#include "bench_shop.h"
#include "screen_open_support.h"

#include "core/database/tables/inventory.h"
#include "screens/orders/new_order_screen.h"
#include "screens/orders/new_order_widgets.h"
#include "widgets/modal_overlay.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <map>

using namespace qv;

namespace {

// A shop with the shared price list and `items` stock items in its one branch.
struct StockShop {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;
    QString branchId;

    explicit StockShop(int items)
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); });
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *db = container->read(databaseProvider);
        bench::runTask(db->transaction([this, items](db::Transaction &tx) {
            branchId = tx.insertReturning(db::BranchesCompanion::insert(bench::kShopBusiness, QStringLiteral("Main"))).id;
            auto user = db::UsersCompanion::insert(QStringLiteral("Owner"), QStringLiteral("0917"), QStringLiteral("owner"));
            user.id = QStringLiteral("owner-1");
            user.businessId = bench::kShopBusiness;
            user.pinCode = PinHash::hash(QStringLiteral("1234"));
            tx.insert(user);
            bench::seedPriceList(tx, bench::kShopBusiness, branchId);
            for (int i = 0; i < items; ++i) {
                auto item = db::InventoryItemsCompanion::insert(bench::kShopBusiness, QStringLiteral("Stock item %1").arg(i));
                item.branchId = std::optional<QString>(branchId);
                item.currentQty = double(20 + i % 80);
                item.sellingPrice = qint64(2500 + i % 50 * 100);
                tx.insert(item);
            }
            return 0;
        }));
        (void)container->read(authProvider);
        bench::spinUntil([&] { return !container->read(authProvider).isLoading; }, "the sign-in state kept loading");
        bench::runTask(container->notifier(authProvider)->loginOffline(QStringLiteral("owner-1"), QStringLiteral("1234")));
        container->notifier(activeBranchProvider)->setActiveBranch(branchId);
    }
};

std::map<int, std::unique_ptr<StockShop>> &shops()
{
    static std::map<int, std::unique_ptr<StockShop>> all;
    return all;
}

QAbstractButton *stepperButton(QWidget *sheet, const QString &itemId, const char *which)
{
    auto *stepper = sheet->findChild<ui::QtyStepper *>(QStringLiteral("addOnStepper_") + itemId);
    return stepper ? stepper->findChild<QToolButton *>(QLatin1String(which)) : nullptr;
}

void BM_AddOnPicker(benchmark::State &state)
{
    const int items = int(state.range(0));
    auto &shop = shops()[items];
    if (!shop)
        shop = std::make_unique<StockShop>(items);
    bench::PaintWatch watch;
    bench::UiBlockWatch blocks;
    std::vector<double> open, scroll, plus, minus, typed, custom, openCpu, changeCpu;
    for (auto _ : state) {
        ui::Navigator window;
        bench::showWindow(window);
        auto *screen = new ui::NewOrderScreen(*shop->container);
        window.push(screen);
        bench::spinUntil([&] { return !screen->isLoading(); }, "New Order kept loading");
        bench::runEventsFor(300);

        // The sheet opens, until its first row is painted.
        QElapsedTimer clock;
        clock.start();
        watch.arm([](QObject *o) { return o->objectName().startsWith(QLatin1String("pickerRow_")); });
        blocks.start();
        screen->findChild<QAbstractButton *>(QStringLiteral("selectAddOnsButton"))->click();
        bench::spinUntil([&] { return watch.painted(); }, "the picker was never painted");
        bench::runEventsFor(50);
        open.push_back(blocks.stop());
        openCpu.push_back(blocks.busiest());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

        ui::ModalOverlay *overlay = ui::ModalOverlay::current(&window);
        QWidget *sheet = overlay->content();
        const auto &offered = screen->offeredItems();
        // One change in the sheet, until it is painted.
        const auto change = [&](const std::function<void()> &act, std::vector<double> &into) {
            watch.arm([sheet](QObject *o) { return bench::isWithin(o, sheet); });
            blocks.start();
            act();
            bench::spinUntil([&] { return watch.painted(); }, "the change was never painted");
            bench::runEventsFor(30);
            into.push_back(blocks.stop());
            changeCpu.push_back(blocks.busiest());
        };
        const auto press = [&](const QString &id, const char *which, std::vector<double> &into) {
            QAbstractButton *button = stepperButton(sheet, id, which);
            if (!button)
                throw std::runtime_error("no row for the item");
            change([button] { button->click(); }, into);
        };
        press(offered.front().id, "stepperPlus", plus);

        // Down to the last item a wheel notch (60 px) at a time.
        QAbstractScrollArea *area = nullptr;
        for (auto *a : sheet->findChildren<QAbstractScrollArea *>())
            area = a->verticalScrollBar()->maximum() > 0 ? a : area;
        if (!area)
            throw std::runtime_error("the picker does not scroll");
        QScrollBar *bar = area->verticalScrollBar();
        blocks.start();
        const auto scrollTo = [&](int value) {
            watch.arm([area](QObject *o) { return o == area->viewport(); });
            bar->setValue(value);
            bench::spinUntil([&] { return watch.painted(); }, "the scroll was never painted");
        };
        for (int at = 60; at <= 6000 && at < bar->maximum(); at += 60)
            scrollTo(at);
        // The rest in one drag of the scroll bar.
        scrollTo(bar->maximum());
        QCoreApplication::processEvents();
        scroll.push_back(blocks.stop());
        const QString last = offered.back().id;
        press(last, "stepperPlus", plus);
        press(last, "stepperMinus", minus);
        // A digit typed into the last item's box.
        auto *field = sheet->findChild<ui::QtyStepper *>(QStringLiteral("addOnStepper_") + last)->findChild<QLineEdit *>();
        field->setFocus();
        change(
            [field] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
                QCoreApplication::sendEvent(field, &key);
            },
            typed);
        // A custom add-on, as the dialog's Add makes it.
        change([screen] { screen->addCustomAddOn(QStringLiteral("Ironing"), QStringLiteral("50")); }, custom);

        overlay->dismiss();
        bench::closeTop(window);
    }
    const auto most = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    state.counters["open_block_ms"] = bench::medianOf(open);
    state.counters["open_block_max_ms"] = most(open);
    state.counters["open_cpu_ms"] = bench::medianOf(openCpu);
    state.counters["plus_block_max_ms"] = most(plus);
    state.counters["minus_block_max_ms"] = most(minus);
    state.counters["typed_block_max_ms"] = most(typed);
    state.counters["custom_block_max_ms"] = most(custom);
    state.counters["change_cpu_max_ms"] = most(changeCpu);
    state.counters["scroll_block_max_ms"] = most(scroll);
}

} // namespace

BENCHMARK(BM_AddOnPicker)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return qv::bench::runThemedBenchmarks(argc, argv, [] { shops().clear(); });
}
