/*
 * Stores a business's three message texts in one row per business and queues each write for sync.
 * writeSmsTemplate looks up the business's first row in table order. If there is one, it changes
 * only the one edited column; otherwise it inserts a full row built from the defaults with the
 * edited text in place. smsTemplatePayload gives that new row's full push payload.
 */
#include "core/database/sms_template_writes.h"

#include "core/constants/codes.h"
#include "core/database/query_helpers.h"
#include "core/utils/clock.h"

namespace qv::db {

namespace op = codes::syncOperation;

// updated_at comes from the caller, so the payload carries the same instant that the write stored.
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
                             bool queue, const std::optional<QString> &opened)
{
    // The first row the business ever stored is its row; a second one is
    // never merged into it.
    SelectOptions lookup = detail::inTableOrder(Col(QStringLiteral("business_id")).eq(businessId));
    // A business with two rows is served from the first one only; the second is read by nothing
    // here.
    const std::optional<SmsTemplate> stored = tx.selectFirst<SmsTemplate>(lookup);
    const QDateTime now = Clock::now();

    if (stored) {
        // Only the edited text, and only when the editor changed it: another
        // computer's change of the other two (or of this one) stands.
        if (opened && text == *opened)
            return *stored;
        // Only one text is set on the companion, so the update writes that column plus updatedAt
        // and syncStatus and leaves the other two texts as stored.
        SmsTemplatesCompanion changes;
        switch (kind) {
        case TemplateKind::received:
            changes.received = text;
            break;
        case TemplateKind::ready:
            changes.ready = text;
            break;
        case TemplateKind::payment:
            changes.payment = text;
            break;
        }
        changes.updatedAt = now;
        changes.syncStatus = QString(codes::syncStatus::pending);
        tx.update(changes, Col(QStringLiteral("id")).eq(stored->id));
        // copyWith applies the same changes to the row read before, so the returned row matches
        // the database without reading it again.
        const SmsTemplate written = stored->copyWith(changes);
        if (queue) {
            Json payload = Json::object();
            payload["id"] = written.id.toStdString();
            payload["business_id"] = written.businessId.toStdString();
            const QLatin1String column = templateKindName(kind);
            // The key is built from the QLatin1String's data and length, because that string need
            // not end in a null; only this one text travels.
            payload[std::string(column.data(), size_t(column.size()))] = text.toStdString();
            payload["updated_at"] = now.toMSecsSinceEpoch();
            tx.queueSync(op::update, payload, written.id, SmsTemplate::shape().sqlName);
        }
        return written;
    }

    // Defaults for all three texts, then the edited kind replaced, so a first save of one text
    // still makes a complete row.
    const NotificationTemplates texts = NotificationTemplates::defaults().with(kind, text);
    auto row = SmsTemplatesCompanion::insert(businessId);
    row.id = Ids::uuidV4();
    row.received = texts.received;
    row.ready = texts.ready;
    row.payment = texts.payment;
    row.updatedAt = now;
    row.syncStatus = QString(codes::syncStatus::pending);
    const SmsTemplate written = tx.insertReturning(row);
    if (queue)
        tx.queueSync(op::create, smsTemplatePayload(written, now.toMSecsSinceEpoch()), written.id,
                     SmsTemplate::shape().sqlName);
    return written;
}

} // namespace qv::db
