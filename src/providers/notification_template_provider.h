#pragma once

#include "core/shop/notification_templates.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace qv {

namespace db {
class AppDatabase;
} // namespace db

// What a template save did.
enum class TemplateSave {
    synced,      // written and queued for the backend
    savedLocally, // written only: a session signed in offline queues nothing
    noBusiness,  // nothing written: no business is signed in
};

// The signed-in business's three message texts. The state loads at once from
// the business's first stored row; the defaults stand in without a business,
// without a row, or when the read fails, so it never becomes an error.
class NotificationTemplateNotifier : public SyncedWriteNotifierOf<state::AsyncValue<NotificationTemplates>> {
public:
    NotificationTemplateNotifier(db::AppDatabase *database, state::Ref ref);

    // Writes `text` as the message of `kind` and queues it, unless the
    // session signed in offline: the first save of a business creates its
    // row with the defaults as the other two texts and queues it whole;
    // later saves write and queue only this text, and nothing when it is
    // `opened`, what the editor showed before it was edited
    // (db::writeSmsTemplate). Throws "Failed to save template: " and the
    // cause; the row and the queue item commit together, so a failure
    // leaves both as they were.
    QCoro::Task<TemplateSave> saveTemplate(TemplateKind kind, QString text,
                                           std::optional<QString> opened = std::nullopt);

private:
    QCoro::Task<> loadTemplates();

    state::Ref _ref;
};

// Dropped when no screen watches it, so each opening reads the texts again.
extern const state::NotifierProvider<NotificationTemplateNotifier> notificationTemplateProvider;

} // namespace qv
