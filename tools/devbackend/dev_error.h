#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qv::devbackend {

using json = nlohmann::ordered_json;

// An error answer of the stand-in: thrown inside a handler, written as the
// reply by the dispatcher.
struct DevError : std::runtime_error {
    DevError(int status, json body)
        : std::runtime_error(body.dump())
        , status(status)
        , body(std::move(body))
    {
    }
    int status;
    json body;
};

// Error bodies in the shapes the real services use.
inline DevError restError(int status, const QString &code, const QString &message, const QString &details = {})
{
    json body{{"code", code.toStdString()},
              {"details", details.isEmpty() ? json(nullptr) : json(details.toStdString())},
              {"hint", nullptr},
              {"message", message.toStdString()}};
    return DevError(status, std::move(body));
}

inline DevError authError(int status, const QString &errorCode, const QString &message)
{
    return DevError(status, json{{"code", status}, {"error_code", errorCode.toStdString()}, {"msg", message.toStdString()}});
}

inline DevError storageError(int status, const QString &error, const QString &message)
{
    return DevError(status, json{{"statusCode", QString::number(status).toStdString()},
                                 {"error", error.toStdString()},
                                 {"message", message.toStdString()}});
}

} // namespace qv::devbackend
