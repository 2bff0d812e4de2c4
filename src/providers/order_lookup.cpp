#include "providers/order_lookup.h"

#include "core/database/app_database.h"
#include "core/database/order_numbers.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

QCoro::Task<OrderScan> lookupScannedOrder(state::ProviderContainer &container, QString scannedText)
{
    const QString cleaned = db::cleanScannedText(scannedText);
    if (cleaned.isEmpty())
        co_return OrderScan{};
    const QString businessId = container.read(authProvider).businessId;
    db::AppDatabase *database = container.read(databaseProvider);
    auto lookup = database->lookupScannedCode(cleaned, businessId);
    db::ScanLookup named = co_await std::move(lookup);
    OrderScan found;
    found.customer = std::move(named.customer);
    found.order = std::move(named.order);
    // A customer's name wins over an order's code, as before.
    if (found.customer)
        co_return found;
    // A number that another order shares a base with, or a suffixed one,
    // names none of them for sure: the suffix was given on arrival here, and
    // the same order may carry another on the computer that printed it.
    auto numbered = db::numberFamilyOf(*database, cleaned, businessId);
    db::NumberFamily family = co_await std::move(numbered);
    if (family.shared && !family.live.empty()) {
        found.order.reset();
        found.sameNumber = std::move(family.live);
        found.sameNumberBase = family.base;
    }
    co_return found;
}

} // namespace qv
