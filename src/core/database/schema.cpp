#include "core/database/schema.h"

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
        &OrderAddOn::spec(),
        &Payment::spec(),
        &Branch::spec(),
        &SyncQueueData::spec(),
    };
    return tables;
}

} // namespace qv::db
