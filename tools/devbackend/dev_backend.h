#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace qv::devbackend {

class DevAuth;
class DevStore;
class HttpReplier;
class HttpServer;
struct Actor;
struct HttpGate;
struct HttpHead;
struct RowChange;

// A local stand-in for the hosted backend: the same auth, REST, storage and
// realtime protocol on 127.0.0.1, state in memory (optionally kept in a JSON
// file), and hooks for tests to seed data and provoke failures.
class DevBackend : public QObject {
    Q_OBJECT
public:
    using json = nlohmann::ordered_json;

    struct Options {
        quint16 port = 0;           // 0: any free port
        QString statePath;          // JSON file that keeps the state; empty: memory only.
                                    // A write is answered once the state holding it is
                                    // saved (saves are batched: kSaveBatchMs after the
                                    // first change a save does not hold yet)
        int tokenLifetimeSecs = 3600;
        QString anonKey;            // empty: the stored one, or a new one
        int maxRows = 1000;         // most rows one select answers (0: no cap)

        // Well above what the program sends; a larger body is refused from
        // its declared size (or, chunked, as it arrives) without reading it.
        static constexpr qint64 kMaxRestBody = 8 * 1024 * 1024;
        static constexpr qint64 kMaxStorageBody = 16 * 1024 * 1024;
        static constexpr qint64 kMaxSocketMessage = 1024 * 1024;
        static constexpr int kIdleTimeoutMs = 60 * 1000;
        static constexpr int kRequestTimeoutMs = 30 * 1000;
        static constexpr int kSaveBatchMs = 20;
        static constexpr int kMaxConnections = 1000;
        static constexpr qint64 kMaxHead = 64 * 1024;
        qint64 maxRestBody = kMaxRestBody;            // auth and REST bodies
        qint64 maxStorageBody = kMaxStorageBody;      // one stored object
        qint64 maxSocketMessage = kMaxSocketMessage;  // one realtime frame or message
        qint64 maxHead = kMaxHead;                    // request line and headers
        // A connection (HTTP or realtime) that sends nothing this long is
        // closed; realtime clients send a heartbeat well within it.
        int idleTimeoutMs = kIdleTimeoutMs;
        // A request (head and body) must be in whole this long after its
        // first byte, or it is answered 408 and its connection closed.
        int requestTimeoutMs = kRequestTimeoutMs;
        // Open connections at most (also kept under the descriptor limit);
        // past it the longest idle HTTP connection makes room, or the new
        // one is closed.
        int maxConnections = kMaxConnections;
    };

    // Which requests a hook applies to: an empty method or prefix matches all.
    struct Match {
        QString method;      // "GET", "POST", "PATCH", "DELETE", "PUT"
        QString pathPrefix;  // e.g. "/rest/v1/orders", "/auth/v1/token"
        bool matches(const QString &requestMethod, const QString &path) const;
    };

    explicit DevBackend(Options options, QObject *parent = nullptr);
    ~DevBackend() override;

    // Starts listening on 127.0.0.1; false when the port is taken.
    bool start();
    quint16 port() const { return _port; }
    QUrl baseUrl() const;
    QString anonKey() const { return _anonKey; }

    // --- test hooks ---------------------------------------------------------
    // Accounts and rows made directly, past every access rule.
    QString createUser(const QString &email, const QString &password, const json &metadata = json::object());
    void seedRows(const QString &table, const json &rows, bool notifyRealtime = false);
    json rows(const QString &table) const;
    std::optional<json> row(const QString &table, const QString &id) const;
    QByteArray storedObject(const QString &bucket, const QString &path) const;

    // The next `count` matching requests fail with `status` and a JSON
    // message; status 0 closes the connection without an answer (Qt's network
    // layer resends once on a dropped keep-alive connection, so count two).
    // `retryAfterSeconds` >= 0 sends a Retry-After header with the answer.
    // A match of the realtime path refuses the websocket (answered 404).
    void failNext(const Match &match, int count, int status = 500,
                  const QString &message = QStringLiteral("Injected failure"), int retryAfterSeconds = -1);
    // Matching requests are answered only after `delayMs` (`count` < 0: all).
    void delayReplies(const Match &match, int delayMs, int count = -1);
    // Matching requests are carried out at once (their changes published),
    // and only their answers wait `delayMs` (`count` < 0: all): an answer
    // held back, or lost when the caller's time limit is shorter.
    void holdAnswers(const Match &match, int delayMs, int count = -1);
    // The next `count` joins of `topic` ("realtime:public:orders"; empty: any;
    // `count` < 0: every join) are answered "ok" and then with a system
    // message that the row changes could not be set up: the channel stays
    // open and delivers nothing. Cleared by clearFaults().
    void failChangesOnJoin(const QString &topic = {}, int count = -1);
    void clearFaults();

