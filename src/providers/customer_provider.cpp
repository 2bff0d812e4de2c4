#include "providers/customer_provider.h"

#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

const state::FutureProvider<std::vector<db::Customer>> customerListProvider{
    "customerListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Customer>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const auto &t = database->customers();
        db::SelectOptions query;
        query.where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        query.orderBy.push_back(t.createdAt.desc());
        auto read = state::watchSelect<db::Customer>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

} // namespace qv
