/*
 * Sends one HTTP request through a QNetworkAccessManager as a coroutine and turns the reply into
 * an HttpResponse of status, body and headers. A single-shot timer bounds the whole exchange and
 * aborts the reply when it fires. The shared flag the timer sets lets the code after the await
 * tell a timeout from a network failure. Any reply carrying an HTTP status is returned as is,
 * while a timeout, a missing status or a destroyed reply throws BackendException.
 */
#include "core/backend/http_transport.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

#include <memory>

Q_LOGGING_CATEGORY(lcBackendHttp, "qv.backend.http", QtInfoMsg)

namespace qv::backend {

// Replaces the value of a header whose name matches without regard to case, so "authorization"
// overrides "Authorization". Otherwise the header is appended.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager *network, HttpRequest request)
{
    QNetworkRequest netRequest(request.url);
    for (const auto &[name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    // Redirects are followed except those going from https to http.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *raw = nullptr;
    // A GET or DELETE with no body uses the overload without a body argument; every other method
    // passes the body, even an empty one.
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        raw = network->sendCustomRequest(netRequest, request.method);
    else
        raw = network->sendCustomRequest(netRequest, request.method, request.body);
    // QPointer tracks the reply, so a reply deleted while awaiting reads as null rather than
    // dangling.
    QPointer<QNetworkReply> reply(raw);

    // The whole exchange, not just idle time, is bounded: a server that
    // trickles bytes must not hold a caller forever.
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    // A timeout of 0 or less falls back to 15000 ms.
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : 15000;
    timer.start(timeoutMs);

    co_await reply.data();
    timer.stop();

    if (!reply) {
        throw BackendException(BackendException::Kind::Network, request.service, {},
                               QStringLiteral("The request was cancelled"));
    }
    // From here on the reply is released with deleteLater on every exit, including the throws
    // below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });

    // Logged without query, headers or body: those may carry keys, tokens or
    // personal data.
    const QString where = request.url.path();
    if (*timedOut) {
        qCWarning(lcBackendHttp) << request.method << where << "timed out";
        throw BackendException(BackendException::Kind::Timeout, request.service, {},
                               QStringLiteral("The request timed out after %1 ms").arg(timeoutMs));
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid()) {
        qCWarning(lcBackendHttp) << request.method << where << "failed:" << reply->errorString();
        throw BackendException(BackendException::Kind::Network, request.service, {}, reply->errorString());
    }

    HttpResponse response;
    response.status = statusAttr.toInt();
    response.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    qCDebug(lcBackendHttp) << request.method << where << response.status;
    co_return response;
}

} // namespace qv::backend
