/*
 * Turns a stored exception into message text: empty for none, what() for a std::exception,
 * otherwise "Unknown error".
 */
#include "core/state/async_value.h"

namespace qv::state {

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace qv::state
