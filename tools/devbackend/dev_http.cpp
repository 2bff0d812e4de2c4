#include "dev_http.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#endif

namespace qv::devbackend {

namespace {

// A refused connection is drained this long after its answer, so the peer
// reads the answer instead of a reset caused by its unread upload.
constexpr int kLingerMs = 1000;
// Longest chunk-size or trailer line; when more than this many bytes are waiting with no line end,
// the body is refused as malformed.
constexpr qint64 kMaxChunkLine = 1024;
// A trailer with more lines than this is refused, so a peer cannot keep a request open with
// endless trailer lines.
constexpr int kMaxTrailerLines = 64;

// Statuses not listed here still go out with their number, under a generic phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Empty is false, so "Content-Length:" with no value is malformed; signs are refused too, so "-1"
// never reaches toLongLong.
bool allDigits(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// TooLarge marks a size too long to represent, which is answered like an over-cap body rather than
// as malformed.
enum class HeadError { None, Malformed, TooLarge };

// Reads the request line and headers (without the blank line that ends them).
HeadError parseHead(const QByteArray &text, HttpHead *head)
{
    // Lines split on '\n'; the request line is trimmed and each header line loses its '\r' below.
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/')
        || !requestLine[2].startsWith("HTTP/1."))
        return HeadError::Malformed;
    head->method = requestLine[0];
    head->target = requestLine[1];
    const bool http10 = requestLine[2] == "HTTP/1.0";
    std::optional<QByteArray> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // No colon, or a colon at the start, is malformed. A line starting with space or tab (a
        // folded continuation) is refused rather than joined.
        if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t')
            return HeadError::Malformed;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated Content-Length is tolerated only when it repeats the same value.
        if (name == "content-length") {
            if (length && *length != value)
                return HeadError::Malformed;  // two different sizes: which body is it?
            length = value;
        }
        // Repeated headers are joined, e.g. "Connection: keep-alive" then "Connection: Upgrade"
        // gives "keep-alive, Upgrade".
        QByteArray &stored = head->headers[name];
        stored = stored.isEmpty() ? value : stored + ", " + value;
    }
    // Transfer-Encoding wins over Content-Length. Only plain "chunked" is accepted: "gzip,
    // chunked" is malformed.
    const QByteArray encoding = head->header("transfer-encoding").toLower();
    if (!encoding.isEmpty()) {
        if (encoding != "chunked")
            return HeadError::Malformed;
        head->chunked = true;
    } else if (length) {
        if (!allDigits(*length))
            return HeadError::Malformed;
        bool ok = false;
        head->contentLength = length->toLongLong(&ok);
        if (!ok)
            return HeadError::TooLarge;  // more digits than any size
    }
    const QByteArray connection = head->header("connection").toLower();
    // HTTP/1.0 stays open only when it asks for keep-alive, HTTP/1.1 unless it says close; both
    // checks match substrings.
    head->keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");
    return HeadError::None;
}

// Builds the small {"message": ...} body used for refusals made at this layer.
QByteArray jsonMessage(const char *message)
{
    return QByteArray("{\"message\":\"") + message + "\"}";
}

} // namespace

// --- one connection -------------------------------------------------------------

