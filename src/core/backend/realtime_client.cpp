/*
 * Keeps subscriptions to database changes over one lazily made web socket, exchanging messages
 * made of topic, event, payload and ref. RealtimeClient owns the socket, the heartbeat and
 * reconnect timers, and the channel list. Each RealtimeChannel holds its bindings, its join ref
 * and its own join and rejoin timers. Subscribing either joins at once or opens the socket, after
 * which onConnected joins every wanted channel. Replies and system messages move a channel from
 * Joining to Joined or Errored, with back-off rejoins, and change messages reach only joined
 * channels, whose matching callbacks receive a PostgresChange.
 */
#include "core/backend/realtime_client.h"
#include "core/backend/json_reader.h"

#include "core/backend/supabase_client.h"

#include <QLoggingCategory>
#include <QNetworkRequest>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRealtime, "qv.backend.realtime", QtInfoMsg)

namespace qv::backend {

namespace {
using json = nlohmann::ordered_json;

// Any other non-null value comes back as its JSON text, so a numeric ref 7 reads as "7" and
// compares equal to string refs.
QString textOf(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Unknown event names give nothing, and deliver then drops the message.
std::optional<ChangeEvent> eventFrom(const QString &type)
{
    if (type == QLatin1String("INSERT"))
        return ChangeEvent::Insert;
    if (type == QLatin1String("UPDATE"))
        return ChangeEvent::Update;
    if (type == QLatin1String("DELETE"))
        return ChangeEvent::Delete;
    return std::nullopt;
}

// The first key wins, so "record" is preferred over "new"; if neither holds an object, the result
// is an empty object.
json objectOr(const json &data, const char *first, const char *second)
{
    for (const char *key : {first, second}) {
        const auto it = data.find(key);
        if (it != data.end() && it->is_object())
            return *it;
    }
    return json::object();
}
} // namespace

// --- RealtimeChannel -------------------------------------------------------

RealtimeChannel::RealtimeChannel(RealtimeClient *client, QString name)
    : QObject(client)
    , _client(client)
    , _name(std::move(name))
{
    _joinTimer.setSingleShot(true);
    _rejoinTimer.setSingleShot(true);
    // Acts only if the channel is still Joining, since a reply or an unsubscribe in between has
    // moved the state on. Clearing the join ref makes a late reply to this join be ignored.
    connect(&_joinTimer, &QTimer::timeout, this, [this] {
        if (_state != State::Joining)
            return;
        qCInfo(lcRealtime) << "Join of" << _name << "timed out";
        _joinRef.clear();
        setState(State::Errored);
        scheduleRejoin();
    });
    connect(&_rejoinTimer, &QTimer::timeout, this, [this] {
        // Checked again when the timer fires, because the channel may have been unsubscribed or
        // joined meanwhile. A dropped socket leaves the rejoin to onConnected.
        if (_wanted && _client->isConnected() && _state != State::Joined && _state != State::Joining)
            _client->join(this);
    });
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(const PostgresChangesFilter &filter,
                                                    std::function<void(const PostgresChange &)> callback)
{
    // Bindings added after a join take effect only at the next join, since joinPayload reads them
    // then. A serverId of -1 means no server id yet.
    _bindings.push_back(Binding{filter, std::move(callback), -1});
    return *this;
}

void RealtimeChannel::subscribe()
{
    // Resets the back-off and the failed-changes flag, so a fresh subscribe starts anew.
    _wanted = true;
    _rejoinAttempts = 0;
    _changesFailing = false;
    if (_state == State::Joined || _state == State::Joining)
        return;
    // When the socket is not connected, opening it is enough, because onConnected joins every
    // wanted channel.
    if (_client->isConnected())
        _client->join(this);
    else
        _client->connectSocket();
}

void RealtimeChannel::unsubscribe()
{
    _wanted = false;
    _rejoinTimer.stop();
    _joinTimer.stop();
    // A leave is sent only for a live join, but the state becomes Closed either way.
    if (_state == State::Joined || _state == State::Joining)
        _client->leave(this);
    _joinRef.clear();
    setState(State::Closed);
}

void RealtimeChannel::setState(State state)
{
    // Emits only on a real change, so repeated Errored settings signal once.
    if (_state == state)
        return;
    _state = state;
    Q_EMIT stateChanged(state);
}

json RealtimeChannel::joinPayload(const QString &token) const
{
    json changes = json::array();
    for (const Binding &binding : _bindings) {
        json entry{{"event", binding.filter.event.toStdString()},
                   {"schema", binding.filter.schema.toStdString()},
                   {"table", binding.filter.table.toStdString()}};
        // The "filter" key is left out entirely when the filter is empty.
        if (!binding.filter.filter.isEmpty())
            entry["filter"] = binding.filter.filter.toStdString();
        changes.push_back(std::move(entry));
    }
    // Broadcast, presence and private are fixed values; only the postgres_changes list and the
    // access token vary.
    return json{{"config",
                 {{"broadcast", {{"ack", false}, {"self", false}}},
                  {"presence", {{"key", ""}}},
                  {"postgres_changes", std::move(changes)},
                  {"private", false}}},
                {"access_token", token.toStdString()}};
}

void RealtimeChannel::scheduleRejoin()
{
    if (!_wanted)
        return;
    // The attempt count climbs with each failure. With the default delays {1000, 2000, 5000,
    // 10000}, the fourth and every later rejoin waits 10000 ms.
    _rejoinTimer.start(_client->backoffMs(_rejoinAttempts++));
}

void RealtimeChannel::joined()
{
    _joinTimer.stop();
    _rejoinAttempts = 0;
    setState(State::Joined);
    Q_EMIT subscribed();
}

void RealtimeChannel::deliver(const json &payload)
{
    const auto dataIt = payload.find("data");
    // A payload without a data object, or with an event other than INSERT, UPDATE or DELETE, is
    // dropped silently.
    if (dataIt == payload.end() || !dataIt->is_object())
        return;
    const json &data = *dataIt;
    QString type = textOf(data, "type");
    if (type.isEmpty())
        type = textOf(data, "eventType");
    const auto event = eventFrom(type);
    if (!event)
        return;

    PostgresChange change;
    change.event = *event;
    change.schema = textOf(data, "schema");
    change.table = textOf(data, "table");
    change.commitTimestamp = textOf(data, "commit_timestamp");
    change.newRow = objectOr(data, "record", "new");
    change.oldRow = objectOr(data, "old_record", "old");

    std::vector<qint64> ids;
    const auto idsIt = payload.find("ids");
    if (idsIt != payload.end() && idsIt->is_array()) {
        for (const auto &id : *idsIt) {
            if (id.is_number_integer())
                ids.push_back(id.get<qint64>());
        }
    }
    // Copy: a callback may add listeners or drop the channel.
    const std::vector<Binding> bindings = _bindings;
    for (const Binding &binding : bindings) {
        bool matches;
        // When the message carries ids and the binding has a server id, the binding matches by id.
        // Otherwise it matches by table and event, with "*" matching any event. For example, ids
        // [3] match a binding with serverId 3 whatever its table.
        if (!ids.empty() && binding.serverId >= 0)
            matches = std::find(ids.begin(), ids.end(), binding.serverId) != ids.end();
        else
            matches = binding.filter.table == change.table
                && (binding.filter.event == QLatin1String("*") || binding.filter.event == type);
        if (matches && binding.callback)
            binding.callback(change);
    }
}

// --- RealtimeClient --------------------------------------------------------

RealtimeClient::RealtimeClient(SupabaseClient *client)
    : QObject(nullptr)
    , _client(client)
{
    _heartbeatTimer.setSingleShot(false);
    _reconnectTimer.setSingleShot(true);
    connect(&_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::onHeartbeat);
    connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        if (_wantConnected)
            connectSocket();
    });
}

RealtimeClient::~RealtimeClient()
{
    _wantConnected = false;
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

QWebSocket &RealtimeClient::socket()
{
    if (_socket)
        return *_socket;
    // Made at the first connection: a web socket loads the TLS backend and
    // its certificates when it is made, which a program that never goes
    // online (or not yet, at its start) has no need of.
    _socket = std::make_unique<QWebSocket>();
    connect(_socket.get(), &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(_socket.get(), &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeClient::onMessage);
    connect(_socket.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        // A failed open ends here without ever connecting.
        if (state == QAbstractSocket::UnconnectedState && _opening) {
            _opening = false;
            qCInfo(lcRealtime) << "Realtime socket could not connect:" << _socket->errorString();
            scheduleReconnect();
        }
    });
    return *_socket;
}

RealtimeChannel *RealtimeClient::channel(const QString &name)
{
    // A name already in use is replaced: the old channel is unsubscribed and scheduled for
    // deletion, and the caller gets a new channel with no bindings.
    if (RealtimeChannel *existing = findChannel(name))
        removeChannel(existing);
    auto *created = new RealtimeChannel(this, name);
    _channels.append(created);
    return created;
}

RealtimeChannel *RealtimeClient::findChannel(const QString &name) const
{
    for (const auto &channel : _channels) {
        if (channel && channel->name() == name)
            return channel;
    }
    return nullptr;
}

QList<RealtimeChannel *> RealtimeClient::channels() const
{
    QList<RealtimeChannel *> list;
    for (const auto &channel : _channels) {
        if (channel)
            list << channel;
    }
    return list;
}

void RealtimeClient::removeChannel(RealtimeChannel *channel)
{
    if (!channel)
        return;
    channel->unsubscribe();
    _channels.removeAll(channel);
    // deleteLater defers destruction to the event loop, so a call made from within the channel's
    // own callback does not destroy it mid-call.
    channel->deleteLater();
}

void RealtimeClient::removeAllChannels()
{
    // Iterates over a copy, because removeChannel edits _channels.
    const auto list = channels();
    for (RealtimeChannel *channel : list)
        removeChannel(channel);
}

bool RealtimeClient::isConnected() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

void RealtimeClient::connectSocket()
{
    // Set before the checks, so scheduleReconnect keeps retrying after a failed open.
    _wantConnected = true;
    if (!_client || !_client->isConfigured()) {
        qCInfo(lcRealtime) << "Realtime is off: the backend is not configured";
        return;
    }
    // Only an idle socket is opened; an open in progress or a live connection makes this call do
    // nothing. Calling socket() here creates the web socket on first use.
    if (_opening || socket().state() != QAbstractSocket::UnconnectedState)
        return;
    QUrl url = _client->endpoint(QStringLiteral("/realtime/v1/websocket"));
    // https maps to wss and anything else to ws, and the key is percent-encoded into the apikey
    // query.
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setQuery(QStringLiteral("apikey=") + QString::fromLatin1(QUrl::toPercentEncoding(_client->config().anonKey))
                     + QStringLiteral("&vsn=1.0.0"),
                 QUrl::StrictMode);
    _opening = true;
    // _opening marks an open in progress, so the stateChanged handler can tell a failed open apart
    // from a later drop.
    _socket->open(QNetworkRequest(url));
}

QString RealtimeClient::nextRef()
{
    return QString::number(++_ref);
}

void RealtimeClient::send(const json &message)
{
    // Messages sent while not connected are dropped, not queued.
    if (isConnected())
        _socket->sendTextMessage(QString::fromStdString(message.dump()));
}

int RealtimeClient::backoffMs(int attempt) const
{
    // With no client or an empty delay list, the wait is 10000 ms. Attempts beyond the list reuse
    // its last entry, so attempt 7 with four delays gets the fourth.
    const QList<int> &delays = _client ? _client->config().realtimeReconnectDelaysMs : QList<int>{};
    if (delays.isEmpty())
        return 10000;
    return delays.at(std::clamp(attempt, 0, int(delays.size()) - 1));
}

QCoro::Task<QString> RealtimeClient::currentToken()
{
    if (!_client)
        co_return QString();
    try {
        // An empty user token or an auth failure falls back to the anonymous key below.
        const QString token = co_await _client->auth().accessTokenForRequest();
        if (!token.isEmpty())
            co_return token;
    } catch (const BackendException &e) {
        qCInfo(lcRealtime) << "Joining without a user token:" << e.message();
    }
    co_return _client ? _client->config().anonKey : QString();
}

void RealtimeClient::join(RealtimeChannel *channel)
{
    if (!channel)
        return;
    // Clearing the ref first means replies to any earlier join no longer match this channel.
    channel->_joinRef.clear();
    channel->_joinAnswered = false;
    channel->setState(RealtimeChannel::State::Joining);
    // Fetching the token may suspend, so the join goes on asynchronously, and the QPointer notices
    // if the channel is deleted meanwhile.
    joinAsync(QPointer<RealtimeChannel>(channel));
}

QCoro::Task<> RealtimeClient::joinAsync(QPointer<RealtimeChannel> channel)
{
    QPointer<RealtimeClient> self(this);
    const QString token = co_await currentToken();
    // While the token was awaited, the client or channel may have gone, been unsubscribed or moved
    // past Joining; each of these ends the join quietly.
    if (!self || !channel || !channel->_wanted || channel->_state != RealtimeChannel::State::Joining)
        co_return;
    // A socket lost during the wait leaves the channel Errored, and onConnected rejoins it later.
    if (!isConnected()) {
        channel->setState(RealtimeChannel::State::Errored);
        co_return;
    }
    const QString ref = nextRef();
    channel->_joinRef = ref;
    // ref and join_ref carry the same new number, which later replies and system messages are
    // matched against.
    send(json{{"topic", channel->topic().toStdString()},
              {"event", "phx_join"},
              {"payload", channel->joinPayload(token)},
              {"ref", ref.toStdString()},
              {"join_ref", ref.toStdString()}});
    // The join timer starts only once the join has actually been sent.
    channel->_joinTimer.start(_client->config().realtimeJoinTimeoutMs);
}

void RealtimeClient::leave(RealtimeChannel *channel)
{
    // Without a join ref, the server has no join to leave.
    if (!isConnected() || channel->_joinRef.isEmpty())
        return;
    send(json{{"topic", channel->topic().toStdString()},
              {"event", "phx_leave"},
              {"payload", json::object()},
              {"ref", nextRef().toStdString()},
              {"join_ref", channel->_joinRef.toStdString()}});
}

void RealtimeClient::pushAccessToken()
{
    if (!isConnected())
        return;
    const auto list = channels();
    for (RealtimeChannel *channel : list) {
        if (!channel->_wanted)
            continue;
        // A wanted channel stuck in Errored is joined at once with the new token instead of
        // waiting out its back-off.
        if (channel->state() == RealtimeChannel::State::Errored) {
            channel->_rejoinTimer.stop();
            join(channel);
        }
    }
    // Joined channels get the new token in place.
    [](QPointer<RealtimeClient> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        // The token fetch may suspend, and the client can be destroyed meanwhile, hence the second
        // check of self.
        const QString token = co_await self->currentToken();
        if (!self)
            co_return;
        for (RealtimeChannel *channel : self->channels()) {
            if (channel->state() != RealtimeChannel::State::Joined)
                continue;
            // Each joined channel gets an access_token message tagged with its current join ref.
            self->send(json{{"topic", channel->topic().toStdString()},
                            {"event", "access_token"},
                            {"payload", {{"access_token", token.toStdString()}}},
                            {"ref", self->nextRef().toStdString()},
                            {"join_ref", channel->_joinRef.toStdString()}});
        }
    }(QPointer<RealtimeClient>(this));
}

void RealtimeClient::onConnected()
{
    _opening = false;
    // A successful connection resets the reconnect back-off and forgets any unanswered heartbeat.
    _reconnectAttempts = 0;
    _pendingHeartbeat.clear();
    _heartbeatTimer.start(_client ? _client->config().realtimeHeartbeatMs : 25000);
    Q_EMIT connected();
    const auto list = channels();
    for (RealtimeChannel *channel : list) {
        if (channel->_wanted) {
            // Each wanted channel rejoins with a fresh back-off, including channels that
            // subscribed while the socket was still opening.
            channel->_rejoinAttempts = 0;
            join(channel);
        }
    }
}

void RealtimeClient::onDisconnected()
{
    _opening = false;
    _heartbeatTimer.stop();
    _pendingHeartbeat.clear();
    const auto list = channels();
    for (RealtimeChannel *channel : list) {
        // Timers and join refs belonged to the old socket, so all are dropped. Wanted channels
        // become Errored, and onConnected rejoins them.
        channel->_joinTimer.stop();
        channel->_rejoinTimer.stop();
        channel->_joinRef.clear();
        if (channel->_wanted)
            channel->setState(RealtimeChannel::State::Errored);
    }
    Q_EMIT disconnected();
    scheduleReconnect();
}

void RealtimeClient::scheduleReconnect()
{
    // A reconnect timer that is already running is left alone, so a failed open and a disconnect
    // together schedule only one retry.
    if (!_wantConnected || _reconnectTimer.isActive())
        return;
    const int delay = backoffMs(_reconnectAttempts++);
    qCInfo(lcRealtime) << "Realtime socket closed; reconnecting in" << delay << "ms";
    _reconnectTimer.start(delay);
}

void RealtimeClient::onHeartbeat()
{
    if (!isConnected())
        return;
    // A dead connection is noticed after about two intervals; at the default 25000 ms, the beat
    // sent at 25 s is still pending at 50 s.
    if (!_pendingHeartbeat.isEmpty()) {
        // The last beat went unanswered: the connection is dead even if the
        // socket has not noticed.
        qCInfo(lcRealtime) << "Heartbeat unanswered; dropping the realtime socket";
        _pendingHeartbeat.clear();
        _socket->abort();
        return;
    }
    _pendingHeartbeat = nextRef();
    send(json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()},
              {"ref", _pendingHeartbeat.toStdString()}});
}

