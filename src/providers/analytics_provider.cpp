#include "providers/analytics_provider.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/sql_value.h"
#include "core/database/tables/orders.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

namespace qv {

namespace analytics {

namespace {

qint64 secondsOf(const QDate &date, int hour = 0)
{
    return QDateTime(date, QTime(hour, 0), Qt::LocalTime).toSecsSinceEpoch();
}

QDateTime localTimeOf(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QString monthName(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM"));
}

// The bucket of `at` among `starts` (one more mark than buckets), or -1 past
// the last mark. `at` is at or after the first mark.
int bucketOf(const std::vector<qint64> &starts, qint64 at)
{
    if (starts.empty() || at >= starts.back())
        return -1;
    const auto after = std::upper_bound(starts.begin(), starts.end(), at);
    return int(after - starts.begin()) - 1;
}

} // namespace

TimeMarks timeMarksAt(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate first(today.year(), today.month(), 1);
    TimeMarks marks;
    marks.dayStart = secondsOf(today);
    marks.weekStart = secondsOf(monday);
    marks.monthStart = secondsOf(first);
    marks.sixMonthStart = secondsOf(first.addMonths(-5));
    marks.monthLength = today.daysInMonth();
    for (int hour = 0; hour < 24; ++hour)
        marks.hourStarts.push_back(secondsOf(today, hour));
    marks.hourStarts.push_back(secondsOf(today.addDays(1)));
    for (int day = 0; day <= 7; ++day)
        marks.weekDayStarts.push_back(secondsOf(monday.addDays(day)));
    for (int day = 0; day <= marks.monthLength; ++day)
        marks.monthDayStarts.push_back(secondsOf(first.addDays(day)));
    for (int k = 5; k >= 0; --k) {
        marks.monthStarts.push_back(secondsOf(first.addMonths(-k)));
        marks.monthKeys << monthName(first.addMonths(-k));
    }
    marks.monthStarts.push_back(secondsOf(first.addMonths(1)));
    return marks;
}

PeriodSales emptyPeriodSales(const TimeMarks &marks)
{
    PeriodSales sales;
    sales.weeklySales.assign(7, 0);
    sales.hourlySales.assign(24, 0);
    sales.dailySales.assign(std::size_t(marks.monthLength), 0);
    return sales;
}

void countSale(const TimeMarks &marks, qint64 createdAt, qint64 amount, PeriodSales &sales)
{
    if (createdAt >= marks.weekStart) {
        int weekDay = bucketOf(marks.weekDayStarts, createdAt);
        if (weekDay < 0)
            weekDay = localTimeOf(createdAt).date().dayOfWeek() - 1;
        sales.weeklySales[std::size_t(weekDay)] += amount;
        sales.weekSales += amount;
        if (createdAt >= marks.dayStart) {
            int hour = bucketOf(marks.hourStarts, createdAt);
            if (hour < 0)
                hour = localTimeOf(createdAt).time().hour();
            sales.hourlySales[std::size_t(hour)] += amount;
            sales.todaySales += amount;
        }
    }
    if (createdAt >= marks.monthStart) {
        sales.monthSales += amount;
        int day = bucketOf(marks.monthDayStarts, createdAt) + 1;
        if (day == 0)
            day = localTimeOf(createdAt).date().day();
        // A later month's day past this month's length has no entry.
        if (day >= 1 && day <= int(sales.dailySales.size()))
            sales.dailySales[std::size_t(day - 1)] += amount;
    }
}

NamedFigures emptyMonthlySales(const TimeMarks &marks)
{
    NamedFigures months;
    for (const QString &key : marks.monthKeys)
        months.emplace_back(key, 0);
    return months;
}

void countMonth(const TimeMarks &marks, qint64 createdAt, qint64 amount, NamedFigures &months)
{
    if (createdAt < marks.sixMonthStart)
        return;
    const int index = bucketOf(marks.monthStarts, createdAt);
    if (index >= 0 && std::size_t(index) < months.size()) {
        months[std::size_t(index)].second += amount;
        return;
    }
    // Keys carry no year: a month of next year may share a key.
    const QString name = monthName(localTimeOf(createdAt).date());
    for (auto &[key, value] : months) {
        if (key == name) {
            value += amount;
            return;
        }
    }
}

NamedFigures topFive(NamedFigures tally)
{
    std::stable_sort(tally.begin(), tally.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (tally.size() > 5)
        tally.resize(5);
    return tally;
}

} // namespace analytics

namespace {

using analytics::NamedFigures;

QString cancelled() { return enumName(OrderStatus::cancelled); }

// The counted orders: neither deleted nor cancelled. ?1 business, ?2 the
// cancelled status.
const char *countedOrders = "o.business_id = ?1 AND o.is_deleted = 0 AND o.status <> ?2";

// Orders created from ?3 on; ?4 the branch when given. Their index by date
// holds every column read.
QString recentSalesSql(bool branch)
{
    return QStringLiteral("SELECT o.created_at, o.total_amount FROM orders o INDEXED BY %3 WHERE %1 AND o.created_at >= ?3%2")
        .arg(QLatin1String(countedOrders), branch ? QStringLiteral(" AND o.branch_id = ?4") : QString(),
             branch ? QStringLiteral("idx_orders_branch_created_figures") : QStringLiteral("idx_orders_created_figures"));
}

// For one branch the lines are read from its orders (the cross join keeps
// the orders as the outer loop). ?3 the branch.
QString branchLineTallySql(const char *table, const char *name, const char *value)
{
    return QStringLiteral("SELECT l.%2, %3 FROM orders o CROSS JOIN %1 l ON l.order_id = o.id "
                          "WHERE %4 AND o.branch_id = ?3 AND l.business_id = ?1 GROUP BY l.%2 ORDER BY MIN(l.rowid)")
        .arg(QLatin1String(table), QLatin1String(name), QLatin1String(value), QLatin1String(countedOrders));
}

// For the whole business nearly every order counts: the lines are tallied
// by name on their business index, and the lines of the few orders that do
// not count (their own partial index) are taken out afterwards, with the
// lines whose order is not in the file (not arrived yet, or gone). A line
// belongs to an order of its business and goes with it. A branch that holds
// most of the orders is tallied the same way.
struct LineTable {
    const char *table;
    const char *name;
    const char *value; // a line's part of its name's figure
    const char *sum;   // the figure of a name's lines
    const char *index;
    const char *orderIndex;
    bool indexInStoredOrder; // `index` holds a name's lines in rowid order
};
constexpr LineTable addOnLines{"order_add_ons", "product_name", "l.quantity", "SUM(l.quantity)",
                               "idx_order_add_ons_business_product", "idx_order_add_ons_order", false};
constexpr LineTable serviceLines{"order_services", "service_name", "1", "COUNT(*)", "idx_order_services_business_name",
                                 "idx_order_services_order", true};

// Per name: its figure, its number of lines and its first line. ?1 business.
QString allLinesSql(const LineTable &lines)
{
    return QStringLiteral("SELECT l.%2, SUM(%3), COUNT(*), MIN(l.rowid) FROM %1 l INDEXED BY %4 "
                          "WHERE l.business_id = ?1 GROUP BY l.%2")
        .arg(QLatin1String(lines.table), QLatin1String(lines.name), QLatin1String(lines.value),
             QLatin1String(lines.index));
}

// The lines of the orders that count in nothing. ?1 business.
QString uncountedLinesSql(const LineTable &lines)
{
    return QStringLiteral("SELECT l.%2, %3, l.rowid FROM orders INDEXED BY idx_orders_uncounted "
                          "CROSS JOIN %1 l ON l.order_id = orders.id "
                          "WHERE orders.business_id = ?1 AND %4 AND l.business_id = ?1")
        .arg(QLatin1String(lines.table), QLatin1String(lines.name), QLatin1String(lines.value),
             db::uncountedOrdersCondition());
}

// The orders the lines name that are not in the file or, for a branch (?1
// business, ?2 branch), are not its counted orders. Both sides are read in
// id order and merged, so no line looks its order up.
QString ordersOutsideSql(const LineTable &lines, bool branch)
{
    const QString orders =
        branch ? QStringLiteral("SELECT id FROM orders INDEXED BY idx_orders_counted_branch WHERE business_id = ?1 "
                                "AND branch_id = ?2 AND NOT %1")
                     .arg(db::uncountedOrdersCondition())
               : QStringLiteral("SELECT id FROM orders");
    return QStringLiteral("SELECT order_id FROM %1 INDEXED BY %2 EXCEPT %3 ORDER BY 1")
        .arg(QLatin1String(lines.table), QLatin1String(lines.orderIndex), orders);
}

// The lines of the orders listed in ?2 (a JSON array of ids). ?1 business.
QString linesOfOrdersSql(const LineTable &lines)
{
    return QStringLiteral("SELECT l.%2, %3, l.rowid FROM %1 l INDEXED BY %4 "
                          "WHERE l.order_id IN (SELECT value FROM json_each(?2)) AND l.business_id = ?1")
        .arg(QLatin1String(lines.table), QLatin1String(lines.name), QLatin1String(lines.value),
             QLatin1String(lines.orderIndex));
}

QString jsonArrayOf(const db::QueryResult &ids)
{
    QJsonArray array;
    for (const auto &row : ids.rows)
        array.append(db::readText(row.at(0)));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The lines of one name in stored order, up to the first that is kept: its
// name's lines in rowid order where an index holds them so (the services'),
// else the table itself, which a name's early lines end soon.
QString firstKeptLineSql(const LineTable &lines, const QString &kept)
{
    const bool inNameOrder = lines.indexInStoredOrder;
    return QStringLiteral("SELECT l.rowid FROM %1 l %4 WHERE l.business_id = ?1 AND l.%2 = ?2 AND EXISTS (%3) "
                          "ORDER BY l.rowid LIMIT 1")
        .arg(QLatin1String(lines.table), QLatin1String(lines.name), kept,
             inNameOrder ? QStringLiteral("INDEXED BY ") + QLatin1String(lines.index) : QStringLiteral("NOT INDEXED"));
}

// The first counted line of one name whose first line was taken out: its
// order is in the file and not one of the business's uncounted orders. ?1
// business, ?2 the name.
QString firstCountedLineSql(const LineTable &lines)
{
    return firstKeptLineSql(lines, QStringLiteral("SELECT 1 FROM orders WHERE orders.id = l.order_id "
                                                  "AND NOT (orders.business_id = ?1 AND %1)")
                                       .arg(db::uncountedOrdersCondition()));
}

// The same for a branch's counted orders. ?3 the branch.
QString firstBranchLineSql(const LineTable &lines)
{
    return firstKeptLineSql(lines, QStringLiteral("SELECT 1 FROM orders WHERE orders.id = l.order_id "
                                                  "AND orders.business_id = ?1 AND orders.branch_id = ?3 AND NOT %1")
                                       .arg(db::uncountedOrdersCondition()));
}

struct NameTally {
    QString name;
    qint64 value = 0;
    qint64 lines = 0;
    qint64 firstLine = 0; // -1: its first line was taken out
};

// Every line less the uncounted ones; names left with no line drop out.
std::vector<NameTally> countedTally(const db::QueryResult &all, const std::vector<db::QueryResult> &taken)
{
    std::vector<NameTally> tally;
    QHash<QString, size_t> at;
    for (const auto &row : all.rows) {
        at.insert(db::readText(row.at(0)), tally.size());
        tally.push_back({db::readText(row.at(0)), db::readInteger(row.at(1)), db::readInteger(row.at(2)),
                         db::readInteger(row.at(3))});
    }
    for (const db::QueryResult &uncounted : taken) {
        for (const auto &row : uncounted.rows) {
            const auto found = at.constFind(db::readText(row.at(0)));
            if (found == at.constEnd())
                continue;
            NameTally &name = tally[*found];
            name.value -= db::readInteger(row.at(1));
            name.lines -= 1;
            if (name.firstLine == db::readInteger(row.at(2)))
                name.firstLine = -1;
        }
    }
    std::erase_if(tally, [](const NameTally &name) { return name.lines <= 0; });
    return tally;
}

// The names in the order their first counted line was written.
NamedFigures inOrderMet(std::vector<NameTally> tally)
{
    std::sort(tally.begin(), tally.end(), [](const NameTally &a, const NameTally &b) { return a.firstLine < b.firstLine; });
    NamedFigures figures;
    figures.reserve(tally.size());
    for (NameTally &name : tally)
        figures.emplace_back(std::move(name.name), name.value);
    return figures;
}

NamedFigures tallyOf(const db::QueryResult &result)
{
    NamedFigures tally;
    tally.reserve(result.rows.size());
    for (const auto &row : result.rows)
        tally.emplace_back(db::readText(row.at(0)), db::readInteger(row.at(1)));
    return tally;
}

// Every line of the business (`all`) less `taken` (the lines of the orders
// that do not count); a name whose first line was taken is met at its first
// line kept (`firstKeptSql`: ?1 business, ?2 the name, ?3 `branchId`).
QCoro::Task<NamedFigures> tallyLess(db::AppDatabase *database, QString businessId, db::QueryResult all,
                                    std::vector<db::QueryResult> taken, QString firstKeptSql, QString branchId)
{
    std::vector<NameTally> tally = countedTally(all, taken);
    for (NameTally &name : tally) {
        if (name.firstLine >= 0)
            continue;
        std::vector<db::SqlValue> params{businessId, name.name};
        if (!branchId.isEmpty())
            params.emplace_back(branchId);
        auto readFirst = database->customSelect(firstKeptSql, std::move(params));
        const db::QueryResult first = co_await readFirst;
        name.firstLine = first.rows.empty() ? 0 : db::readInteger(first.rows.front().at(0));
    }
    co_return inOrderMet(std::move(tally));
}

// Its reads are queued at once, so the database thread goes from one to the
// next without waiting for this thread.
QCoro::Task<NamedFigures> businessTally(db::AppDatabase *database, QString businessId, LineTable lines)
{
    std::vector<db::QueryResult> taken;
    auto readAll = database->customSelect(allLinesSql(lines), {businessId});
    auto readUncounted = database->customSelect(uncountedLinesSql(lines), {businessId});
    auto readMissing = database->customSelect(ordersOutsideSql(lines, false));
    db::QueryResult all = co_await readAll;
    db::QueryResult uncounted = co_await readUncounted;
    taken.push_back(std::move(uncounted));
    const db::QueryResult missing = co_await readMissing;
    if (!missing.rows.empty()) {
        auto readLines = database->customSelect(linesOfOrdersSql(lines), {businessId, jsonArrayOf(missing)});
        db::QueryResult missingLines = co_await readLines;
        taken.push_back(std::move(missingLines));
    }
    auto tallying = tallyLess(database, businessId, std::move(all), std::move(taken), firstCountedLineSql(lines), QString());
    co_return co_await std::move(tallying);
}

// A branch that holds most of the lines' orders is tallied as the business
// is, less the lines of every other order; a smaller one through its own
// orders (`branchOrders` of them).
QCoro::Task<NamedFigures> branchTally(db::AppDatabase *database, QString businessId, QString branchId, LineTable lines,
                                      qint64 branchOrders)
{
    auto readOutside = database->customSelect(ordersOutsideSql(lines, true), {businessId, branchId});
    const db::QueryResult outside = co_await readOutside;
    if (qint64(outside.rows.size()) > branchOrders) {
        auto readJoined =
            database->customSelect(branchLineTallySql(lines.table, lines.name, lines.sum), {businessId, cancelled(), branchId});
        const db::QueryResult joined = co_await readJoined;
        co_return tallyOf(joined);
    }
    std::vector<db::QueryResult> taken;
    auto readAll = database->customSelect(allLinesSql(lines), {businessId});
    if (!outside.rows.empty()) {
        auto readLines = database->customSelect(linesOfOrdersSql(lines), {businessId, jsonArrayOf(outside)});
        db::QueryResult outsideLines = co_await readLines;
        taken.push_back(std::move(outsideLines));
    }
    db::QueryResult all = co_await readAll;
    auto tallying = tallyLess(database, businessId, std::move(all), std::move(taken), firstBranchLineSql(lines), branchId);
    co_return co_await std::move(tallying);
}

// Every order's amount by branch on the covering branch index, and the same
// of the uncounted orders to take out. ?1 business.
QString branchTotalsSql(bool uncounted)
{
    if (uncounted)
        return QStringLiteral("SELECT branch_id, SUM(total_amount), COUNT(*) FROM orders INDEXED BY "
                              "idx_orders_uncounted WHERE business_id = ?1 AND %1 AND branch_id IS NOT NULL "
                              "GROUP BY branch_id")
            .arg(db::uncountedOrdersCondition());
    return QStringLiteral("SELECT branch_id, SUM(total_amount), COUNT(*) FROM orders INDEXED BY "
                          "idx_orders_branch_amount WHERE business_id = ?1 AND branch_id IS NOT NULL GROUP BY branch_id");
}

// Live branches in database order.
QString liveBranchesSql()
{
    return QStringLiteral("SELECT id, name FROM branches WHERE business_id = ?1 AND is_deleted = 0 ORDER BY rowid");
}

// Counted on the branch status index, which holds every column read.
QString branchOrderCountSql()
{
    return QStringLiteral("SELECT COUNT(*) FROM orders o INDEXED BY idx_orders_branch_status WHERE %1 "
                          "AND o.branch_id = ?3")
        .arg(QLatin1String(countedOrders));
}

std::vector<QColor> branchPalette()
{
    // The seed blue, then Material red accent, teal, orange, purple, indigo.
    return {QColor::fromRgba(0xFF4A90D9), QColor::fromRgba(0xFFFF5252), QColor::fromRgba(0xFF009688),
            QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFF9C27B0), QColor::fromRgba(0xFF3F51B5)};
}

QStringList weekDayLabels()
{
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
            QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

} // namespace

const state::FutureProvider<AnalyticsData> analyticsProvider{
    "analyticsProvider", [](state::Ref ref) -> QCoro::Task<AnalyticsData> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return AnalyticsData{};
        const analytics::TimeMarks marks = analytics::timeMarksAt(Clock::now());

        // Every read is queued before the first is awaited: the database
        // thread runs them back to back.
        auto readSales = database->customSelect(recentSalesSql(false),
                                                {businessId, cancelled(), db::SqlValue(marks.sixMonthStart)});
        auto readBranches = database->customSelect(liveBranchesSql(), {businessId});
        auto readTotals = database->customSelect(branchTotalsSql(false), {businessId});
        auto readUncountedTotals = database->customSelect(branchTotalsSql(true), {businessId});
        auto tallyAddOns = businessTally(database, businessId, addOnLines);
        auto tallyServices = businessTally(database, businessId, serviceLines);
        const db::QueryResult sales = co_await readSales;
        const db::QueryResult branches = co_await readBranches;
        const db::QueryResult totals = co_await readTotals;
        const db::QueryResult uncountedTotals = co_await readUncountedTotals;
        NamedFigures addOns = co_await tallyAddOns;
        NamedFigures services = co_await tallyServices;

        analytics::PeriodSales period = analytics::emptyPeriodSales(marks);
        NamedFigures months = analytics::emptyMonthlySales(marks);
        for (const auto &row : sales.rows) {
            const qint64 at = db::readInteger(row.at(0));
            const qint64 amount = db::readInteger(row.at(1));
            analytics::countSale(marks, at, amount, period);
            analytics::countMonth(marks, at, amount, months);
        }

        AnalyticsData data;
        data.weeklySales = std::move(period.weeklySales);
        data.weekDayLabels = weekDayLabels();
        data.todaySales = period.todaySales;
        data.weekSales = period.weekSales;
        data.monthSales = period.monthSales;
        data.topProducts = analytics::topFive(std::move(addOns));
        data.topServices = analytics::topFive(std::move(services));
        data.monthlySales = std::move(months);
        data.branchColors = branchPalette();
        data.hourlySales = std::move(period.hourlySales);
        data.dailySales = std::move(period.dailySales);
        // Orders of no branch or of a deleted one fall out here.
        QHash<QString, std::pair<qint64, qint64>> byBranch;
        for (const auto &row : totals.rows)
            byBranch.insert(db::readText(row.at(0)), {db::readInteger(row.at(1)), db::readInteger(row.at(2))});
        for (const auto &row : uncountedTotals.rows) {
            auto &[total, orders] = byBranch[db::readText(row.at(0))];
            total -= db::readInteger(row.at(1));
            orders -= db::readInteger(row.at(2));
        }
        for (const auto &row : branches.rows) {
            const QString id = db::readText(row.at(0));
            const auto [total, orders] = byBranch.value(id);
            data.branchStats.push_back({id, db::readText(row.at(1)), total, orders});
        }
        co_return data;
    }};

const state::FutureProviderFamily<BranchAnalyticsData, QString> branchAnalyticsProvider{
    "branchAnalyticsProvider", [](state::Ref ref, QString branchId) -> QCoro::Task<BranchAnalyticsData> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // Without a business nothing matches and every figure is 0.
        const QString businessId = watchBusinessId(ref);
        const analytics::TimeMarks marks = analytics::timeMarksAt(Clock::now());
        const qint64 from = std::min(marks.weekStart, marks.monthStart);

        auto readCount = database->customSelect(branchOrderCountSql(), {businessId, cancelled(), branchId});
        auto readSales = database->customSelect(recentSalesSql(true),
                                                {businessId, cancelled(), db::SqlValue(from), branchId});
        const db::QueryResult count = co_await readCount;
        const qint64 orderCount = count.rows.empty() ? 0 : db::readInteger(count.rows.front().at(0));
        auto tallyAddOns = branchTally(database, businessId, branchId, addOnLines, orderCount);
        auto tallyServices = branchTally(database, businessId, branchId, serviceLines, orderCount);
        const db::QueryResult sales = co_await readSales;
        NamedFigures addOns = co_await tallyAddOns;
        NamedFigures services = co_await tallyServices;

        analytics::PeriodSales period = analytics::emptyPeriodSales(marks);
        for (const auto &row : sales.rows)
            analytics::countSale(marks, db::readInteger(row.at(0)), db::readInteger(row.at(1)), period);

        BranchAnalyticsData data;
        data.weeklySales = std::move(period.weeklySales);
        data.hourlySales = std::move(period.hourlySales);
        data.dailySales = std::move(period.dailySales);
        data.todaySales = period.todaySales;
        data.weekSales = period.weekSales;
        data.monthSales = period.monthSales;
        data.orderCount = orderCount;
        data.topProducts = analytics::topFive(std::move(addOns));
        data.topServices = analytics::topFive(std::move(services));
        co_return data;
    }};

} // namespace qv
