#pragma once

#include <QString>

#include <exception>

namespace qv {

// The text of a failure, for messages: what() of a standard exception,
// "Unknown error" for anything else (and nothing for no failure).
QString errorText(const std::exception_ptr &error);

// A failure's text with its first "Exception: " removed.
QString withoutExceptionPrefix(const QString &text);

} // namespace qv
