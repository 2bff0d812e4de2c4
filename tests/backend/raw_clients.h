/*
 * Test helpers that talk to the DevBackend underneath the client library. RawSocket opens the
 * realtime websocket and keeps every text frame it receives as parsed JSON; RawHttp opens a plain
 * TCP connection and keeps the raw bytes. Both start connecting in their constructors and fill
 * their buffers from Qt signal handlers, so callers wait on `connected()` before sending. Their
 * reading methods then spin the event loop until the expected data shows up or a timeout passes.
 */
#pragma once

#include "devbackend/dev_backend.h"
#include "support/await.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::backend::test {

using json = nlohmann::ordered_json;
using qv::devbackend::DevBackend;

// A raw realtime socket on the stand-in.
class RawSocket {
public:
    RawSocket(const DevBackend &server)
    {
        // The handler is connected before `open` so that no early frame is missed.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            // Parsing with no callback and exceptions off turns a malformed frame into a discarded
            // value instead of throwing inside the slot; `replyTo` and `sawEvent` skip such values
            // through `is_object()`.
            received.push_back(json::parse(text.toStdString(), nullptr, false));
        });
        QUrl url = server.baseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        // The anon key travels percent-encoded in the query string.
        url.setQuery(QStringLiteral("apikey=") + QString::fromLatin1(QUrl::toPercentEncoding(server.anonKey())));
        socket.open(url);
    }
    bool connected()
    {
        return qv::test::waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &text) { socket.sendTextMessage(QString::fromUtf8(text)); }
    // The reply to `ref`, waiting for it; null when none came.
    json replyTo(const std::string &ref, int timeoutMs = 3000)
    {
        json found;
        qv::test::waitUntil(
            [&] {
                // Every poll rescans the whole buffer from the start, so a reply that arrived
                // before this call is still found.
                for (const json &m : received) {
                    if (m.is_object() && m.value("ref", json()) == ref && m.value("event", "") == "phx_reply") {
                        found = m;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // `found` stays null when the wait times out.
        return found;
    }
    bool alive(int n)
    {
        // Each n gives a distinct ref, e.g. "hb3", so a reply to an earlier heartbeat cannot count
        // for this one.
        const std::string ref = "hb" + std::to_string(n);
        send(QByteArray::fromStdString(
            json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", ref}}.dump()));
        return !replyTo(ref).is_null();
    }
    bool sawEvent(const std::string &event) const
    {
        return std::any_of(received.begin(), received.end(),
                           [&](const json &m) { return m.is_object() && m.value("event", "") == event; });
    }

    QWebSocket socket;
    std::vector<json> received;
};

// A plain TCP client on the stand-in, for bytes no HTTP client would send.
class RawHttp {
public:
    explicit RawHttp(const DevBackend &server)
    {
        // `readAll` appends to `received`, so a reply that comes in several reads builds up in one
        // buffer.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, server.port());
    }
    bool connected()
    {
        return qv::test::waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }
    // The status of the first answer, once its status line is in; 0 when none came.
    int status(int timeoutMs = 5000)
    {
        // The wait's result is ignored; if nothing came in time, the prefix check below returns 0.
        qv::test::waitUntil([this] { return received.contains("\r\n"); }, timeoutMs);
        if (!received.startsWith("HTTP/1.1 "))
            return 0;
        // "HTTP/1.1 " is nine bytes long, so the three bytes after it are the status: "HTTP/1.1
        // 400 Bad Request" gives 400.
        return received.mid(9, 3).toInt();
    }
    bool closedByServer(int timeoutMs = 5000)
    {
        // Returns true once the socket is unconnected within the timeout, which the helper's name
        // attributes to the server closing it.
        return qv::test::waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }

    QTcpSocket socket;
    QByteArray received;
};

} // namespace qv::backend::test
