#pragma once

#include "core/state/async_value.h"

#include <QObject>

#include <utility>

namespace qv::state {

// Signal carrier for StateNotifier (a template cannot declare signals).
class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    explicit StateNotifierBase(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

Q_SIGNALS:
    void stateChanged();
};

// A QObject holding one immutable state. Subclasses change it through
// setState; holders and screens follow it through stateChanged (or through
// the container when the notifier lives in a NotifierProvider).
template <typename S>
class StateNotifier : public StateNotifierBase {
public:
    using State = S;

    explicit StateNotifier(S initial = S{}, QObject *parent = nullptr)
        : StateNotifierBase(parent)
        , _state(std::move(initial))
    {
    }

    const S &state() const { return _state; }

    // Calls listener(state) after every change, while context lives.
    template <typename F>
    QMetaObject::Connection addListener(QObject *context, F &&listener)
    {
        return connect(this, &StateNotifierBase::stateChanged, context,
                       [this, fn = std::forward<F>(listener)] { fn(_state); });
    }

protected:
    // Replaces the state and tells listeners, unless it equals the current one.
    void setState(S next)
    {
        if (detail::sameValue(_state, next))
            return;
        _state = std::move(next);
        Q_EMIT stateChanged();
    }

    template <typename F>
    void updateState(F &&change)
    {
        setState(std::forward<F>(change)(_state));
    }

private:
    S _state;
};

// A notifier whose state anyone may set: the simple mutable holder.
template <typename S>
class StateController : public StateNotifier<S> {
public:
    using StateNotifier<S>::StateNotifier;

    void setState(S next) { StateNotifier<S>::setState(std::move(next)); }

    template <typename F>
    void update(F &&change)
    {
        StateNotifier<S>::updateState(std::forward<F>(change));
    }
};

} // namespace qv::state
