#pragma once

// Shared by the benchmarks that open a counter screen: a data folder with
// 100,000 orders in one branch (5,000 customers; the newest 2 % open, 1,500
// of them with a balance, 400 of them open deliveries) written through the
// project's own layer, a container signed in over it with the branch
// chosen, and the opening of a screen in a window until its first picture.
#include "bench_support.h"
#include "app/program_setup.h"
#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/customer_provider.h"
#include "providers/database_provider.h"
#include "providers/order_read_providers.h"
#include "widgets/fonts.h"
#include "widgets/text_roles.h"
#include "widgets/navigator.h"
#include "widgets/style/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QDebug>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::bench {

constexpr int kShopOrders = 100000;
constexpr int kShopCustomers = 5000;
constexpr int kOpenOrders = 2000;
constexpr int kUnpaidOrders = 1500;
constexpr int kOpenDeliveries = 400;
inline const QString kShopBusiness = QStringLiteral("biz-0001");

// The resident memory of this process in MB.
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

template <typename Pred>
void spinUntil(Pred pred, const char *what)
{
    QDeadlineTimer deadline(60000);
    while (!pred()) {
        if (deadline.hasExpired())
            throw std::runtime_error(what);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Notes the first paint, after `arm()`, of a widget that `target` accepts.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    void arm(std::function<bool(QObject *)> target)
    {
        _target = std::move(target);
        _painted = false;
    }
    bool painted() const { return _painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_painted && _target && _target(watched))
            _painted = true;
        return false;
    }

private:
    std::function<bool(QObject *)> _target;
    bool _painted = false;
};

// Watches the UI thread with a 2 ms timer: the longest gap between two of
// its ticks, less the interval, is the longest the event loop was held at
// once (a block) while it ran.
class UiBlockWatch : public QObject {
public:
    UiBlockWatch()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        _clock.start();
        _last = 0;
        _longest = 0;
        _lastCpu = threadCpu();
        _busiest = 0;
        _timer.start();
    }
    // The longest block since start(), in ms.
    double stop()
    {
        tick();
        _timer.stop();
        return std::max(0.0, double(_longest) / 1e6 - 2.0);
    }
    // The most CPU time the UI thread spent in one block, in ms: the longest
    // block as an idle machine would see it (on a busy one the wall time of
    // a block holds the time other processes had the core).
    double busiest() const { return std::max(0.0, double(_busiest) / 1e6); }

private:
    static qint64 threadCpu()
    {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec;
    }

    void tick()
    {
        const qint64 now = _clock.nsecsElapsed();
        const qint64 cpu = threadCpu();
        // BENCH_DEBUG=1: each block over 10 ms, to tell which turn it was.
        static const bool debug = qEnvironmentVariableIsSet("BENCH_DEBUG");
        if (debug && now - _last > 12000000)
            qWarning("block of %.1f ms (%.1f ms CPU) ending %.1f ms after the start", double(now - _last) / 1e6 - 2.0,
                     double(cpu - _lastCpu) / 1e6, double(now) / 1e6);
        _longest = std::max(_longest, now - _last);
        _busiest = std::max(_busiest, cpu - _lastCpu);
        _last = now;
        _lastCpu = cpu;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
    qint64 _lastCpu = 0;
    qint64 _busiest = 0;
};

