/*
 * Implements the element build cycle and BatchGuard. ensureFresh rebuilds a never-built or dirty
 * element: it runs the previous build's clean-ups, forgets its dependencies, advances the
 * generation and hands the subclass a Ref tied to that generation. markDirty spreads staleness to
 * dependents and queues listened elements for the container's flush; dispose ends an element for
 * good. BatchGuard brackets changes so queued rebuilds run when the outermost guard ends.
 */
#include "core/state/container.h"

namespace qv::state {

namespace detail {

ElementBase::ElementBase(ProviderContainer &container, ProviderId id, QString name, Lifetime lifetime)
    : _container(container)
    , _id(std::move(id))
    , _name(std::move(name))
    , _lifetime(lifetime)
{
}

ElementBase::~ElementBase() = default;

void ElementBase::ensureFresh()
{
    if (!_mounted)
        throw DisposedError();
    if (_built && !_dirty)
        return;
    // Reaching a building element again means its own build watched itself through other holders.
    if (_building)
        throw std::logic_error(("state holders watch each other in a cycle at " + _name).toStdString());
    // Keeps the element alive through its own build even if the container drops it meanwhile.
    auto keepAlive = shared_from_this();
    // Declared before the flag, so the flag's destructor runs first and the batch flushes with
    // _building already false.
    BatchGuard batch(_container);
    runBuildDisposers();
    clearDependencies();
    // Cleared before building, so a change seen during the build can mark it dirty again.
    _dirty = false;
    _building = true;
    // The new generation makes every Ref of the previous build stale.
    ++_generation;
    // The flag resets even if performBuild throws, and _built becomes true after a failed build
    // too, so it is not retried until marked dirty.
    struct BuildingFlag {
        ElementBase &element;
        ~BuildingFlag()
        {
            element._building = false;
            element._built = true;
        }
    } flag{*this};
    performBuild(Ref(weak_from_this(), _generation));
}

void ElementBase::markDirty()
{
    // A never-built element has nothing stale; an already dirty one stops repeated marking and
    // cycles in propagation.
    if (!_mounted || !_built || _dirty)
        return;
    _dirty = true;
    if (_listenerCount > 0)
        _container.queueRebuild(this);
    markDependentsDirty();
}

void ElementBase::markDependentsDirty()
{
    const auto dependents = _dependents;
    for (ElementBase *dependent : dependents)
        dependent->markDirty();
}

void ElementBase::addDependency(ElementBase *dependency)
{
    _dependencies.insert(dependency);
    // Both sides are recorded so clearDependencies can remove this element from each dependency's
    // dependents.
    dependency->_dependents.insert(this);
}

void ElementBase::addBuildDisposer(std::function<void()> disposer)
{
    _buildDisposers.push_back(std::move(disposer));
}

void ElementBase::listenerRemoved()
{
    --_listenerCount;
    // Losing the last listener may leave the element unused, so a disposal check follows.
    _container.scheduleDisposalCheck(this);
}

void ElementBase::runBuildDisposers()
{
    // Disposers added while these run belong to the next build; a throwing disposer is logged and
    // the rest still run.
    auto disposers = std::exchange(_buildDisposers, {});
    for (auto &disposer : disposers) {
        try {
            disposer();
        } catch (const std::exception &e) {
            qWarning() << "state: clean-up of" << _name << "failed:" << e.what();
        }
    }
}

void ElementBase::clearDependencies()
{
    auto dependencies = std::exchange(_dependencies, {});
    for (ElementBase *dependency : dependencies) {
        dependency->_dependents.erase(this);
        // A dependency that lost its last dependent may now be unused.
        _container.scheduleDisposalCheck(dependency);
    }
}

void ElementBase::dispose(bool teardown)
{
    if (!_mounted)
        return;
    _mounted = false;
    // Advancing the generation makes pending asynchronous completions and late Ref calls see the
    // build as replaced.
    ++_generation;
    runBuildDisposers();
    clearDependencies();
    releaseValue(teardown);
}

BatchGuard::BatchGuard(ProviderContainer &container)
    : _container(container)
{
    _container.beginBatch();
}

BatchGuard::~BatchGuard()
{
    _container.endBatch();
}

} // namespace detail

} // namespace qv::state
