#pragma once

#include "core/catalogue/service_rules.h"
#include "core/database/queries_catalogue.h"
#include "core/database/tables/shop_services.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <variant>
#include <vector>

namespace qv {

// The five services sold most, by summed quantity over every order line of
// the business; empty without a business. Computed once per evaluation: it
// does not follow the order lines, and is made anew by invalidation (the
// service writes and the screen's refresh) or a change of the sign-in.
extern const state::FutureProvider<std::vector<db::ServiceStat>> mostAvailedServicesProvider;

// Loads the most-availed figures anew, and the service list
// (activeServicesProvider, which follows its table) only after its failure:
// the services screen's refresh and "Retry", and every service write.
void reloadServices(state::ProviderContainer &container);

// Adds, edits and removes services of the signed-in business. Each write
// and its queue item go through one synced write; afterwards the service
// list and the most-availed figures load anew. Its state: idle (data),
// writing (loading) or the last failure (error); failures are thrown on.
class ServiceNotifier : public SyncedWriteNotifier {
public:
    ServiceNotifier(db::AppDatabase *database, state::Ref ref);

    // A new active service with a fresh id, queued as "CREATE".
    QCoro::Task<db::ShopService> addService(catalogue::ServiceFields fields);
    // Replaces `service`'s row by it with the fields changed (everything
    // else kept, its sync status included), queued as "UPDATE".
    QCoro::Task<db::ShopService> updateService(db::ShopService service, catalogue::ServiceFields fields);
    // Removes the row for good, queued as "DELETE" with `service` as given.
    QCoro::Task<> deleteService(db::ShopService service);

private:
    QString businessId() const;

    state::Ref _ref;
    state::ProviderContainer *_container;
};

extern const state::NotifierProvider<ServiceNotifier> serviceNotifierProvider;

} // namespace qv
