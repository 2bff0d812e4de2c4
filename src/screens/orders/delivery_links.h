#pragma once

#include <QString>
#include <QUrl>

// The links the order screens hand to the system (calls, maps, texts).
namespace qv::ui {

// Percent-encodes everything but letters, digits and - _ . ! ~ * ' ( ),
// as browsers encode one component of a link.
QString encodeUriComponent(const QString &text);

// tel: with the phone as its path.
QUrl telLink(const QString &phone);

// The map service's search page for an address. The host is the
// preference "mapsSearchHost" (an http or https address), Google Maps
// unless set.
QUrl mapsSearchLink(const QString &address);

// The payment reminder sent to a customer.
QString paymentReminderText(const QString &name, const QString &orderNumber, qint64 balance);
// sms:<phone as stored>?body=<text, encoded>.
QUrl smsLink(const QString &phone, const QString &body);

// A failure text followed by the launcher's reason, when it gave one.
QString withReason(const QString &failure, const QString &reason);

} // namespace qv::ui
