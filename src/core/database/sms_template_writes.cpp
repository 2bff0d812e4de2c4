#include "core/database/sms_template_writes.h"

#include "core/constants/codes.h"
#include "core/database/query_helpers.h"
#include "core/utils/clock.h"

namespace qv::db {

namespace op = codes::syncOperation;

namespace {

NotificationTemplates textsOf(const SmsTemplate &row)
{
    return {.received = row.received, .ready = row.ready, .payment = row.payment};
}

} // namespace

Json smsTemplatePayload(const SmsTemplate &row, qint64 updatedAtMs)
{
    Json payload = Json::object();
    payload["id"] = row.id.toStdString();
    payload["business_id"] = row.businessId.toStdString();
    payload["received"] = row.received.toStdString();
    payload["ready"] = row.ready.toStdString();
    payload["payment"] = row.payment.toStdString();
    payload["updated_at"] = updatedAtMs;
    return payload;
}

SmsTemplate writeSmsTemplate(Transaction &tx, const QString &businessId, TemplateKind kind, const QString &text,
                             bool queue)
{
    // The first row the business ever stored is its row; a second one is
    // never merged into it.
    SelectOptions lookup = detail::inTableOrder(Col(QStringLiteral("business_id")).eq(businessId));
    const std::optional<SmsTemplate> stored = tx.selectFirst<SmsTemplate>(lookup);
    const QDateTime now = Clock::now();
    const NotificationTemplates texts
        = (stored ? textsOf(*stored) : NotificationTemplates::defaults()).with(kind, text);

    SmsTemplate written;
    QLatin1String operation = op::create;
    if (stored) {
        SmsTemplatesCompanion changes;
        changes.received = texts.received;
        changes.ready = texts.ready;
        changes.payment = texts.payment;
        changes.updatedAt = now;
        changes.syncStatus = QString(codes::syncStatus::pending);
        tx.update(changes, Col(QStringLiteral("id")).eq(stored->id));
        written = stored->copyWith(changes);
        operation = op::update;
    } else {
        auto row = SmsTemplatesCompanion::insert(businessId);
        row.id = Ids::uuidV4();
        row.received = texts.received;
        row.ready = texts.ready;
        row.payment = texts.payment;
        row.updatedAt = now;
        row.syncStatus = QString(codes::syncStatus::pending);
        written = tx.insertReturning(row);
    }
    if (queue)
        tx.queueSync(operation, smsTemplatePayload(written, now.toMSecsSinceEpoch()), written.id,
                     SmsTemplate::shape().sqlName);
    return written;
}

} // namespace qv::db
