/*
 * Loads the signed-in business's recent audit lines joined with each writer's full name, and cuts
 * such a list into searched, sorted pages for the log viewer. The provider reads again whenever
 * the database or business it watches changes. activityLogPage is a plain function over whatever
 * list it is given, so searching, sorting and paging never query again.
 */
#include "providers/activity_log_provider.h"

#include "core/database/app_database.h"
#include "core/database/sql_value.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <algorithm>

namespace qv {

namespace {

QString activityLogSql()
{
    // The inner join drops lines whose user row is missing; rowid breaks ties between lines of the
    // same date, with the newest written first.
    return QStringLiteral("SELECT %1, \"u\".\"full_name\" AS \"employee_name\" FROM \"activity_logs\" \"l\" "
                          "INNER JOIN \"users\" \"u\" ON \"u\".\"id\" = \"l\".\"employee_id\" "
                          "WHERE \"l\".\"business_id\" = ?1 "
                          "ORDER BY \"l\".\"date\" DESC, \"l\".\"rowid\" DESC LIMIT %2")
        .arg(db::ActivityLog::shape().prefixedColumns(QStringLiteral("l")))
        .arg(kActivityLogLimit);
}

std::vector<ActivityLogWithUser> linesOf(const db::QueryResult &result)
{
    std::vector<ActivityLogWithUser> lines;
    const std::vector<db::ActivityLog> logs = db::readRows<db::ActivityLog>(result, QStringLiteral("l"));
    const qsizetype nameColumn = result.columns.indexOf(QStringLiteral("employee_name"));
    lines.reserve(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i)
        lines.push_back({logs[i], db::readText(result.rows[i].at(std::size_t(nameColumn)))});
    return lines;
}

bool matches(const ActivityLogWithUser &line, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Only the fields are lowered, so the query must come in lower case: "void" finds "Voided
    // order", while "Void" finds nothing.
    return line.log.action.toLower().contains(query) || line.employeeName.toLower().contains(query)
        || (line.log.reason && line.log.reason->toLower().contains(query));
}

} // namespace

const state::FutureProvider<std::vector<ActivityLogWithUser>> activityLogProvider{
    "activityLogProvider", [](state::Ref ref) -> QCoro::Task<std::vector<ActivityLogWithUser>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        auto read = database->customSelect(activityLogSql(), {businessId});
        const db::QueryResult result = co_await read;
        co_return linesOf(result);
    }};

ActivityLogPage activityLogPage(const std::vector<ActivityLogWithUser> &lines, const QString &query,
                                ActivityLogSort sort, int page)
{
    std::vector<ActivityLogWithUser> kept;
    for (const ActivityLogWithUser &line : lines) {
        if (matches(line, query))
            kept.push_back(line);
    }
    const auto byDate = [](const ActivityLogWithUser &a, const ActivityLogWithUser &b) {
        return a.log.date < b.log.date;
    };
    // QString's operator< compares UTF-16 code units, not by locale.
    const auto byAction = [](const ActivityLogWithUser &a, const ActivityLogWithUser &b) {
        return a.log.action < b.log.action;
    };
    switch (sort) {
    case ActivityLogSort::dateAsc:
        // Lines of the same second keep the order they were written in.
        std::reverse(kept.begin(), kept.end());
        std::stable_sort(kept.begin(), kept.end(), byDate);
        break;
    case ActivityLogSort::actionAsc:
        std::stable_sort(kept.begin(), kept.end(), byAction);
        break;
    case ActivityLogSort::actionDesc:
        std::stable_sort(kept.begin(), kept.end(), [&](const auto &a, const auto &b) { return byAction(b, a); });
        break;
    case ActivityLogSort::dateDesc:
        std::stable_sort(kept.begin(), kept.end(), [&](const auto &a, const auto &b) { return byDate(b, a); });
        break;
    }
    ActivityLogPage shown;
    shown.matching = int(kept.size());
    // With 31 matches, pages = (31 + 14) / 15 = 3; asking for page 5 shows page 3, which holds
    // only index 30. With no match, pages stays 1 and the page is empty.
    shown.pages = std::max(1, (shown.matching + kActivityLogPageSize - 1) / kActivityLogPageSize);
    shown.page = std::clamp(page, 1, shown.pages);
    const int first = (shown.page - 1) * kActivityLogPageSize;
    const int end = std::min(shown.page * kActivityLogPageSize, shown.matching);
    for (int i = first; i < end; ++i)
        shown.lines.push_back(kept[std::size_t(i)]);
    return shown;
}

} // namespace qv
