#include "providers/inventory_provider.h"

#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

const state::FutureProvider<std::vector<db::InventoryItem>> inventoryListProvider{
    "inventoryListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::InventoryItem>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const ActiveBranchState active = ref.watch(activeBranchProvider);
        const auto &t = database->inventoryItems();
        db::Expr where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        if (!active.activeBranchId.isEmpty())
            where = where && t.branchId.eq(active.activeBranchId);
        db::SelectOptions query;
        query.where = where;
        auto read = state::watchSelect<db::InventoryItem>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

} // namespace qv
