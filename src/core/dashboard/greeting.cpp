/*
 * Works out the home page's greeting name, keeping only its first space-separated word.
 */
#include "core/dashboard/greeting.h"

namespace qv {

QString greetingName(const std::optional<backend::User> &user, bool offline)
{
    QString name = QStringLiteral("User");
    if (user && !offline) {
        const QString fullName = user->metadataText("full_name");
        if (!fullName.isEmpty())
            name = fullName;
        else if (!user->email.isEmpty())
            name = user->email.section(QLatin1Char('@'), 0, 0);
    }
    // A name that starts with a space has an empty first word, so the whole name is returned
    // instead.
    const QString first = name.section(QLatin1Char(' '), 0, 0);
    return first.isEmpty() ? name : first;
}

} // namespace qv
