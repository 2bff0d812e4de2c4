/*
 * Computes today's figures for the active branch and decides which cached figures may be shown.
 * Each result is stamped with a scope text built from the database object, business id and branch
 * id. shownDashboardStats compares that stamp with the current scope, so figures carried over from
 * another branch or business are hidden while the new ones load. The provider re-runs by
 * registering the tables its read reports and a rebuild at the next day, not by callers
 * invalidating it.
 */
#include "providers/dashboard_provider.h"

#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/rebuild_on_new_day.h"

#include <QDebug>

namespace qv {

namespace {

// The database's address, the business id and the branch id are joined with '|', so a different
// database object changes the scope even when both ids stay the same.
QString scopeOf(const db::AppDatabase *database, const QString &businessId, const QString &branchId)
{
    return QString::number(quintptr(database)) + QLatin1Char('|') + businessId + QLatin1Char('|') + branchId;
}

} // namespace

const state::FutureProvider<DashboardStats> dashboardStatsProvider{
    "dashboardStatsProvider",
    [](state::Ref ref) -> QCoro::Task<DashboardStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // The zero record still carries its scope so that shownDashboardStats accepts it as
        // current.
        if (branchId.isEmpty()) {
            DashboardStats none;
            none.scope = scopeOf(database, businessId, branchId);
            co_return none;
        }
        const QDateTime now = Clock::now();
        auto read = readDashboardStats(*database, businessId, branchId, now);
        DashboardRead result = co_await read;
        result.stats.scope = scopeOf(database, businessId, branchId);
        // The holder may have been disposed during the read; returning here keeps rebuild hooks
        // from being registered on a dead ref.
        if (!ref.mounted())
            co_return DashboardStats{};
        // The watched tables come from this read's result, so they are registered only after the
        // read finishes.
        state::rebuildOnTables(ref, database, result.tables);
        rebuildOnNewDay(ref, now);
        // The failure is logged and then rethrown so the holder enters its error state rather than
        // giving fresh figures.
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

state::AsyncValue<DashboardStats> shownDashboardStats(state::ProviderContainer &container)
{
    state::AsyncValue<DashboardStats> value = container.read(dashboardStatsProvider);
    const QString now = scopeOf(container.read(databaseProvider), container.read(authProvider).businessId,
                                container.read(activeBranchProvider).activeBranchId);
    // A value tied to no scope (a stand-in holder) is shown as it is.
    if (!value.hasValue() || value.value().scope.isEmpty() || value.value().scope == now)
        return value;
    // When the scope differs, an error is passed on without the stale value; otherwise the
    // outdated figures become a loading state.
    if (value.hasError())
        return state::AsyncValue<DashboardStats>::error(value.error());
    return state::AsyncValue<DashboardStats>::loading();
}

} // namespace qv
