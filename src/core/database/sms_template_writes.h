#pragma once

#include "core/database/app_database.h"
#include "core/database/tables/sms_templates.h"
#include "core/shop/notification_templates.h"

namespace qv::db {

// The push payload of a message-text row: the backend's column names, the
// three texts as written and `updated_at` as epoch milliseconds.
Json smsTemplatePayload(const SmsTemplate &row, qint64 updatedAtMs);

// Writes `text` as the business's message of `kind`, in the business's first
// row (the other two texts as stored), or in a new row whose other two texts
// are the defaults. Queues the row ("UPDATE" or "CREATE") when `queue`.
// Gives the row as written.
SmsTemplate writeSmsTemplate(Transaction &tx, const QString &businessId, TemplateKind kind, const QString &text,
                             bool queue);

} // namespace qv::db
