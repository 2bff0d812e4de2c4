/*
 * Supplies the most-availed services figures and a notifier that adds, edits and deletes services
 * through the synced write of its base class. Each write method copies the container pointer
 * before its first await, awaits the write, then calls reloadServices on that container.
 * reloadServices always invalidates the most-availed figures, but reloads the service list only
 * when its last read failed. A failed write throws out of its await, so no reload runs after it.
 */
#include "providers/services_provider.h"

#include "core/database/app_database.h"
#include "core/database/service_writes.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"

#include <QPointer>

#include <stdexcept>

namespace qv {

using Idle = state::AsyncValue<std::monostate>;

namespace {

// Passed as the row limit to mostAvailedServices, so at most this many stats come back.
constexpr int mostAvailedShown = 5;

} // namespace

const state::FutureProvider<std::vector<db::ServiceStat>> mostAvailedServicesProvider{
    "mostAvailedServicesProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::ServiceStat>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        // Without a business nothing is read, and the list is empty.
        if (businessId.isEmpty())
            co_return std::vector<db::ServiceStat>{};
        auto read = db::mostAvailedServices(*database, businessId, mostAvailedShown);
        const std::vector<db::ServiceStat> stats = co_await read;
        co_return stats;
    }};

ServiceNotifier::ServiceNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifier(database)
    , _ref(std::move(ref))
    , _container(&_ref.container())
{
}

QString ServiceNotifier::businessId() const
{
    // Read, not watched: the business is taken at the moment of the call, and an empty one throws
    // before any write starts.
    const QString id = _ref.read(authProvider).businessId;
    if (id.isEmpty())
        throw std::runtime_error("Business ID missing. Please log in again.");
    return id;
}

void reloadServices(state::ProviderContainer &container)
{
    // The service list follows its table by itself; a failed read watches
    // nothing, so only a failure is read again.
    if (container.contains(activeServicesProvider) && container.read(activeServicesProvider).hasError())
        container.invalidate(activeServicesProvider);
    // Invalidated every time, because this provider does not follow the order lines and would
    // otherwise keep its old figures.
    container.invalidate(mostAvailedServicesProvider);
}

QCoro::Task<db::ShopService> ServiceNotifier::addService(catalogue::ServiceFields fields)
{
    // Kept in a local so the reload after the await does not read a member of the notifier.
    state::ProviderContainer *container = _container;
    const QString business = businessId();
    // The id is made outside the transaction and captured, so the body writes that exact id.
    const QString id = Ids::uuidV4();
    auto body = [id, business, fields](db::Transaction &tx) { return db::writeNewService(tx, id, business, fields); };
    auto writing = write<db::ShopService>(std::move(body));
    const db::ShopService added = co_await writing;
    // Through the container, even when the notifier was made over meanwhile.
    reloadServices(*container);
    co_return added;
}

QCoro::Task<db::ShopService> ServiceNotifier::updateService(db::ShopService service, catalogue::ServiceFields fields)
{
    state::ProviderContainer *container = _container;
    // The changed row is built before writing and returned as built, not read back.
    const db::ShopService changed = db::withFields(service, fields);
    auto body = [service, changed](db::Transaction &tx) { db::writeEditedService(tx, service, changed); };
    auto writing = write<void>(std::move(body));
    // A failed write throws here, so reloadServices is skipped and the lists stay as they were.
    co_await writing;
    reloadServices(*container);
    co_return changed;
}

QCoro::Task<> ServiceNotifier::deleteService(db::ShopService service)
{
    state::ProviderContainer *container = _container;
    auto body = [service](db::Transaction &tx) { db::writeDeletedService(tx, service); };
    auto writing = write<void>(std::move(body));
    co_await writing;
    reloadServices(*container);
}

const state::NotifierProvider<ServiceNotifier> serviceNotifierProvider{
    "serviceNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<ServiceNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
