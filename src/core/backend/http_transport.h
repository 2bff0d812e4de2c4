#pragma once

#include "core/backend/backend_exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace qv::backend {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 0;  // 0: the client's default
    BackendException::Service service = BackendException::Service::Rest;

    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Sends one request with a hard time limit. Any HTTP status comes back as a
// response; only a missing answer (timeout, network failure) throws.
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager *network, HttpRequest request);

} // namespace qv::backend
