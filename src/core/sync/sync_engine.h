#pragma once

#include "core/backend/supabase_client.h"
#include "core/state/completer.h"
#include "core/sync/connectivity.h"
#include "core/sync/sync_convert.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace db {
class AppDatabase;
class TableWatch;
struct SyncQueueData;
}
namespace backend {
class RealtimeChannel;
class TableQuery;
struct PostgresChange;
}

// Who is signed in, as far as the sync cares: the cloud business, the
// backend account the sign-in state belongs to, and whether the session
// rests on this computer only.
struct SyncSession {
    QString businessId;
    QString userId;
    bool isOfflineSession = false;
    // A sign-in step is running: a pull it made that did not complete waits
    // for the session it sets up rather than being dropped.
    bool signingIn = false;

    bool isCloud() const { return !isOfflineSession && !businessId.isEmpty(); }
};

// Timings of the engine; tests shorten them.
struct SyncOptions {
    int pushIntervalMs = 15000;
    // After a realtime channel joins again, wait this long for the others
    // before the catch-up pull.
    int catchUpDelayMs = 1000;
    // Rows asked for per page of a full pull (the backend may cut lower).
    int pageSize = 1000;
    // Members whose profiles are asked for in one request.
    int profileChunk = 100;
    // How long a sign-in waits for the channels to join before it pulls.
    int channelJoinWaitMs = 5000;
    // A pass that met a backend out of reach (or refusing for load) is
    // tried again after retryFirstMs when the backend answered anything in
    // it, else after the last delay doubled, up to retryMaxMs (a few a
    // minute); never sooner than a Retry-After the backend sent, and at
    // once when the network or a realtime channel comes back. An incoming
    // row that could not be stored brings a pass within retryFirstMs too.
    // A full pull that did not complete is made again with the same delays
    // (first retryFirstMs, doubling while pulls keep failing), on a timer
    // of its own, until one completes; a table the backend refuses for good
    // (a 4xx that waiting does not change) is asked again after retryMaxMs.
    int retryFirstMs = 2000;
    int retryMaxMs = 20000;
};

// Keeps the local database and the hosted backend of a cloud business in
// step: local writes of synced tables are queued here and pushed one at a
// time; realtime changes and a full pull after sign-in (and after the
// network or the realtime socket comes back) bring other computers' rows.
//
// The engine reads the sign-in state through its session source each time
// it decides whether to work. The rows it stores are announced by the
// database as every write is, so the holders over their tables follow them.
// Inbound rows never re-enter the queue.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    // How one step (a table) of a pull ended: its rows stored; refused for
    // good; no answer from the backend at all (no connection, time out); or
    // another failure that waiting may mend.
    enum class PullStepEnd { Stored, RefusedForGood, Unanswered, Failed };
    Q_ENUM(PullStepEnd)

    // Takes the monitor (a QNetworkInformation one when none is given). Starts nothing.
    SyncEngine(db::AppDatabase *database, backend::SupabaseClient *client,
               std::unique_ptr<sync::ConnectivityMonitor> connectivity = nullptr, SyncOptions options = {},
               QObject *parent = nullptr);
    ~SyncEngine() override;

    void setSessionSource(std::function<SyncSession()> source) { _sessionSource = std::move(source); }
    SyncSession session() const { return _sessionSource ? _sessionSource() : SyncSession{}; }

    // The tables whose rows are deleted softly on the backend.
    const QStringList &softDeleteTables() const;
    bool isSyncing() const { return _isSyncing; }
    bool isPulling() const { return _isPulling; }

    // Starts the engine for whoever is signed in now; returns at once. Each
    // start replaces the timer, queue watch and connectivity listener of the
    // previous one, and opens the realtime channels of the signed-in business.
    void init();
    // Opens the realtime channels of the business (keeps them when they are
    // open for it already) and waits until every one has joined, at most
    // SyncOptions::channelJoinWaitMs; true when all joined. A pull started
    // afterwards misses nothing written elsewhere meanwhile: it arrives on
    // the channels. When the wait runs out, a pull follows the last join.
    QCoro::Task<bool> listenTo(QString businessId);
    // Pulls once every channel has joined (soon, when they have): for a
    // session that was set up without its pull.
    void pullWhenListening();
    // How many times init() ran (the start-up start plus one per cloud sign-in).
    int startCount() const { return _startCount; }
    // Stops the timer, the queue watch and the connectivity listener.
    void dispose();

    // Queues one local change for the push: "CREATE", "UPDATE" or "DELETE",
    // the row as a JSON map, its id and its table. Fails when the queue row
    // cannot be written.
    QCoro::Task<> addToSyncQueue(QString operation, nlohmann::ordered_json payload, QString recordId,
                                 QString targetTable);

    // Pushes the queued changes of the signed-in business, oldest first. A
    // creation goes whole as an insert that ignores a row the cloud has
    // already; any other change as an update by id of the columns it
    // changed. An item leaves the queue once the backend took it, or when
    // it answered with no row (gone, hidden, or held otherwise than the
    // change's conditions ask: an order status changed meanwhile) or refused
    // it for lack of rights: then the row is read back from the cloud, and
    // the stock movements that wait on the change are taken back. An item
    // the backend
    // refuses otherwise stays and the later ones still go; the run ends at
    // the first request that cannot reach the backend. Never fails.
    QCoro::Task<> processOutboundSync();
    // Copies the business's whole data from the backend into the local
    // database, every page of every table; true when every table came. Never
    // fails: a failure is logged, and while the business is signed in (or a
    // sign-in to it is under way) the pull is made again (see
    // SyncOptions::retryFirstMs) until one completes. Signing out (or
    // another business's pull) stops it at its next request, and an answer
    // that comes after is not stored; nothing is read without a session.
    // A table refused for good does not stop the tables after it. A pull of
    // the same business already running serves this call too when it began
    // under the account signed in now; one begun under an account that has
    // left since (a sign-out, and a sign-in again) is waited for, and then
    // this call makes its own whole pull.
    QCoro::Task<bool> pullCloudChanges(QString businessId);

    static nlohmann::ordered_json _sanitizeForSupabase(const nlohmann::ordered_json &payload);
    static nlohmann::ordered_json _convertSupabaseToLocal(const nlohmann::ordered_json &row);

    db::AppDatabase *database() const { return _database; }
    backend::SupabaseClient *client() const { return _client; }
    sync::ConnectivityMonitor *connectivity() const { return _connectivity.get(); }
    const SyncOptions &options() const { return _options; }

    // What is live now (for tests and diagnostics).
    bool hasTimer() const { return _syncTimer != nullptr; }
    bool hasQueueWatch() const { return _queueSubscription != nullptr; }
    bool hasConnectivityListener() const { return bool(_connectivitySubscription); }
    // The backend could not be reached at the last push: queue writes start
    // no push until the retry, the network or a realtime channel comes back.
    bool waitingForBackend() const { return _unreachable; }
    // The wait before the last push retry that was set (0: none yet).
    int retryWaitMs() const { return _retryWaitMs; }
    // Whether a pull that did not complete waits to be made again, and the
    // wait set for it last (0: none yet).
    bool pullRetryPending() const { return _pullRetryTimer.isActive() || _pullRetryDue; }
    int pullRetryWaitMs() const { return _pullRetryWaitMs; }
    // Incoming rows that could not be stored here, to be read back.
    int readBacksWaiting() const { return int(_toReadBack.size()); }

