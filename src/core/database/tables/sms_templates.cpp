/*
 * Describes the synced sms_templates table, indexed on business_id to find a business's texts.
 */
#include "core/database/tables/sms_templates.h"

namespace qv::db {
QV_DEFINE_TABLE_DESCRIPTION(SmsTemplate, SmsTemplatesCompanion, "sms_templates", QV_SMS_TEMPLATES_COLUMNS, synced(),
                     {indexOn("idx_sms_templates_business", {"business_id"})})
}
