#include "providers/database_provider.h"

#include "core/database/app_database.h"
#include <QCoreApplication>
#include <QThread>

namespace qv {

namespace {

// Closes the database and lets every statement still queued answer its
// caller before the object goes: a coroutine waiting on one would otherwise
// stay suspended, and its frame alive, for ever.
void retire(db::AppDatabase *database)
{
    QCoro::Task<> closing = database->close();
    while (!closing.isReady()) {
        QCoreApplication::sendPostedEvents(database, QEvent::MetaCall);
        if (!closing.isReady())
            QThread::msleep(1);
    }
    delete database;
}

} // namespace

const state::Provider<db::AppDatabase *> databaseProvider{
    "databaseProvider",
    [](state::Ref ref) {
        auto *database = new db::AppDatabase(db::openConnection());
        ref.onDispose([database] { retire(database); });
        return database;
    },
    state::Lifetime::KeepAlive};

const state::Provider<std::optional<db::UnusableFile>> dataFileProblemProvider{
    "dataFileProblemProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        ref.rebuildOn(database, &db::AppDatabase::fileProblemFound);
        return database->fileProblem();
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
