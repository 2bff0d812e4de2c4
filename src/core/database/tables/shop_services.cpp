/*
 * Describes the synced shop_services table, with an index on business_id for reading a business's
 * services.
 */
#include "core/database/tables/shop_services.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(ShopService, ShopServicesCompanion, "shop_services", QV_SHOP_SERVICES_COLUMNS, synced(),
                     {indexOn("idx_shop_services_business", {"business_id"})})
}
