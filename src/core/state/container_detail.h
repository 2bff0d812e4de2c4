/*
 * Defines how holders are identified in a container and the elements that store their values. A
 * ProviderId pairs an origin pointer with an optional type-erased key, compared through
 * KeyBase::equals and hashed by ProviderIdHash for the container's map. ValueElement keeps an
 * optional value or build error plus listeners in registration order; setValue notifies listeners
 * and marks dependents dirty only when the value changed and something was there before. The three
 * element kinds differ in performBuild: one calls a synchronous build, one starts a coroutine
 * whose completion is matched against its generation, and one owns a StateNotifier whose
 * stateChanged signal feeds setValue.
 */
#pragma once

// The inside of the state-holder layer: how a holder is identified in a
// container and the elements that keep each holder's value, dependencies
// and listeners. Only core/state/container.h includes this; code that uses
// holders needs nothing from here.

#include "core/state/async_value.h"
#include "core/state/state_notifier.h"

#include <QDebug>
#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace qv::state {

class ProviderContainer;
class Ref;
template <typename T>
class Provider;
template <typename T>
class FutureProvider;
template <typename N>
class NotifierProvider;
enum class Lifetime;

namespace detail {

// Lets ids of families with different key types be compared and stored in one map.
struct KeyBase {
    virtual ~KeyBase() = default;
    virtual bool equals(const KeyBase &other) const = 0;
};

template <typename Key>
struct KeyHolder final : KeyBase {
    explicit KeyHolder(Key k)
        : key(std::move(k))
    {
    }
    bool equals(const KeyBase &other) const override
    {
        // The cast yields null for another key type, so keys of different types never compare
        // equal.
        auto *same = dynamic_cast<const KeyHolder *>(&other);
        return same && same->key == key;
    }
    Key key;
};

template <typename Key>
std::size_t hashKey(const Key &key)
{
    using ::qHash;
    // qHash with seed 0 is preferred when it compiles for Key, else std::hash; a key type with
    // neither fails to compile.
    if constexpr (requires { qHash(key, std::size_t{0}); })
        return qHash(key, std::size_t{0});
    else
        return std::hash<Key>{}(key);
}

template <typename Key>
QString describeKey(const Key &key)
{
    // The text only forms member names such as "orderDetailProvider(42)"; keys without a QDebug
    // operator show a placeholder.
    if constexpr (requires(QDebug d) { d << key; }) {
        QString text;
        QDebug(&text).noquote().nospace() << key;
        return text;
    } else {
        return QStringLiteral("…");
    }
}

// Who a holder is: the provider (or family) it came from and, for a family
// member, its key.
struct ProviderId {
    const void *origin = nullptr;
    std::shared_ptr<const KeyBase> key;
    std::size_t keyHash = 0;

    bool operator==(const ProviderId &other) const
    {
        // Cheap checks first; then a null key (a plain provider) equals only another null key.
        if (origin != other.origin || keyHash != other.keyHash)
            return false;
        if (!key || !other.key)
            return !key && !other.key;
        return key->equals(*other.key);
    }
};

struct ProviderIdHash {
    std::size_t operator()(const ProviderId &id) const noexcept
    {
        // Plain providers have keyHash 0, so their hash is just that of the origin pointer.
        return std::hash<const void *>{}(id.origin) ^ (id.keyHash * 1099511628211ULL);
    }
};

// One holder's value inside a container, with its place in the dependency graph.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ProviderContainer &container, ProviderId id, QString name, Lifetime lifetime);
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    const ProviderId &id() const { return _id; }
    const QString &name() const { return _name; }
    Lifetime lifetime() const { return _lifetime; }
    ProviderContainer &container() const { return _container; }
    bool mounted() const { return _mounted; }
    bool isDirty() const { return _dirty; }
    quint64 generation() const { return _generation; }
    // Either a listener or a watching element keeps an element from being disposed.
    bool unused() const { return _listenerCount == 0 && _dependents.empty(); }
    bool hasListeners() const { return _listenerCount > 0; }

    // Builds the value when it was never built or something it watches changed.
    void ensureFresh();
    // Marks this holder and everything that watches it out of date; holders
    // with listeners are queued to build again.
    void markDirty();
    // Records that this holder's current build watches `dependency`.
    void addDependency(ElementBase *dependency);
    void addBuildDisposer(std::function<void()> disposer);
    void removeListener(quint64 id) { dropListener(id); }
    void dispose(bool teardown);

protected:
    virtual void performBuild(const Ref &ref) = 0;
    virtual void dropListener(quint64 id) = 0;
    virtual void releaseValue(bool teardown) = 0;

    void markDependentsDirty();
    void listenerAdded() { ++_listenerCount; }
    void listenerRemoved();

private:
    void runBuildDisposers();
    void clearDependencies();

