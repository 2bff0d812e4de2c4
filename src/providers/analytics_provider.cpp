/*
 * Builds the sales figures of the analytics screens from the local database. timeMarksAt turns one
 * clock reading into local-time epoch marks for today, this week, this month and the last six
 * months. countSale and countMonth place each order's creation time in the bucket between two
 * marks by binary search, and use the order's own calendar fields when it lies past the last mark.
 * Both providers queue all their reads before awaiting any. They then pass the recent orders
 * through these counters and copy the whole-history tallies, ranked by topFive, into the returned
 * record.
 */
#include "providers/analytics_provider.h"

#include "core/constants/enums.h"
#include "core/constants/seed_color.h"
#include "core/database/analytics_tallies.h"
#include "core/database/app_database.h"
#include "core/database/sql_value.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace qv {

namespace analytics {

namespace {

qint64 secondsOf(const QDate &date, int hour = 0)
{
    // Marks are taken in local time, so on a day with a clock change two neighbouring hour marks
    // need not be 3600 seconds apart.
    return QDateTime(date, QTime(hour, 0), Qt::LocalTime).toSecsSinceEpoch();
}

QDateTime localTimeOf(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QString monthName(const QDate &date)
{
    // A fixed English locale keeps the keys the same whatever the system locale is; countMonth
    // matches orders to entries by comparing these strings.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM"));
}

// The bucket of `at` among `starts` (one more mark than buckets), or -1 past
// the last mark. `at` is at or after the first mark.
int bucketOf(const std::vector<qint64> &starts, qint64 at)
{
    if (starts.empty() || at >= starts.back())
        return -1;
    // The marks are inclusive starts. For example, with starts {0, 10, 20}, an `at` of 10 or 15
    // makes upper_bound point at 20 (index 2), giving bucket 1; an `at` of 20 already returned -1
    // above.
    const auto after = std::upper_bound(starts.begin(), starts.end(), at);
    return int(after - starts.begin()) - 1;
}

} // namespace

TimeMarks timeMarksAt(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    // Qt numbers Monday 1 through Sunday 7, so a Thursday (4) steps back 3 days to Monday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate first(today.year(), today.month(), 1);
    TimeMarks marks;
    marks.dayStart = secondsOf(today);
    marks.weekStart = secondsOf(monday);
    marks.monthStart = secondsOf(first);
    // Five months back plus the current one makes six; in March this is the 1st of October before.
    marks.sixMonthStart = secondsOf(first.addMonths(-5));
    marks.monthLength = today.daysInMonth();
    // 24 hour starts, then tomorrow's midnight as the 25th mark closing the last bucket.
    for (int hour = 0; hour < 24; ++hour)
        marks.hourStarts.push_back(secondsOf(today, hour));
    marks.hourStarts.push_back(secondsOf(today.addDays(1)));
    // Eight marks, Monday through next Monday, for seven buckets.
    for (int day = 0; day <= 7; ++day)
        marks.weekDayStarts.push_back(secondsOf(monday.addDays(day)));
    // monthLength + 1 marks, the last being the 1st of next month.
    for (int day = 0; day <= marks.monthLength; ++day)
        marks.monthDayStarts.push_back(secondsOf(first.addDays(day)));
    // k runs from 5 down to 0, so marks and keys go oldest first and stay index-aligned with
    // emptyMonthlySales.
    for (int k = 5; k >= 0; --k) {
        marks.monthStarts.push_back(secondsOf(first.addMonths(-k)));
        marks.monthKeys << monthName(first.addMonths(-k));
    }
    // Next month's 1st closes the sixth bucket: 7 marks in all.
    marks.monthStarts.push_back(secondsOf(first.addMonths(1)));
    return marks;
}

PeriodSales emptyPeriodSales(const TimeMarks &marks)
{
    PeriodSales sales;
    // Sizes equal the bucket counts of the marks, which keeps countSale's indexes in range.
    sales.weeklySales.assign(7, 0);
    sales.hourlySales.assign(24, 0);
    sales.dailySales.assign(std::size_t(marks.monthLength), 0);
    return sales;
}

void countSale(const TimeMarks &marks, qint64 createdAt, qint64 amount, PeriodSales &sales)
{
    // dayStart is never before weekStart, so today's check only needs to run inside the week's.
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
        // The bucket is 0-based and the day is 1-based. -1 (past the 1st of next month) becomes 0,
        // which falls back to the order's own calendar day.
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
    // Earlier orders are dropped. analyticsProvider's query already starts at this mark.
    if (createdAt < marks.sixMonthStart)
        return;
    const int index = bucketOf(marks.monthStarts, createdAt);
    // The size check also covers a months list not built from these marks.
    if (index >= 0 && std::size_t(index) < months.size()) {
        months[std::size_t(index)].second += amount;
        return;
    }
    // Keys carry no year: a month of next year may share a key.
    const QString name = monthName(localTimeOf(createdAt).date());
    // An order that matches no key is dropped.
    for (auto &[key, value] : months) {
        if (key == name) {
            value += amount;
            return;
        }
    }
}

NamedFigures topFive(NamedFigures tally)
{
    // Sorting is stable and descending, so ties keep the SQL order of first appearance: {A:3, B:5,
    // C:3} becomes B, A, C.
    std::stable_sort(tally.begin(), tally.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (tally.size() > 5)
        tally.resize(5);
    return tally;
}

} // namespace analytics

namespace {

using analytics::NamedFigures;

// Bound as ?2, so countedOrders leaves orders of this status out.
QString cancelled() { return enumName(OrderStatus::cancelled); }

// The counted orders: neither deleted nor cancelled. ?1 business, ?2 the
// cancelled status.
const char *countedOrders = "o.business_id = ?1 AND o.is_deleted = 0 AND o.status <> ?2";

// Orders created from ?3 on; ?4 the branch when given. Their index by date
// holds every column read.
QString recentSalesSql(bool branch)
{
    // The arguments fill %1, %2 and %3 in turn. With a branch, the filter "AND o.branch_id = ?4"
    // follows the date bound and the branch index is named.
    return QStringLiteral("SELECT o.created_at, o.total_amount FROM orders o INDEXED BY %3 WHERE %1 AND o.created_at >= ?3%2")
        .arg(QLatin1String(countedOrders), branch ? QStringLiteral(" AND o.branch_id = ?4") : QString(),
             branch ? QStringLiteral("idx_orders_branch_created_figures") : QStringLiteral("idx_orders_created_figures"));
}

// The whole-history tallies, kept by the database as orders and lines are
// written (analytics_tallies.h). ?1 business.
QString namesSql(const char *tally, const char *figure)
{
    // Rows of one name from several branches are summed. Sorting on column 3, MIN(first_line),
    // lists names in the order they were first written, which topFive keeps for ties.
    return QStringLiteral("SELECT name, SUM(%2), MIN(first_line) FROM %1 WHERE business_id = ?1 GROUP BY name "
                          "ORDER BY 3")
        .arg(QLatin1String(tally), QLatin1String(figure));
}

// The same for one branch, ?2.
QString branchNamesSql(const char *tally, const char *figure)
{
    // No grouping here; has_branch = 1 leaves out the rows of orders without a branch.
    return QStringLiteral("SELECT name, %2 FROM %1 WHERE business_id = ?1 AND has_branch = 1 AND branch_id = ?2 "
                          "ORDER BY first_line")
        .arg(QLatin1String(tally), QLatin1String(figure));
}

// A service counts once per line, an add-on by its quantity; in the order
// their first counted line was written.
QString serviceNamesSql(bool branch)
{
    return branch ? branchNamesSql(db::kServiceTallies, "line_count") : namesSql(db::kServiceTallies, "line_count");
}

QString addOnNamesSql(bool branch)
{
    return branch ? branchNamesSql(db::kAddOnTallies, "quantity") : namesSql(db::kAddOnTallies, "quantity");
}

// Every branch's counted orders of all time. ?1 business, ?2 the branch when given.
QString branchSalesSql(bool branch)
{
    return QStringLiteral("SELECT branch_id, total_sales, order_count FROM %1 WHERE business_id = ?1%2")
        .arg(QLatin1String(db::kBranchSales), branch ? QStringLiteral(" AND branch_id = ?2") : QString());
}

NamedFigures tallyOf(const db::QueryResult &result)
{
    NamedFigures tally;
    tally.reserve(result.rows.size());
    for (const auto &row : result.rows)
        tally.emplace_back(db::readText(row.at(0)), db::readInteger(row.at(1)));
    return tally;
}

// Live branches in database order.
QString liveBranchesSql()
{
    // rowid order is insertion order, and it becomes the order of branchStats.
    return QStringLiteral("SELECT id, name FROM branches WHERE business_id = ?1 AND is_deleted = 0 ORDER BY rowid");
}

std::vector<QColor> branchPalette()
{
    // The seed blue, then Material red accent, teal, orange, purple, indigo.
    return {QColor::fromRgba(kSeedColor), QColor::fromRgba(0xFFFF5252), QColor::fromRgba(0xFF009688),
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
        // Watching the database rebuilds the figures when it changes; watchBusinessId does the
        // same when the business changes.
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return AnalyticsData{};
        // The same marks give the query's lower bound, so every returned row is at or after
        // sixMonthStart.
        const analytics::TimeMarks marks = analytics::timeMarksAt(Clock::now());

        // Every read is queued before the first is awaited: the database
        // thread runs them back to back.
        auto readSales = database->customSelect(recentSalesSql(false),
                                                {businessId, cancelled(), db::SqlValue(marks.sixMonthStart)});
        auto readBranches = database->customSelect(liveBranchesSql(), {businessId});
        auto readTotals = database->customSelect(branchSalesSql(false), {businessId});
        auto readAddOns = database->customSelect(addOnNamesSql(false), {businessId});
        auto readServices = database->customSelect(serviceNamesSql(false), {businessId});
        // Awaited in the order queued.
        const db::QueryResult sales = co_await readSales;
        const db::QueryResult branches = co_await readBranches;
        const db::QueryResult totals = co_await readTotals;
        const db::QueryResult addOns = co_await readAddOns;
        const db::QueryResult services = co_await readServices;

        analytics::PeriodSales period = analytics::emptyPeriodSales(marks);
        NamedFigures months = analytics::emptyMonthlySales(marks);
        for (const auto &row : sales.rows) {
            // Columns follow recentSalesSql's SELECT: created_at, then total_amount.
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
        data.topProducts = analytics::topFive(tallyOf(addOns));
        data.topServices = analytics::topFive(tallyOf(services));
        data.monthlySales = std::move(months);
        data.branchColors = branchPalette();
        data.hourlySales = std::move(period.hourlySales);
        data.dailySales = std::move(period.dailySales);
        // Orders of no branch or of a deleted one fall out here.
        QHash<QString, std::pair<qint64, qint64>> byBranch;
        for (const auto &row : totals.rows)
            byBranch.insert(db::readText(row.at(0)), {db::readInteger(row.at(1)), db::readInteger(row.at(2))});
        for (const auto &row : branches.rows) {
            const QString id = db::readText(row.at(0));
            // value() gives {0, 0} for a live branch with no totals row, so every live branch
            // still gets an entry.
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
        // The week can begin in the previous month (Monday falls before the 1st early in a month),
        // and the month can begin before Monday; reading from the earlier start covers both. No
        // six-month figures are built here.
        const qint64 from = std::min(marks.weekStart, marks.monthStart);

        auto readCount = database->customSelect(branchSalesSql(true), {businessId, branchId});
        auto readSales = database->customSelect(recentSalesSql(true),
                                                {businessId, cancelled(), db::SqlValue(from), branchId});
        auto readAddOns = database->customSelect(addOnNamesSql(true), {businessId, branchId});
        auto readServices = database->customSelect(serviceNamesSql(true), {businessId, branchId});
        const db::QueryResult count = co_await readCount;
        // Column 2 is order_count. With no row, for example a branch without counted orders or an
        // empty business, the count is 0.
        const qint64 orderCount = count.rows.empty() ? 0 : db::readInteger(count.rows.front().at(2));
        const db::QueryResult sales = co_await readSales;
        const db::QueryResult addOns = co_await readAddOns;
        const db::QueryResult services = co_await readServices;

        analytics::PeriodSales period = analytics::emptyPeriodSales(marks);
        // The query starts at `from`, so only today, week and month figures are filled; countMonth
        // is not used.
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
        data.topProducts = analytics::topFive(tallyOf(addOns));
        data.topServices = analytics::topFive(tallyOf(services));
        co_return data;
    }};

} // namespace qv
