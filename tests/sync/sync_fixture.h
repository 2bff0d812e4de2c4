/*
 * Test scaffolding for sync tests. It starts a local development backend with one owner account
 * and its business, then builds any number of simulated computers. Each computer has its own
 * temporary folder, SQLite database, backend client and sync engine. Tests write rows through
 * Computer::write, which inserts a row and queues it, then drive pushes and compare local rows
 * (localRows) with server rows (backendRow). TearDown clears the computers before resetting the
 * server, so every engine is destroyed while its backend still exists. The engine reads
 * Computer::session through a callback, so signIn has to happen before anything needs an account.
 */
#pragma once

#include "core/backend/realtime_client.h"
#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/sync/connectivity.h"
#include "core/sync/sync_engine.h"
#include "core/utils/clock.h"
#include "devbackend/dev_backend.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

using json = nlohmann::ordered_json;
using qv::devbackend::DevBackend;
using DevMatch = DevBackend::Match;

// A database in its own folder: what one computer keeps.
inline std::unique_ptr<db::AppDatabase> databaseIn(const QString &folder)
{
    const QString path = folder + QStringLiteral("/quorvane.sqlite");
    // The factory opens the file and runs the standard migration before handing the connection to
    // the worker, so every query sees the current schema; two calls with the same folder share one
    // file.
    return std::make_unique<db::AppDatabase>(std::make_unique<db::DatabaseWorker>([path]() {
        auto connection = std::make_unique<db::Connection>(path);
        db::runMigration(*connection, db::Migration::standard());
        return connection;
    }));
}

// The rows of a table as JSON maps, by id, without the sync markers that
// differ by who pushed what.
inline std::map<QString, json> localRows(db::AppDatabase &database, const QString &table)
{
    const db::QueryResult result =
        await(database.customSelect(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"id\"").arg(table)));
    std::map<QString, json> rows;
    for (const auto &values : result.rows) {
        json row = json::object();
        QString id;
        for (qsizetype c = 0; c < result.columns.size(); ++c) {
            const QString column = result.columns.at(c);
            // sync_status is dropped so the same row read on two computers compares equal.
            if (column == QLatin1String("sync_status"))
                continue;
            const db::SqlValue &v = values[size_t(c)];
            if (column == QLatin1String("id"))
                id = db::readText(v);
            // Text, integer and real values keep their type; any other variant alternative is
            // stored as JSON null.
            if (const auto *s = std::get_if<QString>(&v))
                row[column.toStdString()] = s->toStdString();
            else if (const auto *i = std::get_if<qint64>(&v))
                row[column.toStdString()] = *i;
            else if (const auto *d = std::get_if<double>(&v))
                row[column.toStdString()] = *d;
            else
                row[column.toStdString()] = nullptr;
        }
        // A second row with the same id would replace the first in the map.
        rows[id] = std::move(row);
    }
    return rows;
}

// One computer of the shop: its own folder, database, backend client and
// sync engine, with a connectivity monitor the test drives.
struct Computer {
    QTemporaryDir folder;
    std::unique_ptr<backend::SupabaseClient> client;
    std::unique_ptr<db::AppDatabase> database;
    // Non-owning pointer into the monitor the engine owns; it is valid only while engine is alive.
    sync::ManualConnectivity *connectivity = nullptr;
    std::unique_ptr<SyncEngine> engine;
    SyncSession session;

    Computer(const backend::BackendConfig &config, const SyncOptions &options)
    {
        client = std::make_unique<backend::SupabaseClient>(config);
        database = databaseIn(folder.path());
        auto monitor = std::make_unique<sync::ManualConnectivity>();
        connectivity = monitor.get();
        engine = std::make_unique<SyncEngine>(database.get(), client.get(), std::move(monitor), options);
        // The lambda captures this and reads session at call time, so a later signIn changes what
        // the engine sees; the Computer must therefore not move, which its unique_ptr storage in
        // the fixture guarantees.
        engine->setSessionSource([this] { return session; });
    }
    ~Computer()
    {
        // The engine goes first because it holds raw pointers to the database and client, which
        // must outlive it.
        engine.reset();
        database.reset();
        client.reset();
    }

    // Signs the client in and makes the engine's session that account's.
    void signIn(const QString &email, const QString &password, const QString &businessId)
    {
        const backend::AuthResponse response = await(client->auth().signInWithPassword(email, password));
        session.businessId = businessId;
        session.userId = response.user->id;
        session.isOfflineSession = false;
    }

