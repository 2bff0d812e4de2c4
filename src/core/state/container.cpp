/*
 * Implements the container side of the state-holder layer: subscriptions that detach a listener
 * from its element, Ref handles that reach an element only while their build is current, provider
 * identity, and the container's element map. Every lookup goes through elementFor, which makes an
 * element on first use (from an override if one is registered) and queues it for a disposal check.
 * Invalidation marks elements dirty inside a batch, and when the outermost batch ends, flush
 * rebuilds the dirty elements that have listeners. Unwatched auto-dispose elements are dropped by
 * disposeUnused, queued to the next event-loop turn.
 */
#include "core/state/container.h"

namespace qv::state {

Subscription::Subscription(std::weak_ptr<detail::ElementBase> element, quint64 id)
    : _element(std::move(element))
    , _id(id)
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : _element(std::move(other._element))
    , _id(std::exchange(other._id, 0))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The listener this object held is removed before the new registration overwrites it;
        // otherwise it would stay on its element with no handle left to close it.
        close();
        _element = std::move(other._element);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

Subscription::~Subscription()
{
    close();
}

void Subscription::close()
{
    // An id of 0 marks a default-made, moved-from or already closed subscription, so closing twice
    // does nothing.
    if (_id == 0)
        return;
    if (auto element = _element.lock())
        element->removeListener(_id);
    _element.reset();
    _id = 0;
}

bool Subscription::active() const
{
    auto element = _element.lock();
    // Both conditions are needed: an element disposed while the subscription is still open leaves
    // a nonzero id but a false result.
    return _id != 0 && element && element->mounted();
}

Ref::Ref(std::weak_ptr<detail::ElementBase> element, quint64 generation)
    : _element(std::move(element))
    , _generation(generation)
{
}

// Unlike current(), this does not compare generations, so a replaced build can still reach the
// container; only a disposed or destroyed element throws.
std::shared_ptr<detail::ElementBase> Ref::element() const
{
    auto element = _element.lock();
    if (!element || !element->mounted())
        throw DisposedError();
    return element;
}

// A Ref from build 3 returns nullptr once the element has rebuilt to generation 4, so a replaced
// build's calls here become no-ops.
std::shared_ptr<detail::ElementBase> Ref::current() const
{
    auto element = _element.lock();
    if (!element || !element->mounted() || element->generation() != _generation)
        return nullptr;
    return element;
}

bool Ref::mounted() const
{
    return current() != nullptr;
}

ProviderContainer &Ref::container() const
{
    return element()->container();
}

void Ref::invalidate(const AnyProvider &provider) const
{
    container().invalidate(provider);
}

void Ref::invalidate(const AnyFamily &family) const
{
    container().invalidate(family);
}

void Ref::invalidateSelf() const
{
    if (auto self = current())
        self->container().invalidateElement(self);
}

// When the build is no longer current the callback runs at once instead of being dropped, so
// clean-up registered late still happens.
void Ref::onDispose(std::function<void()> callback) const
{
    if (auto self = current())
        self->addBuildDisposer(std::move(callback));
    else
        callback();
}

void Ref::rebuildWhen(const std::function<std::function<void()>(std::function<void()>)> &subscribe) const
{
    auto self = current();
    if (!self)
        return;
    std::weak_ptr<detail::ElementBase> weak = self;
    // The trigger keeps only a weak pointer and this build's generation, so a notice arriving
    // after a rebuild or disposal does nothing and does not keep the element alive.
    const quint64 generation = _generation;
    auto unsubscribe = subscribe([weak, generation] {
        auto target = weak.lock();
        if (target && target->mounted() && target->generation() == generation)
            target->container().invalidateElement(target);
    });
    // An empty unsubscribe function is not registered as a disposer.
    if (unsubscribe)
        self->addBuildDisposer(std::move(unsubscribe));
}

AnyProvider::AnyProvider(QString name, Lifetime lifetime)
    : _token(std::make_shared<const char>(0))
    , _name(std::move(name))
    , _lifetime(lifetime)
{
    // The token's address is the provider's identity; copies share the token, so they compare
    // equal, and the shared_ptr keeps the address from being reused while any copy lives.
    _id.origin = _token.get();
}

void AnyProvider::bindToFamily(std::shared_ptr<const void> familyToken, detail::ProviderId id, QString name)
{
    // A family member holds the family's token, keeping the family's origin address valid for as
    // long as the member exists.
    _token = std::move(familyToken);
    _id = std::move(id);
    _name = std::move(name);
}

ProviderContainer::ProviderContainer()
    : _context(std::make_unique<QObject>())
{
}

ProviderContainer::~ProviderContainer()
{
    // While set, elementFor throws and scheduleDisposalCheck does nothing, so disposal side
    // effects cannot create or queue elements mid-teardown.
    _tearingDown = true;
    // The map is emptied before any element is disposed, so lookups made during disposal find
    // nothing.
    auto elements = std::move(_elements);
    _elements.clear();
    for (auto &entry : elements)
        entry.second->dispose(true);
    elements.clear();
    // Destroying the context object last ends the connections bound to it and drops any queued
    // disposeUnused call, which captures this.
    _context.reset();
}

std::shared_ptr<detail::ElementBase> ProviderContainer::elementFor(const AnyProvider &provider)
{
    if (_tearingDown)
        throw DisposedError();
    const detail::ProviderId &id = provider.id();
    // An existing element wins over an override registered later, which is why overrideWith must
    // precede first use.
    if (auto found = _elements.find(id); found != _elements.end())
        return found->second;
    const AnyProvider *source = &provider;
    if (auto replaced = _overrides.find(id); replaced != _overrides.end())
        source = replaced->second.get();
    auto element = source->createElement(*this, id);
    _elements.emplace(id, element);
    // A fresh element that nothing watches or listens to by the next event-loop turn is dropped
    // then.
    scheduleDisposalCheck(element.get());
    return element;
}

void ProviderContainer::invalidate(const AnyProvider &provider)
{
    if (auto found = _elements.find(provider.id()); found != _elements.end())
        invalidateElement(found->second);
}

void ProviderContainer::invalidate(const AnyFamily &family)
{
    std::vector<std::shared_ptr<detail::ElementBase>> members;
    for (auto &entry : _elements) {
        // Family members are found by their shared origin; only members already made are marked,
        // all inside one batch so rebuilds run once after every mark.
        if (entry.first.origin == family.origin())
            members.push_back(entry.second);
    }
    detail::BatchGuard batch(*this);
    for (auto &member : members)
        member->markDirty();
}

void ProviderContainer::invalidateElement(const std::shared_ptr<detail::ElementBase> &element)
{
    // The guard makes even a single invalidation flush queued rebuilds when it is the outermost
    // change.
    detail::BatchGuard batch(*this);
    element->markDirty();
}

bool ProviderContainer::contains(const AnyProvider &provider) const
{
    return _elements.count(provider.id()) > 0;
}

void ProviderContainer::scheduleDisposalCheck(detail::ElementBase *element)
{
    // KeepAlive elements are never candidates, and nothing is scheduled during teardown.
    if (_tearingDown || element->lifetime() == Lifetime::KeepAlive)
        return;
    _disposalCandidates.push_back(element->weak_from_this());
    // Only one queued call is posted per turn, however many candidates arrive; disposeUnused
    // clears the flag.
    if (!_disposalQueued) {
        _disposalQueued = true;
        QMetaObject::invokeMethod(_context.get(), [this] { disposeUnused(); }, Qt::QueuedConnection);
    }
}

void ProviderContainer::disposeUnused()
{
    // Disposing an element clears its dependencies, which schedules them as new candidates; with A
    // watching B, the first pass drops A and the next drops B.
    while (!_disposalCandidates.empty()) {
        auto candidates = std::exchange(_disposalCandidates, {});
        for (auto &weak : candidates) {
            auto element = weak.lock();
            // Duplicate entries are harmless: after the first disposal the element is unmounted
            // and skipped.
            if (!element || !element->mounted() || !element->unused())
                continue;
            // The local shared_ptr keeps the element alive through dispose after the map lets go
            // of it.
            _elements.erase(element->id());
            element->dispose(false);
        }
    }
    // Called directly, this also clears the flag; the already queued call then finds an empty
    // list.
    _disposalQueued = false;
}

void ProviderContainer::queueRebuild(detail::ElementBase *element)
{
    _pendingRebuilds.push_back(element->weak_from_this());
}

void ProviderContainer::endBatch()
{
    // Nested guards only count; the flush happens when the outermost one ends.
    if (--_batchDepth == 0)
        flush();
}

void ProviderContainer::flush()
{
    // A flush reached from a build's own batch returns at once; the outer loop picks up the
    // rebuilds it queued in the next round.
    if (_flushing)
        return;
    _flushing = true;
    int rounds = 0;
    while (!_pendingRebuilds.empty()) {
        // After 1000 rounds the remaining rebuilds are discarded with a warning, ending chains of
        // holders that keep dirtying each other.
        if (++rounds > 1000) {
            qWarning() << "state: holders keep invalidating each other; giving up";
            _pendingRebuilds.clear();
            break;
        }
        auto pending = std::exchange(_pendingRebuilds, {});
        for (auto &weak : pending) {
            auto element = weak.lock();
            // Elements already rebuilt, disposed or left without listeners are skipped; the last
            // kind rebuild on their next read.
            if (!element || !element->mounted() || !element->isDirty() || !element->hasListeners())
                continue;
            try {
                element->ensureFresh();
            } catch (const std::exception &e) {
                // A throwing rebuild is logged so the remaining pending elements still rebuild.
                qWarning() << "state: rebuilding" << element->name() << "failed:" << e.what();
            }
        }
    }
    _flushing = false;
}

} // namespace qv::state