class HttpConnection : public QObject {
public:
    // The socket is parented to this object, so it dies with it. When the socket is already gone,
    // forget is queued: the server adds this object to its list only after the constructor
    // returns.
    HttpConnection(HttpServer *server, QTcpSocket *socket)
        : _server(server)
        , _socket(socket)
    {
        _socket->setParent(this);
        // Unread bytes wait in the kernel, not in memory: a request's head
        // must fit in here, and a body is taken as it is read.
        _socket->setReadBufferSize(server->limits().maxHeadBytes);
        _idle.setSingleShot(true);
        // An idle connection is aborted without an answer.
        connect(&_idle, &QTimer::timeout, this, [this] { _socket->abort(); });
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] {
            // The deadline is ignored once the request is whole (Waiting) or the connection is
            // ending.
            if (_state != State::Waiting && _state != State::Closing)
                refuse(408, jsonMessage("Request not sent in time"));
        });
        wire();
        touch();
        if (_socket->state() != QAbstractSocket::ConnectedState)
            QTimer::singleShot(0, this, [this] { _server->forget(this); });
    }

    ~HttpConnection() override
    {
        // Signals from the socket to this object are cut first, so none reaches it during
        // destruction; after a handed-over upgrade _socket is null.
        if (_socket)
            _socket->disconnect(this);
    }

    // Between requests, with nothing of a next one read.
    bool isIdle() const { return _state == State::Head && _socket->bytesAvailable() == 0; }
    // Part of a request read, the rest still awaited.
    bool isReading() const { return _state != State::Waiting && _state != State::Closing && _deadline.isActive(); }
    // Compared by evictOne to find the longest-idle connection.
    qint64 lastActive() const { return _lastActive; }
    qint64 requestStarted() const { return _requestStarted; }
    void abort() { _socket->abort(); }
    bool connected() const { return _socket && _socket->state() == QAbstractSocket::ConnectedState; }

    // Ignored unless a request awaits its answer, so a second or late reply is dropped.
    void answer(const HttpAnswer &answer)
    {
        if (_state != State::Waiting)
            return;
        write(answer, !_head.keepAlive);
        // Bytes of a pipelined next request may already be buffered and bring no new readyRead, so
        // reading is resumed through the event loop.
        if (_state == State::Head && _socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Waiting, Closing };

    // Also called again after a refused upgrade, because readHead cut every connection to the
    // socket.
    void wire()
    {
        connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(_socket, &QTcpSocket::disconnected, this, [this] { _server->forget(this); });
        connect(_socket, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
    }

    // The idle timer is not rearmed while Waiting, so a slow handler does not get its connection
    // aborted.
    void touch()
    {
        _lastActive = _server->_clock.elapsed();
        if (_state != State::Waiting && _state != State::Closing)
            _idle.start(_server->limits().idleTimeoutMs);
    }

    void onReadyRead()
    {
        touch();
        // The clock of a request starts at its first byte and runs until the
        // whole of it is in, however slowly the bytes come.
        if (_state == State::Head && !_deadline.isActive() && _socket->bytesAvailable() > 0) {
            _requestStarted = _server->_clock.elapsed();
            _deadline.start(_server->limits().requestTimeoutMs);
        }
        // Each pass handles one state; it returns when more bytes are needed or the request has
        // been dispatched or refused.
        for (;;) {
            switch (_state) {
            case State::Head:
                if (!readHead())
                    return;
                break;
            case State::Body:
            case State::ChunkData: {
                // At most _remaining bytes are read, so the next request's bytes stay in the
                // socket.
                const QByteArray part = _socket->read(_remaining);
                if (part.isEmpty())
                    return;
                _body += part;
                _remaining -= part.size();
                if (_remaining > 0)
                    return;
                if (_state == State::ChunkData) {
                    _state = State::ChunkEnd;
                    break;
                }
                dispatch();
                return;
            }
            case State::ChunkSize: {
                if (!_socket->canReadLine()) {
                    if (_socket->bytesAvailable() > kMaxChunkLine)
                        refuse(400, jsonMessage("Malformed chunked body"));
                    return;
                }
                const QByteArray line = _socket->readLine(kMaxChunkLine + 1).trimmed();
                const qsizetype extension = line.indexOf(';');
                const QByteArray hex = (extension < 0 ? line : line.left(extension)).trimmed();
                bool ok = false;
                const qint64 size = hex.toLongLong(&ok, 16);
                // More than 15 hex digits could overflow qint64; "-1" parses but is refused by the
                // sign check.
                if (!ok || size < 0 || hex.size() > 15) {
                    refuse(400, jsonMessage("Malformed chunked body"));
                    return;
                }
                // Written as a subtraction so it cannot overflow: with an 8 MiB cap and 8 MiB - 10
                // already read, a chunk of 11 is refused.
                if (size > _gate.bodyCap - _body.size()) {
                    refuseTooLarge();
                    return;
                }
                _remaining = size;
                // A zero-size chunk ends the data; trailer lines follow.
                _state = size == 0 ? State::Trailer : State::ChunkData;
                break;
            }
            case State::ChunkEnd: {
                if (_socket->bytesAvailable() < 2)
                    return;
                // Each chunk's data must be followed by exactly CRLF.
                if (_socket->read(2) != "\r\n") {
                    refuse(400, jsonMessage("Malformed chunked body"));
                    return;
                }
                _state = State::ChunkSize;
                break;
            }
            case State::Trailer: {
                if (!_socket->canReadLine()) {
                    if (_socket->bytesAvailable() > kMaxChunkLine)
                        refuse(400, jsonMessage("Malformed chunked body"));
                    return;
                }
                const QByteArray line = _socket->readLine(kMaxChunkLine + 1);
                // The blank line ends the trailers; the trailer lines themselves are discarded.
                if (line.trimmed().isEmpty()) {
                    dispatch();
                    return;
                }
                if (++_trailerLines > kMaxTrailerLines) {
                    refuse(400, jsonMessage("Malformed chunked body"));
                    return;
                }
                break;
            }
            case State::Waiting:
                return;  // the next request waits in the socket until this one is answered
            case State::Closing:
                // A closing connection drops whatever the peer still sends.
                _socket->skip(_socket->bytesAvailable());
                return;
            }
        }
    }

    // False when more bytes are needed or the connection is done with.
    bool readHead()
    {
        const qint64 cap = _server->limits().maxHeadBytes;
        // Blank lines between requests are allowed.
        while (_socket->bytesAvailable() >= 2 && _socket->peek(2) == "\r\n")
            _socket->skip(2);
        // Peeking leaves an incomplete head in the socket, to be looked at again on the next
        // readyRead. Because the read buffer equals the cap, a full peek with no blank line means
        // the head is too large.
        const QByteArray peeked = _socket->peek(cap);
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() >= cap)
                refuse(431, jsonMessage("Request headers too large"));
            return false;
        }
        // Reset for each request, since a keep-alive connection reuses this object.
        _head = HttpHead{};
        _body.clear();
        _trailerLines = 0;
        const HeadError error = parseHead(peeked.left(end), &_head);
        if (error != HeadError::None) {
            _socket->skip(end + 4);
            if (error == HeadError::TooLarge) {
                // The gate is asked even for an unrepresentable size, to get this path's too-large
                // answer.
                _gate = _server->_gate(_head);
                refuseTooLarge();
            } else {
                refuse(400, jsonMessage("Malformed request"));
            }
            return false;
        }
        if (_head.header("upgrade").toLower() == "websocket") {
            // The head stays in the socket for the websocket handshake.
            _idle.stop();
            // For the handover, timers stop, signals are cut, the read buffer is unbounded and the
            // socket is unparented so the callback can own it.
            _deadline.stop();
            _socket->disconnect(this);
            _socket->setReadBufferSize(0);
            QTcpSocket *socket = _socket;
            socket->setParent(nullptr);
            if (_server->_upgrade(_head, socket)) {
                // Nulling _socket keeps the destructor away from it; forget deletes this object
                // later.
                _socket = nullptr;  // no longer ours
                _server->forget(this);
                return false;
            }
            // Refused upgrade: the socket is taken back, its head skipped, and a 404 is answered
            // with the connection closed.
            socket->setParent(this);
            _socket->setReadBufferSize(cap);
            wire();
            _socket->skip(end + 4);
            _head.keepAlive = false;
            _state = State::Waiting;
            write(HttpAnswer{404, jsonMessage("Not found")}, true);
            return false;
        }
        _socket->skip(end + 4);
        _gate = _server->_gate(_head);
        // The connection also closes when a body was declared, since its unread bytes would
        // otherwise be parsed as the next request.
        if (_gate.refusal) {
            // Nothing of a declared body is read: the connection ends after
            // the answer.
            _state = State::Waiting;
            write(*_gate.refusal, !_head.keepAlive || _head.hasBody());
            return false;
        }
        // A declared length over the cap is refused before a byte of the body is read.
        if (!_head.chunked && _head.contentLength > _gate.bodyCap) {
            refuseTooLarge();
            return false;
        }
        // 100 Continue is sent only when a body is expected, and before any of it is read.
        if (_head.header("expect").toLower() == "100-continue" && _head.hasBody())
            _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (_head.chunked) {
            _state = State::ChunkSize;
        } else if (_head.contentLength > 0) {
            _remaining = _head.contentLength;
            // The reserve is held to 1 MiB, so a large declared size does not allocate its memory
            // up front.
            _body.reserve(qsizetype(std::min<qint64>(_remaining, 1024 * 1024)));
            _state = State::Body;
        } else {
            dispatch();
            return false;
        }
        return true;
    }

    // The state becomes Waiting before the handler runs, so a reply sent synchronously from inside
    // it is accepted by answer.
    void dispatch()
    {
        _state = State::Waiting;
        _idle.stop();
        _deadline.stop();
        HttpReplier replier;
        replier._connection = this;
        const QByteArray body = std::exchange(_body, QByteArray());
        _server->_handler(_head, body, replier);
    }

    // Every refusal closes the connection after its answer.
    void refuse(int status, const QByteArray &body)
    {
        _state = State::Waiting;
        write(HttpAnswer{status, body}, true);
    }

    void refuseTooLarge()
    {
        _state = State::Waiting;
        write(_gate.tooLarge, true);
    }

    // 204 and 304 get no Content-Type, length or body. A HEAD answer declares the body's length
    // but leaves the body out.
    void write(const HttpAnswer &answer, bool close)
    {
        _deadline.stop();
        const bool noBody = answer.status == 204 || answer.status == 304;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        if (!noBody) {
            out += "Content-Type: " + answer.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        }
        if (!answer.retryAfter.isEmpty())
            out += "Retry-After: " + answer.retryAfter + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        if (!noBody && _head.method != "HEAD")
            out += answer.body;
        _socket->write(out);
        // Keep-alive returns to Head and rearms the idle timer for the next request.
        if (!close) {
            _state = State::Head;
            touch();
            return;
        }
        _state = State::Closing;
        _idle.stop();
        // Pending input is dropped; the linger timer below aborts the socket even if the peer
        // never hangs up.
        _socket->skip(_socket->bytesAvailable());
        // Whatever happens, the connection ends soon.
        QTimer::singleShot(kLingerMs, this, [this] { _socket->abort(); });
        // Checked now as well as on each bytesWritten, so the half-close comes once the write
        // buffer has drained.
        onBytesWritten();
    }

    void onBytesWritten()
    {
        // Half-closes only once, and only after the whole answer has left the buffer.
        if (_state != State::Closing || _socket->bytesToWrite() > 0 || _halfClosed)
            return;
        _halfClosed = true;
#ifdef Q_OS_UNIX
        // The answer is out: tell the peer there is no more, and drop what
        // it still sends until it hangs up.
        _socket->flush();
        ::shutdown(int(_socket->socketDescriptor()), SHUT_WR);
#else
        _socket->disconnectFromHost();
#endif
    }

    // Fields, for each request: _head and _gate (body cap and too-large answer), _body as read,
    // _remaining bytes of the body or current chunk, _trailerLines counted; _requestStarted and
    // _lastActive feed eviction.
    HttpServer *_server;
    QTcpSocket *_socket;
    QTimer _idle;
    QTimer _deadline;
    qint64 _requestStarted = 0;
    State _state = State::Head;
    HttpHead _head;
    HttpGate _gate;
    QByteArray _body;
    qint64 _remaining = 0;
    int _trailerLines = 0;
    qint64 _lastActive = 0;
    bool _halfClosed = false;
};