void RealtimeClient::onMessage(const QString &text)
{
    // Whatever arrives, a bad frame is dropped: it must never end the program.
    try {
        handleMessage(text);
    } catch (const std::exception &error) {
        qCWarning(lcRealtime) << "Dropped a realtime message that could not be handled:" << error.what();
    }
}

void RealtimeClient::handleMessage(const QString &text)
{
    // Arrays, scalars and unparsable text are dropped, with only their length logged.
    const json message = parseOutsideJson(text.toUtf8());
    if (!message.is_object()) {
        qCWarning(lcRealtime) << "Dropped a realtime message that is not a JSON object (" << text.size() << "characters)";
        return;
    }
    const auto payloadIt = message.find("payload");
    // A missing or null payload is accepted and read as an empty object; any other non-object
    // payload drops the message.
    if (payloadIt != message.end() && !payloadIt->is_object() && !payloadIt->is_null()) {
        qCWarning(lcRealtime) << "Dropped a realtime message whose payload is not an object";
        return;
    }
    const QString topic = textOf(message, "topic");
    const QString event = textOf(message, "event");
    const QString ref = textOf(message, "ref");
    const json payload = objectMember(message, "payload");

    if (topic == QLatin1String("phoenix")) {
        // Replies on the phoenix topic matter only as heartbeat acknowledgements, and only for the
        // latest beat's ref.
        if (event == QLatin1String("phx_reply") && ref == _pendingHeartbeat)
            _pendingHeartbeat.clear();
        return;
    }

    RealtimeChannel *channel = nullptr;
    // Channels are matched by topic, and the first match wins.
    for (RealtimeChannel *candidate : channels()) {
        if (candidate->topic() == topic) {
            channel = candidate;
            break;
        }
    }
    if (!channel)
        return;

    if (event == QLatin1String("phx_reply")) {
        // Only the reply to the current join counts, and only while the channel is Joining.
        // Replies to leaves, token pushes and stale joins are ignored.
        if (ref.isEmpty() || ref != channel->_joinRef || channel->state() != RealtimeChannel::State::Joining)
            return;
        const QString status = textOf(payload, "status");
        const json response = objectMember(payload, "response");
        if (status == QLatin1String("ok")) {
            const auto changes = response.find("postgres_changes");
            if (changes != response.end() && changes->is_array()) {
                // Server ids pair with bindings by position: the i-th reply entry belongs to the
                // i-th binding sent in joinPayload, and surplus entries on either side are
                // ignored.
                for (size_t i = 0; i < changes->size() && i < channel->_bindings.size(); ++i) {
                    if (!(*changes)[i].is_object())
                        continue;
                    const auto id = (*changes)[i].find("id");
                    if (id != (*changes)[i].end() && id->is_number_integer())
                        channel->_bindings[i].serverId = id->get<qint64>();
                }
            }
            // A join whose changes failed last time counts as one only once
            // the server confirms them: until then it stays joining, and a
            // confirmation that never comes ends in the join's time-out.
            if (channel->_changesFailing) {
                channel->_joinAnswered = true;
                return;
            }
            channel->joined();
        } else {
            // A refused join becomes Errored, reports the server's reason, and is retried after
            // the back-off.
            channel->_joinTimer.stop();
            const QString reason = textOf(response, "reason");
            qCInfo(lcRealtime) << "Join of" << channel->name() << "refused:" << reason;
            channel->_joinRef.clear();
            channel->setState(RealtimeChannel::State::Errored);
            Q_EMIT channel->channelError(reason);
            channel->scheduleRejoin();
        }
        return;
    }

    const QString joinRef = textOf(message, "join_ref");
    if (event == QLatin1String("system") && textOf(payload, "extension") == QLatin1String("postgres_changes")) {
        const QString status = textOf(payload, "status");
        const bool live = channel->state() == RealtimeChannel::State::Joining
            || channel->state() == RealtimeChannel::State::Joined;
        // Messages about an older join, or arriving when the channel is neither joining nor
        // joined, are ignored. A missing join_ref is accepted.
        if (!live || (!joinRef.isEmpty() && joinRef != channel->_joinRef))
            return;
        if (status == QLatin1String("ok")) {
            channel->_changesFailing = false;
            // Confirmed after the join's answer: the join counts now (and
            // its back-off starts afresh); before it, the answer counts it.
            if (channel->state() == RealtimeChannel::State::Joining && channel->_joinAnswered)
                channel->joined();
            return;
        }
        // Statuses other than ok and error are ignored.
        if (status != QLatin1String("error"))
            return;
        // The channel is open but will deliver no change: as a failed
        // channel, it is left and joined again after the back-off.
        const QString reason = textOf(payload, "message");
        qCInfo(lcRealtime) << "The server could not set up the changes of" << channel->name() << ":" << reason;
        channel->_joinTimer.stop();
        // The leave is sent before the ref is cleared, because leave needs the ref to name the
        // join.
        leave(channel);
        channel->_joinRef.clear();
        // This flag makes the next join wait for a system ok in addition to its reply.
        channel->_changesFailing = true;
        channel->setState(RealtimeChannel::State::Errored);
        Q_EMIT channel->channelError(reason);
        channel->scheduleRejoin();
        return;
    }
    if (event == QLatin1String("phx_error") || event == QLatin1String("phx_close")) {
        if (!joinRef.isEmpty() && joinRef != channel->_joinRef)
            return;  // about an earlier join of this topic
        channel->_joinTimer.stop();
        channel->_joinRef.clear();
        // An unwanted channel simply closes; a wanted one counts as failed and is rejoined after
        // the back-off.
        if (channel->_wanted) {
            channel->setState(RealtimeChannel::State::Errored);
            Q_EMIT channel->channelError(event);
            channel->scheduleRejoin();
        } else {
            channel->setState(RealtimeChannel::State::Closed);
        }
        return;
    }

    // Changes are delivered only once the channel is Joined, so events arriving before the join is
    // confirmed are dropped.
    if (event == QLatin1String("postgres_changes") && channel->state() == RealtimeChannel::State::Joined)
        channel->deliver(payload);
}

} // namespace qv::backend
