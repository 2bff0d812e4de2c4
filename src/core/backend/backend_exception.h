#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QPair>

#include <optional>
#include <stdexcept>

namespace qv::backend {

// A failed backend call. `status()` is the HTTP status as text ("422",
// "400", ...) or empty when no reply came (timeout, network, not configured);
// `message()` is the server's own message ("User already registered").
class BackendException : public std::runtime_error {
public:
    enum class Kind {
        Http,          // the server answered with an error status
        Timeout,       // no answer within the request's time limit
        Network,       // connection refused, host not found, ...
        NotConfigured, // no project URL or key is set
        InvalidReply,  // the answer could not be read
        InvalidRequest // refused before sending (bad column name, path, ...)
    };
    enum class Service { Auth, Rest, Storage, Realtime, None };

    BackendException(Kind kind, Service service, QString status, QString message, QString code = {});

    Kind kind() const { return _kind; }
    Service service() const { return _service; }
    const QString &status() const { return _status; }
    const QString &message() const { return _message; }
    // The machine code of the error when the server gave one
    // ("23505", "user_already_exists", "PGRST204", ...).
    const QString &code() const { return _code; }

    bool isAuthError() const { return _service == Service::Auth; }
    // How long the server asked to wait before trying again (its
    // Retry-After), when it said.
    std::optional<int> retryAfterMs() const { return _retryAfterMs; }
    void setRetryAfterMs(std::optional<int> ms) { _retryAfterMs = ms; }
    int httpStatus() const { return _status.toInt(); }

    // Builds the exception from an error reply of the given service.
    static BackendException fromReply(Service service, int httpStatus, const QByteArray &body);
    // The same, with the wait a Retry-After header among `headers` asks for.
    static BackendException fromReply(Service service, int httpStatus, const QByteArray &body,
                                      const QList<QPair<QByteArray, QByteArray>> &headers);
    static BackendException notConfigured();

private:
    Kind _kind;
    Service _service;
    QString _status;
    QString _message;
    QString _code;
    std::optional<int> _retryAfterMs;
};

// A Retry-After value in milliseconds: whole seconds, or an HTTP date
// (the time until it, at least 0); nothing when it reads as neither.
std::optional<int> retryAfterMsOf(const QByteArray &value);

} // namespace qv::backend
