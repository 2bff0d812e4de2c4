#include "core/database/queries_catalogue.h"

#include "core/database/app_database.h"

namespace qv::db {

QCoro::Task<std::vector<ServiceStat>> mostAvailedServices(AppDatabase &database, QString businessId, int limit)
{
    // Grouped by the database: one row per name comes back, not every line.
    const QString sql = QStringLiteral(
        "SELECT service_name, SUM(quantity) AS sold FROM order_services WHERE business_id = ?1 "
        "GROUP BY service_name ORDER BY sold DESC LIMIT ?2");
    auto read = database.customSelect(sql, {businessId, qint64(limit)});
    const QueryResult result = co_await read;
    std::vector<ServiceStat> stats;
    stats.reserve(result.rows.size());
    for (const auto &row : result.rows)
        stats.push_back({readText(row.at(0)), readInteger(row.at(1))});
    co_return stats;
}

} // namespace qv::db
