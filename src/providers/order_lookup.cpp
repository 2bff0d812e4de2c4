#include "providers/order_lookup.h"

#include "core/database/app_database.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

QCoro::Task<db::ScanLookup> lookupScannedOrder(state::ProviderContainer &container, QString scannedText)
{
    const QString cleaned = db::cleanScannedText(scannedText);
    if (cleaned.isEmpty())
        co_return db::ScanLookup{};
    const QString businessId = container.read(authProvider).businessId;
    db::AppDatabase *database = container.read(databaseProvider);
    auto lookup = database->lookupScannedCode(cleaned, businessId);
    db::ScanLookup found = co_await std::move(lookup);
    co_return found;
}

} // namespace qv
