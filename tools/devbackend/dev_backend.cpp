#include "dev_backend.h"

#include "core/backend/json_reader.h"
#include "core/utils/data_paths.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

// Shown from info level up by default; each message this file logs is a warning.
Q_LOGGING_CATEGORY(lcDevBackend, "qv.devbackend", QtInfoMsg)

namespace qv::devbackend {

namespace {
// The only buckets storage accepts; any other name is answered 404 "Bucket not found", for reads
// and writes alike.
const QStringList kBuckets{QStringLiteral("inventory_images"), QStringLiteral("shop_logos")};

// JSON text of `value`; bytes that are not UTF-8 (a header copied into a
// row) become U+FFFD instead of failing the whole text.
std::string jsonText(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A content type as HTTP carries it: printable ASCII only. Anything else
// could not be written back into a response head, nor kept as text.
bool isPlainContentType(const QByteArray &type)
{
    // Checks each byte for 0x20 to 0x7E; an empty type passes, since there is no byte to fail.
    return std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Compares UTF-8 bytes without stopping at the first difference; different lengths or an empty
// value never match, so an empty header or token equals no key.
bool sameKey(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size() || x.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

// An empty string for a non-object, a missing key or a non-string value, so callers cannot tell
// absent from wrong type.
QString textField(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// --- pieces of a request's life ---------------------------------------------

struct DevBackend::Request {
    QString method;
    QString path;  // percent-encoded, as sent
    QList<QPair<QString, QString>> query;  // decoded
    std::map<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    // An exact lookup in a map of lower-case names, so callers must ask in lower case; an absent
    // header reads as empty.
    QByteArray header(const QByteArray &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : it->second;
    }
    // The first pair with this key wins; absent and empty values both read as empty.
    QString queryValue(const QString &key) const
    {
        for (const auto &[k, v] : query) {
            if (k == key)
                return v;
        }
        return {};
    }
};

struct DevBackend::Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Left empty unless an injected fault sets it; send() passes it on to HttpAnswer as is.
    QByteArray retryAfter{};

    // Serialises with jsonText(), so invalid UTF-8 in a row is replaced rather than failing the
    // reply.
    static Response json(int status, const nlohmann::ordered_json &value)
    {
        return Response{status, QByteArray::fromStdString(jsonText(value)), "application/json"};
    }
};

struct DevBackend::Fault {
    Match match;
    int remaining = 0;  // < 0: unlimited
    bool delay = false;
    bool answerLate = false;  // with delay: the request is carried out at once, only its answer waits
    // 0 makes handle() abort the connection with no answer; any other value is sent with an
    // injected JSON body.
    int status = 500;
    QString message;
    int retryAfterSeconds = -1;  // < 0: no Retry-After
    int delayMs = 0;
};

// One joined channel of one websocket; each binding's id is what postgres_changes messages list
// under "ids".
struct DevBackend::Subscription {
    struct Binding {
        // Taken from _nextBindingId, which every connection shares, so no two bindings get the
        // same id.
        qint64 id = 0;
        QString event;
        QString table;
        std::optional<Filter> filter;
    };
    QString topic;
    // Kept to echo in phx_close; a join_ref that is not text is stored empty and then echoed as
    // null.
    QString joinRef;
    QString userId;
    QString token;  // empty: anonymous
    std::vector<Binding> bindings;
};

// A reply held for a save; change is the _changes count right after its request, and the reply
// goes out once _savedChanges reaches it.
struct DevBackend::AwaitingSave {
    HttpReplier reply;
    QString method;
    QString path;
    Response response;
    quint64 change = 0;
};

// Owns its socket until removeConnection() releases it; a second join of the same topic replaces
// the earlier subscription.
struct DevBackend::Connection {
    std::unique_ptr<QWebSocket> socket;
    std::map<QString, Subscription> subscriptions;  // by topic
};

// An empty method or prefix matches anything; the prefix is compared with the percent-encoded
// path, so "/rest/v1/items" also matches "/rest/v1/items_old" and a space must be written as %20.
bool DevBackend::Match::matches(const QString &requestMethod, const QString &path) const
{
    return (method.isEmpty() || method.compare(requestMethod, Qt::CaseInsensitive) == 0)
        && (pathPrefix.isEmpty() || path.startsWith(pathPrefix));
}

// --- DevBackend -------------------------------------------------------------

DevBackend::DevBackend(Options options, QObject *parent)
    : QObject(parent)
    , _options(std::move(options))
    , _sockets(std::make_unique<QWebSocketServer>(QStringLiteral("devbackend"), QWebSocketServer::NonSecureMode))
    , _store(std::make_unique<DevStore>())
    , _auth(std::make_unique<DevAuth>([this] { return nowSecs(); }))
{
    // The timeouts are clamped to at least 1 ms and the head limit to at least 1024 bytes;
    // maxConnections is passed as given.
    HttpServer::Limits limits;
    limits.idleTimeoutMs = std::max(1, _options.idleTimeoutMs);
    limits.requestTimeoutMs = std::max(1, _options.requestTimeoutMs);
    limits.maxConnections = _options.maxConnections;
    limits.maxHeadBytes = std::max<qint64>(1024, _options.maxHead);
    // No request may take the stand-in down: a failure that escapes the
    // handlers is answered 500 (a throw from a slot would end the process).
    const auto internalError = [] {
        return HttpAnswer{500, QByteArrayLiteral("{\"message\":\"Internal error\"}"), "application/json"};
    };
    // Three callbacks: gate() for each head, handle() for each full request, upgrade() for
    // websocket requests; the first two turn any std::exception into a 500 answer.
    _server = std::make_unique<HttpServer>(
        limits,
        [this, internalError](const HttpHead &head) {
            try {
                return gate(head);
            } catch (const std::exception &error) {
                qCWarning(lcDevBackend) << "Request refused after a failure:" << error.what();
                HttpGate refused;
                refused.refusal = internalError();
                return refused;
            }
        },
        [this, internalError](const HttpHead &head, const QByteArray &body, const HttpReplier &reply) {
            try {
                handle(head, body, reply);
            } catch (const std::exception &error) {
                qCWarning(lcDevBackend) << "Request failed:" << error.what();
                reply.send(internalError());
            }
        },
        [this](const HttpHead &head, QTcpSocket *socket) { return upgrade(head, socket); });
    // Lets the server ask how many realtime connections are open beside its own.
    _server->setOtherConnections([this] { return int(_connections.size()); });
    // A websocket handshake gets the same time as an idle connection.
    _sockets->setHandshakeTimeout(limits.idleTimeoutMs);
    _auth->setTokenLifetime(_options.tokenLifetimeSecs);
    _store->setMaxRows(_options.maxRows);
    // State is loaded before the key is chosen: an anon key option overrides the stored one, and a
    // fresh key is made only when neither exists.
    loadState();
    if (!_options.anonKey.isEmpty())
        _anonKey = _options.anonKey;
    if (_anonKey.isEmpty())
        _anonKey = _auth->makeAnonKey();
    // Single shot, so markDirty() starts it once per batch instead of pushing it back.
    _saveTimer.setSingleShot(true);
    connect(&_saveTimer, &QTimer::timeout, this, [this] {
        // A timer's slot must not throw: the save is tried again instead.
        try {
            saveState();
        } catch (const std::exception &error) {
            qCWarning(lcDevBackend) << "Cannot save the state:" << error.what();
            _dirty = true;
            _saveTimer.start(1000);
        }
    });
    connect(_sockets.get(), &QWebSocketServer::newConnection, this, &DevBackend::onNewWebSocket);
    // The start itself counts as a change, so the state file, with a newly made anon key, is
    // written in the first batch.
    if (!_options.statePath.isEmpty())
        markDirty();
}

DevBackend::~DevBackend()
{
    // A last save of unsaved changes; a successful one also sends the held replies it covers.
    if (_dirty)
        saveState();
    for (auto &connection : _connections) {
        // Disconnected first, so the abort's disconnected signal does not reach removeConnection()
        // while the list is walked.
        connection->socket->disconnect(this);
        connection->socket->abort();
    }
    _connections.clear();
    // Both servers go before the handed-over sockets are swept.
    _server.reset();
    _sockets.reset();
    // Websockets first: each one queues its TCP socket's deletion as it goes.
    for (const auto &handed : _handedOver)
        if (auto *socket = qobject_cast<QWebSocket *>(handed.data()))
            delete socket;
    // Runs each surviving object's pending deleteLater at once, then deletes what is still alive
    // and has no parent; the QPointers turn null as objects go, so nothing is deleted twice.
    for (const auto &handed : _handedOver) {
        if (handed)
            QCoreApplication::sendPostedEvents(handed, QEvent::DeferredDelete);
        if (handed && !handed->parent())
            delete handed.data();
    }
}

// Remembers a socket whose ownership moved elsewhere so the destructor can still clean it up;
// entries for sockets already gone are pruned first, which keeps the list short.
void DevBackend::letGo(QObject *socket)
{
    std::erase_if(_handedOver, [](const QPointer<QObject> &handed) { return handed.isNull(); });
    _handedOver.emplace_back(socket);
}

bool DevBackend::start()
{
    // listen() returns the bound port, and 0 when listening fails.
    _port = _server->listen(QHostAddress::LocalHost, _options.port);
    if (_port == 0)
        qCWarning(lcDevBackend) << "Cannot listen on 127.0.0.1 port" << _options.port;
    return _port != 0;
}

QUrl DevBackend::baseUrl() const
{
    // Built from the bound port, so it is only meaningful after a successful start().
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

qint64 DevBackend::nowSecs() const
{
    // DevAuth reads time through this too, as the constructor passes it in, so advanceClock()
    // moves token expiry checks, issue times and realtime commit timestamps together.
    return QDateTime::currentSecsSinceEpoch() + _clockOffset;
}

// --- hooks --------------------------------------------------------------------

QString DevBackend::createUser(const QString &email, const QString &password, const json &metadata)
{
    // DevAuth throws DevError for a bad email, a short password or a taken email, and then nothing
    // else happens; on success a profiles row is created and published.
    const QString id = _auth->createUser(email, password, metadata);
    ensureProfile(id);
    markDirty();
    return id;
}

void DevBackend::seedRows(const QString &table, const json &rows, bool notifyRealtime)
{
    // An unknown table throws std::invalid_argument, not a DevError.
    const TableDef *def = _store->table(table);
    if (!def)
        throw std::invalid_argument("unknown table " + table.toStdString());
    Actor service;
    service.service = true;
    // Inserted as the service actor with the same flag pair a POST with
    // resolution=merge-duplicates passes, so seeding a row again merges instead of failing.
    const WriteResult result = _store->insert(*def, rows, Query{}, service, true, false);
    // When false, realtime channels never hear of the seeded rows.
    if (notifyRealtime)
        publish(result.changes);
    markDirty();
}

DevBackend::json DevBackend::rows(const QString &table) const
{
    const auto *list = _store->rowsOf(table);
    // An unknown table gives an empty array, like a known table with no rows.
    return list ? json(*list) : json::array();
}

std::optional<DevBackend::json> DevBackend::row(const QString &table, const QString &id) const
{
    const auto *list = _store->rowsOf(table);
    if (!list)
        return std::nullopt;
    for (const json &candidate : *list) {
        // Compared as text, so a row whose id is not a string never matches.
        if (textField(candidate, "id") == id)
            return candidate;
    }
    return std::nullopt;
}

QByteArray DevBackend::storedObject(const QString &bucket, const QString &path) const
{
    const auto b = _objects.find(bucket);
    if (b == _objects.end())
        return {};
    const auto o = b->second.find(path);
    // A missing bucket or path both give an empty array, the same as an empty stored object.
    return o == b->second.end() ? QByteArray() : o->second.data;
}

// A count below zero keeps the fault for every matching request; status 0 aborts the connection
// instead of answering. Faults are tried in the order added.
void DevBackend::failNext(const Match &match, int count, int status, const QString &message, int retryAfterSeconds)
{
    auto fault = std::make_unique<Fault>();
    fault->match = match;
    fault->remaining = count;
    fault->status = status;
    fault->message = message;
    fault->retryAfterSeconds = retryAfterSeconds;
    _faults.push_back(std::move(fault));
}

// The request itself waits: it is processed only when the delay ends, and not at all if the client
// has gone by then.
void DevBackend::delayReplies(const Match &match, int delayMs, int count)
{
    auto fault = std::make_unique<Fault>();
    fault->match = match;
    fault->remaining = count;
    fault->delay = true;
    fault->delayMs = delayMs;
    _faults.push_back(std::move(fault));
}

// The request is processed at once, so its write lands now, and only the reply waits.
void DevBackend::holdAnswers(const Match &match, int delayMs, int count)
{
    auto fault = std::make_unique<Fault>();
    fault->match = match;
    fault->remaining = count;
    fault->delay = true;
    fault->answerLate = true;
    fault->delayMs = delayMs;
    _faults.push_back(std::move(fault));
}

// An empty topic matches any join; a count below zero never runs out.
void DevBackend::failChangesOnJoin(const QString &topic, int count)
{
    _changesFaults.push_back(ChangesFault{topic, count});
}

void DevBackend::clearFaults()
{
    // Spent faults stay in these lists until cleared here.
    _faults.clear();
    _changesFaults.clear();
}

int DevBackend::requestCount(const Match &match) const
{
    // Counts every logged request, including those refused by gate() and those failed by injected
    // faults.
    return int(std::count_if(_requestLog.begin(), _requestLog.end(),
                             [&](const auto &entry) { return match.matches(entry.first, entry.second); }));
}

void DevBackend::resetRequestCounts()
{
    _requestLog.clear();
}

void DevBackend::setMaxRows(int maxRows)
{
    _store->setMaxRows(maxRows);
}

int DevBackend::maxRows() const
{
    return _store->maxRows();
}

void DevBackend::setTokenLifetime(int seconds)
{
    _auth->setTokenLifetime(seconds);
}

int DevBackend::tokenLifetime() const
{
    return _auth->tokenLifetime();
}

void DevBackend::advanceClock(qint64 seconds)
{
    // Only an offset is stored; real time keeps running underneath, and a negative value moves the
    // clock back.
    _clockOffset += seconds;
}

void DevBackend::dropRealtimeSockets()
{
    // An abort removes its connection from the list at once: walk a copy.
    std::vector<QPointer<QWebSocket>> sockets;
    for (auto &connection : _connections)
        sockets.emplace_back(connection->socket.get());
    for (const auto &socket : sockets) {
        if (socket)
            socket->abort();
    }
}

int DevBackend::realtimeConnectionCount() const
{
    return int(_connections.size());
}

int DevBackend::openConnectionCount() const
{
    // HTTP connections the server holds plus open websockets.
    return _server->connectionCount() + int(_connections.size());
}

int DevBackend::realtimeSubscriptionCount(const QString &topic) const
{
    int count = 0;
    for (const auto &connection : _connections) {
        for (const auto &[name, subscription] : connection->subscriptions)
            count += (topic.isEmpty() || name == topic) ? 1 : 0;
    }
    return count;
}

// --- persistence --------------------------------------------------------------

void DevBackend::markDirty()
{
    _dirty = true;
    // Each change gets a number, so held replies can tell which save covers them.
    ++_changes;
    // Counted from the first unsaved change: restarting the timer at every
    // change would put the save off for as long as changes keep coming.
    if (!_options.statePath.isEmpty() && !_saveTimer.isActive())
        _saveTimer.start(Options::kSaveBatchMs);
}

bool DevBackend::saveState()
{
    // Cleared up front; the failure path below sets it again.
    _dirty = false;
    // With no state path nothing is written, and answer() holds no replies in that case either.
    if (_options.statePath.isEmpty())
        return false;
    // The change number this snapshot covers, used below to release held replies.
    const quint64 saving = _changes;
    json storage = json::object();
    for (const auto &[bucket, objects] : _objects) {
        json entries = json::object();
        for (const auto &[path, object] : objects) {
            entries[path.toStdString()] = {{"content_type", object.contentType.toStdString()},
                                           {"data", object.data.toBase64().toStdString()}};
        }
        storage[bucket.toStdString()] = std::move(entries);
    }
    const json state{{"version", 1},
                     {"anon_key", _anonKey.toStdString()},
                     {"auth", _auth->snapshot()},
                     {"tables", _store->snapshot()},
                     {"storage", std::move(storage)}};
    // Password hashes, sessions and the signing secret: the owner's eyes only.
    qv::makeOwnerOnlyFile(_options.statePath);
    // A temporary file beside it, synced to disk and then renamed over the
    // old one: a kill during the save leaves the previous state whole.
    QSaveFile file(_options.statePath);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // Compact: indenting costs a line per nested level.
        file.write(QByteArray::fromStdString(jsonText(state)));
        ok = file.commit();
        // Owner read and write only, on the file now in place.
        QFile::setPermissions(_options.statePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!ok) {
        // The writes stay unanswered until a save holds them.
        qCWarning(lcDevBackend) << "Cannot save" << _options.statePath << file.errorString();
        // Dirty again and retried in one second; held replies stay queued, so their clients keep
        // waiting.
        _dirty = true;
        if (!_saveTimer.isActive())
            _saveTimer.start(1000);
        return false;
    }
    _savedChanges = std::max(_savedChanges, saving);
    // The queue is swapped out before sending, and any reply not yet covered goes back on it: with
    // _savedChanges 7, replies numbered 5 and 7 are sent and one numbered 8 waits for the next
    // save.
    std::vector<AwaitingSave> waiting = std::exchange(_awaitingSave, {});
    for (AwaitingSave &write : waiting) {
        if (write.change <= _savedChanges)
            send(write.reply, write.method, write.path, write.response);
        else
            _awaitingSave.push_back(std::move(write));
    }
    return true;
}

bool DevBackend::loadState()
{
    // A missing file is a normal first start, not an error.
    if (_options.statePath.isEmpty() || !QFileInfo::exists(_options.statePath))
        return false;
    QFile file(_options.statePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDevBackend) << "Cannot read" << _options.statePath << file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Stored rows sit a few levels below the top of the file.
    const json state = qv::backend::parseOutsideJson(bytes, qv::backend::kMaxJsonDepth + 8);
    if (!state.is_object()) {
        qCWarning(lcDevBackend) << "Ignoring unreadable state file" << _options.statePath;
        return false;
    }
    // restoreState() throws when a value has the wrong type, e.g. a number where text is read;
    // then everything is reset to empty rather than left half loaded.
    try {
        restoreState(state);
    } catch (const std::exception &error) {
        qCWarning(lcDevBackend) << "Ignoring damaged state file" << _options.statePath << error.what();
        _objects.clear();
        _store->restore(json::object());
        // Empty user and session lists; the signing secret stays, since a missing "secret" leaves
        // it unchanged.
        _auth->restore(json{{"users", json::array()}, {"sessions", json::array()}});
        // Cleared so the constructor makes a fresh anon key.
        _anonKey.clear();
        return false;
    }
    return true;
}

void DevBackend::restoreState(const json &state)
{
    // A missing anon key reads as empty, and the constructor then makes one.
    _anonKey = textField(state, "anon_key");
    _auth->restore(state.value("auth", json::object()));
    _store->restore(state.value("tables", json::object()));
    _objects.clear();
    const json storage = state.value("storage", json::object());
    for (const auto &[bucket, objects] : storage.items()) {
        for (const auto &[path, object] : objects.items()) {
            // A stored type that is not printable ASCII becomes application/octet-stream, since
            // public reads write it back into a response head.
            QByteArray type = QByteArray::fromStdString(object.value("content_type", std::string()));
            if (!isPlainContentType(type))
                type = "application/octet-stream";
            // Data is stored as base64; a missing "data" gives an empty object.
            _objects[QString::fromStdString(bucket)][QString::fromStdString(path)] =
                StoredObject{type, QByteArray::fromBase64(QByteArray::fromStdString(object.value("data", std::string())))};
        }
    }
}

// --- requests -----------------------------------------------------------------

namespace {
// The parts of a request the handlers read, from its head.
void readHead(const HttpHead &head, QString *method, QString *path, QList<QPair<QString, QString>> *query)
{
    // For a target "/rest/v1/items?name=a%20b" this gives path "/rest/v1/items", still encoded,
    // and the query pair ("name", "a b"), decoded; the method is upper-cased.
    const QUrl url = QUrl::fromEncoded(head.target);
    *method = QString::fromLatin1(head.method).toUpper();
    *path = url.path(QUrl::FullyEncoded);
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query->append(item);
}
} // namespace

HttpGate DevBackend::gate(const HttpHead &head)
{
    Request req;
    readHead(head, &req.method, &req.path, &req.query);
    req.headers = head.headers;
    const bool storage = req.path.startsWith(QLatin1String("/storage/v1/"));
    const bool auth = req.path.startsWith(QLatin1String("/auth/v1/"));
    HttpGate gate;
    // Storage bodies and everything else have separate caps.
    gate.bodyCap = storage ? _options.maxStorageBody : _options.maxRestBody;
    // The too-large answer takes the error shape of the service the path belongs to, so clients
    // read it like that service's other errors.
    const DevError tooLarge = storage
        ? storageError(413, QStringLiteral("Payload too large"),
                       QStringLiteral("The object exceeded the maximum allowed size"))
        : auth ? authError(413, QStringLiteral("request_too_large"), QStringLiteral("Request body too large"))
               : restError(413, QStringLiteral("PGRST413"), QStringLiteral("Request body too large"),
                           QStringLiteral("At most %1 bytes are accepted").arg(gate.bodyCap));
    // Passed with the gate beside bodyCap, whether or not this head is refused.
    gate.tooLarge = HttpAnswer{tooLarge.status, QByteArray::fromStdString(tooLarge.body.dump()), "application/json"};

    // The key is checked from the head alone: a request without it never
    // gets its body read. Public objects are read without one.
    const bool needsKey = auth || req.path.startsWith(QLatin1String("/rest/v1/"))
        || (req.path.startsWith(QLatin1String("/storage/v1/object/"))
            && !req.path.startsWith(QLatin1String("/storage/v1/object/public/")));
    std::optional<DevError> refusal;
    // Auth, REST and non-public storage object paths need the key; public object reads, realtime
    // and unknown paths do not.
    if (needsKey) {
        try {
            checkApiKey(req);
        } catch (const DevError &error) {
            refusal = error;
        }
    }
    // Only a declared length can be judged from the head; a chunked body has none.
    if (!refusal && !head.chunked && head.contentLength > gate.bodyCap)
        refusal = tooLarge;
    if (refusal) {
        // A refused request is logged and signalled here because handle() never sees it; accepted
        // ones are logged in handle(), so each request is counted once.
        _requestLog.emplace_back(req.method, req.path);
        gate.refusal = HttpAnswer{refusal->status, QByteArray::fromStdString(refusal->body.dump()), "application/json"};
        Q_EMIT requestHandled(req.method, req.path, refusal->status);
    }
    return gate;
}

bool DevBackend::upgrade(const HttpHead &head, QTcpSocket *socket)
{
    const QString path = QUrl::fromEncoded(head.target).path();
    // Only this exact decoded path is taken over as a websocket.
    if (path != QLatin1String("/realtime/v1/websocket"))
        return false;
    const QString method = QString::fromLatin1(head.method).toUpper();
    // A failure fault matching the websocket path refuses the upgrade and counts down like any
    // other; delay faults do not apply here.
    for (auto &fault : _faults) {
        if (fault->delay || fault->remaining == 0 || !fault->match.matches(method, path))
            continue;
        if (fault->remaining > 0)
            --fault->remaining;
        return false;  // refused: no websocket here
    }
    // Recorded before the hand-over, so the destructor can still free it if nothing else does.
    letGo(socket);
    _sockets->handleConnection(socket);
    return true;
}

void DevBackend::handle(const HttpHead &head, const QByteArray &body, const HttpReplier &reply)
{
    Request req;
    readHead(head, &req.method, &req.path, &req.query);
    req.headers = head.headers;
    req.body = body;
    // Logged before faults apply, so an injected failure still counts.
    _requestLog.emplace_back(req.method, req.path);

    // Failure faults are tried first, in the order added, and the first live match wins; a request
    // matching both a failure and a delay fails at once.
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        Fault &fault = **it;
        if (fault.delay || fault.remaining == 0 || !fault.match.matches(req.method, req.path))
            continue;
        if (fault.remaining > 0)
            --fault.remaining;
        // Status 0 drops the connection with no answer at all.
        if (fault.status == 0) {
            reply.abort();
            return;
        }
        // Injected failures skip process() entirely, so nothing is written and nothing is held for
        // a save.
        Response failure = Response::json(fault.status, json{{"code", "injected"},
                                                              {"message", fault.message.toStdString()},
                                                              {"msg", fault.message.toStdString()}});
        if (fault.retryAfterSeconds >= 0)
            failure.retryAfter = QByteArray::number(fault.retryAfterSeconds);
        send(reply, req.method, req.path, failure);
        return;
    }

    int delayMs = 0;
    bool answerLate = false;
    // Only the first live matching delay fault applies and is counted down.
    for (auto &fault : _faults) {
        if (!fault->delay || fault->remaining == 0 || !fault->match.matches(req.method, req.path))
            continue;
        if (fault->remaining > 0)
            --fault->remaining;
        delayMs = fault->delayMs;
        answerLate = fault->answerLate;
        break;
    }
    // Processed now and sent straight through send(), not answer(), so this reply is not held for
    // a save; it is dropped if the client has gone when the timer fires.
    if (delayMs > 0 && answerLate) {
        const Response response = process(req);
        QTimer::singleShot(delayMs, this, [this, req, reply, response] {
            if (reply.connected())
                send(reply, req.method, req.path, response);
        });
        return;
    }
    // If the client has gone when the timer fires, the request is never processed, so its write
    // never happens.
    if (delayMs > 0) {
        QTimer::singleShot(delayMs, this, [this, req, reply] {
            if (!reply.connected())
                return;  // the caller gave up
            answer(reply, req);
        });
        return;
    }
    answer(reply, req);
}

void DevBackend::answer(const HttpReplier &reply, const Request &request)
{
    // A change of _changes during process() is how a write is detected; reads and refused requests
    // leave it alone.
    const quint64 before = _changes;
    const Response response = process(request);
    if (_changes != before && !_options.statePath.isEmpty()) {
        // Answered once saved: a write the client was told of survives a
        // kill of the stand-in.
        _awaitingSave.push_back(AwaitingSave{reply, request.method, request.path, response, _changes});
        // Starts the batch timer if nothing has; markDirty() has normally started it already.
        if (!_saveTimer.isActive())
            _saveTimer.start(Options::kSaveBatchMs);
        return;
    }
    send(reply, request.method, request.path, response);
}

void DevBackend::send(const HttpReplier &reply, const QString &method, const QString &path, const Response &response)
{
    // The signal follows the reply, with the status actually sent.
    reply.send(HttpAnswer{response.status, response.body, response.contentType, response.retryAfter});
    Q_EMIT requestHandled(method, path, response.status);
}

DevBackend::Response DevBackend::process(const Request &request)
{
    try {
        const QString &path = request.path;
        if (path.startsWith(QLatin1String("/auth/v1/"))) {
            checkApiKey(request);
            // mid(9) drops the nine characters of "/auth/v1/", leaving e.g. "token"; "/rest/v1/"
            // is also nine long and "/storage/v1/" twelve.
            return handleAuth(request, path.mid(9));
        }
        if (path.startsWith(QLatin1String("/rest/v1/"))) {
            checkApiKey(request);
            return handleRest(request, path.mid(9));
        }
        if (path.startsWith(QLatin1String("/storage/v1/")))
            return handleStorage(request, path.mid(12));
        if (path == QLatin1String("/realtime/v1/websocket"))
            return Response::json(426, json{{"message", "Upgrade to a websocket"}});
        return Response::json(404, json{{"message", "no Route matched with those values"}});
    } catch (const DevError &error) {
        // A DevError carries its own status and body; any other exception becomes a 500.
        return Response::json(error.status, error.body);
    } catch (const std::exception &error) {
        qCWarning(lcDevBackend) << "Request failed:" << error.what();
        return Response::json(500, json{{"message", "Internal error"}});
    }
}

void DevBackend::checkApiKey(const Request &request) const
{
    // The apikey header is used first, and the apikey query value only when the header is absent
    // or empty.
    QString key = QString::fromUtf8(request.header("apikey"));
    if (key.isEmpty())
        key = request.queryValue(QStringLiteral("apikey"));
    if (key.isEmpty())
        throw DevError(401, json{{"message", "No API key found in request"}});
    if (!sameKey(key, _anonKey))
        throw DevError(401, json{{"message", "Invalid API key"}});
}

Actor DevBackend::actorFor(const Request &request, bool restStyleErrors) const
{
    Actor actor;
    const QByteArray authorization = request.header("authorization");
    // Without a Bearer header, or with an empty token or the anon key, the caller is anonymous
    // rather than refused.
    if (!authorization.startsWith("Bearer "))
        return actor;
    const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
    if (token.isEmpty() || sameKey(token, _anonKey))
        return actor;
    TokenInfo info;
    // Expired and invalid tokens differ by style: REST style gives 401 with PGRST303 or PGRST301,
    // auth style 403 bad_jwt; e.g. a token past its exp sent to /rest/v1/ gets 401 PGRST303.
    switch (_auth->verify(token, &info)) {
    case DevAuth::Check::Valid:
        actor.userId = info.userId;
        actor.email = info.email;
        return actor;
    case DevAuth::Check::Expired:
        if (restStyleErrors)
            throw restError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired"));
        throw authError(403, QStringLiteral("bad_jwt"),
                        QStringLiteral("invalid JWT: unable to parse or verify signature, token has invalid claims: "
                                       "token is expired"));
    case DevAuth::Check::Invalid:
        break;
    }
    if (restStyleErrors)
        throw restError(401, QStringLiteral("PGRST301"), QStringLiteral("JWT invalid"));
    throw authError(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: unable to parse or verify signature"));
}

namespace {
// `written`: a REST body of rows, whose floating numbers' text is noted.
json parseJsonBody(const QByteArray &body, bool authStyle, NumbersAsWritten *written = nullptr)
{
    if (!qv::backend::jsonDepthWithin(std::string_view(body.constData(), size_t(body.size())))) {
        // Refused before anything copies it: copies recurse once per level.
        if (authStyle)
            throw authError(400, QStringLiteral("bad_json"), QStringLiteral("Request body is nested too deeply"));
        throw restError(400, QStringLiteral("PGRST102"), QStringLiteral("Request body is nested too deeply"));
    }
    const std::string_view text(body.constData(), size_t(body.size()));
    // With written, the text of each floating number in the body is noted for the store; otherwise
    // a plain parse without exceptions.
    const json parsed = written ? parseNotingNumbers(text, *written) : json::parse(text, nullptr, false);
    // Bad JSON, an empty body included, yields a discarded value and a 400 in the caller's style.
    if (parsed.is_discarded()) {
        if (authStyle)
            throw authError(400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON"));
        throw restError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    return parsed;
}
} // namespace

void DevBackend::ensureProfile(const QString &userId)
{
    const DevUser *user = _auth->user(userId);
    // Unknown ids are ignored.
    if (!user)
        return;
    // full_name is null when the metadata has none.
    json profile{{"id", userId.toStdString()},
                 {"full_name", user->metadata.contains("full_name") ? user->metadata["full_name"] : json(nullptr)},
                 {"email", user->email.toStdString()}};
    Actor service;
    service.service = true;
    // Inserted as the service actor with the same flag pair as seedRows(), since it runs again
    // after a full_name change.
    const WriteResult result = _store->insert(*_store->table(QStringLiteral("profiles")), profile, Query{}, service,
                                              true, false);
    publish(result.changes);
}

DevBackend::Response DevBackend::handleAuth(const Request &request, const QString &path)
{
    if (path == QLatin1String("signup") && request.method == QLatin1String("POST")) {
        QString id;
        // Sign-up returns a live session, and the profile is created before answering.
        const json session = _auth->signUp(parseJsonBody(request.body, true), &id);
        ensureProfile(id);
        markDirty();
        return Response::json(200, session);
    }
    if (path == QLatin1String("token") && request.method == QLatin1String("POST")) {
        // The grant type comes from the query string, e.g. /auth/v1/token?grant_type=password.
        const QString grant = request.queryValue(QStringLiteral("grant_type"));
        // Parsed before the grant is checked, so bad JSON is reported even for an unsupported
        // grant.
        const json body = parseJsonBody(request.body, true);
        json session;
        if (grant == QLatin1String("password"))
            session = _auth->signInWithPassword(body);
        else if (grant == QLatin1String("refresh_token"))
            session = _auth->refresh(body);
        else
            throw authError(400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"));
        // Both grants change sessions, so with a state path the reply waits for a save.
        markDirty();
        return Response::json(200, session);
    }
    if (path == QLatin1String("logout") && request.method == QLatin1String("POST")) {
        const QByteArray authorization = request.header("authorization");
        TokenInfo info;
        const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
        // Only a currently valid token can sign out; an expired one gets 403.
        if (!authorization.startsWith("Bearer ") || _auth->verify(token, &info) != DevAuth::Check::Valid)
            throw authError(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: session not found or expired"));
        _auth->signOut(info);
        // Closes realtime channels joined with this session's tokens, which verify() now finds
        // Invalid.
        endStaleChannels();
        markDirty();
        // 204 with no body and an empty content type.
        return Response{204, {}, {}};
    }
    if (path == QLatin1String("user")) {
        // An invalid or expired token throws from actorFor() in auth style; anonymous callers get
        // 401 here.
        const Actor actor = actorFor(request, false);
        if (actor.userId.isEmpty())
            throw authError(401, QStringLiteral("no_authorization"),
                            QStringLiteral("This endpoint requires a Bearer token"));
        TokenInfo info;
        info.userId = actor.userId;
        if (request.method == QLatin1String("GET"))
            return Response::json(200, _auth->userJson(*_auth->user(actor.userId)));
        if (request.method == QLatin1String("PUT")) {
            const json body = parseJsonBody(request.body, true);
            const json user = _auth->updateUser(info, body);
            // The profile is refreshed only when data carried full_name.
            if (body.contains("data") && body["data"].is_object() && body["data"].contains("full_name"))
                ensureProfile(actor.userId);
            markDirty();
            return Response::json(200, user);
        }
    }
    // Any other path or method ends here, e.g. DELETE on user.
    throw authError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

DevBackend::Response DevBackend::handleRest(const Request &request, const QString &path)
{
    // The caller is settled first, so a bad token fails every REST and RPC request before the
    // table or function is looked up.
    const Actor actor = actorFor(request, true);
    if (path.startsWith(QLatin1String("rpc/")))
        return handleRpc(request, QUrl::fromPercentEncoding(path.mid(4).toUtf8()), actor);

    // Decoded, so "/rest/v1/my%20table" looks for "my table".
    const QString tableName = QUrl::fromPercentEncoding(path.toUtf8());
    const TableDef *table = _store->table(tableName);
    if (!table)
        throw restError(404, QStringLiteral("42P01"), QStringLiteral("relation \"public.%1\" does not exist").arg(tableName));
    const Query query = _store->parseQuery(*table, request.query, request.method != QLatin1String("GET"));
    const QString prefer = QString::fromUtf8(request.header("prefer"));
    // Without return=representation, writes answer with no body.
    const bool representation = prefer.contains(QLatin1String("return=representation"));

    if (request.method == QLatin1String("GET")) {
        const std::vector<json> rows = _store->select(*table, query, actor);
        // The single-object Accept header needs exactly one row: zero or two rows give 406
        // PGRST116.
        if (request.header("accept").contains("vnd.pgrst.object")) {
            if (rows.size() != 1)
                throw restError(406, QStringLiteral("PGRST116"),
                                QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                                QStringLiteral("The result contains %1 rows").arg(rows.size()));
            return Response::json(200, rows.front());
        }
        return Response::json(200, json(rows));
    }

    WriteResult result;
    int status = 200;
    if (request.method == QLatin1String("POST")) {
        // Either resolution turns on duplicate handling; ignore is passed separately and so takes
        // effect whenever it is present, even beside merge.
        const bool merge = prefer.contains(QLatin1String("resolution=merge-duplicates"));
        const bool ignore = prefer.contains(QLatin1String("resolution=ignore-duplicates"));
        NumbersAsWritten written;
        const json body = parseJsonBody(request.body, false, &written);
        result = _store->insert(*table, body, query, actor, merge || ignore, ignore, written);
        status = 201;
    } else if (request.method == QLatin1String("PATCH")) {
        NumbersAsWritten written;
        const json body = parseJsonBody(request.body, false, &written);
        result = _store->update(*table, body, query, actor, written);
    } else if (request.method == QLatin1String("DELETE")) {
        result = _store->remove(*table, query, actor);
    } else {
        throw restError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    }
    // Only real changes are published and saved; a PATCH that matches no rows leaves both alone.
    if (!result.changes.empty()) {
        publish(result.changes);
        markDirty();
    }
    // POST answers 201 and other writes 204 with no body; with representation the changed rows
    // come back under 201 or 200.
    if (!representation)
        return Response{status == 201 ? 201 : 204, {}, {}};
    return Response::json(status, json(result.rows));
}

DevBackend::Response DevBackend::handleRpc(const Request &request, const QString &name, const Actor &actor)
{
    if (request.method != QLatin1String("POST"))
        throw restError(405, QStringLiteral("PGRST101"), QStringLiteral("Only POST is allowed here"));
    // Two lookups go to lookupRpc(); link_existing_employee is the only other function, and any
    // other name is 404.
    if (name == QLatin1String("business_id_for_code") || name == QLatin1String("registered_email"))
        return lookupRpc(request, name, actor);
    if (name != QLatin1String("link_existing_employee"))
        throw restError(404, QStringLiteral("PGRST202"),
                        QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
    const json params = parseJsonBody(request.body, false);
    const QString email = textField(params, "p_email");
    const QString businessId = textField(params, "p_business_id");
    const QString role = textField(params, "p_role");
    // The roles that can be given; "owner" is not among them.
    static const QStringList roles{QStringLiteral("manager"), QStringLiteral("cashier"), QStringLiteral("staff"),
                                   QStringLiteral("delivery")};

    // Only the business's owner may add people to it.
    if (actor.userId.isEmpty() || !_store->ownedBusinesses(actor.userId).contains(businessId))
        throw restError(actor.userId.isEmpty() ? 401 : 403, QStringLiteral("42501"),
                        QStringLiteral("Only the owner of the business can link employees"));
    // The checks run in order: ownership, role, account, the business's own id, then another
    // business's claim, so the first failing one decides the error.
    if (!roles.contains(role))
        throw restError(400, QStringLiteral("P0001"), QStringLiteral("Invalid role: %1").arg(role));
    const DevUser *user = _auth->userByEmail(email);
    if (!user)
        throw restError(400, QStringLiteral("P0001"), QStringLiteral("No account is registered with %1").arg(email));
    // Refused when the account's id equals the business id.
    if (user->id == businessId)
        throw restError(400, QStringLiteral("P0001"), QStringLiteral("The owner cannot be linked as an employee"));
    if (_store->accountTaken(user->id, businessId))
        throw restError(403, QStringLiteral("42501"), QStringLiteral("This account belongs to another business"));

    const TableDef &members = *_store->table(QStringLiteral("business_members"));
    Actor service;
    service.service = true;
    WriteResult result;
    // An existing membership for this pair gets its role updated, otherwise a row is inserted, so
    // linking twice changes the role rather than duplicating the member.
    const auto existing = std::find_if(_store->rows(members.name).begin(), _store->rows(members.name).end(),
                                       [&](const json &row) {
                                           return textField(row, "business_id") == businessId
                                               && textField(row, "user_id") == user->id;
                                       });
    if (existing != _store->rows(members.name).end()) {
        Query query;
        query.filters.push_back(Filter{QStringLiteral("id"), QStringLiteral("eq"), textField(*existing, "id"), {}, {}});
        // Updated by id through an eq filter, as the service actor.
        result = _store->update(members, json{{"role", role.toStdString()}}, query, service);
    } else {
        result = _store->insert(members,
                                json{{"business_id", businessId.toStdString()},
                                     {"user_id", user->id.toStdString()},
                                     {"role", role.toStdString()}},
                                Query{}, service, false, false);
    }
    publish(result.changes);
    markDirty();
    // 204 with no body, whether a row was inserted or updated.
    return Response{204, {}, {}};
}

DevBackend::Response DevBackend::lookupRpc(const Request &request, const QString &name, const Actor &actor)
{
    const json params = parseJsonBody(request.body, false);
    if (name == QLatin1String("registered_email")) {
        // Open to anonymous callers; no match answers JSON null rather than an error.
        const QString answer = _store->registeredEmail(textField(params, "p_email"));
        return Response::json(200, answer.isEmpty() ? json(nullptr) : json(answer.toStdString()));
    }
    // The short ID's business, for signed-in accounts only.
    if (actor.isAnonymous())
        throw restError(401, QStringLiteral("42501"),
                        QStringLiteral("permission denied for function business_id_for_code"));
    const std::optional<QString> id = _store->businessIdForCode(textField(params, "p_code"));
    // An unknown code answers null as well.
    return Response::json(200, id ? json(id->toStdString()) : json(nullptr));
}

DevBackend::Response DevBackend::handleStorage(const Request &request, const QString &path)
{
    // Paths arrive without "/storage/v1/"; public reads start with "object/public/" (14
    // characters) and writes with "object/" (7).
    const bool publicRead = path.startsWith(QLatin1String("object/public/"));
    if (!path.startsWith(QLatin1String("object/")))
        throw storageError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
    // E.g. "object/shop_logos/logos/b1_logo.png" gives bucket "shop_logos" and object path
    // "logos/b1_logo.png".
    const QStringList encoded = path.mid(publicRead ? 14 : 7).split(QLatin1Char('/'));
    QStringList segments;
    for (const QString &segment : encoded) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        // Each segment is checked after decoding, so a "%2E%2E" segment or a "%2F" inside one is
        // refused just like ".." or a slash.
        if (decoded.isEmpty() || decoded == QLatin1String(".") || decoded == QLatin1String("..")
            || decoded.contains(QLatin1Char('\\')) || decoded.contains(QLatin1Char('/')))
            throw storageError(400, QStringLiteral("InvalidKey"), QStringLiteral("Invalid key: %1").arg(path));
        segments << decoded;
    }
    // A bucket alone, with no object path, is an invalid key.
    if (segments.size() < 2)
        throw storageError(400, QStringLiteral("InvalidKey"), QStringLiteral("Invalid key: %1").arg(path));
    const QString bucket = segments.takeFirst();
    const QString objectPath = segments.join(QLatin1Char('/'));
    if (!kBuckets.contains(bucket))
        throw storageError(404, QStringLiteral("Bucket not found"), QStringLiteral("Bucket not found"));

    if (publicRead) {
        if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD"))
            throw storageError(405, QStringLiteral("Method not allowed"), QStringLiteral("Method not allowed"));
        const auto &objects = _objects[bucket];
        const auto it = objects.find(objectPath);
        if (it == objects.end())
            throw storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
        // Public reads need no key or token and return the bytes with their stored type; HEAD gets
        // the same response.
        return Response{200, it->second.data, it->second.contentType};
    }

    // Writes need the key, a valid token, POST or PUT, and a signed-in user, checked in that
    // order.
    checkApiKey(request);
    const Actor actor = actorFor(request, true);
    if (request.method != QLatin1String("POST") && request.method != QLatin1String("PUT"))
        throw storageError(405, QStringLiteral("Method not allowed"), QStringLiteral("Method not allowed"));
    if (actor.userId.isEmpty())
        throw storageError(403, QStringLiteral("Unauthorized"),
                           QStringLiteral("new row violates row-level security policy"));
    // Objects are filed by business: "<folder>/<business id>_<name>". Only
    // its owners and managers may write there (stock photos and the shop's
    // pictures are theirs to change); the file name decides, not the
    // folder, and a folder there must be.
    const QString fileName = objectPath.contains(QLatin1Char('/')) ? objectPath.section(QLatin1Char('/'), -1) : QString();
    // For a manager of business b1, "items/b1_photo.jpg" and "items/b1" pass, while "b1_photo.jpg"
    // (no folder) and "items/b10_photo.jpg" are refused unless a membership in b10 allows the
    // latter.
    const QSet<QString> mine = _store->memberBusinesses(actor.userId);
    const bool ownFolder = std::any_of(mine.begin(), mine.end(), [&](const QString &business) {
        if (business.isEmpty() || (fileName != business && !fileName.startsWith(business + QLatin1Char('_'))))
            return false;
        const QString role = _store->roleIn(actor.userId, business);
        return role == QLatin1String("owner") || role == QLatin1String("manager");
    });
    if (!ownFolder)
        throw storageError(403, QStringLiteral("Unauthorized"),
                           QStringLiteral("new row violates row-level security policy"));
    // gate() judged only a declared length; this checks the body actually received.
    if (request.body.size() > _options.maxStorageBody)
        throw storageError(413, QStringLiteral("Payload too large"),
                           QStringLiteral("The object exceeded the maximum allowed size"));
    QByteArray contentType = request.header("content-type");
    if (contentType.isEmpty())
        contentType = "application/octet-stream";
    // A type that is not printable ASCII is refused, since public reads write it back into a
    // response head.
    if (!isPlainContentType(contentType))
        throw storageError(400, QStringLiteral("InvalidMimeType"),
                           QStringLiteral("The content type must be printable ASCII"));
    // PUT always overwrites; POST does so only with x-upsert: true, and otherwise an existing
    // object is a 409.
    const bool upsert = request.method == QLatin1String("PUT") || request.header("x-upsert") == "true";
    auto &objects = _objects[bucket];
    if (objects.count(objectPath) && !upsert)
        throw storageError(409, QStringLiteral("Duplicate"), QStringLiteral("The resource already exists"));
    objects[objectPath] = StoredObject{contentType, request.body};
    markDirty();
    // Id is a fresh UUID each time and is not stored with the object.
    return Response::json(200, json{{"Key", (bucket + QLatin1Char('/') + objectPath).toStdString()},
                                    {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}});
}

// --- realtime -----------------------------------------------------------------

void DevBackend::onNewWebSocket()
{
    while (_sockets->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(_sockets->nextPendingConnection());
        if (!socket)
            continue;
        // Taken out of the server's parenting so the unique_ptr is its only owner.
        socket->setParent(nullptr);
        const QUrlQuery query(socket->requestUrl());
        // The key must come in the URL's query; a socket without it is closed with a
        // policy-violation code.
        if (!sameKey(query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded), _anonKey)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
            // Recorded and then deleted later, so the destructor can finish it off if the event
            // loop does not.
            letGo(socket.get());
            socket.release()->deleteLater();
            continue;
        }
        // A frame or message over the cap ends the connection as soon as its
        // header declares the size, before any of it is held.
        socket->setMaxAllowedIncomingFrameSize(quint64(std::max<qint64>(1, _options.maxSocketMessage)));
        socket->setMaxAllowedIncomingMessageSize(quint64(std::max<qint64>(1, _options.maxSocketMessage)));
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(socket);
        Connection *raw = connection.get();
        QWebSocket *ws = raw->socket.get();
        // Owned by the socket: it goes with it, never inside its own signal.
        auto *idle = new QTimer(ws);
        // Restarted by every frame and pong; with nothing heard for the idle time the socket is
        // aborted, which ends the connection through disconnected.
        idle->setSingleShot(true);
        idle->setInterval(std::max(1, _options.idleTimeoutMs));
        connect(idle, &QTimer::timeout, ws, &QWebSocket::abort);
        const auto heard = [idle] { idle->start(); };
        connect(ws, &QWebSocket::textFrameReceived, idle, heard);
        connect(ws, &QWebSocket::binaryFrameReceived, idle, heard);
        connect(ws, &QWebSocket::pong, idle, heard);
        // raw stays valid while the connection is listed; removeConnection() cuts these slots
        // before the Connection is destroyed.
        connect(ws, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { onSocketMessage(raw, text); });
        connect(ws, &QWebSocket::disconnected, this, [this, raw] { removeConnection(raw); });
        idle->start();
        _connections.push_back(std::move(connection));
    }
}

void DevBackend::removeConnection(Connection *connection)
{
    const auto it = std::find_if(_connections.begin(), _connections.end(),
                                 [connection](const auto &candidate) { return candidate.get() == connection; });
    // An unknown connection is ignored, so a second call does nothing.
    if (it == _connections.end())
        return;
    // Deleted later: we are inside one of the socket's own signals.
    QWebSocket *socket = (*it)->socket.release();
    // Cuts this object's slots first, since they capture the raw Connection pointer.
    socket->disconnect(this);
    letGo(socket);
    socket->deleteLater();
    _connections.erase(it);
}

void DevBackend::sendTo(Connection *connection, const json &message)
{
    // Compact JSON, one text message per call.
    connection->socket->sendTextMessage(QString::fromStdString(jsonText(message)));
}

void DevBackend::onSocketMessage(Connection *connection, const QString &text)
{
    // One bad frame from one client must not take the stand-in down.
    try {
        handleSocketMessage(connection, text);
    } catch (const std::exception &error) {
        qCWarning(lcDevBackend) << "Dropped a realtime message that could not be handled:" << error.what();
    }
}

void DevBackend::handleSocketMessage(Connection *connection, const QString &text)
{
    // A message that is not an object gets no reply, since there is no topic or ref to answer to.
    const json message = qv::backend::parseOutsideJson(text.toUtf8());
    if (!message.is_object()) {
        qCWarning(lcDevBackend) << "Dropped a realtime message that is not a JSON object";
        return;
    }
    const QString topic = textField(message, "topic");
    const QString event = textField(message, "event");
    // Nested values in ref or join_ref become null, so replies echo only scalars.
    const auto scalarOrNull = [&](const char *key) {
        const auto it = message.find(key);
        return it == message.end() || it->is_structured() ? json(nullptr) : *it;
    };
    const json ref = scalarOrNull("ref");
    const json joinRef = scalarOrNull("join_ref");
    const auto payloadIt = message.find("payload");
    // An absent or null payload counts as an empty object; any other non-object is refused below.
    const bool payloadOk = payloadIt == message.end() || payloadIt->is_object() || payloadIt->is_null();
    const json payload = qv::backend::objectMember(message, "payload");
    // Each reply echoes the message's topic, ref and join_ref.
    const auto reply = [&](const char *status, const json &response) {
        sendTo(connection, json{{"topic", topic.toStdString()},
                                {"event", "phx_reply"},
                                {"payload", {{"status", status}, {"response", response}}},
                                {"ref", ref},
                                {"join_ref", joinRef}});
    };

    if (topic == QLatin1String("phoenix")) {
        // Heartbeats are answered only while _answerHeartbeats is set; other events on this topic
        // are ignored.
        if (event == QLatin1String("heartbeat") && _answerHeartbeats)
            reply("ok", json::object());
        return;
    }

    // An empty token or the anon key means anonymous and is accepted; any other token must verify
    // as Valid, so an expired one fails.
    const auto userFor = [&](const QString &token, QString *userId) -> bool {
        if (token.isEmpty() || sameKey(token, _anonKey)) {
            userId->clear();
            return true;
        }
        TokenInfo info;
        if (_auth->verify(token, &info) != DevAuth::Check::Valid)
            return false;
        *userId = info.userId;
        return true;
    };

    if (!payloadOk) {
        qCWarning(lcDevBackend) << "Dropped a realtime message whose payload is not an object";
        // Only a join gets an error reply; other events with a bad payload are dropped silently.
        if (event == QLatin1String("phx_join"))
            reply("error", json{{"reason", "Invalid payload: expected an object"}});
        return;
    }

    if (event == QLatin1String("phx_join")) {
        Subscription subscription;
        subscription.topic = topic;
        // A join_ref that is not text is stored empty.
        subscription.joinRef = textField(message, "join_ref");
        subscription.token = textField(payload, "access_token");
        if (sameKey(subscription.token, _anonKey))
            subscription.token.clear();
        if (!userFor(subscription.token, &subscription.userId)) {
            reply("error", json{{"reason", "Invalid JWT: the token is expired or invalid"}});
            return;
        }
        const auto configIt = payload.find("config");
        // config must be an object, null or absent; postgres_changes then null or absent for no
        // bindings, or an array.
        if (configIt != payload.end() && !configIt->is_object() && !configIt->is_null()) {
            reply("error", json{{"reason", "Invalid config: expected an object"}});
            return;
        }
        const json config = qv::backend::objectMember(payload, "config");
        const auto changesIt = config.find("postgres_changes");
        const json changes = changesIt == config.end() || changesIt->is_null() ? json::array() : *changesIt;
        if (!changes.is_array()) {
            reply("error", json{{"reason", "Invalid postgres_changes parameters"}});
            return;
        }
        json accepted = json::array();
        // One bad entry refuses the whole join; ids already taken for earlier entries are not
        // reused.
        for (const json &change : changes) {
            if (!change.is_object()) {
                reply("error", json{{"reason", "Invalid postgres_changes parameters"}});
                return;
            }
            Subscription::Binding binding;
            binding.id = _nextBindingId++;
            binding.event = textField(change, "event");
            binding.table = textField(change, "table");
            const QString schema = textField(change, "schema");
            const TableDef *table = _store->table(binding.table);
            static const QStringList events{QStringLiteral("*"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                            QStringLiteral("DELETE")};
            // The schema must be "public", the table known, and the event one of *, INSERT, UPDATE
            // or DELETE.
            if (schema != QLatin1String("public") || !table || !events.contains(binding.event)) {
                reply("error", json{{"reason", "Invalid postgres_changes parameters"}});
                return;
            }
            const QString filter = textField(change, "filter");
            if (!filter.isEmpty()) {
                // Only "column=eq.value" filters: "business_id=eq.b1" gives column business_id and
                // value b1, while "=eq.b1", a filter with no "=", an unknown column or another
                // operator is refused.
                const int equals = filter.indexOf(QLatin1Char('='));
                const QString column = filter.left(equals);
                const QString rest = filter.mid(equals + 1);
                if (equals <= 0 || !table->hasColumn(column) || !rest.startsWith(QLatin1String("eq."))) {
                    reply("error", json{{"reason", "Invalid filter: " + filter.toStdString()}});
                    return;
                }
                binding.filter = Filter{column, QStringLiteral("eq"), rest.mid(3), {}, {}};
                // A business filter needs membership of that business.
                if (column == QLatin1String("business_id")
                    && !_store->memberBusinesses(subscription.userId).contains(binding.filter->value)) {
                    reply("error", json{{"reason", "Unauthorized: no access to this business"}});
                    return;
                }
            }
            json entry = change;
            entry["id"] = binding.id;
            accepted.push_back(std::move(entry));
            subscription.bindings.push_back(std::move(binding));
        }
        // A test's fault: the changes cannot be set up, the channel stays.
        bool changesFail = false;
        // The first live fault for this topic, or with no topic, is used up; it fails the changes
        // only when there were bindings to fail.
        for (ChangesFault &fault : _changesFaults) {
            if (fault.remaining == 0 || (!fault.topic.isEmpty() && fault.topic != topic))
                continue;
            if (fault.remaining > 0)
                --fault.remaining;
            changesFail = !subscription.bindings.empty();
            break;
        }
        if (changesFail)
            subscription.bindings.clear();
        // The channel is joined even when its changes failed, with no bindings and so no rows; a
        // join on a joined topic replaces the old subscription.
        connection->subscriptions[topic] = std::move(subscription);
        reply("ok", json{{"postgres_changes", accepted}});
        // The system message follows the reply and names the channel by the topic past its first
        // nine characters; its status tells the client whether changes are set up.
        sendTo(connection,
               json{{"topic", topic.toStdString()},
                    {"event", "system"},
                    {"payload",
                     {{"channel", topic.mid(9).toStdString()},
                      {"extension", "postgres_changes"},
                      {"message", changesFail ? "Unable to subscribe to changes with given parameters. Please check "
                                                "Realtime is enabled for the given connect parameters"
                                              : "Subscribed to PostgreSQL"},
                      {"status", changesFail ? "error" : "ok"}}},
                    {"ref", nullptr}});
        return;
    }

    // Events other than access_token and phx_leave, on joined topics or not, fall through with no
    // reply.
    const auto subscription = connection->subscriptions.find(topic);
    if (event == QLatin1String("access_token")) {
        // A token for a topic not joined on this connection is ignored.
        if (subscription == connection->subscriptions.end())
            return;
        QString userId;
        const QString token = textField(payload, "access_token");
        // A valid user token replaces the channel's user and token; a non-empty token that is not
        // the anon key and fails to verify closes the channel; an empty or anon token changes
        // nothing.
        if (userFor(token, &userId) && !userId.isEmpty()) {
            subscription->second.userId = userId;
            subscription->second.token = token;
        } else if (!token.isEmpty() && !sameKey(token, _anonKey)) {
            closeChannel(connection, topic, QStringLiteral("Invalid JWT: the token is expired or invalid"));
        }
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        if (subscription != connection->subscriptions.end())
            connection->subscriptions.erase(subscription);
        // Replies ok even for a topic that was never joined.
        reply("ok", json::object());
        return;
    }
}

void DevBackend::closeChannel(Connection *connection, const QString &topic, const QString &reason)
{
    // Unknown topics are ignored.
    const auto it = connection->subscriptions.find(topic);
    if (it == connection->subscriptions.end())
        return;
    // Read before the erase, which destroys the subscription.
    const json joinRef = it->second.joinRef.isEmpty() ? json(nullptr) : json(it->second.joinRef.toStdString());
    connection->subscriptions.erase(it);
    // The system error goes first, then phx_close with the join's ref.
    sendTo(connection, json{{"topic", topic.toStdString()},
                            {"event", "system"},
                            {"payload",
                             {{"channel", topic.mid(9).toStdString()},
                              {"extension", "system"},
                              {"message", reason.toStdString()},
                              {"status", "error"}}},
                            {"ref", nullptr}});
    sendTo(connection, json{{"topic", topic.toStdString()},
                            {"event", "phx_close"},
                            {"payload", json::object()},
                            {"ref", nullptr},
                            {"join_ref", joinRef}});
}

void DevBackend::endStaleChannels()
{
    // A channel lives only as long as the token it was joined with: signed
    // out or expired, it is closed.
    for (auto &connection : _connections) {
        // Topics are collected first because closeChannel() erases from the map being walked.
        QStringList stale;
        for (const auto &[topic, subscription] : connection->subscriptions) {
            // Anonymous channels have no token and never go stale; verify() catches both expiry
            // and sign-out.
            if (!subscription.token.isEmpty() && _auth->verify(subscription.token, nullptr) != DevAuth::Check::Valid)
                stale << topic;
        }
        for (const QString &topic : stale)
            closeChannel(connection.get(), topic, QStringLiteral("Token has expired or the session ended"));
    }
}

void DevBackend::publish(const std::vector<RowChange> &changes)
{
    // With no websockets there is nothing to do, not even the stale check.
    if (_connections.empty())
        return;
    // Stale channels are closed before sending, so a channel whose token expired or was signed out
    // gets no row.
    endStaleChannels();
    // Uses the shifted clock, like nowSecs(), with milliseconds.
    const QString timestamp = QDateTime::currentDateTimeUtc().addSecs(_clockOffset).toString(Qt::ISODateWithMs);
    for (const RowChange &change : changes) {
        const TableDef *table = _store->table(change.table);
        if (!table)
            continue;
        // Filters and read rules are checked against the old row for DELETE and the new row
        // otherwise.
        const json &row = change.type == QLatin1String("DELETE") ? change.oldRow : change.newRow;
        json columns = json::array();
        // Every column is reported with type "text".
        for (const QString &column : table->columns)
            columns.push_back({{"name", column.toStdString()}, {"type", "text"}});
        for (auto &connection : _connections) {
            for (const auto &[topic, subscription] : connection->subscriptions) {
                json ids = json::array();
                // All matching bindings of one subscription share one message: for an insert,
                // bindings 3 (event *) and 5 (INSERT) on that table both appear in "ids".
                for (const auto &binding : subscription.bindings) {
                    if (binding.table != change.table)
                        continue;
                    if (binding.event != QLatin1String("*") && binding.event != change.type)
                        continue;
                    if (binding.filter && !DevStore::matches(row, *binding.filter))
                        continue;
                    // A filtered binding gets deletes only while _filteredDeletes is set;
                    // unfiltered bindings always do.
                    if (binding.filter && !_filteredDeletes && change.type == QLatin1String("DELETE"))
                        continue;
                    ids.push_back(binding.id);
                }
                if (ids.empty())
                    continue;
                Actor reader;
                reader.userId = subscription.userId;
                // A row the store's read check refuses for the subscription's user is not sent on
                // that channel.
                if (!_store->canRead(*table, row, reader))
                    continue;
                sendTo(connection.get(),
                       json{{"topic", topic.toStdString()},
                            {"event", "postgres_changes"},
                            {"payload",
                             {{"ids", ids},
                              {"data",
                               {{"schema", "public"},
                                {"table", change.table.toStdString()},
                                {"commit_timestamp", timestamp.toStdString()},
                                {"type", change.type.toStdString()},
                                {"record", change.newRow},
                                {"old_record", change.oldRow},
                                {"columns", columns},
                                {"errors", nullptr}}}}},
                            {"ref", nullptr}});
            }
        }
    }
}

} // namespace qv::devbackend
