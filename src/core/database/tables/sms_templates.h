/*
 * Declares the message-template table, its companion with an insert form, and its row record from
 * one column list. All three texts have defaults, so a row is complete as soon as it names its
 * business.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The three customer message texts of a business (one row per business in
// practice). Placeholders: {name}, {order_number}, {claim_number}, {balance}.
#define QV_SMS_TEMPLATES_COLUMNS(X)                                                                            \
    X(id, "id", Text, NotNull, uuid(), "")                                                                     \
    X(businessId, "business_id", Text, NotNull, none(), "")                                                    \
    X(received, "received", Text, NotNull, literal("Hi {name}, we received your laundry! Order#: {order_number}"), "") \
    X(ready, "ready", Text, NotNull, literal("Hi {name}, your laundry is ready for pickup! Claim#: {claim_number}"), "") \
    X(payment, "payment", Text, NotNull, literal("Hi {name}, this is a reminder for your balance of {balance}."), "") \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                                                   \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

struct SmsTemplate;

struct SmsTemplatesCompanion {
    QV_COMPANION_MEMBERS(SmsTemplatesCompanion, SmsTemplate, QV_SMS_TEMPLATES_COLUMNS, true)

    static SmsTemplatesCompanion insert(QString businessId)
    {
        // Only business_id is set. The received, ready and payment texts start as the default
        // messages; for example, the ready text carries {name} and {claim_number}. The updated_at
        // column is set to now.
        SmsTemplatesCompanion c;
        c.businessId = std::move(businessId);
        return c;
    }
};

struct SmsTemplate {
    QV_ROW_MEMBERS(SmsTemplate, SmsTemplatesCompanion, QV_SMS_TEMPLATES_COLUMNS)
};

QV_DECLARE_TABLE(SmsTemplatesTable, SmsTemplate, QV_SMS_TEMPLATES_COLUMNS)

} // namespace qv::db
