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
        &User::shape(),
        &Customer::shape(),
        &Order::shape(),
        &OrderItem::shape(),
        &OrderService::shape(),
        &InventoryItem::shape(),
        &OrderAddOn::shape(),
        &Payment::shape(),
        &ShopService::shape(),
        &ShopSetting::shape(),
        &InventoryMovement::shape(),
        &Expense::shape(),
        &ActivityLog::shape(),
        &PrinterSetting::shape(),
        &Shift::shape(),
        &Branch::shape(),
        &Device::shape(),
        &SyncQueueData::shape(),
        &SmsTemplate::shape(),
    };
    return tables;
}

} // namespace qv::db