Q_SIGNALS:
    void pushFinished();
    void pullFinished(bool complete);
    // One step of a pull of `businessId` ("shop_settings", "business_members"
    // or a table) ended; steps an attempt did not reach report nothing.
    void pullStepEnded(const QString &businessId, const QString &step, qv::SyncEngine::PullStepEnd end);
    void inboundHandled(const QString &table);

private:
    enum class ItemOutcome {
        Sent,        // taken, or dropped as the backend said (the row read back)
        Left,        // another business's item, untouched
        Failed,      // refused or unreadable: stays for the next run
        Unreachable  // no answer from the backend: the run ends here
    };

    QCoro::Task<ItemOutcome> pushItem(db::SyncQueueData item, QString businessId);
    QCoro::Task<> clearItem(db::SyncQueueData item);
    QCoro::Task<bool> readBack(QString table, QString id);
    QCoro::Task<> readBackMissed();
    void missedRow(const QString &table, const QString &id);
    void scheduleRetry(int delayMs);
    void schedulePullRetry(bool refusedOnly, int retryAfterMs);
    void pullRetryDue();
    void pullOnceSignedIn();
    void dropPullRetry();
    void backendUnreachable(bool answered);
    void backendReachable();
    void backendMayBeBack();
    void startPushUnlessWaiting();
    // What one attempt of a pull left: the steps (tables; "shop_settings",
    // "business_members") it did not finish, and whether a failure that
    // waiting may mend stopped it.
    struct PullAttempt {
        QStringList unfinished;
        bool stopped = false;
        int retryAfterMs = 0;
    };
    QCoro::Task<bool> pull(QString businessId, bool retry);
    QCoro::Task<PullAttempt> runPull(QString businessId, std::optional<QSet<QString>> only);
    QCoro::Task<> pullStep(QString step, QString businessId);
    QCoro::Task<> pullSettings(QString businessId);
    bool listeningTo(const QString &businessId) const;
    QCoro::Task<nlohmann::ordered_json> pullRead(QString businessId, QString what, backend::TableQuery query);
    QCoro::Task<nlohmann::ordered_json> fetchPage(QString table, QString columns, QString businessId,
                                                  QString keyColumn, QString after, int limit);
    QCoro::Task<> pullMembers(QString businessId);
    QCoro::Task<> pullTable(QString table, QString businessId);
    // The running pull still reads and stores for the business: it is still
    // the one to pull, and the account the pull began under is signed in.
    bool pullGoesOn(const QString &businessId) const;

    void startPush();
    void startPull(const QString &businessId, bool retry = false);
    void checkQueue();
    void scheduleCatchUp();
    bool sessionAllowsPush(const SyncSession &session) const;

    void _setupRealtimeListeners();
    void openChannels(const QString &businessId);
    bool channelsOpen() const;
    bool allChannelsJoined() const;
    void channelJoined(const QString &name);
    void noteArrival(const QString &table, const QString &id);
    bool arrivedDuringPull(const QString &table, const QString &id) const;
    QCoro::Task<> _handleInboundChange(QString table, backend::PostgresChange change);
    QCoro::Task<bool> _safeUpsertLocal(QString table, nlohmann::ordered_json map);
    QCoro::Task<> _deleteLocal(QString table, QString id);
    QCoro::Task<> _markLocalAsSynced(QString targetTable, QString recordId);

    db::AppDatabase *_database;
    QPointer<backend::SupabaseClient> _client;
    std::unique_ptr<sync::ConnectivityMonitor> _connectivity;
    SyncOptions _options;
    std::function<SyncSession()> _sessionSource;
    bool _isSyncing = false;
    bool _isPulling = false;
    int _startCount = 0;

    QTimer *_syncTimer = nullptr;
    std::unique_ptr<db::TableWatch> _queueSubscription;
    QMetaObject::Connection _connectivitySubscription;

    // Queue items at or below this id were read by the running push; a newer
    // one seen meanwhile starts another run when it ends.
    qint64 _runMaxId = 0;
    bool _pushAgain = false;
    bool _queueCheckRunning = false;
    bool _queueCheckAgain = false;
    // The queue item whose request is on the wire (0: none); incoming rows
    // do not lay its changes over.
    qint64 _inFlightItem = 0;
    bool _unreachable = false;
    int _retryBackoffMs = 0;  // the push's back-off, without a Retry-After
    int _retryWaitMs = 0;     // the wait set last: the back-off or a longer Retry-After
    int _retryAfterMs = 0;    // the longest Retry-After of the running pass
    QTimer _retryTimer;
    // The pull's own: its back-off while pulls keep failing, and the wait set last.
    int _pullBackoffMs = 0;
    int _pullRetryWaitMs = 0;
    QTimer _pullRetryTimer;
    // The retry came due while the sign-in that pulled had not set its
    // session yet: made at the next start of the engine.
    bool _pullRetryDue = false;
    // The business the running or owed pull is for; a running pull of
    // another business stops at its next table.
    QString _pullFor;
    QString _pulling;  // the business of the running pull
    state::Completer<bool> _pullDone;
    // What a retry reads while nothing the channels report changed since
    // the attempt before it began: the steps that attempt did not finish.
    // Either the channels stayed joined and heard the rest, or the rest was
    // read whole (everything but steps refused for good finished).
    struct PullPlan {
        QString business;
        quint64 channelEpoch = 0;
        QSet<QString> unfinished;
        bool needsChannels = true;
    };
    std::optional<PullPlan> _pullPlan;
    // Steps refused for good and warned of once, until they answer.
    QSet<QString> _refusedSteps;
    // The business the pull's back-off and warned steps belong to.
    QString _retriesFor;
    // Counts changes of the account signed in on the client (a sign-out, a
    // sign-in of another account); a pull ends at its next request once the
    // count differs from the one it began with.
    QString _account;
    quint64 _accountEpoch = 0;
    quint64 _pullAccountEpoch = 0;
    QString _pullAsking;  // the table of the pull's request on the wire
    // Changes of this pass the cloud refused: what waits on them is gone.
    QSet<QString> _refusedChanges;
    // Incoming rows not stored here ("table\nid"), with the tries to store them.
    QHash<QString, int> _toReadBack;

    QList<QPointer<backend::RealtimeChannel>> _channels;
    QString _channelBusiness;    // whose changes the channels carry
    QHash<QString, int> _joins;  // by channel name, since they opened
    // Counts every channel entering or leaving the joined state (a reconnect
    // drops the joined ones), every opening and every network change: the
    // same count over an attempt and its retry means the channels heard
    // every change meanwhile. The failed rejoins of a channel that is not
    // joined move nothing.
    quint64 _channelEpoch = 0;
    QSet<QString> _awaitedJoins; // joins listenTo() waits for; its caller pulls after them
    state::Completer<bool> _joinWaiter;
    QTimer _joinWaitTimer;
    bool _pullWhenListening = false;
    QTimer _catchUpTimer;
    bool _pullAgain = false;
    // Rows a realtime change brought while a pull runs: the pull's copy of
    // them may be older (its page was read first) and is not stored.
    QSet<QString> _arrivedDuringPull;
};

} // namespace qv
