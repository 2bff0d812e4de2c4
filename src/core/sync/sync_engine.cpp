#include "core/sync/sync_engine.h"

#include "core/backend/realtime_client.h"
#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/backend/supabase_client.h"
#include "core/constants/codes.h"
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
    });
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
    connect(_syncTimer, &QTimer::timeout, this, &SyncEngine::startPush);
    _syncTimer->start();

    _connectivitySubscription =
        connect(_connectivity.get(), &sync::ConnectivityMonitor::changed, this, [this](sync::ConnectivityResult result) {
            if (result == sync::ConnectivityResult::None)
                return;
            startPush();
            const SyncSession current = session();
            if (current.isCloud())
                startPull(current.businessId);
        });

    _setupRealtimeListeners();
    Q_EMIT started();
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

void SyncEngine::startPull(const QString &businessId)
{
    if (_isPulling) {
        // The running pull may have read some tables before the gap closed.
        _pullAgain = true;
        return;
    }
    pullCloudChanges(businessId);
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
            if (count > 0) {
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

QCoro::Task<> SyncEngine::processOutboundSync()
{
    const SyncSession current = session();
    if (_isSyncing || !sessionAllowsPush(current))
        co_return;
    _isSyncing = true;
    _pushAgain = false;
    const QString businessId = current.businessId;
    QPointer<SyncEngine> self(this);

    std::vector<db::SyncQueueData> items;
    try {
        auto task = _database->getPendingSyncItems();
        items = co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Reading the queue failed:" << e.what();
    }
    if (!self)
        co_return;
    _runMaxId = maxQueueId(items);

    // Rows with an item that stayed: their later items wait behind it, or a
    // retried older copy of the row would overwrite the newer one sent.
    QSet<QString> held;
    for (const db::SyncQueueData &item : items) {
        // The business is fixed for the run; a change of account ends it.
        const SyncSession now = session();
        if (now.businessId != businessId || !sessionAllowsPush(now))
            break;
        const QString row = item.targetTable + QLatin1Char('\n') + item.recordId;
        if (held.contains(row))
            continue;
        auto task = pushItem(item, businessId);
        const ItemOutcome outcome = co_await std::move(task);
        if (!self)
            co_return;
        if (outcome != ItemOutcome::Sent)
            held.insert(row);
    }

    _isSyncing = false;
    _runMaxId = 0;
    Q_EMIT pushFinished();
    if (std::exchange(_pushAgain, false))
        QTimer::singleShot(0, this, &SyncEngine::startPush);
}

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
                    if (!self || !_client)
                        co_return ItemOutcome::Failed;
                    map["imagePath"] = bucket.publicUrl(objectPath).toStdString();
                }
            }
        }

        if (!_client)
            co_return ItemOutcome::Failed;
        backend::TableQuery query = _client->from(table);
        if (item.operation == codes::syncOperation::remove) {
            if (sync::isSoftDeleteTable(table))
                query.update(json{{"is_deleted", true}}).eq(QStringLiteral("id"), item.recordId);
            else
                query.remove().eq(QStringLiteral("id"), item.recordId);
        } else {
            // The cloud keeps the number an order was created with. A change
            // made here may be of another computer's order that is stored
            // under the next free number here (its own was taken).
            if (table == QLatin1String("orders") && item.operation != codes::syncOperation::create) {
                map.erase("orderNumber");
                map.erase("order_number");
            }
            query.upsert(_sanitizeForSupabase(map));
        }
        auto send = query.execute();
        co_await std::move(send);
        if (!self)
            co_return ItemOutcome::Sent;
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Push of" << table << item.recordId << "failed:" << e.what();
        co_return ItemOutcome::Failed;
    }

    // Accepted: only now does the item leave the queue.
    try {
        auto clear = _database->clearSyncItem(item.id);
        co_await std::move(clear);
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Clearing queue item" << item.id << "failed:" << e.what();
        co_return ItemOutcome::Sent;
    }
    if (!self)
        co_return ItemOutcome::Sent;
    auto mark = _markLocalAsSynced(table, item.recordId);
    co_await std::move(mark);
    if (!self)
        co_return ItemOutcome::Sent;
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

void SyncEngine::openChannels(const QString &businessId)
{
    if (!_client)
        return;
    // Open channels stay: one opened again misses what happens until it has
    // joined once more.
    if (businessId == _channelBusiness && channelsOpen())
        return;
    _channelBusiness = businessId;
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
        _channels.append(channel);
        channel->subscribe();
    }
}

void SyncEngine::channelJoined(const QString &name)
{
    ++_joins[name];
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
        qCDebug(lcSync) << "Dropped an incoming change of" << table << ":" << e.what();
    }
    if (!self)
        co_return;
    _invalidateProviders(table);
    Q_EMIT inboundHandled(table);
}

