#include "providers/services_provider.h"

#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"

#include <QPointer>

#include <stdexcept>

namespace qv {

using Idle = state::AsyncValue<std::monostate>;

namespace {

constexpr int mostAvailedShown = 5;

} // namespace

const state::FutureProvider<std::vector<db::ServiceStat>> mostAvailedServicesProvider{
    "mostAvailedServicesProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::ServiceStat>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return std::vector<db::ServiceStat>{};
        auto read = db::mostAvailedServices(*database, businessId, mostAvailedShown);
        const std::vector<db::ServiceStat> stats = co_await read;
        co_return stats;
    }};

ServiceNotifier::ServiceNotifier(db::AppDatabase *database, state::Ref ref)
    : state::StateNotifier<Idle>(Idle::data(std::monostate{}))
    , _database(database)
    , _ref(std::move(ref))
    , _container(&_ref.container())
{
}

QString ServiceNotifier::businessId() const
{
    const QString id = _ref.read(authProvider).businessId;
    if (id.isEmpty())
        throw std::runtime_error("Business ID missing. Please log in again.");
    return id;
}

namespace {

// The list and the most-availed figures load anew, even when the notifier
// was made over while the write ran.
void reloadLists(state::ProviderContainer *container)
{
    container->invalidate(activeServicesProvider);
    container->invalidate(mostAvailedServicesProvider);
}

} // namespace

QCoro::Task<db::ShopService> ServiceNotifier::addService(catalogue::ServiceFields fields)
{
    QPointer<ServiceNotifier> self(this);
    state::ProviderContainer *container = _container;
    setState(Idle::loading());
    try {
        const QString business = businessId();
        const QString id = Ids::uuidV4();
        auto body = [id, business, fields](db::Transaction &tx) { return db::writeNewService(tx, id, business, fields); };
        auto write = _database->syncedWrite(std::move(body));
        const db::ShopService added = co_await write;
        reloadLists(container);
        if (self)
            self->setState(Idle::data(std::monostate{}));
        co_return added;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->setState(Idle::error(failure));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<db::ShopService> ServiceNotifier::updateService(db::ShopService service, catalogue::ServiceFields fields)
{
    QPointer<ServiceNotifier> self(this);
    state::ProviderContainer *container = _container;
    setState(Idle::loading());
    try {
        const db::ShopService changed = db::withFields(std::move(service), fields);
        auto body = [changed](db::Transaction &tx) { db::writeReplacedService(tx, changed); };
        auto write = _database->syncedWrite(std::move(body));
        co_await write;
        reloadLists(container);
        if (self)
            self->setState(Idle::data(std::monostate{}));
        co_return changed;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->setState(Idle::error(failure));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> ServiceNotifier::deleteService(db::ShopService service)
{
    QPointer<ServiceNotifier> self(this);
    state::ProviderContainer *container = _container;
    setState(Idle::loading());
    try {
        auto body = [service](db::Transaction &tx) { db::writeDeletedService(tx, service); };
        auto write = _database->syncedWrite(std::move(body));
        co_await write;
        reloadLists(container);
        if (self)
            self->setState(Idle::data(std::monostate{}));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->setState(Idle::error(failure));
        std::rethrow_exception(failure);
    }
}

const state::NotifierProvider<ServiceNotifier> serviceNotifierProvider{
    "serviceNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<ServiceNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