    ProviderContainer &_container;
    ProviderId _id;
    QString _name;
    Lifetime _lifetime;
    bool _mounted = true;
    // Stays true once any build has run, even a failed one.
    bool _built = false;
    bool _dirty = false;
    bool _building = false;
    // Advanced by each build and by dispose; Refs and coroutine completions compare against it.
    quint64 _generation = 0;
    int _listenerCount = 0;
    // Raw pointers, kept consistent in both directions by addDependency and clearDependencies.
    std::unordered_set<ElementBase *> _dependencies;
    std::unordered_set<ElementBase *> _dependents;
    // Run at the start of the next build or on dispose.
    std::vector<std::function<void()>> _buildDisposers;
};

// Holds notifications back until the outermost change is done, then builds
// again the listened holders that went out of date.
class BatchGuard {
public:
    explicit BatchGuard(ProviderContainer &container);
    ~BatchGuard();
    BatchGuard(const BatchGuard &) = delete;
    BatchGuard &operator=(const BatchGuard &) = delete;

private:
    ProviderContainer &_container;
};

template <typename V>
class ValueElement;
template <typename T>
class ComputedElement;
template <typename T>
class FutureElement;
template <typename N>
class NotifierElement;

// An element that exposes a V to watchers and listeners.
template <typename V>
class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    // Builds when needed; rethrows a failed synchronous build.
    const V &value()
    {
        ensureFresh();
        // A failed latest build rethrows even when an older value is still stored.
        if (_buildError)
            std::rethrow_exception(_buildError);
        return *_value;
    }
    // False after a failed build even if an older value remains.
    bool hasValue() const { return _value.has_value() && !_buildError; }
    // Does not build; callers check hasValue first.
    const V &currentValue() const { return *_value; }

    quint64 addListener(std::function<void(const V &)> listener)
    {
        // Ids start at 1, leaving 0 free as Subscription's closed marker; the ordered map calls
        // listeners in registration order.
        const quint64 id = ++_nextListenerId;
        _listeners.emplace(id, std::make_shared<std::function<void(const V &)>>(std::move(listener)));
        listenerAdded();
        return id;
    }

protected:
    // Stores a new value; listeners and watchers hear of it unless it equals
    // the old one. The first value of a holder is news to nobody.
    void setValue(V next)
    {
        // Nobody could have seen a holder with neither value nor error, so its first outcome
        // notifies no one.
        const bool hadSomething = _value.has_value() || _buildError;
        // When a valid value is stored and sameValue judges the next one equal, nothing is stored
        // or notified.
        if (_value && !_buildError && sameValue(*_value, next))
            return;
        _value.emplace(std::move(next));
        _buildError = nullptr;
        if (!hadSomething)
            return;
        // Rebuilds triggered by the listener calls and the dirty marks are flushed once, after
        // both.
        BatchGuard batch(container());
        notifyListeners();
        markDependentsDirty();
    }

    void setBuildError(std::exception_ptr error)
    {
        // An error does not reach listeners, only dependents; the old _value is kept.
        const bool hadSomething = _value.has_value() || _buildError;
        _buildError = std::move(error);
        if (!hadSomething)
            return;
        BatchGuard batch(container());
        markDependentsDirty();
    }

    void dropListener(quint64 id) override
    {
        // Only an id actually removed lowers the count, so closing an unknown id does not
        // decrement twice.
        if (_listeners.erase(id))
            listenerRemoved();
    }

    std::optional<V> _value;
    std::exception_ptr _buildError;

private:
    void notifyListeners()
    {
        // A listener may close subscriptions (its own too) or change holders.
        std::vector<std::pair<quint64, std::shared_ptr<std::function<void(const V &)>>>> snapshot(_listeners.begin(),
                                                                                                  _listeners.end());
        // A copy, so a listener that changes this holder does not change what later listeners in
        // the same round receive.
        const V current = *_value;
        for (auto &[id, listener] : snapshot) {
            // Skips listeners closed earlier in this round and everything after disposal.
            if (!mounted() || !_listeners.count(id))
                continue;
            try {
                (*listener)(current);
            } catch (const std::exception &e) {
                qWarning() << "state: listener of" << name() << "failed:" << e.what();
            } catch (...) {
                qWarning() << "state: listener of" << name() << "failed";
            }
        }
    }

    std::map<quint64, std::shared_ptr<std::function<void(const V &)>>> _listeners;
    quint64 _nextListenerId = 0;
};

template <typename T>
class ComputedElement final : public ValueElement<T> {
public:
    ComputedElement(ProviderContainer &container, const ProviderId &id, Provider<T> provider)
        : ValueElement<T>(container, id, provider.name(), provider.lifetime())
        , _provider(std::move(provider))
    {
    }

private:
    void performBuild(const Ref &ref) override
    {
        try {
            this->setValue(_provider.build(ref));
        } catch (...) {
            // The failure is stored rather than thrown, so ensureFresh finishes normally and
            // value() rethrows it later.
            this->setBuildError(std::current_exception());
        }
    }
    void releaseValue(bool) override {}

    Provider<T> _provider;
};

template <typename T>
QCoro::Task<> runFutureBuild(std::weak_ptr<FutureElement<T>> element, quint64 generation, QCoro::Task<T> task);