// Runs the event loop for `ms`.
inline void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Whether `o` is `ancestor` or a widget inside it.
inline bool isWithin(QObject *o, QWidget *ancestor)
{
    for (auto *w = qobject_cast<QWidget *>(o); w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// Shows `window` at 1280 by 800 with an empty home page, to push screens on.
inline void showWindow(ui::Navigator &window)
{
    window.resize(1280, 800);
    window.setHome(new QWidget);
    window.show();
    // The program opens its common fonts while the splash screen waits for
    // a tap, before any screen; so does this window before its first screen.
    for (int i = 0; i < ui::commonFontCount(); ++i)
        ui::openCommonFont(i);
    runEventsFor(200);
}

// Closes the screen on top of `window` and lets it be deleted.
inline void closeTop(ui::Navigator &window)
{
    window.pop(QVariant());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The median of `values` (0 when there are none).
inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct CounterShop {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;
    QString branchId;

    CounterShop()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        const QDateTime start(QDate(2023, 1, 5), QTime(8, 0));
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); });
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *db = container->read(databaseProvider);
        runTask(db->transaction([this, start](db::Transaction &tx) {
            branchId = tx.insertReturning(db::BranchesCompanion::insert(kShopBusiness, QStringLiteral("Main"))).id;
            auto user = db::UsersCompanion::insert(QStringLiteral("Owner"), QStringLiteral("0917"), QStringLiteral("owner"));
            user.id = QStringLiteral("owner-1");
            user.businessId = kShopBusiness;
            user.pinCode = PinHash::hash(QStringLiteral("1234"));
            tx.insert(user);
            QStringList customers;
            for (int i = 0; i < kShopCustomers; ++i) {
                auto c = db::CustomersCompanion::insert(kShopBusiness, QStringLiteral("Customer %1").arg(i));
                c.phone = std::optional<QString>(QStringLiteral("0917%1").arg(i, 7, 10, QLatin1Char('0')));
                customers << tx.insertReturning(c).id;
            }
            const QStringList openStatuses{enumName(OrderStatus::received), enumName(OrderStatus::washing),
                                           enumName(OrderStatus::ready)};
            const QStringList deliveryStatuses{enumName(OrderStatus::ready), enumName(OrderStatus::outForDelivery)};
            for (int i = 0; i < kShopOrders; ++i) {
                const QDateTime at = start.addSecs(qint64(i) * 900);
                // The newest orders are the open ones.
                const int openIndex = i - (kShopOrders - kOpenOrders);
                const bool open = openIndex >= 0;
                const bool delivery = open ? openIndex % (kOpenOrders / kOpenDeliveries) == 0 : i % 5 == 0;
                const bool unpaid = open && openIndex < kUnpaidOrders;
                db::OrdersCompanion o;
                o.id = Ids::uuidV4();
                o.businessId = kShopBusiness;
                o.branchId = std::optional<QString>(branchId);
                o.orderNumber = QStringLiteral("QV-%1").arg(i, 6, 10, QLatin1Char('0'));
                o.claimNumber = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
                o.customerId = customers.at(i % kShopCustomers);
                o.orderType = delivery ? QString(codes::orderType::delivery) : QString(codes::orderType::walkin);
                if (!open)
                    o.status = i % 20 == 0 ? enumName(OrderStatus::cancelled) : enumName(OrderStatus::completed);
                else if (delivery)
                    o.status = deliveryStatuses[openIndex / 5 % 2];
                else
                    o.status = openStatuses[openIndex % 3];
                o.totalAmount = qint64(20000 + i % 500);
                o.amountPaid = unpaid ? qint64(5000) : qint64(20000 + i % 500);
                o.balance = unpaid ? qint64(15000 + i % 500) : qint64(0);
                o.paymentStatus = unpaid ? QString(codes::paymentStatus::partial) : QString(codes::paymentStatus::paid);
                if (delivery) {
                    o.deliveryFee = qint64(5000);
                    o.deliveryAddress = std::optional<QString>(QStringLiteral("%1 Rizal Street, Barangay %2").arg(i % 300).arg(i % 40));
                }
                o.estimatedCompletionDate = std::optional<QDateTime>(at.addDays(2));
                o.createdAt = at;
                o.updatedAt = at;
                o.createdBy = QStringLiteral("owner-1");
                tx.insert(o);
            }
            return 0;
        }));
        (void)container->read(authProvider);
        spinUntil([&] { return !container->read(authProvider).isLoading; }, "the sign-in state kept loading");
        runTask(container->notifier(authProvider)->loginOffline(QStringLiteral("owner-1"), QStringLiteral("1234")));
        container->notifier(activeBranchProvider)->setActiveBranch(branchId);
    }
};

