// The owner's PIN as a key to actions the counter may not take alone.

#include "core/constants/enums.h"
#include "core/database/query_helpers.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_steps.h"

namespace qv {

namespace {

// Every owner row of the business in table order; verifyOwnerPin reads only the first.
db::SelectOptions ownerOf(const db::UsersTable &users, const QString &businessId)
{
    return db::detail::inTableOrder(users.businessId.eq(businessId) && users.role.eq(enumName(UserRole::owner)));
}

} // namespace

QCoro::Task<bool> AuthNotifier::verifyOwnerPin(QString typed)
{
    const QString businessId = state().businessId;
    // An empty business or typed PIN gives false without a database read.
    if (businessId.isEmpty() || typed.isEmpty())
        co_return false;
    const db::SelectOptions query = ownerOf(_database->users(), businessId);
    const std::optional<db::User> owner = co_await _database->selectFirst<db::User>(query);
    const QString stored = owner ? owner->pinCode.value_or(QString()) : QString();
    // A missing owner or a missing PIN gives false, so no empty stored value is ever checked.
    if (stored.isEmpty())
        co_return false;
    // `typed` is checked against the stored value by PinHash, and the result is returned as is.
    const bool matches = co_await PinHash::verifyAsync(typed, stored);
    co_return matches;
}

} // namespace qv
