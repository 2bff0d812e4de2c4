#include "providers/database_provider.h"

namespace qv {

const state::Provider<db::AppDatabase *> databaseProvider{
    "databaseProvider",
    [](state::Ref ref) {
        auto *database = new db::AppDatabase(db::openConnection());
        ref.onDispose([database] { delete database; });
        return database;
    },
    state::Lifetime::KeepAlive};

void useDatabase(state::ProviderContainer &container, db::AppDatabase &database)
{
    db::AppDatabase *given = &database;
    container.overrideWith(databaseProvider,
                           state::Provider<db::AppDatabase *>(
                               "databaseProvider", [given](state::Ref) { return given; }, state::Lifetime::KeepAlive));
}

} // namespace qv
