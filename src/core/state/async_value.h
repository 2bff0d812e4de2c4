#pragma once

#include "core/utils/error_text.h"

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qv::state {

// The text of a failure, for messages (see core/utils/error_text.h).
using ::qv::errorText;

namespace detail {

// Whether a new value can be skipped because it equals the old one. Types
// without == always count as changed.
template <typename T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return false;
}

} // namespace detail

// The value of an asynchronous computation: loading, data or error. While it
// reloads, and after a failure, it still carries the last value it had, so a
// screen can keep showing a list while it refreshes.
template <typename T>
class AsyncValue {
public:
    using ValueType = T;

    // A fresh value is loading and has nothing yet.
    AsyncValue() = default;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._value = std::move(previous);
        return v;
    }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._kind = Kind::Data;
        v._value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr failure, std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._kind = Kind::Error;
        v._error = std::move(failure);
        v._value = std::move(previous);
        return v;
    }

    bool isLoading() const { return _kind == Kind::Loading; }
    bool hasError() const { return _kind == Kind::Error; }
    // True once a computation has delivered; false while loading and after a failure.
    bool isData() const { return _kind == Kind::Data; }
    // A value is there: the current one, or the last one while reloading or after a failure.
    bool hasValue() const { return _value.has_value(); }
    bool isRefreshing() const { return isLoading() && hasValue(); }

    // The value; throws the failure (or std::logic_error while loading) when there is none.
    const T &value() const
    {
        if (_value)
            return *_value;
        if (_error)
            std::rethrow_exception(_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    const std::optional<T> &optionalValue() const { return _value; }
    // The value moved out, or an empty T when there is none: for a value
    // read from the container that is handed on whole.
    T takeValue() && { return _value ? std::move(*_value) : T{}; }

    const std::exception_ptr &error() const { return _error; }
    QString errorMessage() const { return _error ? errorText(_error) : QString(); }

    // The same value marked as reloading.
    AsyncValue asLoading() const { return loading(_value); }

    // Picks one of three handlers. A failure wins; a reload that still has a
    // value shows the value; a first load shows loading.
    template <typename OnData, typename OnError, typename OnLoading>
    decltype(auto) when(OnData &&onData, OnError &&onError, OnLoading &&onLoading) const
    {
        if (hasError())
            return std::forward<OnError>(onError)(_error);
        if (isLoading() && !hasValue())
            return std::forward<OnLoading>(onLoading)();
        return std::forward<OnData>(onData)(*_value);
    }

    // Applies f to the value, keeping the state.
    template <typename F>
    auto map(F &&f) const -> AsyncValue<std::decay_t<std::invoke_result_t<F, const T &>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, const T &>>;
        std::optional<U> mapped;
        if (_value)
            mapped.emplace(std::forward<F>(f)(*_value));
        switch (_kind) {
        case Kind::Data:
            return AsyncValue<U>::data(std::move(*mapped));
        case Kind::Error:
            return AsyncValue<U>::error(_error, std::move(mapped));
        case Kind::Loading:
            break;
        }
        return AsyncValue<U>::loading(std::move(mapped));
    }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
        requires std::equality_comparable<T>
    {
        return a._kind == b._kind && a._value == b._value && a._error == b._error;
    }

private:
    enum class Kind { Loading, Data, Error };
    Kind _kind = Kind::Loading;
    std::optional<T> _value;
    std::exception_ptr _error;
};

} // namespace qv::state
