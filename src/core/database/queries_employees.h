#pragma once

// Named reads of the staff screens.
#include "core/database/statement.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/users.h"

#include <QDateTime>

namespace qv::db {

// The person's shifts of every business on this computer, open ones too,
// that clocked in strictly after `start`; newest first.
SelectOptions shiftsOfUserAfter(const ShiftsTable &table, const QString &userId, const QDateTime &start);

// Every local user of the business, inactive ones and the owner included.
SelectOptions usersOfBusiness(const UsersTable &table, const QString &businessId);

} // namespace qv::db