template <typename T>
class FutureElement final : public ValueElement<AsyncValue<T>> {
public:
    FutureElement(ProviderContainer &container, const ProviderId &id, FutureProvider<T> provider)
        : ValueElement<AsyncValue<T>>(container, id, provider.name(), provider.lifetime())
        , _provider(std::move(provider))
    {
    }

    // The outcome of build number `generation`; outcomes of replaced builds are dropped.
    void complete(quint64 generation, AsyncValue<T> outcome)
    {
        // Outcomes of replaced builds are dropped: if build 2 has started, a completion tagged 1
        // is ignored.
        if (!this->mounted() || generation != this->generation())
            return;
        // An error after earlier data keeps that data with the error attached.
        if (outcome.hasError() && this->_value && this->_value->hasValue())
            outcome = this->_value->withError(outcome.error());
        // A task that finishes without suspending completes inside performBuild; the outcome is
        // held so performBuild stores a value only once.
        if (_starting) {
            _syncOutcome = std::move(outcome);
            return;
        }
        BatchGuard batch(this->container());
        this->setValue(std::move(outcome));
    }

private:
    void performBuild(const Ref &ref) override
    {
        // The last value, kept while this build runs (shared, not copied).
        AsyncValue<T> previous;
        if (this->_value)
            previous = *this->_value;
        _syncOutcome.reset();
        _starting = true;
        try {
            auto self = std::static_pointer_cast<FutureElement>(this->shared_from_this());
            // The coroutine holds only a weak pointer and this generation; its result arrives
            // through complete.
            runFutureBuild<T>(self, this->generation(), _provider.build(ref));
        } catch (...) {
            // A build function that throws before returning a task becomes an error that keeps the
            // previous data.
            _syncOutcome = previous.withError(std::current_exception());
        }
        _starting = false;
        if (_syncOutcome) {
            auto outcome = std::move(*_syncOutcome);
            _syncOutcome.reset();
            this->setValue(std::move(outcome));
        } else {
            // No synchronous outcome: the previous value is shown as loading until complete
            // delivers.
            this->setValue(previous.asLoading());
        }
    }
    void releaseValue(bool) override {}

    FutureProvider<T> _provider;
    bool _starting = false;
    std::optional<AsyncValue<T>> _syncOutcome;
};

template <typename T>
QCoro::Task<> runFutureBuild(std::weak_ptr<FutureElement<T>> element, quint64 generation, QCoro::Task<T> task)
{
    std::optional<AsyncValue<T>> outcome;
    try {
        outcome.emplace(AsyncValue<T>::data(co_await task));
    } catch (...) {
        outcome.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    // If the element is gone, the result is dropped; the running task never keeps the element
    // alive.
    if (auto target = element.lock())
        target->complete(generation, std::move(*outcome));
}

template <typename N>
class NotifierElement final : public ValueElement<typename N::State> {
public:
    NotifierElement(ProviderContainer &container, const ProviderId &id, NotifierProvider<N> provider)
        : ValueElement<typename N::State>(container, id, provider.name(), provider.lifetime())
        , _provider(std::move(provider))
    {
    }
    // Destruction deletes the notifier at once rather than deferring it.
    ~NotifierElement() override { retire(true); }

    N *notifier()
    {
        // value() builds first and rethrows a failed build, so a returned pointer comes from a
        // successful build.
        this->value();
        return _notifier.get();
    }

private:
    void performBuild(const Ref &ref) override
    {
        retire(false);
        try {
            _notifier = _provider.create(ref);
            if (!_notifier)
                throw std::logic_error("notifier holder made no notifier");
            N *made = _notifier.get();
            std::weak_ptr<ElementBase> weak = this->weak_from_this();
            // The container's context is the receiver, so the connection ends with the container.
            _connection = QObject::connect(made, &StateNotifierBase::stateChanged, this->container().context(),
                                           [weak, made] {
                                               auto self = std::static_pointer_cast<NotifierElement>(weak.lock());
                                               // Comparing with the current notifier ignores
                                               // signals from a retired one still awaiting
                                               // deleteLater.
                                               if (self && self->_notifier.get() == made)
                                                   self->setValue(made->state());
                                           });
            this->setValue(made->state());
        } catch (...) {
            this->setBuildError(std::current_exception());
        }
    }
    void releaseValue(bool teardown) override { retire(teardown); }

    // A replaced notifier may still be in one of its own calls: delete it later.
    void retire(bool now)
    {
        // Disconnecting first keeps a retired notifier's later signals away from this element.
        QObject::disconnect(_connection);
        if (!_notifier)
            return;
        // Teardown deletes immediately; a rebuild defers deletion so a notifier still inside one
        // of its own calls is not destroyed under it.
        if (now)
            _notifier.reset();
        else
            _notifier.release()->deleteLater();
    }

    NotifierProvider<N> _provider;
    std::unique_ptr<N> _notifier;
    QMetaObject::Connection _connection;
};

} // namespace detail

} // namespace qv::state
