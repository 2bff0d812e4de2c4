#include "core/database/schema.h"

#include "core/database/tables/activity_logs.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/printer_devices.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"
#include "core/database/tables/sms_templates.h"
#include "core/database/tables/users.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/sync_queue.h"

namespace qv::db {

const std::vector<const TableSpec *> &schemaTables()
{
    static const std::vector<const TableSpec *> tables{
        &User::spec(),
        &Customer::spec(),
        &Order::spec(),
        &OrderItem::spec(),
        &OrderService::spec(),
        &InventoryItem::spec(),
        &OrderAddOn::spec(),
        &Payment::spec(),
        &ShopService::spec(),
        &ShopSetting::spec(),
        &InventoryMovement::spec(),
        &Expense::spec(),
        &ActivityLog::spec(),
        &PrinterSetting::spec(),
        &Shift::spec(),
        &Branch::spec(),
        &Device::spec(),
        &SyncQueueData::spec(),
        &SmsTemplate::spec(),
    };
    return tables;
}

} // namespace qv::db
