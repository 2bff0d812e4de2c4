/*
 * Builds the tel:, sms: and map-search links and the payment reminder text that the order screens
 * hand to the system launcher. It also joins a launcher's reason onto a failure message. The map
 * host comes from a preference, which is checked and cut down to its scheme and host before use.
 * Any free text placed in a link passes through encodeUriComponent first.
 */
#include "screens/orders/delivery_links.h"

#include "core/utils/preference_keys.h"
#include "core/utils/money_utils.h"

namespace qv::ui {

namespace {

QString mapsHost()
{
    const QString defaultHost = preferenceKeys::mapsSearchHost.defaultValue();
    const QString set = preferenceText(preferenceKeys::mapsSearchHost);
    const QUrl url(set, QUrl::StrictMode);
    // The default host is used when the preference is empty, does not parse strictly, has no host,
    // or uses a scheme other than http or https. For example, an ftp address falls back to the
    // default.
    if (set.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return defaultHost;
    // Only the scheme, host and port are kept, with no trailing slash, so the "/maps/search/"
    // appended later is not doubled or sent to a stale path.
    QString host = url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return host;
}

} // namespace

QString encodeUriComponent(const QString &text)
{
    // Unreserved characters and the listed extras stay as they are; everything else is
    // percent-encoded from its UTF-8 bytes. For example, "a b&c" becomes "a%20b%26c". The result
    // is pure ASCII, so reading it as Latin-1 is exact.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()")));
}

QUrl telLink(const QString &phone)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phone);
    return url;
}

QUrl mapsSearchLink(const QString &address)
{
    QUrl url(mapsHost() + QStringLiteral("/maps/search/"));
    // StrictMode keeps the already-encoded query as it is, without decoding or re-encoding it.
    url.setQuery(QStringLiteral("api=1&query=") + encodeUriComponent(address), QUrl::StrictMode);
    return url;
}

QString paymentReminderText(const QString &name, const QString &orderNumber, qint64 balance)
{
    return QStringLiteral("Hi ") + name + QStringLiteral(", this is a reminder from Quorvane. Your laundry order ")
        + orderNumber + QStringLiteral(" has an unpaid balance of ") + MoneyUtils::format(balance)
        + QStringLiteral(". Thank you!");
}

QUrl smsLink(const QString &phone, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("sms"));
    url.setPath(phone);
    url.setQuery(QStringLiteral("body=") + encodeUriComponent(body), QUrl::StrictMode);
    return url;
}

QString withReason(const QString &failure, const QString &reason)
{
    if (reason.isEmpty())
        return failure;
    // For example, "Could not open maps" and "no handler" give "Could not open maps. no handler".
    // A failure that already ends in "." only gets a space added.
    const QChar last = failure.isEmpty() ? QChar() : failure.back();
    return failure + (last == QLatin1Char('.') ? QStringLiteral(" ") : QStringLiteral(". ")) + reason;
}

} // namespace qv::ui
