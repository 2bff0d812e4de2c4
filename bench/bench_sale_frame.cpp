// One sale at a counter of three years (bench_shop.h: 100,000 orders in
// one branch, 5,000 customers), with the frame open on its Orders tab as
// the program shows it (root container, theme and fonts as src/main.cpp
// makes them, offscreen, 1200 by 800): from OrderListNotifier::createOrder
// to the new order's card on the order list.
//   BM_SaleShownOnList: the whole sale; counters create_ms (until
//   createOrder returns, just after its commit) and shown_after_commit_ms
//   (from then until the card is on the list).
// The customer is typed by name, an existing one.
#include "app/program_setup.h"
#include "bench_shop.h"
#include "bench_support.h"
#include "core/utils/clock.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/order_provider.h"
#include "screens/frame/dashboard_screen.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace qv;
using qv::bench::runTask;

namespace {

const QString kBusiness = QStringLiteral("biz1");

template <typename Pred>
void spinUntil(Pred pred)
{
    QDeadlineTimer deadline(20000);
    while (!pred()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the order did not show on the list");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Runs what is queued, so a figure does not carry the previous sale's tail.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Fixture : bench::LazyFixture<Fixture> {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<ui::Navigator> navigator;
    ui::DashboardScreen *frame = nullptr;
    qint64 clockSeconds = 0;
    std::function<QDateTime()> previousClock;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        clockSeconds = QDateTime(QDate(2026, 1, 5), QTime(8, 0)).toSecsSinceEpoch();
        previousClock = Clock::setSource([this] { return QDateTime::fromSecsSinceEpoch(++clockSeconds); });
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *db = container->read(databaseProvider);
        runTask(db->transaction([](db::Transaction &tx) {
            auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Main"));
            branch.id = bench::branchIdOf(0);
            tx.insert(branch);
            bench::addOwner(tx, kBusiness);
            bench::seedShop(tx, bench::ShopShape{});
            return 0;
        }));
        bench::signInOffline(*container);
        container->notifier(activeBranchProvider)->setActiveBranch(bench::branchIdOf(0));

        ui::Theme::apply(false);
        ui::DashboardScreenOptions quiet;
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        navigator = std::make_unique<ui::Navigator>();
        frame = new ui::DashboardScreen(*container, quiet);
        navigator->setHome(frame);
        navigator->resize(1200, 800);
        navigator->show();
        frame->changeTab(1);
        spinUntil([this] { return !frame->findChildren<ui::ElidedLabel *>(QStringLiteral("orderNumber")).isEmpty(); });
        settle();
    }
    ~Fixture()
    {
        navigator.reset();
        settle();
        container.reset();
        Clock::setSource(previousClock);
    }


    // The order numbers the list shows now.
    QSet<QString> shownNumbers() const
    {
        QSet<QString> numbers;
        for (const auto *label : frame->findChildren<ui::ElidedLabel *>(QStringLiteral("orderNumber"))) {
            if (label->isVisibleTo(frame))
                numbers.insert(label->fullText());
        }
        return numbers;
    }
};

CreateOrderArgs saleOf(int n)
{
    CreateOrderArgs a;
    a.businessId = kBusiness;
    a.customerName = QStringLiteral("Customer %1").arg(1000 + n % 3000);
    a.phone = QStringLiteral("0917 555 0101");
    a.employeeId = QStringLiteral("u1");
    a.estimatedCompletionDate = QDateTime(QDate(2026, 6, 1), QTime(17, 0));
    a.orderType = QString(codes::orderType::walkin);
    a.priority = QString(codes::priority::normal);
    a.paymentMethod = enumName(PaymentMethod::cash);
    a.items.append(QVariantMap{{"category", "regularClothes"}, {"weight", 2.5}, {"pricePerKg", 4000}, {"subtotal", 10000}});
    a.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 6000}, {"pricingType", "per_load"}, {"quantity", 1},
                              {"subtotal", 6000}}};
    a.totalAmount = 16000;
    a.paidAmount = 6000;
    return a;
}

void BM_SaleShownOnList(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    // Held as the new order screen holds it; the notifier is asked for at
    // each sale, as a rebuilt holder makes a new one.
    auto keep = f.container->listen(orderListProvider, [](const auto &) {});
    int n = 0;
    double createMs = 0;
    double shownMs = 0;
    for (auto _ : state) {
        const CreateOrderArgs args = saleOf(n++);
        state.PauseTiming();
        const QSet<QString> before = f.shownNumbers();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const QString id = runTask(f.container->notifier(orderListProvider)->createOrder(args));
        const qint64 created = timer.nsecsElapsed();
        // Nothing else is read here: a read of the new order would queue
        // behind the holders the sale wakes. The new card is the number
        // the list did not show before.
        spinUntil([&] { return !(f.shownNumbers() - before).isEmpty(); });
        const qint64 shown = timer.nsecsElapsed();
        benchmark::DoNotOptimize(id);
        createMs += double(created) / 1e6;
        shownMs += double(shown - created) / 1e6;
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    state.counters["create_ms"] = createMs / double(state.iterations());
    state.counters["shown_after_commit_ms"] = shownMs / double(state.iterations());
}

} // namespace

BENCHMARK(BM_SaleShownOnList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::ui::setUpProgramApplication(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture::slot().reset();
    return 0;
}
