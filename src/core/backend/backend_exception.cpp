/*
 * Turns failed backend replies into BackendException values. The error body is parsed as outside
 * JSON, and its message and machine code come from the first usable of several keys. A Retry-After
 * header, when present, becomes a wait in milliseconds. A generic message stands in when the body
 * gives none, and the not-configured case gets its own exception with no status.
 */
#include "core/backend/backend_exception.h"
#include "core/backend/json_reader.h"

#include <QDateTime>
#include <QLocale>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qv::backend {

BackendException::BackendException(Kind kind, Service service, QString status, QString message, QString code)
    : std::runtime_error(message.toStdString())
    , _kind(kind)
    , _service(service)
    , _status(std::move(status))
    , _message(std::move(message))
    , _code(std::move(code))
{
}

namespace {
// Returns the first key whose value is a non-empty string or a number, with a number given as its
// JSON text (422 gives "422"). Null values, empty strings, objects and arrays are skipped, and if
// nothing is found the result is an empty string.
QString textOf(const nlohmann::ordered_json &body, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null())
            continue;
        if (it->is_string() && !it->get_ref<const std::string &>().empty())
            return QString::fromStdString(it->get<std::string>());
        if (it->is_number())
            return QString::fromStdString(it->dump());
    }
    return {};
}
} // namespace

BackendException BackendException::fromReply(Service service, int httpStatus, const QByteArray &body)
{
    QString message;
    QString code;
    const auto parsed = parseOutsideJson(body);
    if (parsed.is_object()) {
        // Auth answers with "msg"/"error_description", REST and storage with "message".
        message = textOf(parsed, {"msg", "message", "error_description", "error"});
        code = textOf(parsed, {"error_code", "code", "error"});
        // A code equal to the status only repeats it, as {"code":422} with status 422 does. In
        // that case "code" is skipped and only "error_code" and "error" are read.
        if (code == QString::number(httpStatus))
            code = textOf(parsed, {"error_code", "error"});
    }
    if (message.isEmpty())
        message = QStringLiteral("Request failed with status %1").arg(httpStatus);
    return BackendException(Kind::Http, service, QString::number(httpStatus), message, code);
}

BackendException BackendException::fromReply(Service service, int httpStatus, const QByteArray &body,
                                             const QList<QPair<QByteArray, QByteArray>> &headers)
{
    BackendException failure = fromReply(service, httpStatus, body);
    // Only the first Retry-After header counts, and a value that cannot be read sets no wait.
    for (const auto &[name, value] : headers) {
        if (name.compare("retry-after", Qt::CaseInsensitive) == 0) {
            failure.setRetryAfterMs(retryAfterMsOf(value));
            break;
        }
    }
    return failure;
}

std::optional<int> retryAfterMsOf(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    bool whole = false;
    const qint64 seconds = text.toLongLong(&whole);
    // Negative seconds give nothing, and larger values are capped at one day, so "90000" gives
    // 86400000 ms.
    if (whole)
        return seconds < 0 ? std::nullopt : std::optional<int>(int(std::min<qint64>(seconds, 86400) * 1000));
    // "Wed, 21 Oct 2015 07:28:00 GMT"
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    // The format only matches a literal GMT, so the parsed time is marked as UTC before the wait
    // is measured. A date in the past clamps to 0.
    at.setTimeSpec(Qt::UTC);
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(at);
    return int(std::clamp<qint64>(ms, 0, 86400 * 1000LL));
}

BackendException BackendException::notConfigured()
{
    return BackendException(Kind::NotConfigured, Service::None, {},
                            QStringLiteral("The cloud backend is not configured. Set QUORVANE_BACKEND_URL and "
                                           "QUORVANE_BACKEND_KEY (or backendUrl and backendKey in the preferences)."));
}

} // namespace qv::backend
