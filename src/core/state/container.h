#pragma once

// The state-holder layer: holders (providers) describe how a value is made,
// the container makes each holder's value on first use, keeps it while it is
// watched, re-makes it when what it watches changes and drops it when nothing
// watches it any more.
//
//   inline const Provider<int> answerProvider{"answerProvider", [](Ref) { return 42; }};
//   inline const FutureProvider<QList<Branch>> branchListProvider{
//       "branchListProvider",
//       [](Ref ref) -> QCoro::Task<QList<Branch>> { ... co_return rows; },
//       Lifetime::KeepAlive};
//   inline const NotifierProvider<ThemeModeNotifier> themeModeProvider{
//       "themeModeProvider", [](Ref) { return std::make_unique<ThemeModeNotifier>(); },
//       Lifetime::KeepAlive};
//   inline const FutureProviderFamily<Order, QString> orderDetailProvider{
//       "orderDetailProvider", [](Ref ref, QString id) -> QCoro::Task<Order> { ... },
//       Lifetime::KeepAlive};
//
// A holder over a database query runs again when a table it reads changes
// (the database announces written tables; any QObject signal or callback
// serves as the trigger):
//
//   [](Ref ref) -> QCoro::Task<QList<Branch>> {
//       AppDatabase *db = ref.watch(databaseProvider);
//       ref.rebuildOn(db, &AppDatabase::tablesUpdated,
//                     [](const QSet<QString> &tables) { return tables.contains("branches"); });
//       co_return co_await db->liveBranches(...);
//   }
//
// Screens follow holders with container.listen(provider, callback, true) and
// keep the Subscription as long as they show the value.
//
// Build functions receive everything through their Ref (and key) by value and
// should capture nothing: an asynchronous build may outlive its holder.

#include "core/state/async_value.h"
#include "core/state/completer.h"
#include "core/state/container_detail.h"
#include "core/state/state_notifier.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qv::state {

class ProviderContainer;
class Ref;
class Subscription;
class AnyProvider;
class AnyFamily;
template <typename V>
class ProviderBase;
template <typename T>
class Provider;
template <typename T>
class FutureProvider;
template <typename N>
class NotifierProvider;

// Whether a holder is dropped once nothing watches or listens to it.
enum class Lifetime { AutoDispose, KeepAlive };

// Raised when a build that has ended (its holder disposed) uses its Ref.
class DisposedError : public std::runtime_error {
public:
    DisposedError()
        : std::runtime_error("The state holder was disposed")
    {
    }
};

// A listener registration; closing it (or destroying it) stops the calls and
// lets an unwatched holder be disposed.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ElementBase> element, quint64 id);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void close();
    bool active() const;

private:
    std::weak_ptr<detail::ElementBase> _element;
    quint64 _id = 0;
};

// What a build sees: read and watch other holders, listen, invalidate,
// register clean-up, and re-run on outside change notices. A cheap handle,
// passed by value; a coroutine build may keep it across its waits.
class Ref {
public:
    Ref(std::weak_ptr<detail::ElementBase> element, quint64 generation);

    // The holder's value; this build runs again when it changes.
    template <typename V>
    V watch(const ProviderBase<V> &provider) const;
    // The holder's value, without depending on it.
    template <typename V>
    V read(const ProviderBase<V> &provider) const;
    template <typename N>
    N *notifier(const NotifierProvider<N> &provider) const;
    // Waits for the holder's data (rethrows its failure) without depending on it.
    template <typename T>
    QCoro::Task<T> future(const FutureProvider<T> &provider) const;
    // Watches the holder and waits for its data.
    template <typename T>
    QCoro::Task<T> watchFuture(const FutureProvider<T> &provider) const;
    // Calls listener(value) on each change of the holder until this build ends.
    template <typename V, typename F>
    void listen(const ProviderBase<V> &provider, F &&listener) const;

    void invalidate(const AnyProvider &provider) const;
    void invalidate(const AnyFamily &family) const;
    // Makes this holder build again (now when listened, else on next read).
    void invalidateSelf() const;
    // Runs when this build is replaced or the holder is disposed.
    void onDispose(std::function<void()> callback) const;

    // Builds again whenever sender emits signal (for example the database's
    // table-change notice); filter(args...) may pick which emissions count.
    template <typename Sender, typename Signal>
    void rebuildOn(const Sender *sender, Signal signal) const;
    template <typename Sender, typename Signal, typename Filter>
    void rebuildOn(const Sender *sender, Signal signal, Filter filter) const;
    // Same for a non-Qt source: subscribe(callback) returns an unsubscribe function.
    void rebuildWhen(const std::function<std::function<void()>(std::function<void()>)> &subscribe) const;

