#include "providers/record_counts_provider.h"

#include "core/database/app_database.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

// One statement, each figure counted by the database. The orders are
// counted on the branch status index, whose entries carry the deleted flag,
// so no order row is read; the planner would take the business's date index
// and read every row for its flag.
QString countsSql()
{
    return QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM customers WHERE business_id = ?1 AND is_deleted = 0), "
        "(SELECT COUNT(*) FROM orders INDEXED BY idx_orders_branch_status WHERE business_id = ?1 AND is_deleted = 0), "
        "(SELECT COUNT(*) FROM shop_services WHERE business_id = ?1 AND is_active = 1), "
        "(SELECT COUNT(*) FROM inventory_items WHERE business_id = ?1 AND is_deleted = 0)");
}

} // namespace

const state::FutureProvider<RecordCounts> recordCountsProvider{
    "recordCountsProvider", [](state::Ref ref) -> QCoro::Task<RecordCounts> {
        db::AppDatabase *database = ref.read(databaseProvider);
        const QString businessId = ref.read(authProvider).businessId;
        auto read = database->customSelect(countsSql(), {businessId});
        const db::QueryResult result = co_await read;
        const auto &row = result.rows.at(0);
        RecordCounts counts;
        counts.customers = db::readInteger(row.at(0));
        counts.orders = db::readInteger(row.at(1));
        counts.services = db::readInteger(row.at(2));
        counts.items = db::readInteger(row.at(3));
        co_return counts;
    }};

} // namespace qv