// Opens screens made by `make` in a 1280 by 800 window: the time from
// making the screen (holders read anew) until the first paint of a card
// named `card`, then one scroll step (a wheel notch, 60 px) at a time
// through `scrolled` px, each until it is painted. Reports the resident
// memory with the screen open.
inline void openAndScroll(benchmark::State &state, CounterShop &shop, const QString &card,
                          const std::function<QWidget *()> &make, const std::function<bool(QWidget *)> &loaded,
                          int scrolled)
{
    PaintWatch watch;
    std::vector<double> steps;
    double rss = 0;
    for (auto _ : state) {
        shop.container->invalidate(unpaidOrdersProvider);
        shop.container->invalidate(customerListProvider);
        ui::Navigator window;
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QElapsedTimer clock;
        clock.start();
        QWidget *screen = make();
        window.setHome(screen);
        spinUntil([&] { return loaded(screen); }, "the screen never showed its list");
        // A card of the list now shown (those of an earlier render are hidden).
        watch.arm([&](QObject *o) {
            auto *w = qobject_cast<QWidget *>(o);
            return w && w->objectName() == card && w->isVisible();
        });
        spinUntil([&] { return watch.painted(); }, "the list was never painted");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        rss = std::max(rss, residentMegabytes());

        // The shown list's scroll area.
        QAbstractScrollArea *scroll = nullptr;
        spinUntil([&] {
            for (auto *area : screen->findChildren<QAbstractScrollArea *>()) {
                if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                    scroll = area;
            }
            if (!scroll && qEnvironmentVariableIsSet("BENCH_DEBUG")) {
                for (auto *area : screen->findChildren<QAbstractScrollArea *>())
                    qWarning() << area << area->isVisible() << area->verticalScrollBar()->maximum() << area->size()
                               << (static_cast<QScrollArea *>(area)->widget() ? static_cast<QScrollArea *>(area)->widget()->size() : QSize());
            }
            return scroll != nullptr;
        }, "the list does not scroll");
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *viewport = scroll->viewport();
        for (int at = 0; at < scrolled; at += 60) {
            watch.arm([viewport](QObject *o) { return o == viewport; });
            clock.restart();
            bar->setValue(bar->value() + 60);
            spinUntil([&] { return watch.painted(); }, "the scroll was never painted");
            QCoreApplication::processEvents(); // cards built ahead, as before the next frame
            steps.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["scroll_step_median_ms"] = steps[steps.size() / 2];
        state.counters["scroll_step_p95_ms"] = steps[steps.size() * 95 / 100];
        state.counters["scroll_step_max_ms"] = steps.back();
    }
    state.counters["rss_MB"] = rss;
}

// Runs the benchmarks over one shop, made after the application (set up as
// the program's) and gone before it.
inline int runScreenBenchmarks(int argc, char **argv, std::unique_ptr<CounterShop> &shop)
{
    useProgramSettings();
    QApplication app(argc, argv);
    ui::setUpProgramApplication(app);
    ui::Theme::apply(false);
    shop = std::make_unique<CounterShop>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// main() of a screen benchmark: the program's settings, its application
// set up as the program's (names, locale, fonts, the application-wide event
// filters) and the light theme, the benchmarks, and their fixtures ended
// (`endFixtures`) before the application.
inline int runThemedBenchmarks(int argc, char **argv, const std::function<void()> &endFixtures)
{
    useProgramSettings();
    QApplication app(argc, argv);
    ui::setUpProgramApplication(app);
    ui::Theme::apply(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    endFixtures();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// The same for a benchmark whose one fixture is F.
template <typename F>
int runThemedBenchmarks(int argc, char **argv)
{
    return runThemedBenchmarks(argc, argv, [] { F::slot().reset(); });
}

} // namespace qv::bench