    // False once this build has been replaced or its holder disposed; an
    // asynchronous build checks it after a wait before doing more work.
    bool mounted() const;
    ProviderContainer &container() const;

private:
    std::shared_ptr<detail::ElementBase> element() const;
    std::shared_ptr<detail::ElementBase> current() const;

    std::weak_ptr<detail::ElementBase> _element;
    quint64 _generation = 0;
};

// Every holder description. Copies of a provider name the same holder.
class AnyProvider {
public:
    virtual ~AnyProvider() = default;

    const detail::ProviderId &id() const { return _id; }
    const QString &name() const { return _name; }
    Lifetime lifetime() const { return _lifetime; }

protected:
    AnyProvider(QString name, Lifetime lifetime);
    AnyProvider(const AnyProvider &) = default;
    AnyProvider &operator=(const AnyProvider &) = default;

private:
    friend class ProviderContainer;
    template <typename, typename>
    friend class Family;

    virtual std::shared_ptr<detail::ElementBase> createElement(ProviderContainer &container,
                                                               const detail::ProviderId &id) const = 0;
    void bindToFamily(std::shared_ptr<const void> familyToken, detail::ProviderId id, QString name);

    std::shared_ptr<const void> _token;
    detail::ProviderId _id;
    QString _name;
    Lifetime _lifetime;
};

// A holder whose watchers see a V.
template <typename V>
class ProviderBase : public AnyProvider {
public:
    using Value = V;

protected:
    using AnyProvider::AnyProvider;
};

// Owns every holder's value. Made once at start-up (and once per test).
class ProviderContainer {
public:
    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    template <typename V>
    V read(const ProviderBase<V> &provider);
    template <typename N>
    N *notifier(const NotifierProvider<N> &provider);
    // Calls listener(value) after each change; the holder stays while the
    // subscription is open. With fireImmediately it is called once at once.
    template <typename V, typename F>
    [[nodiscard]] Subscription listen(const ProviderBase<V> &provider, F &&listener, bool fireImmediately = false);
    // Waits for the holder's data (skipping loading states); rethrows its failure.
    template <typename T>
    QCoro::Task<T> future(const FutureProvider<T> &provider);

    void invalidate(const AnyProvider &provider);
    // Every made member of the family.
    void invalidate(const AnyFamily &family);
    template <typename V>
    V refresh(const ProviderBase<V> &provider)
    {
        invalidate(provider);
        return read(provider);
    }

    // Makes `original` built by `replacement` in this container (tests);
    // call before the holder is first used.
    template <typename P>
        requires std::derived_from<P, AnyProvider>
    void overrideWith(const P &original, const P &replacement)
    {
        _overrides[original.id()] = std::make_shared<P>(replacement);
    }

    // Whether the holder has a value in this container now.
    bool contains(const AnyProvider &provider) const;
    // Drops unwatched holders now instead of at the next event-loop turn.
    void disposeUnused();
    // Context object for connections that must end with the container.
    QObject *context() const { return _context.get(); }

private:
    friend class Ref;
    friend class detail::ElementBase;
    friend class detail::BatchGuard;
    template <typename>
    friend class detail::ValueElement;

    std::shared_ptr<detail::ElementBase> elementFor(const AnyProvider &provider);
    template <typename V>
    std::shared_ptr<detail::ValueElement<V>> typedElement(const ProviderBase<V> &provider)
    {
        return std::static_pointer_cast<detail::ValueElement<V>>(elementFor(provider));
    }
    void invalidateElement(const std::shared_ptr<detail::ElementBase> &element);
    void scheduleDisposalCheck(detail::ElementBase *element);
    void queueRebuild(detail::ElementBase *element);
    void beginBatch() { ++_batchDepth; }
    void endBatch();
    void flush();

    std::unique_ptr<QObject> _context;
    std::unordered_map<detail::ProviderId, std::shared_ptr<detail::ElementBase>, detail::ProviderIdHash> _elements;
    std::unordered_map<detail::ProviderId, std::shared_ptr<const AnyProvider>, detail::ProviderIdHash> _overrides;
    std::vector<std::weak_ptr<detail::ElementBase>> _pendingRebuilds;
    std::vector<std::weak_ptr<detail::ElementBase>> _disposalCandidates;
    int _batchDepth = 0;
    bool _flushing = false;
    bool _disposalQueued = false;
    bool _tearingDown = false;
};

// A value computed synchronously from other holders.
template <typename T>
class Provider : public ProviderBase<T> {
public:
    using Build = std::function<T(Ref)>;
    template <typename Key>
    using KeyedBuild = std::function<T(Ref, Key)>;

    Provider(QString name, Build build, Lifetime lifetime = Lifetime::AutoDispose)
        : ProviderBase<T>(std::move(name), lifetime)
        , _build(std::move(build))
    {
    }

