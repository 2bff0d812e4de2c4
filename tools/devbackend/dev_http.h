#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QTcpSocket;

namespace qv::devbackend {

// What arrives before a request's body: the request line and the headers.
struct HttpHead {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    std::map<QByteArray, QByteArray> headers;  // lower-case names
    qint64 contentLength = 0;
    bool chunked = false;
    bool keepAlive = true;

    QByteArray header(const QByteArray &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : it->second;
    }
    bool hasBody() const { return chunked || contentLength > 0; }
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QByteArray retryAfter{};  // a Retry-After header, when set
};

// The owner's word on a request whose head has arrived.
struct HttpGate {
    std::optional<HttpAnswer> refusal;  // answered at once, the body never read
    qint64 bodyCap = 0;                 // most body bytes taken
    HttpAnswer tooLarge;                // the answer to a body over the cap
};

class HttpConnection;

// Carries the answer of one request back to its connection, now or later;
// does nothing once the connection is gone.
class HttpReplier {
public:
    void send(const HttpAnswer &answer) const;
    void abort() const;
    bool connected() const;

private:
    friend class HttpConnection;
    QPointer<HttpConnection> _connection;
};

// A small HTTP/1.1 server for the stand-in. Unlike a server that reads whole
// requests first, it shows the head to the owner before any of the body is
// read, counts the body (declared or chunked) against a cap as it arrives,
// closes idle connections and those that take too long to send a request
// (a byte now and then must not hold a connection for ever), keeps the
// number of open connections under a limit (a flood must not use up the
// process's descriptors) and hands websocket upgrades over untouched.
class HttpServer : public QObject {
public:
    struct Limits {
        qint64 maxHeadBytes = 64 * 1024;
        int idleTimeoutMs = 60000;
        // From a request's first byte to its last, head and body.
        int requestTimeoutMs = 30000;
        int maxConnections = 1000;
    };
    using Gate = std::function<HttpGate(const HttpHead &head)>;
    using Handler = std::function<void(const HttpHead &head, const QByteArray &body, const HttpReplier &reply)>;
    // True when the socket was taken over (its head still unread in it).
    using Upgrade = std::function<bool(const HttpHead &head, QTcpSocket *socket)>;

    HttpServer(Limits limits, Gate gate, Handler handler, Upgrade upgrade, QObject *parent = nullptr);
    ~HttpServer() override;

    // 0 when the port is taken.
    quint16 listen(const QHostAddress &address, quint16 port);
    // Connections held elsewhere (websockets) that count towards the limit.
    void setOtherConnections(std::function<int()> count) { _otherConnections = std::move(count); }
    int connectionCount() const { return int(_connections.size()); }
    const Limits &limits() const { return _limits; }

private:
    friend class HttpConnection;
    void onNewConnection();
    void forget(HttpConnection *connection);
    bool evictOne();

    Limits _limits;
    Gate _gate;
    Handler _handler;
    Upgrade _upgrade;
    QTcpServer _tcp;
    std::vector<HttpConnection *> _connections;
    std::function<int()> _otherConnections;
    QElapsedTimer _clock;
};

} // namespace qv::devbackend
