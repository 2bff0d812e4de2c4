#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

// Raised by operations whose interface exists but whose work is not part of
// the program yet, so a caller never mistakes them for a success.
class NotAvailableError : public std::runtime_error {
public:
    explicit NotAvailableError(const QString &operation)
        : std::runtime_error((operation + QStringLiteral(" is not available yet.")).toStdString())
        , _operation(operation)
    {
    }

    const QString &operation() const { return _operation; }

private:
    QString _operation;
};

} // namespace qv
