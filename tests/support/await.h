#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qv::test {

namespace detail {
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> &out,
                      std::exception_ptr &error, bool &done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out = true;
        } else {
            out = co_await std::move(task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
} // namespace detail

// Runs the event loop until the task ends; returns its value or rethrows its
// failure here. Fails the test (by throwing) when the task runs past the limit.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto<T>(std::move(task), out, error, done);
    QDeadlineTimer deadline(timeoutMs);
    while (!done) {
        if (deadline.hasExpired())
            throw std::runtime_error("task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out);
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