    T build(Ref ref) const { return _build(std::move(ref)); }

private:
    std::shared_ptr<detail::ElementBase> createElement(ProviderContainer &container,
                                                       const detail::ProviderId &id) const override
    {
        return std::make_shared<detail::ComputedElement<T>>(container, id, *this);
    }

    Build _build;
};

// A value computed by a coroutine, seen as AsyncValue<T>. Each build starts
// a new generation; results of replaced builds are dropped.
template <typename T>
class FutureProvider : public ProviderBase<AsyncValue<T>> {
public:
    using Build = std::function<QCoro::Task<T>(Ref)>;
    template <typename Key>
    using KeyedBuild = std::function<QCoro::Task<T>(Ref, Key)>;

    FutureProvider(QString name, Build build, Lifetime lifetime = Lifetime::AutoDispose)
        : ProviderBase<AsyncValue<T>>(std::move(name), lifetime)
        , _build(std::move(build))
    {
    }

    QCoro::Task<T> build(Ref ref) const { return _build(std::move(ref)); }

private:
    std::shared_ptr<detail::ElementBase> createElement(ProviderContainer &container,
                                                       const detail::ProviderId &id) const override
    {
        return std::make_shared<detail::FutureElement<T>>(container, id, *this);
    }

    Build _build;
};

// A StateNotifier subclass N owned by the container; watchers see N::State.
template <typename N>
class NotifierProvider : public ProviderBase<typename N::State> {
public:
    using Create = std::function<std::unique_ptr<N>(Ref)>;
    template <typename Key>
    using KeyedBuild = std::function<std::unique_ptr<N>(Ref, Key)>;

    NotifierProvider(QString name, Create create, Lifetime lifetime = Lifetime::AutoDispose)
        : ProviderBase<typename N::State>(std::move(name), lifetime)
        , _create(std::move(create))
    {
    }

    std::unique_ptr<N> create(Ref ref) const { return _create(std::move(ref)); }

private:
    std::shared_ptr<detail::ElementBase> createElement(ProviderContainer &container,
                                                       const detail::ProviderId &id) const override
    {
        return std::make_shared<detail::NotifierElement<N>>(container, id, *this);
    }

    Create _create;
};

// A plain mutable value: container.notifier(p)->setState(x).
template <typename S>
class StateProvider : public NotifierProvider<StateController<S>> {
public:
    using Initial = std::function<S(Ref)>;

    StateProvider(QString name, Initial initial, Lifetime lifetime = Lifetime::AutoDispose)
        : NotifierProvider<StateController<S>>(
              std::move(name),
              [initial = std::move(initial)](Ref ref) {
                  return std::make_unique<StateController<S>>(initial(std::move(ref)));
              },
              lifetime)
    {
    }
};

class AnyFamily {
public:
    virtual ~AnyFamily() = default;
    const void *origin() const { return _token.get(); }
    const QString &name() const { return _name; }
    Lifetime lifetime() const { return _lifetime; }

protected:
    AnyFamily(QString name, Lifetime lifetime)
        : _token(std::make_shared<const char>(0))
        , _name(std::move(name))
        , _lifetime(lifetime)
    {
    }

    std::shared_ptr<const void> _token;
    QString _name;
    Lifetime _lifetime;
};

// One holder per key: family(key) gives the member provider. Keys need ==
// and qHash (or std::hash).
template <typename Member, typename Key>
class Family : public AnyFamily {
public:
    using Build = typename Member::template KeyedBuild<Key>;

    Family(QString name, Build build, Lifetime lifetime = Lifetime::AutoDispose)
        : AnyFamily(std::move(name), lifetime)
        , _build(std::move(build))
    {
    }

    Member operator()(const Key &key) const
    {
        Member member(_name, [build = _build, key](Ref ref) { return build(std::move(ref), key); }, _lifetime);
        detail::ProviderId id{_token.get(), std::make_shared<detail::KeyHolder<Key>>(key), detail::hashKey(key)};
        member.bindToFamily(_token, std::move(id), _name + QLatin1Char('(') + detail::describeKey(key) + QLatin1Char(')'));
        return member;
    }

private:
    Build _build;
};

template <typename T, typename Key>
using ProviderFamily = Family<Provider<T>, Key>;
template <typename T, typename Key>
using FutureProviderFamily = Family<FutureProvider<T>, Key>;
template <typename N, typename Key>
using NotifierProviderFamily = Family<NotifierProvider<N>, Key>;

