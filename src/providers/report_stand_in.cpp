// Stand-in definitions of the period figures and the CSV export so the
// report screen links and can be tested on its own; replaced by the real
// report_provider.cpp and report_export.cpp.
#include "providers/report_export.h"
#include "providers/report_provider.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "core/utils/data_paths.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace qv {

namespace {

bool inPeriod(const QDateTime &at, const ReportPeriod &period)
{
    return at >= period.start && at < period.end;
}

} // namespace

const state::FutureProviderFamily<DailyReportData, ReportPeriod> dailyReportProvider{
    "dailyReportProvider",
    [](state::Ref ref, ReportPeriod period) -> QCoro::Task<DailyReportData> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        DailyReportData data;
        if (businessId.isEmpty())
            co_return data;
        auto ordersRead = state::watchSelect<db::Order>(ref, database, db::SelectOptions{});
        const std::vector<db::Order> orders = co_await ordersRead;
        auto paymentsRead = state::watchSelect<db::Payment>(ref, database, db::SelectOptions{});
        const std::vector<db::Payment> payments = co_await paymentsRead;
        auto expensesRead = state::watchSelect<db::Expense>(ref, database, db::SelectOptions{});
        const std::vector<db::Expense> expenses = co_await expensesRead;
        const QString cancelled = enumName(OrderStatus::cancelled);
        const QString completed = enumName(OrderStatus::completed);
        QSet<QString> branchOrders;
        for (const db::Order &o : orders) {
            if (o.businessId != businessId || o.isDeleted)
                continue;
            if (!branchId.isEmpty() && o.branchId != branchId)
                continue;
            branchOrders.insert(o.id);
            if (o.status != cancelled && o.balance > 0)
                data.receivables += o.balance;
            if (!inPeriod(o.createdAt, period))
                continue;
            ++data.orderCount;
            if (o.status != cancelled)
                data.grossSales += o.totalAmount;
            if (o.status == completed)
                ++data.completedCount;
            else if (o.status == cancelled)
                ++data.cancelledCount;
            else
                ++data.pendingCount;
        }
        for (const db::Payment &p : payments) {
            if (p.businessId != businessId || !inPeriod(p.paymentDate, period))
                continue;
            if (!branchId.isEmpty() && !branchOrders.contains(p.orderId))
                continue;
            data.totalCollected += p.amount;
            if (p.method == enumName(PaymentMethod::cash))
                data.cashCollected += p.amount;
            else if (p.method == enumName(PaymentMethod::gcash))
                data.gcashCollected += p.amount;
            else if (p.method == enumName(PaymentMethod::maya))
                data.mayaCollected += p.amount;
            else
                data.otherCollected += p.amount;
        }
        for (const db::Expense &e : expenses) {
            if (e.businessId != businessId || e.isVoided || e.isDeleted || !inPeriod(e.expenseDate, period))
                continue;
            if (!branchId.isEmpty() && e.branchId != branchId)
                continue;
            data.totalExpenses += e.amount;
        }
        data.netProfit = data.grossSales - data.totalExpenses;
        co_return data;
    },
    state::Lifetime::KeepAlive};

QCoro::Task<QString> writeReportCsv(state::ProviderContainer &container, ReportPeriod period)
{
    Q_UNUSED(container);
    const QString path = QDir(dataDir()).filePath(QStringLiteral("Quorvane_Report_")
                                                  + period.start.toString(QStringLiteral("yyyyMMdd"))
                                                  + QStringLiteral(".csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(file.errorString().toStdString());
    file.write("\"Type\",\"Number/ID\",\"Customer/Desc\",\"Status\",\"Amount\",\"Date\"");
    file.close();
    co_return path;
}

} // namespace qv
