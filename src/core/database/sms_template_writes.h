#pragma once

#include "core/database/app_database.h"
#include "core/database/tables/sms_templates.h"
#include "core/shop/notification_templates.h"

#include <optional>

namespace qv::db {

// The push payload of a message-text row: the backend's column names, the
// three texts as written and `updated_at` as epoch milliseconds.
Json smsTemplatePayload(const SmsTemplate &row, qint64 updatedAtMs);

// Writes `text` as the business's message of `kind`, in the business's first
// row, or in a new row whose other two texts are the defaults. A new row is
// queued whole ("CREATE"); a change of the stored row writes and queues
// only that text ("UPDATE"), so another computer's change of the others
// stands, and nothing when the text is what the editor opened with
// (`opened`). Queues only when `queue`. Gives the row as stored.
SmsTemplate writeSmsTemplate(Transaction &tx, const QString &businessId, TemplateKind kind, const QString &text,
                             bool queue, const std::optional<QString> &opened = std::nullopt);

} // namespace qv::db
