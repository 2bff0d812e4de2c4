#include "core/sync/sync_engine.h"

#include "core/backend/realtime_client.h"
#include "core/constants/codes.h"
#include "core/constants/queue_keys.h"
#include "core/constants/enums.h"
#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/sync/sync_local.h"
#include "core/utils/clock.h"

#include <QFileInfo>
#include <QSet>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSync, "qv.sync", QtInfoMsg)

namespace qv {

namespace {
using json = nlohmann::ordered_json;

QString textAt(const json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The business a queued payload names, under either spelling of the key.
QString payloadBusiness(const json &payload)
{
    QString business = textAt(payload, "businessId");
    if (business.isEmpty())
        business = textAt(payload, "business_id");
    return business;
}

qint64 maxQueueId(const std::vector<db::SyncQueueData> &items)
{
    qint64 max = 0;
    for (const auto &item : items)
        max = std::max(max, item.id);
    return max;
}

// The wait before a retry: the back-off, or a longer Retry-After the
// backend sent. One longer than ten minutes is taken for a fault of the
// answer.
int retryWait(int backoffMs, int retryAfterMs)
{
    constexpr int kLongestRetryAfterMs = 10 * 60 * 1000;
    return std::max(backoffMs, std::min(retryAfterMs, kLongestRetryAfterMs));
}
} // namespace

SyncEngine::SyncEngine(db::AppDatabase *database, backend::SupabaseClient *client,
                       std::unique_ptr<sync::ConnectivityMonitor> connectivity, SyncOptions options, QObject *parent)
    : QObject(parent)
    , _database(database)
    , _client(client)
    , _connectivity(connectivity ? std::move(connectivity) : std::make_unique<sync::NetworkInformationMonitor>())
    , _options(options)
{
    _catchUpTimer.setSingleShot(true);
    connect(&_catchUpTimer, &QTimer::timeout, this, [this] {
        const SyncSession current = session();
        if (current.isCloud())
            startPull(current.businessId);
        else if (current.signingIn && !_pullFor.isEmpty() && _pullFor == _channelBusiness)
            pullOnceSignedIn();  // the channels joined late, while the sign-in pulled
    });
    // A Retry-After is a minimum: a coarse timer may fire 5 % early.
    _retryTimer.setSingleShot(true);
    _retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&_retryTimer, &QTimer::timeout, this, &SyncEngine::startPush);
    _pullRetryTimer.setSingleShot(true);
    _pullRetryTimer.setTimerType(Qt::PreciseTimer);
    connect(&_pullRetryTimer, &QTimer::timeout, this, &SyncEngine::pullRetryDue);
    if (_client) {
        // Heard at once, before the sign-out's own request goes: a pull of
        // the account that left asks nothing more.
        if (const auto current = _client->auth().currentSession())
            _account = current->user.id;
        connect(
            &_client->auth(), &backend::AuthClient::authStateChanged, this,
            [this](const backend::AuthStateChange &change) {
                const QString account = change.session ? change.session->user.id : QString();
                if (account != _account) {
                    _account = account;
                    ++_accountEpoch;
                }
            },
            Qt::DirectConnection);
    }
    _joinWaitTimer.setSingleShot(true);
    connect(&_joinWaitTimer, &QTimer::timeout, this, [this] {
        // The waiting sign-in pulls now; the channels still out pull again
        // once they are in, or what is written before they join is missed.
        qCInfo(lcSync) << "Not every realtime channel joined in time; pulling without them";
        _awaitedJoins.clear();
        _pullWhenListening = true;
        _joinWaiter.complete(false);
    });
}

SyncEngine::~SyncEngine()
{
    _joinWaiter.complete(false);
    _pullDone.complete(false);
    dispose();
    if (_client) {
        for (const auto &channel : std::as_const(_channels)) {
            if (channel)
                _client->realtime().removeChannel(channel);
        }
    }
}

// --- start and stop -------------------------------------------------------

void SyncEngine::init()
{
    dispose();
    ++_startCount;

    startPush();

    _queueSubscription = _database->watchTables({QStringLiteral("sync_queue")});
    connect(_queueSubscription.get(), &db::TableWatch::triggered, this, &SyncEngine::checkQueue);
    checkQueue();  // the watch's first delivery

    _syncTimer = new QTimer(this);
    _syncTimer->setInterval(_options.pushIntervalMs);
    // While the backend is out of reach, the retry's back-off paces the push.
    connect(_syncTimer, &QTimer::timeout, this, &SyncEngine::startPushUnlessWaiting);
    _syncTimer->start();

    _connectivitySubscription =
        connect(_connectivity.get(), &sync::ConnectivityMonitor::changed, this, [this](sync::ConnectivityResult result) {
            if (result == sync::ConnectivityResult::None)
                return;
            backendReachable();
            startPush();
            ++_channelEpoch;  // what the channels missed meanwhile is not known
            const SyncSession current = session();
            if (current.isCloud())
                startPull(current.businessId);
        });

    _setupRealtimeListeners();
    // A retry that came due while this session was being set up.
    if (std::exchange(_pullRetryDue, false))
        pullRetryDue();
}

void SyncEngine::dispose()
{
    if (_syncTimer) {
        _syncTimer->stop();
        delete _syncTimer;
        _syncTimer = nullptr;
    }
    _queueSubscription.reset();
    if (_connectivitySubscription)
        disconnect(_connectivitySubscription);
    _connectivitySubscription = {};
}

void SyncEngine::startPush()
{
    processOutboundSync();
}

void SyncEngine::startPull(const QString &businessId, bool retry)
{
    if (_isPulling) {
        // The running pull may have read some tables before the gap closed.
        _pullAgain = true;
        return;
    }
    pull(businessId, retry);
}

// The queue watch: a non-empty queue wakes the push; an item newer than the
// running push's is remembered for when it ends.
void SyncEngine::checkQueue()
{
    if (_queueCheckRunning) {
        _queueCheckAgain = true;
        return;
    }
    _queueCheckRunning = true;
    [](QPointer<SyncEngine> self) -> QCoro::Task<> {
        do {
            self->_queueCheckAgain = false;
            qint64 count = 0;
            qint64 maxId = 0;
            try {
                auto task = self->_database->customSelect(
                    QStringLiteral("SELECT COUNT(*), COALESCE(MAX(\"id\"), 0) FROM \"sync_queue\""));
                const db::QueryResult result = co_await std::move(task);
                if (!result.rows.empty()) {
                    count = db::readInteger(result.rows.front().at(0));
                    maxId = db::readInteger(result.rows.front().at(1));
                }
            } catch (...) {
            }
            if (!self)
                co_return;
            // While the backend is out of reach, a write waits for the retry.
            if (count > 0 && !self->_unreachable) {
                if (self->_isSyncing && maxId > self->_runMaxId)
                    self->_pushAgain = true;
                self->startPush();
            }
        } while (self->_queueCheckAgain);
        self->_queueCheckRunning = false;
    }(QPointer<SyncEngine>(this));
}

const QStringList &SyncEngine::softDeleteTables() const
{
    return sync::softDeleteTableNames();
}

// --- the queue ------------------------------------------------------------

QCoro::Task<> SyncEngine::addToSyncQueue(QString operation, nlohmann::ordered_json payload, QString recordId,
                                         QString targetTable)
{
    const auto item = db::syncQueueItem(std::move(operation), payload, std::move(recordId), std::move(targetTable));
    auto task = _database->insert(item);
    const qint64 id = co_await std::move(task);
    Q_UNUSED(id);
}

// --- the push -------------------------------------------------------------

bool SyncEngine::sessionAllowsPush(const SyncSession &session) const
{
    if (!session.isCloud() || session.userId.isEmpty() || !_client)
        return false;
    // Under another account's session (or none) row security could refuse
    // the rows silently, and the items would be cleared unsent.
    const auto clientSession = _client->auth().currentSession();
    return clientSession && clientSession->user.id == session.userId;
}

namespace {

// A local queue key of a queued payload, read without decoding payloads
// that cannot hold it.
QString queueKeyText(const db::SyncQueueData &item, QLatin1String key)
{
    if (!item.payload.contains(key))
        return {};
    const json payload = json::parse(item.payload.toStdString(), nullptr, false);
    return textAt(payload, key.latin1());
}

} // namespace

QCoro::Task<> SyncEngine::processOutboundSync()
{
    const SyncSession current = session();
    if (_isSyncing || !sessionAllowsPush(current))
        co_return;
    _isSyncing = true;
    _pushAgain = false;
    _retryAfterMs = 0;
    _refusedChanges.clear();
    const QString businessId = current.businessId;
    QPointer<SyncEngine> self(this);

    // Rows that came in and could not be stored go first.
    if (!_toReadBack.isEmpty()) {
        auto missed = readBackMissed();
        co_await std::move(missed);
        if (!self)
            co_return;
    }

    std::vector<db::SyncQueueData> items;
    try {
        auto task = _database->getPendingSyncItems();
        items = co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "Reading the queue failed:" << e.what();
    }
    if (!self)
        co_return;
    _runMaxId = maxQueueId(items);

    // Rows with an item that stayed: their later items wait behind it, or a
    // retried older copy of the row would overwrite the newer one sent.
    QSet<QString> held;
    // Order changes not taken in this pass: the stock movements that follow
    // them wait.
    QSet<QString> waitingChanges;
    bool answered = false;
    bool unreachable = false;
    for (const db::SyncQueueData &item : items) {
        // The business is fixed for the run; a change of account ends it.
        const SyncSession now = session();
        if (now.businessId != businessId || !sessionAllowsPush(now))
            break;
        const QString row = item.targetTable + QLatin1Char('\n') + item.recordId;
        const QString stockToken = queueKeyText(item, codes::queueKey::stockBack);
        const QString after = queueKeyText(item, codes::queueKey::afterChange);
        if (!after.isEmpty() && _refusedChanges.contains(after))
            continue;  // taken out of the queue with the refused change
        if (held.contains(row) || (!after.isEmpty() && waitingChanges.contains(after))) {
            held.insert(row);
            if (!stockToken.isEmpty())
                waitingChanges.insert(stockToken);
            continue;
        }
        auto task = pushItem(item, businessId);
        const ItemOutcome outcome = co_await std::move(task);
        if (!self)
            co_return;
        if (outcome == ItemOutcome::Unreachable) {
            // Every later request would meet the same: the run ends here.
            unreachable = true;
            break;
        }
        if (outcome == ItemOutcome::Sent || outcome == ItemOutcome::Failed)
            answered = true;
        if (outcome != ItemOutcome::Sent) {
            held.insert(row);
            if (!stockToken.isEmpty())
                waitingChanges.insert(stockToken);
        }
    }

    if (unreachable)
        backendUnreachable(answered);
    else if (answered)
        backendReachable();
    else if (_unreachable && !_retryTimer.isActive())
        scheduleRetry(_retryBackoffMs);
    if (!_toReadBack.isEmpty() && !_retryTimer.isActive())
        scheduleRetry(_options.retryFirstMs);
    _isSyncing = false;
    _runMaxId = 0;
    Q_EMIT pushFinished();
    if (std::exchange(_pushAgain, false) && !_unreachable)
        QTimer::singleShot(0, this, &SyncEngine::startPush);
}

void SyncEngine::scheduleRetry(int delayMs)
{
    _retryWaitMs = retryWait(delayMs, _retryAfterMs);
    _retryTimer.start(_retryWaitMs);
}

// A pull that did not complete: the next one after the first delay, then
// after the last one doubled while pulls keep failing, never sooner than a
// Retry-After. Tables refused for good, with nothing else amiss, are asked
// again only after the longest delay: waiting will not change the answer
// soon. A pull started meanwhile by another trigger (a realtime rejoin, the
// network back) takes its place.
void SyncEngine::schedulePullRetry(bool refusedOnly, int retryAfterMs)
{
    if (refusedOnly) {
        _pullRetryWaitMs = retryWait(_options.retryMaxMs, retryAfterMs);
    } else {
        _pullBackoffMs =
            _pullBackoffMs <= 0 ? _options.retryFirstMs : std::min(_pullBackoffMs * 2, _options.retryMaxMs);
        _pullRetryWaitMs = retryWait(_pullBackoffMs, retryAfterMs);
        qCInfo(lcSync) << "The pull did not complete; pulling again in" << _pullRetryWaitMs << "ms";
    }
    _pullRetryTimer.start(_pullRetryWaitMs);
}

// The retry's time has come. While the sign-in that made the pull is still
// setting up its session, it waits for that session (init() makes it);
// signed out, or signed in to another business, it is dropped.
void SyncEngine::pullRetryDue()
{
    const SyncSession current = session();
    if (_pullFor.isEmpty()) {
        dropPullRetry();
    } else if (current.isCloud() && current.businessId == _pullFor) {
        _pullRetryDue = false;
        startPull(_pullFor, true);
    } else if (!current.isCloud() && current.signingIn) {
        _pullRetryDue = true;
    } else {
        dropPullRetry();
    }
}

// A whole pull of the business a running sign-in pulls for, made once that
// sign-in has set its session (or after the running pull).
void SyncEngine::pullOnceSignedIn()
{
    if (_isPulling) {
        _pullAgain = true;
        return;
    }
    _pullPlan.reset();
    _pullRetryTimer.stop();
    _pullRetryDue = true;
}

void SyncEngine::dropPullRetry()
{
    _pullRetryTimer.stop();
    _pullRetryDue = false;
    _pullBackoffMs = 0;  // the next sign-in pulls anew
    _pullPlan.reset();
    _refusedSteps.clear();
    if (!_isPulling)
        _pullFor.clear();
}

// A pass ended on a request that could not reach the backend (or that it
// refused for load). When the backend answered other items of the pass, it
// is up: try again after the first delay, never at once, so a backend
// answering 503 is not hammered. Only while nothing gets through does the
// delay grow.
void SyncEngine::backendUnreachable(bool answered)
{
    _unreachable = true;
    _retryBackoffMs = answered || _retryBackoffMs <= 0 ? _options.retryFirstMs
                                                       : std::min(_retryBackoffMs * 2, _options.retryMaxMs);
    scheduleRetry(_retryBackoffMs);
    qCDebug(lcSync) << "The backend cannot be reached; trying again in" << _retryWaitMs << "ms";
}

void SyncEngine::backendReachable()
{
    _unreachable = false;
    _retryBackoffMs = 0;
    _retryTimer.stop();
    if (!_toReadBack.isEmpty())
        _retryTimer.start(_options.retryFirstMs);
}

// The network or a realtime channel is back: whatever waits goes at once.
void SyncEngine::backendMayBeBack()
{
    const bool waiting = _unreachable;
    backendReachable();
    if (waiting)
        startPush();
}

void SyncEngine::startPushUnlessWaiting()
{
    if (!_unreachable)
        startPush();
}

namespace {

enum class Refusal { Row, Rights, Unreachable };

// How a failed request bears on the push. No answer, a gateway or an
// overloaded backend: the backend cannot be reached, and neither can it for
// the items after this one. A refused token is the same until the session
// is renewed. A refusal for lack of rights is final for this item. Any other
// refusal is the row's own: it stays and is tried again.
Refusal refusalOf(const std::exception &failure)
{
    const auto *answer = dynamic_cast<const backend::BackendException *>(&failure);
    if (!answer)
        return Refusal::Row;
    using Kind = backend::BackendException::Kind;
    switch (answer->kind()) {
    case Kind::Timeout:
    case Kind::Network:
    case Kind::NotConfigured:
        return Refusal::Unreachable;
    case Kind::InvalidReply:
    case Kind::InvalidRequest:
        return Refusal::Row;
    case Kind::Http:
        break;
    }
    const int status = answer->httpStatus();
    if (status == 429 || status == 502 || status == 503 || status == 504)
        return Refusal::Unreachable;
    if (status == 401 || status == 403) {
        const bool token = answer->code().startsWith(QLatin1String("PGRST3"))
            || answer->message().contains(QLatin1String("jwt"), Qt::CaseInsensitive);
        return token ? Refusal::Unreachable : Refusal::Rights;
    }
    return Refusal::Row;
}

} // namespace

namespace {

// The conditions a queued change carries for the cloud's copy of the row,
// beside its id: a row that fails one is left as it is, and no row comes
// back.
void addConditions(backend::TableQuery &query, const json &map)
{
    namespace key = codes::queueKey;
    const QString from = textAt(map, key::fromStatus.latin1());
    if (!from.isEmpty())
        query.eq(QStringLiteral("status"), from);
    const auto unless = map.find(key::unlessStatus.latin1());
    if (unless != map.end() && unless->is_array()) {
        for (const json &status : *unless) {
            if (status.is_string())
                query.neq(QStringLiteral("status"), QString::fromStdString(status.get<std::string>()));
        }
    }
    const auto undeleted = map.find(key::unlessDeleted.latin1());
    if (undeleted != map.end() && undeleted->is_boolean() && undeleted->get<bool>())
        query.eq(QStringLiteral("is_deleted"), json(false));
    const auto unreleased = map.find(key::unlessReleased.latin1());
    if (unreleased != map.end() && unreleased->is_boolean() && unreleased->get<bool>())
        query.eq(QStringLiteral("release_date"), json(nullptr));
}

} // namespace

QCoro::Task<SyncEngine::ItemOutcome> SyncEngine::pushItem(db::SyncQueueData item, QString businessId)
{
    QPointer<SyncEngine> self(this);
    json map;
    try {
        map = json::parse(item.payload.toStdString());
    } catch (...) {
        co_return ItemOutcome::Failed;
    }
    if (!map.is_object())
        co_return ItemOutcome::Failed;

    // Another business's item waits, untouched, for that business.
    const QString itemBusiness = payloadBusiness(map);
    if (!itemBusiness.isEmpty() && itemBusiness != businessId)
        co_return ItemOutcome::Left;

    const QString table = item.targetTable;
    const bool inventory = table == QLatin1String("inventory_items");
    const bool create = item.operation == codes::syncOperation::create;
    const bool remove = item.operation == codes::syncOperation::remove;
    json rows;
    std::optional<QString> refusedForRights;
    bool resent = false;  // a deletion sent again over an order cancelled elsewhere
    _inFlightItem = item.id;
    try {
        if (inventory) {
            const QString path = textAt(map, "imagePath");
            if (map.contains("imagePath") && map["imagePath"].is_string() && !path.isEmpty()
                && !path.startsWith(QLatin1String("http"))) {
                const QFileInfo file(path);
                if (file.exists() && file.isFile()) {
                    const QString owner = itemBusiness.isEmpty() ? businessId : itemBusiness;
                    const QString objectPath = QStringLiteral("inventory/") + owner + QLatin1Char('_')
                        + QString::number(Clock::now().toMSecsSinceEpoch()) + QStringLiteral(".jpg");
                    const backend::StorageBucket bucket = _client->storage().from(QStringLiteral("inventory_images"));
                    auto upload = bucket.uploadFile(objectPath, path);
                    co_await std::move(upload);
                    if (!self || !_client) {
                        if (self)
                            _inFlightItem = 0;
                        co_return ItemOutcome::Failed;
                    }
                    map["imagePath"] = bucket.publicUrl(objectPath).toStdString();
                }
            }
        }

        if (!_client) {
            _inFlightItem = 0;
            co_return ItemOutcome::Failed;
        }
        backend::TableQuery query = _client->from(table);
        if (remove) {
            if (sync::isSoftDeleteTable(table))
                query.update(json{{"is_deleted", true}}).eq(QStringLiteral("id"), item.recordId);
            else
                query.remove().eq(QStringLiteral("id"), item.recordId);
        } else if (create) {
            // Whole, and only when the cloud does not have the row yet: a
            // creation sent again after its answer was lost must not undo
            // what other computers changed since.
            query.upsert(_sanitizeForSupabase(map), QStringLiteral("id"), true);
        } else {
            // Only what the change wrote, to the row with that id; an upsert
            // would make a row deleted in the cloud anew.
            // The cloud keeps the number an order was created with. A change
            // made here may be of another computer's order that is stored
            // under the next free number here (its own was taken).
            if (table == QLatin1String("orders")) {
                map.erase("orderNumber");
                map.erase("order_number");
            }
            json values = _sanitizeForSupabase(map);
            values.erase("id");
            query.update(std::move(values)).eq(QStringLiteral("id"), item.recordId);
        }
        if (!create)
            addConditions(query, map);
        auto send = query.execute();
        rows = co_await std::move(send);
        if (!self)
            co_return ItemOutcome::Sent;
        // A deletion that puts stock back applies only over an order not
        // cancelled, for the stock's sake alone. Over an order cancelled
        // elsewhere (whose cancel put the stock back already) the stock put
        // back here goes, and the deletion is sent again, only over an
        // order not deleted yet.
        const QString deletionStock = textAt(map, codes::queueKey::stockBack.latin1());
        if (remove && rows.is_array() && rows.empty() && !deletionStock.isEmpty()) {
            auto drop = sync::dropRefusedChange(*_database, 0, deletionStock);
            const int taken = co_await std::move(drop);
            if (!self)
                co_return ItemOutcome::Sent;
            qCInfo(lcSync).noquote() << "The deletion of" << table << item.recordId << "met no open order; took back"
                                     << taken << "stock movements and sends it again";
            _refusedChanges.insert(deletionStock);
            map.erase(codes::queueKey::stockBack.latin1());
            map.erase(codes::queueKey::unlessStatus.latin1());
            if (!_client) {
                _inFlightItem = 0;
                co_return ItemOutcome::Failed;
            }
            backend::TableQuery again = _client->from(table);
            again.update(json{{"is_deleted", true}}).eq(QStringLiteral("id"), item.recordId);
            addConditions(again, map);
            auto resend = again.execute();
            rows = co_await std::move(resend);
            if (!self)
                co_return ItemOutcome::Sent;
            resent = true;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return ItemOutcome::Failed;
        _inFlightItem = 0;
        switch (refusalOf(e)) {
        case Refusal::Unreachable:
            if (const auto *answer = dynamic_cast<const backend::BackendException *>(&e))
                _retryAfterMs = std::max(_retryAfterMs, answer->retryAfterMs().value_or(0));
            qCDebug(lcSync) << "Push of" << table << item.recordId << "could not reach the backend:" << e.what();
            co_return ItemOutcome::Unreachable;
        case Refusal::Row:
            qCDebug(lcSync) << "Push of" << table << item.recordId << "failed:" << e.what();
            co_return ItemOutcome::Failed;
        case Refusal::Rights:
            refusedForRights = QString::fromUtf8(e.what());
            break;
        }
    }
    // No row back from a change by id: the row is gone from the cloud, row
    // security hides it from this account, or the cloud holds it otherwise
    // than the change's conditions ask (another status). (An ignored
    // creation gives no row back either: the cloud has that row already.)
    const bool changedNothing = !create && rows.is_array() && rows.empty();
    if (refusedForRights || changedNothing) {
        // Trying again cannot help (for rights: a role taken away
        // meanwhile); the row here becomes what the cloud has, and the
        // stock the change put back here goes back out.
        if (refusedForRights)
            qCWarning(lcSync).noquote() << "The backend refused" << item.operation << "of" << table << item.recordId
                                        << "for lack of rights; dropped, and the row read back:" << *refusedForRights;
        else
            qCInfo(lcSync).noquote() << item.operation << "of" << table << item.recordId
                                     << "changed no row in the cloud; the row is read back";
        const QString stockToken = textAt(map, codes::queueKey::stockBack.latin1());
        _inFlightItem = item.id;
        try {
            auto drop = sync::dropRefusedChange(*_database, item.id, stockToken);
            const int taken = co_await std::move(drop);
            if (taken > 0)
                qCInfo(lcSync).noquote() << "Took back" << taken << "stock movements of the refused change";
        } catch (const std::exception &e) {
            qCWarning(lcSync) << "Dropping refused queue item" << item.id << "failed:" << e.what();
        }
        if (!self)
            co_return ItemOutcome::Sent;
        if (_inFlightItem == item.id)
            _inFlightItem = 0;
        if (!stockToken.isEmpty())
            _refusedChanges.insert(stockToken);
        auto fetch = readBack(table, item.recordId);
        co_await std::move(fetch);
        co_return ItemOutcome::Sent;
    }

    // Accepted: only now does the item leave the queue.
    auto clear = clearItem(item);
    co_await std::move(clear);
    if (!self)
        co_return ItemOutcome::Sent;
    auto mark = _markLocalAsSynced(table, item.recordId);
    co_await std::move(mark);
    if (!self)
        co_return ItemOutcome::Sent;
    if (resent) {
        // The cloud's order holds what the deletion kept out here while it
        // waited (the cancel): its echo may have come and been kept out too.
        auto fetch = readBack(table, item.recordId);
        co_await std::move(fetch);
        co_return ItemOutcome::Sent;
    }
    if (inventory && map.contains("imagePath") && map["imagePath"].is_string()) {
        db::InventoryItemsCompanion change;
        change.imagePath = std::optional<QString>(QString::fromStdString(map["imagePath"].get<std::string>()));
        try {
            const auto &items = _database->inventoryItems();
            auto update = _database->update(change, items.id.eq(item.recordId));
            co_await std::move(update);
        } catch (...) {
        }
    }
    co_return ItemOutcome::Sent;
}

// Takes the item out of the queue; it stays "in flight" until then, so an
// incoming row never lays over changes the cloud has already taken.
QCoro::Task<> SyncEngine::clearItem(db::SyncQueueData item)
{
    QPointer<SyncEngine> self(this);
    try {
        auto clear = _database->clearSyncItem(item.id);
        co_await std::move(clear);
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Clearing queue item" << item.id << "failed:" << e.what();
    }
    if (self && _inFlightItem == item.id)
        _inFlightItem = 0;
}

// Stores the row as the cloud has it now, with what is still queued here
// laid over. When the cloud shows no such row, the row here stays as it is.
// A row that cannot be read or stored now is read back at a later pass.
// False when the backend could not be asked.
QCoro::Task<bool> SyncEngine::readBack(QString table, QString id)
{
    QPointer<SyncEngine> self(this);
    if (!_client || !sync::isInboundTable(table))
        co_return true;
    const QString key = table + QLatin1Char('\n') + id;
    json rows;
    try {
        backend::TableQuery query = _client->from(table);
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        auto fetch = query.execute();
        rows = co_await std::move(fetch);
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        qCInfo(lcSync) << "Reading back" << table << id << "failed; read again at a later pass:" << e.what();
        if (!_toReadBack.contains(key))
            _toReadBack.insert(key, 0);
        co_return false;
    }
    if (!self)
        co_return false;
    if (!rows.is_array() || rows.empty()) {
        qCInfo(lcSync).noquote() << "The cloud shows no row" << id << "of" << table << "; kept as it is here";
        _toReadBack.remove(key);
        co_return true;
    }
    noteArrival(table, id);
    // The item that marked the row pending is gone: a deletion dropped
    // here no longer holds the row (one still queued does).
    auto unmark = _markLocalAsSynced(table, id);
    co_await std::move(unmark);
    if (!self)
        co_return false;
    json map;
    try {
        map = sync::convertSupabaseToLocal(rows.front(), sync::InboundDates::EpochMillis);
    } catch (const std::exception &e) {
        // Reading it again would give the same.
        qCWarning(lcSync) << "The cloud's row" << table << id << "cannot be read here:" << e.what();
        _toReadBack.remove(key);
        co_return true;
    }
    map["syncStatus"] = codes::syncStatus::synced.latin1();
    auto store = _safeUpsertLocal(table, std::move(map));
    const bool stored = co_await std::move(store);
    if (!self)
        co_return false;
    if (stored)
        _toReadBack.remove(key);
    co_return true;
}

// Reads back the incoming rows that could not be stored, until the backend
// cannot be asked.
QCoro::Task<> SyncEngine::readBackMissed()
{
    QPointer<SyncEngine> self(this);
    const QStringList keys = _toReadBack.keys();
    for (const QString &key : keys) {
        const qsizetype cut = key.indexOf(QLatin1Char('\n'));
        auto fetch = readBack(key.left(cut), key.mid(cut + 1));
        const bool asked = co_await std::move(fetch);
        if (!self || !asked)
            co_return;
    }
}

// An incoming row that could not be stored (the file locked by another
// program, say): it is read back from the cloud at the next pass, which
// comes soon even with nothing to push. A row that fails again and again
// is given up, with a warning.
void SyncEngine::missedRow(const QString &table, const QString &id)
{
    constexpr int kStoreTries = 5;
    if (id.isEmpty())
        return;
    const QString key = table + QLatin1Char('\n') + id;
    const int tries = _toReadBack.value(key, 0) + 1;
    if (tries > kStoreTries) {
        qCWarning(lcSync).noquote() << "Gave up storing the row" << id << "of" << table << "after" << kStoreTries
                                    << "tries; it comes again with its next change or the next full pull";
        _toReadBack.remove(key);
        return;
    }
    _toReadBack.insert(key, tries);
    if (!_retryTimer.isActive())
        _retryTimer.start(_options.retryFirstMs);
}

json SyncEngine::_sanitizeForSupabase(const json &payload)
{
    return sync::sanitizeForSupabase(payload);
}

json SyncEngine::_convertSupabaseToLocal(const json &row)
{
    return sync::convertSupabaseToLocal(row, sync::InboundDates::LocalText);
}

QCoro::Task<> SyncEngine::_markLocalAsSynced(QString targetTable, QString recordId)
{
    auto task = sync::markLocalAsSynced(*_database, targetTable, recordId);
    co_await std::move(task);
}

// --- inbound changes ------------------------------------------------------

void SyncEngine::_setupRealtimeListeners()
{
    const SyncSession current = session();
    if (!current.isCloud() || !_client)
        return;
    openChannels(current.businessId);
}

bool SyncEngine::channelsOpen() const
{
    return _channels.size() == sync::inboundTableNames().size()
        && std::all_of(_channels.begin(), _channels.end(), [](const auto &channel) { return !channel.isNull(); });
}

bool SyncEngine::allChannelsJoined() const
{
    return channelsOpen() && std::all_of(_channels.begin(), _channels.end(), [](const auto &channel) {
               return channel->state() == backend::RealtimeChannel::State::Joined;
           });
}

bool SyncEngine::listeningTo(const QString &businessId) const
{
    return _channelBusiness == businessId && allChannelsJoined();
}

void SyncEngine::openChannels(const QString &businessId)
{
    if (!_client)
        return;
    // Open channels stay: one opened again misses what happens until it has
    // joined once more.
    if (businessId == _channelBusiness && channelsOpen())
        return;
    _channelBusiness = businessId;
    ++_channelEpoch;
    _joins.clear();
    _awaitedJoins.clear();
    _channels.clear();
    const QString filter = QStringLiteral("business_id=eq.") + businessId;
    QPointer<SyncEngine> self(this);
    for (const QString &table : sync::inboundTableNames()) {
        const QString name = QStringLiteral("public:") + table;
        // Replaces a channel of that name (of another business).
        backend::RealtimeChannel *channel = _client->realtime().channel(name);
        backend::PostgresChangesFilter listen;
        listen.table = table;
        listen.filter = filter;
        channel->onPostgresChanges(listen, [self, table](const backend::PostgresChange &change) {
            if (self)
                self->_handleInboundChange(table, change);
        });
        connect(channel, &backend::RealtimeChannel::subscribed, this, [this, name] { channelJoined(name); });
        // A channel that joins or leaves the joined state may have missed
        // changes (a reconnect drops every joined one); the failed rejoins
        // of one that is not joined change nothing the channels heard.
        connect(channel, &backend::RealtimeChannel::stateChanged, this,
                [this, wasJoined = false](backend::RealtimeChannel::State state) mutable {
                    const bool joined = state == backend::RealtimeChannel::State::Joined;
                    if (std::exchange(wasJoined, joined) != joined)
                        ++_channelEpoch;
                });
        _channels.append(channel);
        channel->subscribe();
    }
}

void SyncEngine::channelJoined(const QString &name)
{
    ++_joins[name];
    // The realtime socket reached the backend: a push waiting for it goes.
    backendMayBeBack();
    // A join after the first one closes a gap in which changes were missed:
    // pull once the channels are back. A join that listenTo() waits for is
    // followed by its caller's pull.
    if (!_awaitedJoins.remove(name) && _joins[name] > 1)
        scheduleCatchUp();
    if (!allChannelsJoined())
        return;
    _joinWaitTimer.stop();
    _joinWaiter.complete(true);
    if (std::exchange(_pullWhenListening, false))
        scheduleCatchUp();
}

QCoro::Task<bool> SyncEngine::listenTo(QString businessId)
{
    QPointer<SyncEngine> self(this);
    openChannels(businessId);
    if (!_client || allChannelsJoined())
        co_return bool(_client);
    for (const auto &channel : std::as_const(_channels)) {
        if (channel && channel->state() != backend::RealtimeChannel::State::Joined)
            _awaitedJoins.insert(channel->name());
    }
    if (_joinWaiter.isCompleted())
        _joinWaiter = state::Completer<bool>();
    if (!_joinWaitTimer.isActive())
        _joinWaitTimer.start(_options.channelJoinWaitMs);
    const state::Completer<bool> joined = _joinWaiter;
    const bool all = co_await joined;
    if (!self)
        co_return false;
    co_return all;
}

void SyncEngine::pullWhenListening()
{
    _pullWhenListening = true;
    if (allChannelsJoined()) {
        _pullWhenListening = false;
        scheduleCatchUp();
    }
}

void SyncEngine::noteArrival(const QString &table, const QString &id)
{
    if (_isPulling && !id.isEmpty())
        _arrivedDuringPull.insert(table + QLatin1Char('\n') + id);
}

bool SyncEngine::arrivedDuringPull(const QString &table, const QString &id) const
{
    return _arrivedDuringPull.contains(table + QLatin1Char('\n') + id);
}

void SyncEngine::scheduleCatchUp()
{
    _catchUpTimer.start(_options.catchUpDelayMs);
}

QCoro::Task<> SyncEngine::_handleInboundChange(QString table, backend::PostgresChange change)
{
    QPointer<SyncEngine> self(this);
    const bool removed = change.event == backend::ChangeEvent::Delete;
    noteArrival(table, textAt(removed ? change.oldRow : change.newRow, "id"));
    try {
        if (change.event == backend::ChangeEvent::Delete) {
            const QString id = textAt(change.oldRow, "id");
            if (!id.isEmpty()) {
                auto task = _deleteLocal(table, id);
                co_await std::move(task);
            }
        } else {
            json map = sync::convertSupabaseToLocal(change.newRow, sync::InboundDates::EpochMillis);
            map["syncStatus"] = codes::syncStatus::synced.latin1();
            auto task = _safeUpsertLocal(table, std::move(map));
            co_await std::move(task);
        }
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "Dropped an incoming change of" << table << ":" << e.what();
    }
    if (!self)
        co_return;
    Q_EMIT inboundHandled(table);
}

QCoro::Task<bool> SyncEngine::_safeUpsertLocal(QString table, json map)
{
    QPointer<SyncEngine> self(this);
    const QString id = textAt(map, "id");
    QStringList missed;
    bool stored = false;
    try {
        sync::fillInboundDefaults(table, map, Clock::now());
        std::vector<json> rows;
        rows.push_back(std::move(map));
        auto task = sync::applyInboundRows(*_database, table, std::move(rows), _inFlightItem);
        const sync::ApplyResult result = co_await std::move(task);
        missed = result.failedIds;
        stored = result.failed == 0;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "An incoming row" << id << "of" << table
                                    << "could not be stored; it is read back at the next pass:" << e.what();
        missed << id;
    }
    if (!self)
        co_return false;
    for (const QString &row : std::as_const(missed))
        missedRow(table, row);
    co_return stored;
}

QCoro::Task<> SyncEngine::_deleteLocal(QString table, QString id)
{
    try {
        auto task = sync::applyInboundDelete(*_database, table, id);
        const bool changed = co_await std::move(task);
        Q_UNUSED(changed);
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Dropped an incoming delete of" << table << ":" << e.what();
    }
}

// --- the full pull --------------------------------------------------------

namespace {

// An answer that waiting does not change: a 4xx other than an expired
// session (401, or 403 for its token), a request time-out and too many
// requests. A table the backend lacks (404) or a column it refuses (400)
// stays so until the backend is changed.
bool refusedForGood(const std::exception &failure)
{
    const auto *answer = dynamic_cast<const backend::BackendException *>(&failure);
    if (!answer || answer->kind() != backend::BackendException::Kind::Http)
        return false;
    const int status = answer->httpStatus();
    if (status < 400 || status >= 500 || status == 401 || status == 408 || status == 429)
        return false;
    if (status == 403) {
        const bool token = answer->code().startsWith(QLatin1String("PGRST3"))
            || answer->message().contains(QLatin1String("jwt"), Qt::CaseInsensitive);
        return !token;
    }
    return true;
}

// No answer at all: the backend is out of reach from here.
bool wentUnanswered(const std::exception &failure)
{
    const auto *answer = dynamic_cast<const backend::BackendException *>(&failure);
    if (!answer)
        return false;
    using Kind = backend::BackendException::Kind;
    return answer->kind() == Kind::Network || answer->kind() == Kind::Timeout
        || answer->kind() == Kind::NotConfigured;
}

const QString kSettingsStep = QStringLiteral("shop_settings");
const QString kMembersStep = QStringLiteral("business_members");

// The pull ends before a request, or drops the answer that came: signed
// out, or another business's pull takes over.
struct PullStopped : std::runtime_error {
    PullStopped()
        : std::runtime_error("the pull was stopped")
    {}
};

} // namespace

bool SyncEngine::pullGoesOn(const QString &businessId) const
{
    return _client && _pullFor == businessId && _pullAccountEpoch == _accountEpoch;
}

QCoro::Task<bool> SyncEngine::pullCloudChanges(QString businessId)
{
    return pull(std::move(businessId), false);
}

QCoro::Task<bool> SyncEngine::pull(QString businessId, bool retry)
{
    QPointer<SyncEngine> self(this);
    while (_isPulling) {
        const state::Completer<bool> done = _pullDone;
        if (_pulling == businessId && _pullAccountEpoch == _accountEpoch) {
            qCDebug(lcSync) << "A pull is running already; waiting for it" << businessId;
            const bool complete = co_await done;
            co_return complete;
        }
        // Another business's pull, or one begun under an account that has
        // left since, stops at its next request (its answers thrown away);
        // this one follows, whole, with nothing of it.
        _pullFor = businessId;
        co_await done;
        if (!self)
            co_return false;
    }
    // Another business's back-off and warnings are not this one's.
    if (_retriesFor != businessId) {
        _retriesFor = businessId;
        _pullBackoffMs = 0;
        _refusedSteps.clear();
    }
    _isPulling = true;
    _pulling = businessId;
    _pullFor = businessId;
    _pullDone = state::Completer<bool>();
    _pullAgain = false;
    _pullRetryTimer.stop();  // this pull stands for the one it waited to make
    _pullRetryDue = false;
    _arrivedDuringPull.clear();
    // A retry reads only what the attempt before it left while nothing the
    // channels report changed since that attempt began (no channel joined
    // or left, no network change): over channels that stayed joined, which
    // brought every change of the rest; or after an attempt that read
    // everything but the steps refused for good, with or without channels.
    // Anything else reads everything.
    std::optional<QSet<QString>> only;
    bool onlyNeededChannels = false;
    if (retry && _pullPlan && _pullPlan->business == businessId && _pullPlan->channelEpoch == _channelEpoch
        && (!_pullPlan->needsChannels || listeningTo(businessId))) {
        only = _pullPlan->unfinished;
        onlyNeededChannels = _pullPlan->needsChannels;
    }
    _pullPlan.reset();
    const bool listening = listeningTo(businessId);
    const quint64 epoch = _channelEpoch;
    _pullAccountEpoch = _accountEpoch;
    qCDebug(lcSync) << "Pulling business" << businessId << (only ? "(what the last attempt left)" : "");

    PullAttempt attempt;
    // Signed out already: there is nobody's data to read.
    const bool signedIn = _client && _client->auth().currentSession();
    if (signedIn) {
        auto run = runPull(businessId, only);
        attempt = co_await std::move(run);
        if (!self)
            co_return false;
    } else {
        attempt.stopped = true;
    }
    const bool complete = !attempt.stopped && attempt.unfinished.isEmpty();
    // Whatever stopped it (an error answer, a dropped connection, a time
    // limit, the file busy here), a pull that did not complete is made
    // again: the reconnect or sign-in that started it has happened already,
    // and the rows it missed come by no other way. It is owed to the
    // business signed in, or to the one a running sign-in pulled for, while
    // the account it began under is still signed in.
    const SyncSession now = session();
    const bool owed = signedIn && _pullFor == businessId && _pullAccountEpoch == _accountEpoch
        && (now.isCloud() ? now.businessId == businessId : now.signingIn);
    if (complete) {
        _pullBackoffMs = 0;
        _pullRetryTimer.stop();
    } else if (owed && !_pullAgain) {
        const bool heard = listening && epoch == _channelEpoch && listeningTo(businessId);
        const bool restRead = !attempt.stopped || (only && !onlyNeededChannels);
        if (heard || restRead) {
            const QSet<QString> left(attempt.unfinished.begin(), attempt.unfinished.end());
            _pullPlan = PullPlan{businessId, epoch, left, !restRead};
        }
        schedulePullRetry(!attempt.stopped, attempt.retryAfterMs);
    }
    _isPulling = false;
    _pulling.clear();
    if (!complete && !owed && _pullFor == businessId)
        dropPullRetry();  // signed out meanwhile
    _arrivedDuringPull.clear();
    _pullDone.complete(complete);
    Q_EMIT pullFinished(complete);
    if (std::exchange(_pullAgain, false)) {
        const SyncSession current = session();
        if (current.isCloud())
            QTimer::singleShot(0, this, [this, business = current.businessId] { startPull(business); });
        else if (current.signingIn && _pullFor == businessId)
            pullOnceSignedIn();
    }
    co_return complete;
}

// One read of a pull: asked only while the pull goes on, and an answer (or
// failure) that comes after a sign-out or another business's pull is not the
// pull's. It ends the pull (PullStopped) once the engine is gone, so its
// callers need no guard of their own after it.
QCoro::Task<json> SyncEngine::pullRead(QString businessId, QString what, backend::TableQuery query)
{
    if (!pullGoesOn(businessId))
        throw PullStopped();
    QPointer<SyncEngine> self(this);
    _pullAsking = what;
    auto run = query.execute();
    json rows;
    std::exception_ptr failure;
    try {
        rows = co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !pullGoesOn(businessId))
        throw PullStopped();
    if (failure)
        std::rethrow_exception(failure);
    co_return rows;
}

QCoro::Task<json> SyncEngine::fetchPage(QString table, QString columns, QString businessId, QString keyColumn,
                                        QString after, int limit)
{
    if (!_client)
        throw backend::BackendException::notConfigured();
    backend::TableQuery query = _client->from(table);
    query.select(columns).eq(QStringLiteral("business_id"), businessId);
    if (!after.isEmpty())
        query.gt(keyColumn, after);
    query.order(keyColumn).limit(limit);
    auto read = pullRead(businessId, table, std::move(query));
    const json rows = co_await std::move(read);
    if (!rows.is_array())
        throw backend::BackendException(backend::BackendException::Kind::InvalidReply,
                                        backend::BackendException::Service::Rest, {},
                                        QStringLiteral("The rows of %1 are not a JSON list").arg(table));
    co_return rows;
}

// Shop settings, members and profiles, then the tables in an order that
// brings an order before its lines and payments. A failure that waiting may
// mend stops the attempt; a table refused for good is passed by, and named
// once.
QCoro::Task<SyncEngine::PullAttempt> SyncEngine::runPull(QString businessId, std::optional<QSet<QString>> only)
{
    QPointer<SyncEngine> self(this);
    PullAttempt attempt;
    QStringList steps{kSettingsStep, kMembersStep};
    steps << sync::pullTableNames();
    // Members and profiles have no channel: every attempt reads them.
    const auto planned = [&only](const QString &step) {
        return !only || step == kMembersStep || only->contains(step);
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        if (!planned(step))
            continue;
        std::exception_ptr failure;
        bool stopped = !pullGoesOn(businessId);
        if (!stopped) {
            try {
                auto task = pullStep(step, businessId);
                co_await std::move(task);
            } catch (const PullStopped &) {
                stopped = true;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return attempt;
        }
        if (stopped) {
            // Signed out, or another business signs in (its pull comes next).
            qCDebug(lcSync) << "The pull of business" << businessId << "stops before" << step;
            attempt.stopped = true;
            for (qsizetype j = i; j < steps.size(); ++j) {
                if (planned(steps.at(j)))
                    attempt.unfinished << steps.at(j);
            }
            co_return attempt;
        }
        if (!failure) {
            _refusedSteps.remove(step);
            Q_EMIT pullStepEnded(businessId, step, PullStepEnd::Stored);
            if (!self)
                co_return attempt;
            continue;
        }
        QString what = QStringLiteral("an unknown failure");
        bool forGood = false;
        bool unanswered = false;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
            forGood = refusedForGood(e);
            unanswered = wentUnanswered(e);
            if (const auto *answer = dynamic_cast<const backend::BackendException *>(&e))
                attempt.retryAfterMs = std::max(attempt.retryAfterMs, answer->retryAfterMs().value_or(0));
        } catch (...) {
        }
        attempt.unfinished << step;
        Q_EMIT pullStepEnded(businessId, step,
                             forGood      ? PullStepEnd::RefusedForGood
                             : unanswered ? PullStepEnd::Unanswered
                                          : PullStepEnd::Failed);
        if (!self)
            co_return attempt;
        if (forGood) {
            if (!_refusedSteps.contains(step)) {
                _refusedSteps.insert(step);
                qCWarning(lcSync).noquote() << "The backend refuses the rows of" << _pullAsking << "(" + what + ");"
                                            << "the pull goes on without them and asks again every"
                                            << QString::number(_options.retryMaxMs / 1000.0) << "s";
            }
            continue;
        }
        qCWarning(lcSync).noquote() << QStringLiteral("❌❌❌ DIAGNOSTIC FATAL ERROR pulling cloud changes: ") + what;
        qCWarning(lcSync).noquote() << "while pulling" << _pullAsking << "of business" << businessId;
        attempt.stopped = true;
        for (qsizetype j = i + 1; j < steps.size(); ++j) {
            if (planned(steps.at(j)))
                attempt.unfinished << steps.at(j);
        }
        break;
    }
    co_return attempt;
}

QCoro::Task<> SyncEngine::pullStep(QString step, QString businessId)
{
    if (step == kSettingsStep) {
        auto settings = pullSettings(businessId);
        co_await std::move(settings);
    } else if (step == kMembersStep) {
        auto members = pullMembers(businessId);
        co_await std::move(members);
    } else {
        auto table = pullTable(step, businessId);
        co_await std::move(table);
    }
}

// Shop settings: one row at most.
QCoro::Task<> SyncEngine::pullSettings(QString businessId)
{
    auto fetch = fetchPage(kSettingsStep, QStringLiteral("*"), businessId, QStringLiteral("id"), QString(), 1);
    const json rows = co_await std::move(fetch);
    if (rows.empty() || arrivedDuringPull(kSettingsStep, textAt(rows.front(), "id")))
        co_return;
    try {
        json map = sync::convertSupabaseToLocal(rows.front(), sync::InboundDates::EpochMillis);
        map["syncStatus"] = codes::syncStatus::synced.latin1();
        auto store = _safeUpsertLocal(kSettingsStep, std::move(map));
        co_await std::move(store);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Skipped the pulled shop settings:" << e.what();
    }
}

QCoro::Task<> SyncEngine::pullMembers(QString businessId)
{
    const QString key = QStringLiteral("user_id");
    std::vector<json> members;
    QString after;
    for (;;) {
        auto fetch = fetchPage(QStringLiteral("business_members"), QStringLiteral("user_id,role,branch_id"),
                               businessId, key, after, _options.pageSize);
        const json page = co_await std::move(fetch);
        if (page.empty())
            break;
        for (const json &member : page)
            members.push_back(member);
        const QString last = textAt(page.back(), "user_id");
        if (last.isEmpty() || last == after)
            break;
        after = last;
    }
    if (members.empty())
        co_return;

    QStringList ids;
    for (const json &member : members) {
        const QString id = textAt(member, "user_id");
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    QHash<QString, json> profiles;
    for (qsizetype start = 0; start < ids.size(); start += _options.profileChunk) {
        const QStringList chunk = ids.mid(start, _options.profileChunk);
        backend::TableQuery query = _client->from(QStringLiteral("profiles"));
        query.select(QStringLiteral("id, full_name, email")).in(QStringLiteral("id"), chunk);
        auto read = pullRead(businessId, QStringLiteral("profiles"), std::move(query));
        const json rows = co_await std::move(read);
        if (rows.is_array()) {
            for (const json &profile : rows) {
                const QString id = textAt(profile, "id");
                if (!id.isEmpty() && !profiles.contains(id))
                    profiles.insert(id, profile);
            }
        }
    }

    std::vector<sync::MemberUser> users;
    for (const json &member : members) {
        sync::MemberUser user;
        user.id = textAt(member, "user_id");
        if (user.id.isEmpty())
            continue;
        const json profile = profiles.value(user.id, json::object());
        user.fullName = textAt(profile, "full_name");
        if (user.fullName.isEmpty())
            user.fullName = QStringLiteral("Unknown User");
        user.email = textAt(profile, "email");
        if (user.email.isEmpty())
            user.email = user.id + QStringLiteral("@no-profile.invalid");  // one per member, so two never collide
        user.role = textAt(member, "role");
        if (user.role.isEmpty())
            user.role = enumName(UserRole::staff);
        users.push_back(std::move(user));
    }
    auto store = sync::storeMembers(*_database, businessId, std::move(users), Clock::now());
    co_await std::move(store);
}

QCoro::Task<> SyncEngine::pullTable(QString table, QString businessId)
{
    QPointer<SyncEngine> self(this);
    const QDateTime now = Clock::now();
    QString after;
    for (;;) {
        // Keyset pages: rows inserted meanwhile cannot shift a page boundary.
        auto fetch = fetchPage(table, QStringLiteral("*"), businessId, QStringLiteral("id"), after, _options.pageSize);
        json page = co_await std::move(fetch);
        if (page.empty())
            break;
        const QString last = textAt(page.back(), "id");
        if (!_arrivedDuringPull.isEmpty()) {
            json kept = json::array();
            for (json &row : page) {
                if (!arrivedDuringPull(table, textAt(row, "id")))
                    kept.push_back(std::move(row));
            }
            page = std::move(kept);
        }
        auto store = sync::storePulledRows(*_database, table, std::move(page), now, _inFlightItem);
        const sync::ApplyResult result = co_await std::move(store);
        qCDebug(lcSync) << "Pulled" << table << "page:" << result.stored << "stored," << result.kept << "kept,"
                        << result.failed << "failed";
        if (!self)
            co_return;
        for (const QString &id : result.failedIds)
            missedRow(table, id);
        if (last.isEmpty() || last == after)
            break;
        after = last;
    }
}

} // namespace qv
