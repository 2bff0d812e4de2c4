#pragma once

// Shared by the benchmark programs: runs a coroutine to its end on the event loop.
#include <QCoreApplication>
#include <QtGlobal>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace qv::bench {

// The settings the program makes at start (src/main.cpp), so figures are
// those of the program: without TZ, glibc reads the zone file again for
// every local date.
inline void useProgramSettings()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

template <typename T>
using TaskOutcome = std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>;

// Awaits `task` into `out`. Its frame holds what it needs: the task and the
// place of the outcome come in as parameters, not as captures of a lambda
// that is gone once it has been called.
template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, TaskOutcome<T> *out)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        *out = true;
    } else {
        *out = co_await std::move(task);
    }
}

template <typename T>
T runTask(QCoro::Task<T> task)
{
    TaskOutcome<T> out;
    auto runner = awaitInto<T>(std::move(task), &out);
    while (!out)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out);
}

// The one fixture of a benchmark program, made at its first use; main()
// ends it (`Fixture::slot().reset()`) before the application, whose event
// loop its database and holders need.
//
//   struct Fixture : LazyFixture<Fixture> { ... };
template <typename F>
struct LazyFixture {
    static std::unique_ptr<F> &slot()
    {
        static std::unique_ptr<F> fixture;
        return fixture;
    }
    static F &get()
    {
        if (!slot())
            slot() = std::make_unique<F>();
        return *slot();
    }
};

// main() of a benchmark program whose one fixture is F: the program's
// settings, a Qt application for the event loop, the benchmarks, and the
// fixture ended before the application.
template <typename F>
int runBenchmarks(int argc, char **argv)
{
    useProgramSettings();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    F::slot().reset();
    return 0;
}

} // namespace qv::bench