    int requestCount(const Match &match = {}) const;
    void resetRequestCounts();

    // The row cap of one select (0: none); a hosted backend answers 1000.
    void setMaxRows(int maxRows);
    int maxRows() const;
    // When false, deletes are not sent to subscriptions with a filter (hosted
    // realtime cannot filter deletes); soft deletes still arrive as updates.
    void setDeletesReachFilteredSubscriptions(bool deliver) { _filteredDeletes = deliver; }

    void setTokenLifetime(int seconds);
    int tokenLifetime() const;
    // Moves the stand-in's clock (token expiry) forward.
    void advanceClock(qint64 seconds);

    void dropRealtimeSockets();
    // When false, realtime heartbeats go unanswered (a connection gone quiet).
    void setAnswerHeartbeats(bool answer) { _answerHeartbeats = answer; }
    int realtimeConnectionCount() const;
    // Open connections, HTTP and realtime.
    int openConnectionCount() const;
    // Joined channels, of one topic ("realtime:public:orders") or all.
    int realtimeSubscriptionCount(const QString &topic = {}) const;

    // Writes the state file now (it is also written kSaveBatchMs after the
    // first change it does not hold yet) and answers the writes it holds.
    bool saveState();

Q_SIGNALS:
    void requestHandled(const QString &method, const QString &path, int status);

private:
    struct Request;
    struct Response;
    struct Fault;
    struct Subscription;
    struct Connection;
    struct StoredObject {
        QByteArray contentType;
        QByteArray data;
    };

    HttpGate gate(const HttpHead &head);
    void handle(const HttpHead &head, const QByteArray &body, const HttpReplier &reply);
    bool upgrade(const HttpHead &head, QTcpSocket *socket);
    Response process(const Request &request);
    Response handleAuth(const Request &request, const QString &path);
    Response handleRest(const Request &request, const QString &path);
    Response handleRpc(const Request &request, const QString &name, const Actor &actor);
    Response lookupRpc(const Request &request, const QString &name, const Actor &actor);
    Response handleStorage(const Request &request, const QString &path);
    Actor actorFor(const Request &request, bool restStyleErrors) const;
    void checkApiKey(const Request &request) const;
    void publish(const std::vector<RowChange> &changes);
    void ensureProfile(const QString &userId);
    void markDirty();
    void answer(const HttpReplier &reply, const Request &request);
    void send(const HttpReplier &reply, const QString &method, const QString &path, const Response &response);
    bool loadState();
    void restoreState(const json &state);
    qint64 nowSecs() const;

    void onNewWebSocket();
    void onSocketMessage(Connection *connection, const QString &text);
    void handleSocketMessage(Connection *connection, const QString &text);
    void removeConnection(Connection *connection);
    void letGo(QObject *socket);
    void sendTo(Connection *connection, const json &message);
    void closeChannel(Connection *connection, const QString &topic, const QString &reason);
    void endStaleChannels();

    Options _options;
    std::unique_ptr<QWebSocketServer> _sockets;
    std::unique_ptr<HttpServer> _server;
    std::unique_ptr<DevStore> _store;
    std::unique_ptr<DevAuth> _auth;
    QString _anonKey;
    quint16 _port = 0;
    qint64 _clockOffset = 0;
    std::map<QString, std::map<QString, StoredObject>> _objects;  // bucket -> path -> object
    std::vector<std::unique_ptr<Fault>> _faults;
    struct ChangesFault {
        QString topic;
        int remaining = -1;
    };
    std::vector<ChangesFault> _changesFaults;
    std::vector<std::pair<QString, QString>> _requestLog;  // method, path
    std::vector<std::unique_ptr<Connection>> _connections;
    // Sockets handed to the websocket server and websockets let go of: one
    // still in its handshake, or whose deletion is still queued, when the
    // backend goes is ended with it rather than left behind.
    std::vector<QPointer<QObject>> _handedOver;
    qint64 _nextBindingId = 1;
    QTimer _saveTimer;
    bool _dirty = false;
    // Changes made and changes saved, counted; a write's answer waits for a
    // save that holds its change.
    quint64 _changes = 0;
    quint64 _savedChanges = 0;
    struct AwaitingSave;
    std::vector<AwaitingSave> _awaitingSave;
    bool _answerHeartbeats = true;
    bool _filteredDeletes = true;
};

} // namespace qv::devbackend
