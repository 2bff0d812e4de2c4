/*
 * Holds the signed-in business's three notification texts in an async state and writes edits back.
 * The constructor starts in loading and launches loadTemplates, which reads the business id once
 * from auth and replaces the state with the stored texts or the defaults. saveTemplate commits
 * through the inherited write. It then patches only the edited kind into the shown texts instead
 * of reading them back.
 */
#include "providers/notification_template_provider.h"

#include "core/database/app_database.h"
#include "core/database/sms_template_writes.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

#include <stdexcept>

namespace qv {

namespace {

using TemplatesValue = state::AsyncValue<NotificationTemplates>;

NotificationTemplates textsOf(const std::optional<db::SmsTemplate> &row)
{
    if (!row)
        return NotificationTemplates::defaults();
    // Each text is taken from the row as it is stored.
    return {.received = row->received, .ready = row->ready, .payment = row->payment};
}

} // namespace

NotificationTemplateNotifier::NotificationTemplateNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifierOf(database, TemplatesValue::loading())
    , _ref(std::move(ref))
{
    // The load task is not awaited, so the state stays loading until the read finishes.
    loadTemplates();
}

QCoro::Task<> NotificationTemplateNotifier::loadTemplates()
{
    // If the notifier is disposed during the read, the result is dropped instead of being set on a
    // dead object.
    QPointer<NotificationTemplateNotifier> self(this);
    // The auth state is read, not watched, so a change of business does not reload the texts of
    // this instance.
    const QString businessId = _ref.read(authProvider).businessId;
    NotificationTemplates texts = NotificationTemplates::defaults();
    if (!businessId.isEmpty()) {
        try {
            auto reading = _database->getNotificationTemplates(businessId);
            const std::optional<db::SmsTemplate> row = co_await reading;
            texts = textsOf(row);
        } catch (...) {
            // The defaults stand in; the screen always has texts to edit.
        }
    }
    if (self)
        self->setState(TemplatesValue::data(texts));
}

QCoro::Task<TemplateSave> NotificationTemplateNotifier::saveTemplate(TemplateKind kind, QString text,
                                                                    std::optional<QString> opened)
{
    QPointer<NotificationTemplateNotifier> self(this);
    const AuthState auth = _ref.read(authProvider);
    if (auth.businessId.isEmpty())
        co_return TemplateSave::noBusiness;
    // An offline session writes without queueing, and the same flag chooses savedLocally as the
    // result.
    const bool queue = !auth.isOfflineSession;
    const QString businessId = auth.businessId;
    auto body = [businessId, kind, text, queue, opened](db::Transaction &tx) {
        return db::writeSmsTemplate(tx, businessId, kind, text, queue, opened);
    };
    try {
        auto writing = write<void>(std::move(body));
        co_await writing;
    } catch (...) {
        // A failure of any type is rethrown as a runtime_error, with the cause's text after the
        // prefix.
        throw std::runtime_error(
            (QStringLiteral("Failed to save template: ") + errorText(std::current_exception())).toStdString());
    }
    if (self) {
        const TemplatesValue &current = self->state();
        // A save that lands while the state is still loading builds on the defaults, so the other
        // two kinds then show the default texts.
        const NotificationTemplates shown = current.hasValue() ? current.value() : NotificationTemplates::defaults();
        self->setState(TemplatesValue::data(shown.with(kind, text)));
    }
    co_return queue ? TemplateSave::synced : TemplateSave::savedLocally;
}

const state::NotifierProvider<NotificationTemplateNotifier> notificationTemplateProvider{
    "notificationTemplateProvider", [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<NotificationTemplateNotifier>(database, ref);
    }};

} // namespace qv
