/*
 * Holds the three notification message texts (received, ready and payment) and a name for each
 * kind. defaults() supplies texts that use the placeholders that placeholderLines lists. text()
 * reads one kind's message. with() returns a changed copy and leaves the original unchanged.
 */
#include "core/shop/notification_templates.h"

#include <QStringList>

namespace qv {

QLatin1String templateKindName(TemplateKind kind)
{
    switch (kind) {
    case TemplateKind::received:
        return QLatin1String("received");
    case TemplateKind::ready:
        return QLatin1String("ready");
    case TemplateKind::payment:
        return QLatin1String("payment");
    }
    // A value outside the enum falls back to the received kind's name.
    return QLatin1String("received");
}

NotificationTemplates NotificationTemplates::defaults()
{
    return {
        .received = QStringLiteral("Hi {name}, we received your laundry order #{order_number}. Claim code: "
                                   "{claim_number}."),
        .ready = QStringLiteral("Hi {name}, your laundry #{order_number} is ready for pickup!"),
        .payment = QStringLiteral("Hi {name}, your order #{order_number} has a balance of {balance}. Please settle "
                                  "upon pickup. Thank you!"),
    };
}

QString NotificationTemplates::text(TemplateKind kind) const
{
    switch (kind) {
    case TemplateKind::received:
        return received;
    case TemplateKind::ready:
        return ready;
    case TemplateKind::payment:
        return payment;
    }
    return {};
}

NotificationTemplates NotificationTemplates::with(TemplateKind kind, const QString &text) const
{
    // Works on a copy so the caller's templates stay unchanged; a kind outside the enum returns
    // the copy as it was.
    NotificationTemplates copy = *this;
    switch (kind) {
    case TemplateKind::received:
        copy.received = text;
        break;
    case TemplateKind::ready:
        copy.ready = text;
        break;
    case TemplateKind::payment:
        copy.payment = text;
        break;
    }
    return copy;
}

QString placeholderLines()
{
    // The four lines are joined with newlines and no trailing newline after the last.
    return QStringList{
        QStringLiteral("{name} - Customer Name"),
        QStringLiteral("{order_number} - Order Number"),
        QStringLiteral("{claim_number} - Claim Code"),
        QStringLiteral("{balance} - Remaining Balance"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace qv
