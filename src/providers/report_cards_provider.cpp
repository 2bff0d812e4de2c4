/*
 * Builds the report cards' order, shift and expense reads for one period, start included and end
 * excluded. Each private helper turns the business, the optional branch and the period into a
 * where clause. fetchOrdersForChart reads its scope from the container once and awaits a plain
 * select. The two families watch the database and the business, the expenses family the active
 * branch too, and follow their table through watchSelect, so a write or a change of scope rebuilds
 * them.
 */
#include "providers/report_cards_provider.h"

#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

db::SelectOptions chartOrdersQuery(db::AppDatabase *database, const QString &businessId, const QString &branchId,
                                   const ReportPeriod &period)
{
    const auto &t = database->orders();
    db::Expr where = t.businessId.eq(businessId) && t.createdAt.ge(period.start) && t.createdAt.lt(period.end)
        && t.isDeleted.eq(false);
    // An empty branch id means no branch is active, so the orders of every branch of the business
    // are kept.
    if (!branchId.isEmpty())
        where = std::move(where) && t.branchId.eq(branchId);
    db::SelectOptions options;
    options.where = std::move(where);
    return options;
}

db::SelectOptions shiftsQuery(db::AppDatabase *database, const QString &businessId, const ReportPeriod &period)
{
    const auto &t = database->shifts();
    db::SelectOptions options;
    // There is no branch condition, so shifts of every branch count and this builder takes no
    // branch id.
    options.where = t.businessId.eq(businessId) && t.clockIn.ge(period.start) && t.clockIn.lt(period.end);
    return options;
}

db::SelectOptions expensesQuery(db::AppDatabase *database, const QString &businessId, const QString &branchId,
                                const ReportPeriod &period)
{
    const auto &t = database->expenses();
    db::Expr where = t.businessId.eq(businessId) && t.expenseDate.ge(period.start) && t.expenseDate.lt(period.end)
        && t.isVoided.eq(false) && t.isDeleted.eq(false);
    if (!branchId.isEmpty())
        where = std::move(where) && t.branchId.eq(branchId);
    db::SelectOptions options;
    options.where = std::move(where);
    return options;
}

} // namespace

// The period is taken by value so it lives in the coroutine frame across the await. The container
// is read, not watched, so a later change of business or branch does not reach a call already
// made.
QCoro::Task<std::vector<db::Order>> fetchOrdersForChart(state::ProviderContainer &container, ReportPeriod period)
{
    db::AppDatabase *database = container.read(databaseProvider);
    const QString businessId = container.read(authProvider).businessId;
    const QString branchId = container.read(activeBranchProvider).activeBranchId;
    const db::SelectOptions query = chartOrdersQuery(database, businessId, branchId, period);
    auto reading = database->select<db::Order>(query);
    std::vector<db::Order> rows = co_await std::move(reading);
    co_return rows;
}

const state::FutureProviderFamily<std::vector<db::Shift>, ReportPeriod> reportShiftsProvider{
    "reportShiftsProvider", [](state::Ref ref, ReportPeriod period) -> QCoro::Task<std::vector<db::Shift>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const db::SelectOptions query = shiftsQuery(database, businessId, period);
        auto read = state::watchSelect<db::Shift>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProviderFamily<std::vector<db::Expense>, ReportPeriod> reportExpensesProvider{
    "reportExpensesProvider", [](state::Ref ref, ReportPeriod period) -> QCoro::Task<std::vector<db::Expense>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        // The branch is watched as well as the business, so switching branches rebuilds the
        // expenses; the shifts family above watches no branch.
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        const db::SelectOptions query = expensesQuery(database, businessId, branchId, period);
        auto read = state::watchSelect<db::Expense>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

} // namespace qv