// --- the replier ----------------------------------------------------------------

void HttpReplier::send(const HttpAnswer &answer) const
{
    // Once the connection object is gone, sending does nothing.
    if (_connection)
        _connection->answer(answer);
}

// Ends the connection without an answer, as an injected status 0 needs.
void HttpReplier::abort() const
{
    if (_connection)
        _connection->abort();
}

// False once the connection object is gone or its socket is no longer connected.
bool HttpReplier::connected() const
{
    return _connection && _connection->connected();
}

// --- the server -------------------------------------------------------------------

HttpServer::HttpServer(Limits limits, Gate gate, Handler handler, Upgrade upgrade, QObject *parent)
    : QObject(parent)
    , _limits(limits)
    , _gate(std::move(gate))
    , _handler(std::move(handler))
    , _upgrade(std::move(upgrade))
{
    // Elapsed time on this clock stamps each connection's activity and request start.
    _clock.start();
#ifdef Q_OS_UNIX
    // Stay clear of the descriptor limit: past it accept() fails and the
    // listening socket would have to stop.
    rlimit limit{};
    // For example, a soft limit of 1024 descriptors gives min(1000, 928) = 928; a limit of 100
    // gives 32.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        _limits.maxConnections = int(std::min<rlim_t>(rlim_t(_limits.maxConnections),
                                                      limit.rlim_cur > 128 ? limit.rlim_cur - 96 : 32));
