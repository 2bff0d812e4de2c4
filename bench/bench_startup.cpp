// Start-up, offscreen.
//
// BM_ColdStart/<what>: a cold start, from launching a process to its first
// picture (the process says "first paint" on its standard output when it
// draws; see widgets/first_paint.h): 0 the floor alone, 1 the program on an
// empty data folder (the database file is created on the way), 2 the
// program on a data folder whose database holds 100,000 orders and a user
// with a PIN. The floor is bench_bare_window beside this program: its own
// ten-line program linking Qt Widgets alone, an application and one label
// shown as its own window. The program is build/src/quorvane beside this
// folder's build, or $QUORVANE_PROGRAM. For 1 and 2 each round launches the
// floor and then the program, so both meet the same load on the machine:
// floor_ms is the floor's median, x_bare_window the program's median over
// it, x_bare_window_round the median of each round's own ratio; cpu_ms is
// the median CPU time of a launch (to its exit, right after the picture)
// and x_bare_window_cpu the same over the floor's: on a busy machine the
// wall time mostly measures the others' load.
//
// BM_StartupEmptyDataFolder and BM_Startup100kOrders: a warm start inside
// this process, to the first screen: from making the root container (sync
// engine start, database object, printer service, root view) until the root
// view shows a first screen other than the spinner. The splash is tapped
// away as soon as it takes taps.
#include "bench_support.h"
#include "app/root_view.h"
#include "app/splash_screen.h"
#include "core/database/app_database.h"
#include "core/state/container.h"
#include "core/sync/supabase_service.h"
#include "core/sync/sync_engine.h"
#include "providers/sync_provider.h"
#include "providers/database_provider.h"
#include "providers/first_screen_provider.h"
#include "services/printer_service.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

using qv::bench::runTask;