QCoro::Task<> SyncEngine::_safeUpsertLocal(QString table, json map)
{
    try {
        sync::fillInboundDefaults(table, map, Clock::now());
        std::vector<json> rows;
        rows.push_back(std::move(map));
        auto task = sync::applyInboundRows(*_database, table, std::move(rows));
        const sync::ApplyResult result = co_await std::move(task);
        Q_UNUSED(result);
    } catch (const std::exception &e) {
        qCDebug(lcSync) << "Dropped an incoming row of" << table << ":" << e.what();
    }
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

void SyncEngine::_invalidateProviders(const QString &table)
{
    Q_EMIT tablesChanged(table);
}

// --- the full pull --------------------------------------------------------

QCoro::Task<> SyncEngine::pullCloudChanges(QString businessId)
{
    if (_isPulling) {
        qCDebug(lcSync) << "A pull is running already; not pulling" << businessId;
        co_return;
    }
    _isPulling = true;
    _pullAgain = false;
    _arrivedDuringPull.clear();
    qCDebug(lcSync) << "Pulling business" << businessId;
    QPointer<SyncEngine> self(this);
    bool complete = false;
    try {
        auto task = runPull(businessId);
        co_await std::move(task);
        complete = true;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << QStringLiteral("❌❌❌ DIAGNOSTIC FATAL ERROR pulling cloud changes: ")
                                           + QString::fromUtf8(e.what());
        qCWarning(lcSync).noquote() << "while pulling business" << businessId;
    }
    if (!self)
        co_return;
    if (complete)
        _invalidateProviders(QStringLiteral("all"));
    _isPulling = false;
    _arrivedDuringPull.clear();
    Q_EMIT pullFinished(complete);
    if (std::exchange(_pullAgain, false)) {
        const SyncSession current = session();
        if (current.isCloud())
            QTimer::singleShot(0, this, [this, business = current.businessId] { startPull(business); });
    }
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
    auto run = query.execute();
    json rows = co_await std::move(run);
    if (!rows.is_array())
        throw backend::BackendException(backend::BackendException::Kind::InvalidReply,
                                        backend::BackendException::Service::Rest, {},
                                        QStringLiteral("The rows of %1 are not a JSON list").arg(table));
    co_return rows;
}

QCoro::Task<> SyncEngine::runPull(QString businessId)
{
    QPointer<SyncEngine> self(this);

    // Shop settings: one row at most.
    {
        auto fetch = fetchPage(QStringLiteral("shop_settings"), QStringLiteral("*"), businessId, QStringLiteral("id"),
                               QString(), 1);
        const json rows = co_await std::move(fetch);
        if (!self)
            co_return;
        if (!rows.empty() && !arrivedDuringPull(QStringLiteral("shop_settings"), textAt(rows.front(), "id"))) {
            try {
                json map = sync::convertSupabaseToLocal(rows.front(), sync::InboundDates::EpochMillis);
                map["syncStatus"] = codes::syncStatus::synced.latin1();
                auto store = _safeUpsertLocal(QStringLiteral("shop_settings"), std::move(map));
                co_await std::move(store);
            } catch (const std::exception &e) {
                qCWarning(lcSync).noquote() << "Skipped the pulled shop settings:" << e.what();
            }
            if (!self)
                co_return;
        }
    }

    auto members = pullMembers(businessId);
    co_await std::move(members);
    if (!self)
        co_return;

    for (const QString &table : sync::pullTableNames()) {
        auto pull = pullTable(table, businessId);
        co_await std::move(pull);
        if (!self)
            co_return;
    }
}

QCoro::Task<> SyncEngine::pullMembers(QString businessId)
{
    QPointer<SyncEngine> self(this);
    const QString key = QStringLiteral("user_id");
    std::vector<json> members;
    QString after;
    for (;;) {
        auto fetch = fetchPage(QStringLiteral("business_members"), QStringLiteral("user_id,role,branch_id"),
                               businessId, key, after, _options.pageSize);
        const json page = co_await std::move(fetch);
        if (!self)
            co_return;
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
        auto fetch = query.execute();
        const json rows = co_await std::move(fetch);
        if (!self)
            co_return;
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
        if (!self)
            co_return;
        if (page.empty())
            break;
        const QString last = textAt(page.back(), "id");
        std::vector<json> rows;
        rows.reserve(page.size());
        for (json &row : page) {
            if (arrivedDuringPull(table, textAt(row, "id")))
                continue;
            try {
                json map = sync::convertSupabaseToLocal(row, sync::InboundDates::EpochMillis);
                map["syncStatus"] = codes::syncStatus::synced.latin1();
                sync::fillInboundDefaults(table, map, now);
                rows.push_back(std::move(map));
            } catch (const std::exception &e) {
                qCWarning(lcSync).noquote() << "Skipped a pulled row of" << table << textAt(row, "id") << "-"
                                            << e.what();
            }
        }
        auto store = sync::applyInboundRows(*_database, table, std::move(rows));
        const sync::ApplyResult result = co_await std::move(store);
        qCDebug(lcSync) << "Pulled" << table << "page:" << result.stored << "stored," << result.kept << "kept,"
                        << result.failed << "failed";
        if (!self)
            co_return;
        if (last.isEmpty() || last == after)
            break;
        after = last;
    }
}

} // namespace qv
