#pragma once

#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

namespace db {
class AppDatabase;
}

class SyncEngine;

// The signed-in business's shop settings row, or none; anew after every
// write to the shop settings table. Dropped when nothing watches it.
extern const state::FutureProvider<std::optional<db::ShopSetting>> shopSettingsProvider;

// The services on offer in the active branch: the business's active
// services for all branches, plus the active branch's own. Runs again when
// the business, the active branch or the services table changes.
extern const state::FutureProvider<std::vector<db::ShopService>> activeServicesProvider;

// The 14 receipt switches by key, in receipt order.
const QStringList &receiptSwitchKeys();

// Switch key -> flag; a missing key or a key without a value counts as on.
using ReceiptSwitches = QMap<QString, std::optional<bool>>;

// Writes the shop settings. Its state: idle (data), running (loading) or
// failed (error).
class SettingsNotifier : public SyncedWriteNotifier {
public:
    SettingsNotifier(db::AppDatabase *database, state::Ref ref);

    // Sets the 14 receipt switches of the business's shop settings row,
    // writing and queueing only those that change, so another computer's
    // change of the others stands. Without a business the state fails with
    // "No active business found."; without a row nothing is written. Never
    // throws: the outcome is in the state.
    QCoro::Task<> updateReceiptSettings(ReceiptSwitches switches);

private:
    state::Ref _ref;
};

extern const state::NotifierProvider<SettingsNotifier> settingsNotifierProvider;

} // namespace qv
