#pragma once

#include <QLatin1String>
#include <QString>

#include <optional>

namespace qv {

// The three customer messages a shop keeps; each names the column and the
// field a save replaces.
enum class TemplateKind { received, ready, payment };

// "received", "ready" or "payment".
QLatin1String templateKindName(TemplateKind kind);

// The shop's message texts. Placeholders: {name}, {order_number},
// {claim_number}, {balance}; nothing in the program fills them in.
struct NotificationTemplates {
    QString received;
    QString ready;
    QString payment;

    // The built-in texts, shown and written until the shop saves its own.
    static NotificationTemplates defaults();

    QString text(TemplateKind kind) const;
    // A copy with the text of `kind` replaced.
    NotificationTemplates with(TemplateKind kind, const QString &text) const;

    bool operator==(const NotificationTemplates &) const = default;
};

// The placeholders with what each stands for, one "{name} - Customer Name"
// line each.
QString placeholderLines();

} // namespace qv