namespace {

constexpr int kOrders = 100000;

template <typename Pred>
void spinUntil(Pred pred)
{
    QDeadlineTimer deadline(20000);
    while (!pred()) {
        if (deadline.hasExpired())
            throw std::runtime_error("start-up did not reach a first screen");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// What main() does from step 3 on, then a tap on the splash as soon as it
// takes one, until a first screen shows.
struct Startup {
    std::unique_ptr<qv::state::ProviderContainer> container;
    std::unique_ptr<qv::PrinterService> printer;
    std::unique_ptr<qv::ui::QuorvaneApp> app;

    qv::FirstScreen run()
    {
        container = std::make_unique<qv::state::ProviderContainer>();
        container->read(qv::syncEngineProvider)->init();
        qv::db::AppDatabase *database = container->read(qv::databaseProvider);
        printer = std::make_unique<qv::PrinterService>(database);
        printer->autoConnect();
        qv::ui::QuorvaneAppOptions options;
        options.splashHintDelay = 0ms;
        app = std::make_unique<qv::ui::QuorvaneApp>(*container, qv::firstScreenInputProvider, options);
        app->resize(1200, 800);
        app->show();
        spinUntil([&] {
            auto *splash = qobject_cast<qv::ui::SplashScreen *>(app->navigator()->home());
            return !splash || splash->isHintShown();
        });
        if (app->isShowingSplash()) {
            QKeyEvent tap(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QApplication::sendEvent(app->navigator()->home(), &tap);
        }
        spinUntil([&] { return app->currentScreen() && *app->currentScreen() != qv::FirstScreen::loading; });
        QCoreApplication::processEvents(); // the first picture of that screen
        return *app->currentScreen();
    }

    void tearDown()
    {
        app.reset();
        printer.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_StartupEmptyDataFolder(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        Startup startup;
        state.ResumeTiming();
        const qv::FirstScreen screen = startup.run();
        state.PauseTiming();
        if (screen != qv::FirstScreen::login)
            state.SkipWithError("expected the sign-in screen");
        startup.tearDown();
        state.ResumeTiming();
    }
}

// A database with one PIN user, one customer and 100,000 orders.
void fillDatabase(const QString &folder)
{
    qputenv("QUORVANE_DATA_DIR", folder.toUtf8());
    qv::db::AppDatabase database(qv::db::openConnection());
    auto user = qv::db::UsersCompanion::insert(QStringLiteral("Ana"), QStringLiteral("ana@shop.ph"),
                                               QStringLiteral("owner"));
    user.id = QStringLiteral("user-1");
    user.businessId = QStringLiteral("biz-1");
    user.pinCode = QStringLiteral("1234");
    runTask(database.insert(user));
    runTask(database.customSelect(QStringLiteral(
        "INSERT INTO customers (id, business_id, name, phone) VALUES ('cust-1', 'biz-1', 'Maria', '0917')")));
    runTask(database.customSelect(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO orders (id, business_id, branch_id, order_number, claim_number, customer_id, "
                       "total_amount, balance, created_at, updated_at, created_by) "
                       "SELECT 'order-' || i, 'biz-1', 'branch-1', 'QV-biz1-' || i, printf('C%07d', i), 'cust-1', "
                       "i % 100000, i % 100000, 1767225600 + i * 60, 1767225600 + i * 60, 'user-1' FROM n"),
        {qv::db::SqlValue(qint64(kOrders))}));
    const auto counted = runTask(database.customSelect(QStringLiteral("SELECT count(*) FROM orders")));
    if (qv::db::readInteger(counted.rows.front().front()) != kOrders)
        throw std::runtime_error("the orders were not written");
    runTask(database.close());
}

void BM_Startup100kOrders(benchmark::State &state)
{
    QTemporaryDir dir;
    fillDatabase(dir.path());
    qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
    for (auto _ : state) {
        Startup startup;
        const qv::FirstScreen screen = startup.run();
        state.PauseTiming();
        if (screen != qv::FirstScreen::offlineLogin)
            state.SkipWithError("expected the PIN sign-in screen");
        startup.tearDown();
        state.ResumeTiming();
    }
}

// One launch: the wall time to its first picture, and the CPU time the
// process used from launch to exit (it exits right after that picture;
// steadier than the wall time on a busy machine).
struct Launch {
    double seconds = 0;
    double cpuMs = 0;
};

// CPU time of the children this process has waited for, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
        + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// The launch of `program` with `arguments` until it says it painted.
Launch launchToFirstPaint(const QString &program, const QStringList &arguments, const QString &dataFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUORVANE_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUORVANE_DATA_DIR"), dataFolder);
    environment.remove(QStringLiteral("QUORVANE_BACKEND_URL"));
    environment.remove(QStringLiteral("QUORVANE_BACKEND_KEY"));
    // The program sets its own TZ when none is given, as at a user's start.
    environment.remove(QStringLiteral("TZ"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray said;
    double painted = -1;
    while (painted < 0) {
        if (!process.waitForReadyRead(20000))
            throw std::runtime_error("the process never said it painted");
        said += process.readAllStandardOutput();
        if (said.contains("first paint"))
            painted = double(clock.nsecsElapsed()) / 1e9;
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return Launch{painted, childrenCpuMs() - cpuBefore};
}

QString programPath()
{
    const QString given = qEnvironmentVariable("QUORVANE_PROGRAM");
    return given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../src/quorvane") : given;
}

QString bareWindowPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ColdStart(benchmark::State &state)
{
    const int what = int(state.range(0));
    QTemporaryDir dir;
    if (what == 2)
        fillDatabase(dir.path());
    std::vector<double> runs;
    std::vector<double> cpu;
    std::vector<double> floorRuns;
    std::vector<double> floorCpu;
    std::vector<double> ratios;
    for (auto _ : state) {
        QTemporaryDir empty;
        // The floor first in each round, launched as the program is.
        std::optional<Launch> floor;
        if (what != 0) {
            QTemporaryDir floorFolder;
            floor = launchToFirstPaint(bareWindowPath(), {}, floorFolder.path());
            floorRuns.push_back(floor->seconds);
            floorCpu.push_back(floor->cpuMs);
        }
        const QString folder = what == 2 ? dir.path() : empty.path();
        const Launch launch = what == 0 ? launchToFirstPaint(bareWindowPath(), {}, folder)
                                        : launchToFirstPaint(programPath(), {}, folder);
        runs.push_back(launch.seconds);
        cpu.push_back(launch.cpuMs);
        if (floor)
            ratios.push_back(launch.seconds / floor->seconds);
        state.SetIterationTime(launch.seconds);
    }
    state.counters["cpu_ms"] = medianOf(cpu);
    if (what != 0) {
        state.counters["floor_ms"] = medianOf(floorRuns) * 1e3;
        state.counters["x_bare_window"] = medianOf(runs) / medianOf(floorRuns);
        state.counters["x_bare_window_round"] = medianOf(ratios);
        state.counters["x_bare_window_cpu"] = medianOf(cpu) / medianOf(floorCpu);
    }
    const char *names[] = {"bare Qt window (floor)", "program, empty data folder", "program, 100,000 orders"};
    state.SetLabel(names[what]);
}

BENCHMARK(BM_ColdStart)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_StartupEmptyDataFolder)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Startup100kOrders)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // As the program does: a fixed TZ spares local-time conversions a
    // look at /etc/localtime each time.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No backend settings: start-up runs offline, as on a computer never
    // pointed at a backend.
    qunsetenv("QUORVANE_BACKEND_URL");
    qunsetenv("QUORVANE_BACKEND_KEY");
    QApplication app(argc, argv);
    qv::ui::Fonts::ensureLoaded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
