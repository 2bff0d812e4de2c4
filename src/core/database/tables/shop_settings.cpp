/*
 * Describes shop_settings as synced with soft delete, indexed on business_id for per-business
 * reads.
 */
#include "core/database/tables/shop_settings.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(ShopSetting, ShopSettingsCompanion, "shop_settings", QV_SHOP_SETTINGS_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_shop_settings_business", {"business_id"})})
}
