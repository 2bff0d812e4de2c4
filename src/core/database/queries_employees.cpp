/*
 * Builds select options for the staff screens: only the condition and ordering, which the caller
 * runs.
 */
#include "core/database/queries_employees.h"

namespace qv::db {

SelectOptions shiftsOfUserAfter(const ShiftsTable &table, const QString &userId, const QDateTime &start)
{
    SelectOptions options;
    // Strict gt: a shift clocked in exactly at start is left out.
    options.where = table.userId.eq(userId) && table.clockIn.gt(start);
    options.orderBy.push_back(table.clockIn.desc());
    return options;
}

SelectOptions usersOfBusiness(const UsersTable &table, const QString &businessId)
{
    SelectOptions options;
    options.where = table.businessId.eq(businessId);
    return options;
}

} // namespace qv::db
