#pragma once

#include "core/utils/error_text.h"

#include <QString>

#include <concepts>
#include <exception>
#include <memory>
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
//
// The value is held once and shared, never changed: a copy of an AsyncValue
// (every read of a holder is one) costs the same for a year of rows as for
// one.
template <typename T>
class AsyncValue {
public:
    using ValueType = T;

    // A fresh value is loading and has nothing yet.
    AsyncValue() = default;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._value = held(std::move(previous));
        return v;
    }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._kind = Kind::Data;
        v._value = std::make_shared<const T>(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr failure, std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._value = held(std::move(previous));
        return std::move(v).withError(std::move(failure));
    }

    bool isLoading() const { return _kind == Kind::Loading; }
    bool hasError() const { return _kind == Kind::Error; }
    // True once a computation has delivered; false while loading and after a failure.
    bool isData() const { return _kind == Kind::Data; }
    // A value is there: the current one, or the last one while reloading or after a failure.
    bool hasValue() const { return bool(_value); }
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
    std::optional<T> optionalValue() const { return _value ? std::optional<T>(*_value) : std::nullopt; }
    // The value itself, shared rather than copied (null when there is none):
    // for a value read from a holder that is handed on whole.
    std::shared_ptr<const T> sharedValue() const { return _value; }

    const std::exception_ptr &error() const { return _error; }
    QString errorMessage() const { return _error ? errorText(_error) : QString(); }

    // The same value marked as reloading.
    AsyncValue asLoading() const
    {
        AsyncValue v;
        v._value = _value;
        return v;
    }
    // The same value, kept, with a failure.
    AsyncValue withError(std::exception_ptr failure) const &
    {
        return AsyncValue(*this).withError(std::move(failure));
    }
    AsyncValue withError(std::exception_ptr failure) &&
    {
        _kind = Kind::Error;
        _error = std::move(failure);
        return std::move(*this);
    }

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
        const bool sameValue = a._value == b._value || (a._value && b._value && *a._value == *b._value);
        return a._kind == b._kind && sameValue && a._error == b._error;
    }

private:
    static std::shared_ptr<const T> held(std::optional<T> value)
    {
        return value ? std::make_shared<const T>(std::move(*value)) : nullptr;
    }

    enum class Kind { Loading, Data, Error };
    Kind _kind = Kind::Loading;
    std::shared_ptr<const T> _value;
    std::exception_ptr _error;
};

} // namespace qv::state
