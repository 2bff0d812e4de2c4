/*
 * Turns the detailed report's database reads into table rows for the signed-in business and the
 * active branch. Both family providers build a request from the query plus the current ids, read
 * the rows or the totals, and register the tables the read names so they rebuild on writes. The
 * first page is held as a shared const table that keeps its request and cursor, and
 * detailedReportPage fetches each later page with that same request. detailedReportRowsOf joins
 * customers, items, services, add-ons and payments to their orders by id, and the
 * DetailedReportRow methods format each cell only when asked.
 */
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

// The ids are moved in while the period, the basis and the method filter are copied from the
// query, which is the family key.
db::DetailedReportRequest requestOf(const DetailedReportQuery &query, QString businessId, QString branchId)
{
    return {.businessId = std::move(businessId),
            .branchId = std::move(branchId),
            .start = query.start,
            .end = query.end,
            .byPaymentDate = query.byPaymentDate,
            .method = query.method};
}

// Keeps each group in input order, so an order's payments stay in the order the read gave them.
template <typename Row>
QHash<QString, std::vector<Row>> byOrder(const std::vector<Row> &rows)
{
    QHash<QString, std::vector<Row>> grouped;
    for (const Row &row : rows)
        grouped[row.orderId].push_back(row);
    return grouped;
}

DetailedReportTable tableOf(const db::DetailedReportRequest &request, const db::DetailedReportRows &page)
{
    DetailedReportTable table;
    table.request = request;
    table.rows = detailedReportRowsOf(page);
    table.next = page.next;
    return table;
}

// For ["A", "B"] this gives "A, B"; for an empty list it gives "-".
QString orDash(const QStringList &parts)
{
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

} // namespace

// The page is wrapped in a shared_ptr to const so that copies of the holder's value share the rows
// instead of copying them.
const state::FutureProviderFamily<DetailedReportTableRef, DetailedReportQuery> detailedReportProvider{
    "detailedReportProvider",
    [](state::Ref ref, DetailedReportQuery query) -> QCoro::Task<DetailedReportTableRef> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        const db::DetailedReportRequest request = requestOf(query, businessId, branchId);
        auto read = db::detailedReportRows(*database, request);
        db::Watched<db::DetailedReportRows> page = co_await read;
        // The tables are moved out after the await so the rebuild hook follows this page's read.
        state::rebuildOnTables(ref, database, std::move(page.tables));
        co_return std::make_shared<const DetailedReportTable>(tableOf(request, page.value));
    }};

// Shares the query key with detailedReportProvider but is a separate holder, so the first page
// does not wait for the counting.
const state::FutureProviderFamily<db::DetailedReportTotals, DetailedReportQuery> detailedReportTotalsProvider{
    "detailedReportTotalsProvider",
    [](state::Ref ref, DetailedReportQuery query) -> QCoro::Task<db::DetailedReportTotals> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        auto read = db::detailedReportTotals(*database, requestOf(query, businessId, branchId));
        db::Watched<db::DetailedReportTotals> totals = co_await read;
        state::rebuildOnTables(ref, database, std::move(totals.tables));
        co_return totals.value;
    }};

// Reads the container once and has no Ref, so the page's tables are not registered; later pages do
// not refresh themselves on writes.
QCoro::Task<DetailedReportPage> detailedReportPage(state::ProviderContainer &container, db::DetailedReportRequest request,
                                                   db::DetailedReportCursor after)
{
    db::AppDatabase *database = container.read(databaseProvider);
    auto read = db::detailedReportRows(*database, std::move(request), after);
    const db::Watched<db::DetailedReportRows> page = co_await read;
    DetailedReportPage shown;
    shown.rows = detailedReportRowsOf(page.value);
    shown.next = page.value.next;
    co_return shown;
}

// 7.5 gives "7.5 kg" with one decimal, and a weight of 0 or less gives "-".
QString DetailedReportRow::weightText() const
{
    return weight > 0 ? QString::number(weight, 'f', 1) + QStringLiteral(" kg") : QStringLiteral("-");
}

QString DetailedReportRow::servicesText() const
{
    QStringList shown;
    for (const db::OrderService &s : services) {
        // Only per-load services with more than one load show a count, as in "Dry x3"; every other
        // service shows its name alone.
        const bool counted = s.pricingType == codes::pricingType::perLoad && s.quantity > 1;
        shown << (counted ? s.serviceName + QStringLiteral(" x") + QString::number(s.quantity) : s.serviceName);
    }
    return orDash(shown);
}

QString DetailedReportRow::addOnsText() const
{
    QStringList shown;
    // Add-ons always show their count, even "x1".
    for (const db::OrderAddOn &a : addOns)
        shown << a.productName + QStringLiteral(" x") + QString::number(a.quantity);
    return orDash(shown);
}

QString DetailedReportRow::methodsText() const
{
    QStringList methods;
    for (const db::Payment &p : payments) {
        // Upper-casing before the duplicate check merges "cash" and "Cash" into one "CASH", and
        // the first appearance decides where it sits in the text.
        const QString method = p.method.toUpper();
        if (!methods.contains(method))
            methods << method;
    }
    return orDash(methods);
}

QString DetailedReportRow::latestPaymentText() const
{
    if (payments.empty())
        return QStringLiteral("-");
    // The first of the latest when several share its date, as a stable sort would give.
    const auto latest = std::max_element(payments.begin(), payments.end(), [](const db::Payment &a, const db::Payment &b) {
        return a.paymentDate < b.paymentDate;
    });
    QString text = DateUtils::formatDateTime(latest->paymentDate);
    // Three payments give the latest date followed by " (+2)".
    if (payments.size() > 1)
        text += QStringLiteral(" (+%1)").arg(payments.size() - 1);
    return text;
}

std::vector<DetailedReportRow> detailedReportRowsOf(const db::DetailedReportRows &read)
{
    // Only customers present in the read are named; other orders keep an empty customerName.
    QHash<QString, QString> names;
    for (const db::Customer &c : read.customers)
        names.insert(c.id, c.name);
    const auto items = byOrder(read.items);
    const auto services = byOrder(read.services);
    const auto addOns = byOrder(read.addOns);
    const auto payments = byOrder(read.payments);

    std::vector<DetailedReportRow> rows;
    rows.reserve(read.orders.size());
    for (const db::Order &order : read.orders) {
        DetailedReportRow row;
        row.order = order;
        if (const auto name = names.constFind(order.customerId); name != names.cend())
            row.customerName = *name;
        // Weight is the sum of the order's item weights and stays 0 when it has no items.
        if (const auto lines = items.constFind(order.id); lines != items.cend())
            for (const db::OrderItem &item : *lines)
                row.weight += item.weight;
        if (const auto lines = services.constFind(order.id); lines != services.cend())
            row.services = *lines;
        if (const auto lines = addOns.constFind(order.id); lines != addOns.cend())
            row.addOns = *lines;
        if (const auto lines = payments.constFind(order.id); lines != payments.cend())
            row.payments = *lines;
        // Rows follow read.orders exactly, so the page order and its cursor stay in step.
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace qv
