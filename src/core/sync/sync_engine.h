#pragma once

#include "core/state/container.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

namespace qv {

namespace db {
class AppDatabase;
}
namespace backend {
class SupabaseClient;
}

// Keeps the local database and the hosted backend of a cloud business in
// step: local writes of synced tables are queued here and pushed; realtime
// changes and a full pull after sign-in bring other computers' rows.
//
// What exists so far is the seam the rest of the program calls: the queue
// (addToSyncQueue writes real queue rows) and init(), which start-up and
// every cloud sign-in call. Pushing, realtime listening and the full pull are
// not part of the program yet: init() starts no push, timer or channel, and
// pullCloudChanges() fails with NotAvailableError (its callers ignore a
// failed pull). Queued rows therefore stay in the queue until the push lands.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    SyncEngine(state::ProviderContainer &container, db::AppDatabase *database, backend::SupabaseClient *client,
               QObject *parent = nullptr);
    ~SyncEngine() override;

    // The tables whose rows are deleted softly on the backend.
    const QStringList &softDeleteTables() const { return _softDeleteTables; }
    bool isSyncing() const { return _isSyncing; }
    bool isPulling() const { return _isPulling; }

    // Starts the engine for whoever is signed in now; returns at once. Each
    // start replaces the previous one.
    void init();
    // How many times init() ran (the start-up start plus one per cloud sign-in).
    int startCount() const { return _startCount; }
    // Stops what init() started.
    void dispose();

    // Queues one local change for the push: "CREATE", "UPDATE" or "DELETE",
    // the row as a JSON map, its id and its table. Fails when the queue row
    // cannot be written.
    QCoro::Task<> addToSyncQueue(QString operation, nlohmann::ordered_json payload, QString recordId,
                                 QString targetTable);

    // Pushes the queued changes. Not part of the program yet: returns at
    // once and leaves the queue as it is.
    QCoro::Task<> processOutboundSync();
    // Pulls the business's whole data from the backend into the local
    // database. Not part of the program yet: fails with NotAvailableError.
    QCoro::Task<> pullCloudChanges(QString businessId);

    state::ProviderContainer &container() const { return _container; }
    db::AppDatabase *database() const { return _database; }
    backend::SupabaseClient *client() const { return _client; }

Q_SIGNALS:
    void started();

private:
    state::ProviderContainer &_container;
    db::AppDatabase *_database;
    backend::SupabaseClient *_client;
    QStringList _softDeleteTables;
    bool _isSyncing = false;
    bool _isPulling = false;
    int _startCount = 0;
};

// The one sync engine over the database and the backend client, for the
// life of the container.
extern const state::Provider<SyncEngine *> syncEngineProvider;

} // namespace qv
