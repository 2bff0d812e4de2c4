#include "providers/detailed_report_provider.h"

#include "core/constants/codes.h"
#include "core/database/app_database.h"
#include "core/state/watched_query.h"
#include "core/utils/date_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QHash>

#include <algorithm>

namespace qv {

namespace {

db::DetailedReportRequest requestOf(const DetailedReportQuery &query, QString businessId, QString branchId)
{
    return {.businessId = std::move(businessId),
            .branchId = std::move(branchId),
            .start = query.start,
            .end = query.end,
            .byPaymentDate = query.byPaymentDate};
}

template <typename Row>
QHash<QString, std::vector<Row>> byOrder(const std::vector<Row> &rows)
{
    QHash<QString, std::vector<Row>> grouped;
    for (const Row &row : rows)
        grouped[row.orderId].push_back(row);
    return grouped;
}

QString orDash(const QStringList &parts)
{
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

void describe(DetailedReportRow &row)
{
    row.weightText = row.weight > 0 ? QString::number(row.weight, 'f', 1) + QStringLiteral(" kg") : QStringLiteral("-");

    QStringList services;
    for (const db::OrderService &s : row.services) {
        const bool counted = s.pricingType == codes::pricingType::perLoad && s.quantity > 1;
        services << (counted ? s.serviceName + QStringLiteral(" x") + QString::number(s.quantity) : s.serviceName);
    }
    row.servicesText = orDash(services);

    QStringList addOns;
    for (const db::OrderAddOn &a : row.addOns)
        addOns << a.productName + QStringLiteral(" x") + QString::number(a.quantity);
    row.addOnsText = orDash(addOns);

    QStringList methods;
    for (const db::Payment &p : row.payments) {
        const QString method = p.method.toUpper();
        if (!methods.contains(method))
            methods << method;
    }
    row.methodsText = orDash(methods);

    if (row.payments.empty()) {
        row.latestPaymentText = QStringLiteral("-");
        return;
    }
    const auto latest = std::max_element(row.payments.begin(), row.payments.end(),
                                         [](const db::Payment &a, const db::Payment &b) {
                                             return a.paymentDate < b.paymentDate;
                                         });
    row.latestPaymentText = DateUtils::formatDateTime(latest->paymentDate);
    if (row.payments.size() > 1)
        row.latestPaymentText += QStringLiteral(" (+%1)").arg(row.payments.size() - 1);
}

} // namespace

const state::FutureProviderFamily<db::DetailedReportRows, DetailedReportQuery> detailedReportProvider{
    "detailedReportProvider",
    [](state::Ref ref, DetailedReportQuery query) -> QCoro::Task<db::DetailedReportRows> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        auto read = db::detailedReportRows(*database, requestOf(query, businessId, branchId));
        db::Watched<db::DetailedReportRows> rows = co_await read;
        state::rebuildOnTables(ref, database, std::move(rows.tables));
        co_return std::move(rows.value);
    }};

DetailedReportTable detailedReportTable(const db::DetailedReportRows &read, const std::optional<QString> &method)
{
    QHash<QString, QString> names;
    for (const db::Customer &c : read.customers)
        names.insert(c.id, c.name);
    const auto items = byOrder(read.items);
    const auto services = byOrder(read.services);
    const auto addOns = byOrder(read.addOns);
    const auto payments = byOrder(read.payments);

    DetailedReportTable table;
    for (const db::Order &order : read.orders) {
        std::vector<db::Payment> paid = payments.value(order.id);
        if (method && std::none_of(paid.begin(), paid.end(), [&](const db::Payment &p) { return p.method == *method; }))
            continue;
        DetailedReportRow row;
        row.order = order;
        if (const auto name = names.constFind(order.customerId); name != names.cend())
            row.customerName = *name;
        for (const db::OrderItem &item : items.value(order.id))
            row.weight += item.weight;
        row.services = services.value(order.id);
        row.addOns = addOns.value(order.id);
        row.payments = std::move(paid);
        describe(row);
        table.totalAmount += order.totalAmount;
        table.amountPaid += order.amountPaid;
        table.balance += order.balance;
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace qv
