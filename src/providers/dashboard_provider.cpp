#include "providers/dashboard_provider.h"

#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QDebug>

namespace qv {

const state::FutureProvider<DashboardStats> dashboardStatsProvider{
    "dashboardStatsProvider",
    [](state::Ref ref) -> QCoro::Task<DashboardStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (branchId.isEmpty())
            co_return DashboardStats{};
        auto read = readDashboardStats(*database, businessId, branchId, Clock::now());
        DashboardRead result = co_await read;
        if (!ref.mounted())
            co_return DashboardStats{};
        state::rebuildOnTables(ref, database, result.tables);
        if (result.failure) {
            try {
                std::rethrow_exception(result.failure);
            } catch (const std::exception &e) {
                qDebug() << "dashboard figures:" << e.what();
            } catch (...) {
                qDebug() << "dashboard figures: failed";
            }
            std::rethrow_exception(result.failure);
        }
        co_return result.stats;
    }};

} // namespace qv
