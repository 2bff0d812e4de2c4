#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::state {

// A value that arrives later and can be awaited any number of times.
// complete() stores it once; waiting coroutines resume from the event loop,
// so whoever completes finishes its own work first.
template <typename T>
class Completer {
public:
    Completer()
        : _state(std::make_shared<State>())
    {
    }

    // Stores the value and wakes the waiters; later calls are ignored.
    void complete(T value) const
    {
        if (_state->value)
            return;
        _state->value.emplace(std::move(value));
        auto waiters = std::exchange(_state->waiters, {});
        for (auto handle : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    bool isCompleted() const { return _state->value.has_value(); }
    const std::optional<T> &result() const { return _state->value; }

    auto operator co_await() const noexcept { return Awaiter{_state}; }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() { return *state->value; }
    };

    std::shared_ptr<State> _state;
};

} // namespace qv::state