namespace detail {

// Ends a wait on a holder when the listener that would settle it is dropped
// unsettled (the holder or its container went away).
template <typename T>
struct SettleWhenDropped {
    explicit SettleWhenDropped(Completer<AsyncValue<T>> completer)
        : settled(std::move(completer))
    {
    }
    ~SettleWhenDropped() { settled.complete(AsyncValue<T>::error(std::make_exception_ptr(DisposedError()))); }
    SettleWhenDropped(const SettleWhenDropped &) = delete;
    SettleWhenDropped &operator=(const SettleWhenDropped &) = delete;

    Completer<AsyncValue<T>> settled;
};

template <typename T>
std::shared_ptr<SettleWhenDropped<T>> settleWhenDropped(const Completer<AsyncValue<T>> &settled)
{
    return std::make_shared<SettleWhenDropped<T>>(settled);
}

} // namespace detail

// ---- template definitions ----

template <typename V>
V ProviderContainer::read(const ProviderBase<V> &provider)
{
    auto element = typedElement(provider);
    return element->value();
}

template <typename N>
N *ProviderContainer::notifier(const NotifierProvider<N> &provider)
{
    auto element = std::static_pointer_cast<detail::NotifierElement<N>>(elementFor(provider));
    return element->notifier();
}

template <typename V, typename F>
Subscription ProviderContainer::listen(const ProviderBase<V> &provider, F &&listener, bool fireImmediately)
{
    auto element = typedElement(provider);
    try {
        element->ensureFresh();
    } catch (...) {
        // A failed build still gets the listener; the next change may succeed.
    }
    std::function<void(const V &)> callback(std::forward<F>(listener));
    const quint64 id = element->addListener(callback);
    Subscription subscription(element, id);
    if (fireImmediately && element->hasValue()) {
        const V current = element->currentValue();
        callback(current);
    }
    return subscription;
}

template <typename T>
QCoro::Task<T> ProviderContainer::future(const FutureProvider<T> &provider)
{
    Completer<AsyncValue<T>> settled;
    // Should the holder go before it settles, the wait ends with DisposedError
    // instead of keeping this coroutine suspended for ever: the listener is
    // the only owner of `dropped`.
    Subscription subscription = listen(
        provider,
        [settled, dropped = detail::settleWhenDropped(settled)](const AsyncValue<T> &value) {
            if (!value.isLoading())
                settled.complete(value);
        },
        true);
    const AsyncValue<T> outcome = co_await settled;
    subscription.close();
    if (outcome.hasError())
        std::rethrow_exception(outcome.error());
    co_return outcome.value();
}

template <typename V>
V Ref::watch(const ProviderBase<V> &provider) const
{
    auto self = element();
    auto target = self->container().typedElement(provider);
    if (target == self)
        throw std::logic_error("a state holder cannot watch itself");
    const bool live = self->mounted() && self->generation() == _generation;
    try {
        target->ensureFresh();
    } catch (...) {
        if (live)
            self->addDependency(target.get());
        throw;
    }
    if (live)
        self->addDependency(target.get());
    return target->value();
}

template <typename V>
V Ref::read(const ProviderBase<V> &provider) const
{
    return container().read(provider);
}

template <typename N>
N *Ref::notifier(const NotifierProvider<N> &provider) const
{
    return container().notifier(provider);
}

template <typename T>
QCoro::Task<T> Ref::future(const FutureProvider<T> &provider) const
{
    return container().future(provider);
}

template <typename T>
QCoro::Task<T> Ref::watchFuture(const FutureProvider<T> &provider) const
{
    const AsyncValue<T> now = watch(provider);
    if (now.isData())
        return [](T value) -> QCoro::Task<T> { co_return value; }(now.value());
    return container().future(provider);
}

template <typename V, typename F>
void Ref::listen(const ProviderBase<V> &provider, F &&listener) const
{
    auto self = current();
    if (!self)
        return;
    auto subscription = std::make_shared<Subscription>(self->container().listen(provider, std::forward<F>(listener)));
    self->addBuildDisposer([subscription] { subscription->close(); });
}

template <typename Sender, typename Signal>
void Ref::rebuildOn(const Sender *sender, Signal signal) const
{
    rebuildOn(sender, signal, [](const auto &...) { return true; });
}

template <typename Sender, typename Signal, typename Filter>
void Ref::rebuildOn(const Sender *sender, Signal signal, Filter filter) const
{
    auto self = current();
    if (!self || !sender)
        return;
    std::weak_ptr<detail::ElementBase> weak = self;
    const quint64 generation = _generation;
    auto connection = QObject::connect(sender, signal, self->container().context(),
                                       [weak, generation, filter](const auto &...args) {
                                           if (!filter(args...))
                                               return;
                                           auto target = weak.lock();
                                           if (target && target->mounted() && target->generation() == generation)
                                               target->container().invalidateElement(target);
                                       });
    self->addBuildDisposer([connection] { QObject::disconnect(connection); });
}

} // namespace qv::state
