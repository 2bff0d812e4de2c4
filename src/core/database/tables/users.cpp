/*
 * Registers the users table's description, marked localOnly(), with an index on business_id.
 */
#include "core/database/tables/users.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(User, UsersCompanion, "users", QV_USERS_COLUMNS, localOnly(),
                     {indexOn("idx_users_business", {"business_id"})})
}
