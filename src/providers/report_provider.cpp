#include "providers/report_provider.h"

#include "core/constants/enums.h"
#include "core/database/tables/orders.h"
#include "core/state/watched_query.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QDebug>
#include <QHash>
#include <QObject>

namespace qv {

namespace {

// Every figure in one statement of four one-row aggregates, so no order,
// payment or expense row leaves the database. ?1 business, ?2 start, ?3 end,
// ?4 the active branch. With a branch, payments count when their order is
// one of the branch's live orders of any date (looked up by id for each of
// the period's payments); without one, whatever their order. The open
// balances are read from their partial index, named so the planner cannot
// take the status index and read every order of the branch.
QString figuresSql(bool ofBranch)
{
    const QString cancelled = enumName(OrderStatus::cancelled);
    const QString branch = ofBranch ? QStringLiteral(" AND branch_id = ?4") : QString();
    const QString paymentsOfBranch =
        ofBranch ? QStringLiteral(" AND EXISTS (SELECT 1 FROM orders WHERE orders.id = payments.order_id "
                                  "AND business_id = ?1 AND branch_id = ?4 AND is_deleted = 0)")
                 : QString();
    return QStringLiteral(
               "SELECT o.gross, o.n, o.completed, o.cancelled, p.total, p.cash, p.gcash, p.maya, e.total, r.total FROM "
               "(SELECT COALESCE(SUM(CASE WHEN status <> '%1' THEN total_amount ELSE 0 END), 0) AS gross, "
               "COUNT(*) AS n, COALESCE(SUM(status = '%2'), 0) AS completed, COALESCE(SUM(status = '%1'), 0) AS cancelled "
               "FROM orders WHERE business_id = ?1 AND is_deleted = 0 AND created_at >= ?2 AND created_at < ?3%3) o, "
               "(SELECT COALESCE(SUM(amount), 0) AS total, "
               "COALESCE(SUM(CASE WHEN method = '%4' THEN amount ELSE 0 END), 0) AS cash, "
               "COALESCE(SUM(CASE WHEN method = '%5' THEN amount ELSE 0 END), 0) AS gcash, "
               "COALESCE(SUM(CASE WHEN method = '%6' THEN amount ELSE 0 END), 0) AS maya "
               "FROM payments WHERE business_id = ?1 AND payment_date >= ?2 AND payment_date < ?3%7) p, "
               "(SELECT COALESCE(SUM(amount), 0) AS total FROM expenses WHERE business_id = ?1 AND expense_date >= ?2 "
               "AND expense_date < ?3 AND is_voided = 0 AND is_deleted = 0%3) e, "
               "(SELECT COALESCE(SUM(balance), 0) AS total FROM orders INDEXED BY idx_orders_branch_unpaid "
               "WHERE business_id = ?1 AND %8%3) r")
        .arg(cancelled, enumName(OrderStatus::completed), branch, enumName(PaymentMethod::cash),
             enumName(PaymentMethod::gcash), enumName(PaymentMethod::maya), paymentsOfBranch,
             db::unpaidOrdersCondition());
}

DailyReportData figuresOf(const db::QueryResult &result)
{
    const auto &row = result.rows.at(0);
    auto at = [&row](int i) { return db::readInteger(row.at(i)); };
    DailyReportData d;
    d.grossSales = at(0);
    d.orderCount = at(1);
    d.completedCount = at(2);
    d.cancelledCount = at(3);
    d.pendingCount = d.orderCount - d.completedCount - d.cancelledCount;
    d.totalCollected = at(4);
    d.cashCollected = at(5);
    d.gcashCollected = at(6);
    d.mayaCollected = at(7);
    d.otherCollected = d.totalCollected - d.cashCollected - d.gcashCollected - d.mayaCollected;
    d.totalExpenses = at(8);
    d.netProfit = d.grossSales - d.totalExpenses;
    d.receivables = at(9);
    return d;
}

std::vector<db::SqlValue> figuresParams(const QString &businessId, const ReportPeriod &period, const QString &branchId)
{
    std::vector<db::SqlValue> params{businessId, db::toSql(period.start), db::toSql(period.end)};
    if (!branchId.isEmpty())
        params.emplace_back(branchId);
    return params;
}

// Which database, business and branch each period's shown figures were
// computed for, kept with the container: a failed recalculation keeps the
// figures only when they are of the same scope (after a change of branch
// they are another branch's).
class ShownScopes : public QObject {
public:
    static ShownScopes &of(state::ProviderContainer &container)
    {
        static const QString name = QStringLiteral("reportShownScopes");
        auto *scopes = container.context()->findChild<ShownScopes *>(name, Qt::FindDirectChildrenOnly);
        if (!scopes) {
            scopes = new ShownScopes;
            scopes->setObjectName(name);
            scopes->setParent(container.context());
        }
        return *scopes;
    }

    QHash<ReportPeriod, QString> shown;
};

QString scopeOf(const db::AppDatabase *database, const QString &businessId, const QString &branchId)
{
    return QString::number(quintptr(database)) + QLatin1Char('|') + businessId + QLatin1Char('|') + branchId;
}

// The figures this holder showed before a recalculation of the same scope, if any.
std::optional<DailyReportData> shownFigures(const state::Ref &ref, const ReportPeriod &period, const QString &scope)
{
    if (ShownScopes::of(ref.container()).shown.value(period) != scope)
        return std::nullopt;
    try {
        return ref.container().read(dailyReportProvider(period)).optionalValue();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

const state::FutureProviderFamily<DailyReportData, ReportPeriod> dailyReportProvider{
    "dailyReportProvider",
    [](state::Ref ref, ReportPeriod period) -> QCoro::Task<DailyReportData> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (businessId.isEmpty())
            co_return DailyReportData{};
        const QString sql = figuresSql(!branchId.isEmpty());
        const QString scope = scopeOf(database, businessId, branchId);
        std::exception_ptr failure;
        try {
            auto read = state::watchCustomSelect(ref, database, sql, figuresParams(businessId, period, branchId));
            const db::QueryResult result = co_await read;
            if (ref.mounted())
                ShownScopes::of(ref.container()).shown.insert(period, scope);
            co_return figuresOf(result);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed recalculation keeps the figures already shown; a first
        // computation that fails is the holder's error.
        if (ref.mounted()) {
            if (std::optional<DailyReportData> shown = shownFigures(ref, period, scope)) {
                qDebug() << "report figures not recomputed:" << errorText(failure);
                // The failed read registered no watch: follow the same tables so the next write retries.
                state::rebuildOnTables(ref, database,
                                       {database->orders().tableName(), database->payments().tableName(),
                                        database->expenses().tableName()});
                co_return *shown;
            }
        }
        std::rethrow_exception(failure);
    }};

} // namespace qv
