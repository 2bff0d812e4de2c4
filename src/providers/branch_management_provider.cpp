/*
 * Reads the business's and each branch's sales totals from the orders table with watched SQL, and
 * writes branches through BranchNotifier. Each branch operation reads the sign-in state once when
 * called, copies it into a body run by SyncedWriteNotifier::write with a transaction, and makes
 * the role and name checks inside that body, so a refusal is thrown from within the write itself.
 * Only createBranch touches the active branch afterwards.
 */
#include "providers/branch_management_provider.h"

#include "core/branches/branch_rules.h"
#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/branch_writes.h"
#include "core/database/sql_value.h"
#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

#include <algorithm>

namespace qv {

namespace {

db::SqlValue cancelled()
{
    // The stored status text of a cancelled order, bound as a parameter so the queries skip
    // cancelled orders.
    return db::toSql(enumName(OrderStatus::cancelled));
}

} // namespace

const state::FutureProvider<BusinessSalesStats> businessSalesStatsProvider{
    "businessSalesStatsProvider", [](state::Ref ref) -> QCoro::Task<BusinessSalesStats> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        // The starts are taken from Clock::now() at the moment the provider runs.
        const branches::SalesStarts starts = branches::salesStarts(Clock::now());
        // A week that began last month starts before the month does.
        const QDateTime earliest = std::min(starts.week, starts.month);
        // One scan serves all three sums: ?5, the earliest start, bounds the rows read, and each
        // CASE keeps only the rows from its own start on, giving NULL otherwise, which SUM skips;
        // COALESCE turns a sum over no rows into 0. If the week began on the 29th of the previous
        // month, the scan reads from the 29th, and the month column still counts only orders from
        // the 1st.
        const QString sql = QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN created_at >= ?2 THEN total_amount END), 0), "
            "COALESCE(SUM(CASE WHEN created_at >= ?3 THEN total_amount END), 0), "
            "COALESCE(SUM(CASE WHEN created_at >= ?4 THEN total_amount END), 0) "
            "FROM orders WHERE business_id = ?1 AND created_at >= ?5 AND status <> ?6 AND is_deleted = 0");
        // The parameters follow ?1 to ?6 in order: business, today, week, month, earliest start,
        // cancelled status.
        auto read = state::watchCustomSelect(ref, database, sql,
                                             {businessId, db::toSql(starts.today), db::toSql(starts.week),
                                              db::toSql(starts.month), db::toSql(earliest), cancelled()});
        const db::QueryResult result = co_await read;
        BusinessSalesStats stats;
        // Without a row the stats stay at their zero defaults.
        if (!result.rows.empty()) {
            const auto &row = result.rows.front();
            // The columns follow the SELECT order: today, week, month.
            stats.todaySales = db::readInteger(row.at(0));
            stats.weekSales = db::readInteger(row.at(1));
            stats.monthSales = db::readInteger(row.at(2));
        }
        co_return stats;
    }};

const state::FutureProviderFamily<qint64, QString> branchSalesProvider{
    "branchSalesProvider", [](state::Ref ref, QString branchId) -> QCoro::Task<qint64> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // A branch belongs to one business; naming it lets the sum read the
        // business-branch-date index.
        const QString businessId = watchBusinessId(ref);
        // Only today's start is needed here.
        const QDateTime today = branches::salesStarts(Clock::now()).today;
        const QString sql = QStringLiteral(
            "SELECT COALESCE(SUM(total_amount), 0) FROM orders WHERE business_id = ?1 AND branch_id = ?2 "
            "AND created_at >= ?3 AND status <> ?4 AND is_deleted = 0");
        auto read = state::watchCustomSelect(ref, database, sql,
                                             {businessId, branchId, db::toSql(today), cancelled()});
        const db::QueryResult result = co_await read;
        // No row gives 0.
        co_return result.rows.empty() ? 0 : db::readInteger(result.rows.front().at(0));
    }};

BranchNotifier::BranchNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifier(database)
    , _ref(std::move(ref))
{
}

namespace {

// The signed-in business, or the refusal of anyone but its owner.
QString managedBusiness(const AuthState &auth)
{
    // The role decides through mayManageBranches; anyone refused gets a BranchError carrying
    // notAllowedText. The business id is returned unchecked, so an empty one passes through.
    if (!branches::mayManageBranches(auth.role))
        throw db::BranchError(branches::notAllowedText());
    return auth.businessId;
}

} // namespace

QCoro::Task<db::Branch> BranchNotifier::createBranch(QString name, QString address)
{
    // Guards the active-branch call after the write, since the notifier may be gone when the await
    // resumes.
    QPointer<BranchNotifier> guard(this);
    // The sign-in state is copied at call time, so a change of user during the write does not
    // alter what this write checks.
    const AuthState auth = _ref.read(authProvider);
    auto body = [auth, name, address](db::Transaction &tx) {
        const QString businessId = managedBusiness(auth);
        // A present refusal text means the name is rejected, and the write is abandoned with it
        // before any row is written.
        if (const auto refusal = branches::nameRefusal(name))
            throw db::BranchError(*refusal);
        return db::writeNewBranch(tx, businessId, name, address);
    };
    auto writing = write<db::Branch>(std::move(body));
    db::Branch row = co_await writing;
    // The owner's own new branch is chosen at the branch gate: the main
    // frame is no longer kept for branches that a pull may still bring.
    if (guard)
        _ref.notifier(activeBranchProvider)->stopAwaitingBranches();
    co_return row;
}

QCoro::Task<db::Branch> BranchNotifier::updateBranch(QString id, QString name, QString address,
                                                     std::optional<branches::BranchTexts> opened)
{
    const AuthState auth = _ref.read(authProvider);
    auto body = [auth, id, name, address, opened](db::Transaction &tx) {
        const QString businessId = managedBusiness(auth);
        if (const auto refusal = branches::nameRefusal(name))
            throw db::BranchError(*refusal);
        return db::writeBranchUpdate(tx, businessId, id, name, address, opened);
    };
    auto writing = write<db::Branch>(std::move(body));
    db::Branch row = co_await writing;
    co_return row;
}

QCoro::Task<db::Branch> BranchNotifier::deleteBranch(db::Branch shown)
{
    const AuthState auth = _ref.read(authProvider);
    auto body = [auth, shown](db::Transaction &tx) {
        // managedBusiness runs as an argument, so a refusal is thrown before the soft delete
        // starts.
        return db::writeBranchSoftDelete(tx, managedBusiness(auth), shown);
    };
    auto writing = write<db::Branch>(std::move(body));
    db::Branch row = co_await writing;
    co_return row;
}

const state::NotifierProvider<BranchNotifier> branchNotifierProvider{
    "branchNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // The Ref is handed over so each operation can read the sign-in state and the active
        // branch later, at call time.
        return std::make_unique<BranchNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
