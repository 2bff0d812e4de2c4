#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qv::test {

namespace detail {
template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

// The outcome is shared, not on await()'s stack: a task that outlives a
// timed-out await() still has somewhere to write when it ends.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// Runs the event loop until the task ends; returns its value or rethrows its
// failure here. Fails the test (by throwing) when the task runs past the limit.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto runner = detail::runInto<T>(std::move(task), outcome);
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome->done) {
        if (deadline.hasExpired())
            throw std::runtime_error("task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Processes events until the predicate holds or the time runs out.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace qv::test