    db::QueryResult sql(const QString &text, std::vector<db::SqlValue> params = {})
    {
        return await(database->customSelect(text, std::move(params)));
    }
    qint64 scalar(const QString &text, std::vector<db::SqlValue> params = {})
    {
        const auto r = sql(text, std::move(params));
        // Returns the first column of the first row, or -1 when the query yields no rows.
        return r.rows.empty() ? -1 : db::readInteger(r.rows.front().front());
    }
    qint64 queueSize() { return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")); }
    std::vector<db::SyncQueueData> queue() { return await(database->getPendingSyncItems()); }

    // Writes the row here and queues it, as the notifiers do.
    template <typename Row>
    Row write(const QString &operation, const typename Row::CompanionType &values)
    {
        // The row is inserted first so that the queued JSON carries the id and values as stored.
        const Row row = await(database->insertReturning(values));
        await(engine->addToSyncQueue(operation, row.toJson(), row.id, Row::shape().sqlName));
        return row;
    }
    template <typename Row>
    void queue(const QString &operation, const Row &row)
    {
        await(engine->addToSyncQueue(operation, row.toJson(), row.id, Row::shape().sqlName));
    }

    // Waits until no push runs and the queue is empty.
    bool pushedAll(int timeoutMs = 10000)
    {
        // Both checks are needed: the queue can be empty while a push is still running, and a
        // finished push can leave items behind.
        return waitUntil([&] { return !engine->isSyncing() && queueSize() == 0; }, timeoutMs);
    }
    bool pushOnce()
    {
        await(engine->processOutboundSync());
        // True when the engine is no longer syncing once the awaited push returns.
        return !engine->isSyncing();
    }
    // Every inbound channel joined on the stand-in.
    bool channelsJoined()
    {
        const auto list = client->realtime().channels();
        // Passes only with exactly twelve channels, each in the Joined state; one extra or missing
        // channel fails.
        return list.size() == 12 && std::all_of(list.begin(), list.end(), [](backend::RealtimeChannel *c) {
                   return c->state() == backend::RealtimeChannel::State::Joined;
               });
    }
};

// The stand-in with one owner account and its business.
class SyncTest : public DataDirTest {
protected:
    static constexpr const char *ownerEmail = "owner@example.com";
    static constexpr const char *password = "secret123";

    void SetUp() override
    {
        DevBackend::Options options;
        server = std::make_unique<DevBackend>(options);
        ASSERT_TRUE(server->start());
        ownerId = server->createUser(QString::fromLatin1(ownerEmail), QString::fromLatin1(password),
                                     json{{"full_name", "Olive Owner"}});
        // The business id reuses the owner's user id.
        businessId = ownerId;
        server->seedRows(QStringLiteral("businesses"), json{{"id", businessId.toStdString()},
                                                            {"business_id", "SHOP01"},
                                                            {"name", "Shop"},
                                                            {"email", ownerEmail}});
    }
    void TearDown() override
    {
        computers.clear();
        server.reset();
        // Restores the default time source so a test's fake clock does not leak into the next
        // test.
        Clock::setSource({});
    }

    backend::BackendConfig config() const
    {
        backend::BackendConfig config;
        config.baseUrl = server->baseUrl();
        config.anonKey = server->anonKey();
        config.persistSession = false;
        config.requestTimeoutMs = requestTimeoutMs;
        config.realtimeJoinTimeoutMs = 2000;
        config.realtimeHeartbeatMs = 1000;
        // Short reconnect delays let realtime channels recover within a test's wait time.
        config.realtimeReconnectDelaysMs = {50, 100, 200};
        return config;
    }
    SyncOptions options() const
    {
        SyncOptions options;
        options.pushIntervalMs = 60000;  // tests trigger pushes themselves
        options.catchUpDelayMs = 100;
        return options;
    }

    Computer &newComputer() { return newComputer(options()); }
    Computer &newComputer(const SyncOptions &opts)
    {
        // Each Computer is heap-allocated, so the returned reference and the this captured by its
        // session callback stay valid when the vector grows.
        computers.push_back(std::make_unique<Computer>(config(), opts));
        return *computers.back();
    }
    // A computer signed in as the owner (its engine not started).
    Computer &ownerComputer()
    {
        Computer &c = newComputer();
        c.signIn(QString::fromLatin1(ownerEmail), QString::fromLatin1(password), businessId);
        return c;
    }

    std::optional<json> backendRow(const QString &table, const QString &id) { return server->row(table, id); }

    // Local rows of this business, as the order writes store them.
    db::CustomersCompanion customer(const QString &name) const
    {
        // Each call makes a fresh random id, so two customers with the same name are still
        // separate rows.
        auto c = db::CustomersCompanion::insert(businessId, name);
        c.id = Ids::uuidV4();
        return c;
    }
    db::OrdersCompanion order(const QString &customerId, const QString &number, qint64 total = 15000) const
    {
        db::OrdersCompanion o;
        o.id = Ids::uuidV4();
        o.businessId = businessId;
        o.orderNumber = number;
        o.claimNumber = QStringLiteral("C-") + number;
        o.customerId = customerId;
        o.createdBy = ownerId;
        o.totalAmount = total;
        o.balance = total;
        // Fixed timestamps make the order rows identical from run to run; total and balance both
        // start at the given amount, 15000 by default.
        o.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
        o.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
        return o;
    }

    // The request time limit of the computers made from now on.
    int requestTimeoutMs = 3000;
    std::unique_ptr<DevBackend> server;
    QString ownerId;
    QString businessId;
    std::vector<std::unique_ptr<Computer>> computers;
};

} // namespace qv::test