#endif
    // At least one connection is always allowed.
    _limits.maxConnections = std::max(1, _limits.maxConnections);
    connect(&_tcp, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    connect(&_tcp, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // The server paused itself; try again shortly instead of spinning.
        QTimer::singleShot(200, this, [this] { _tcp.resumeAccepting(); });
    });
}

// The list is swapped out first, so a forget reached during deletion finds nothing to erase.
HttpServer::~HttpServer()
{
    for (HttpConnection *connection : std::exchange(_connections, {})) {
        connection->disconnect();
        delete connection;
    }
}

quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Returns 0 when listening fails; for port 0 it returns the port the system chose.
    return _tcp.listen(address, port) ? _tcp.serverPort() : 0;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = _tcp.nextPendingConnection()) {
        // Connections counted by _otherConnections share the cap: with a cap of 1000, 990 HTTP and
        // 10 others already make it full.
        const int others = _otherConnections ? _otherConnections() : 0;
        if (int(_connections.size()) + others >= _limits.maxConnections && !evictOne()) {
            // A socket there is no room for is closed without an answer.
            socket->abort();
            delete socket;
            continue;
        }
        _connections.push_back(new HttpConnection(this, socket));
    }
}

bool HttpServer::evictOne()
{
    // The connection that has waited longest for a request makes room; when
    // none waits, the one that has been sending its request longest: a
    // flood of slow senders must not keep clients out either.
    HttpConnection *idle = nullptr;
    HttpConnection *slow = nullptr;
    for (HttpConnection *connection : _connections) {
        if (connection->isIdle()) {
            if (!idle || connection->lastActive() < idle->lastActive())
                idle = connection;
        } else if (connection->isReading()) {
            if (!slow || connection->requestStarted() < slow->requestStarted())
                slow = connection;
        }
    }
    // An idle connection is preferred over one still sending.
    HttpConnection *oldest = idle ? idle : slow;
    if (!oldest)
        return false;
    // Removed from the list before the abort, so the forget that its disconnected signal triggers
    // finds nothing.
    forget(oldest);
    oldest->abort();
    return true;
}

// Safe to call more than once for the same connection; deleteLater is used because it is often
// reached from that connection's own signal handlers.
void HttpServer::forget(HttpConnection *connection)
{
    const auto it = std::find(_connections.begin(), _connections.end(), connection);
    if (it == _connections.end())
        return;
    _connections.erase(it);
    connection->deleteLater();
}

} // namespace qv::devbackend
