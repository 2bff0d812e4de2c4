/*
 * Reads the users needed for PIN sign-in: those of one business with a PIN, plus its owner, and
 * whether any business on this computer has a user with a PIN. Both readers use watched queries on
 * the users table. A separate state provider remembers the last profile whose PIN was sent.
 */
#include "providers/profiles_provider.h"

#include "core/constants/enums.h"
#include "core/database/query_helpers.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

const state::FutureProvider<OfflineProfiles> offlineProfilesProvider{
    "offlineProfilesProvider", [](state::Ref ref) -> QCoro::Task<OfflineProfiles> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        OfflineProfiles result;
        // Returned before any query, so without a business no users read is watched.
        if (businessId.isEmpty())
            co_return result;
        const auto &users = database->users();
        const db::SelectOptions withPin =
            db::detail::inTableOrder(users.businessId.eq(businessId) && users.pinCode.isNotNull());
        const db::SelectOptions owner =
            db::detail::inTableOrder(users.businessId.eq(businessId) && users.role.eq(enumName(UserRole::owner)));
        // The two reads run one after the other, each awaited before the next starts.
        auto readProfiles = state::watchSelect<db::User>(ref, database, withPin);
        result.profiles = co_await readProfiles;
        auto readOwner = state::watchSelectFirst<db::User>(ref, database, owner);
        result.owner = co_await readOwner;
        co_return result;
    }};

const state::FutureProvider<bool> offlineShopExistsProvider{
    "offlineShopExistsProvider", [](state::Ref ref) -> QCoro::Task<bool> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        db::SelectOptions query;
        // No business filter: a PIN user of any business makes this true.
        query.where = database->users().pinCode.isNotNull();
        auto read = state::watchSelectFirst<db::User>(ref, database, query);
        const std::optional<db::User> anyone = co_await read;
        co_return anyone.has_value();
    }};

const state::StateProvider<QString> lastPinProfileProvider{
    "lastPinProfileProvider", [](state::Ref) { return QString(); }, state::Lifetime::KeepAlive};

} // namespace qv
