/*
 * Turns a captured failure into display text, and strips an "Exception: " marker from such text;
 * neither function keeps any state.
 */
#include "core/utils/error_text.h"

namespace qv {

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

QString withoutExceptionPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    // The marker is searched anywhere, so "Save failed. Exception: x" also loses it.
    const int at = text.indexOf(prefix);
    if (at < 0)
        return text;
    QString result = text;
    result.remove(at, prefix.size());
    return result;
}

} // namespace qv
