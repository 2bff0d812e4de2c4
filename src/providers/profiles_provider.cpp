#include "providers/profiles_provider.h"

#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

bool touchesUsers(const QSet<QString> &tables)
{
    return tables.contains(QStringLiteral("users"));
}

db::SelectOptions inStorageOrder(db::Expr where)
{
    db::SelectOptions options;
    options.where = std::move(where);
    options.orderBy.push_back(db::OrderTerm{QStringLiteral("rowid ASC")});
    return options;
}

} // namespace

const state::FutureProvider<OfflineProfiles> offlineProfilesProvider{
    "offlineProfilesProvider", [](state::Ref ref) -> QCoro::Task<OfflineProfiles> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        OfflineProfiles result;
        if (businessId.isEmpty())
            co_return result;
        ref.rebuildOn(database, &db::AppDatabase::tablesUpdated, touchesUsers);
        const auto &users = database->users();
        const db::SelectOptions withPin = inStorageOrder(users.businessId.eq(businessId) && users.pinCode.isNotNull());
        db::SelectOptions owner = inStorageOrder(users.businessId.eq(businessId) && users.role.eq(QStringLiteral("owner")));
        owner.limit = 1;
        result.profiles = co_await database->select<db::User>(withPin);
        result.owner = co_await database->selectFirst<db::User>(owner);
        co_return result;
    }};

const state::FutureProvider<bool> offlineShopExistsProvider{
    "offlineShopExistsProvider", [](state::Ref ref) -> QCoro::Task<bool> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        ref.rebuildOn(database, &db::AppDatabase::tablesUpdated, touchesUsers);
        db::SelectOptions query;
        query.where = database->users().pinCode.isNotNull();
        query.limit = 1;
        const std::optional<db::User> anyone = co_await database->selectFirst<db::User>(query);
        co_return anyone.has_value();
    }};

const state::StateProvider<QString> lastPinProfileProvider{
    "lastPinProfileProvider", [](state::Ref) { return QString(); }, state::Lifetime::KeepAlive};

} // namespace qv
