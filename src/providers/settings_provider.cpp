/*
 * Reads the business's shop settings row and its active services with watched queries, and writes
 * the receipt switches through SettingsNotifier's synced write. receiptSwitchKeys drives
 * switchesOf, which reads a row's current switches, while receiptSwitchFields turns a switch map
 * into a row change. updateReceiptSettings builds both inside one transaction and writes only
 * their difference.
 */
#include "providers/settings_provider.h"

#include "core/constants/codes.h"
#include "core/database/record_changes.h"
#include "core/receipt/receipt_document.h"
#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

namespace qv {

namespace {

bool switchOn(const ReceiptSwitches &switches, const QString &key)
{
    const auto it = switches.constFind(key);
    // Only an explicit false turns a switch off. For example, {showLogo: false, showDate: no
    // value} gives showLogo off and showDate on, and every key that is absent is on.
    return it == switches.constEnd() || !it->has_value() || **it;
}

// The 14 switches as a change of the row.
db::ShopSettingsCompanion receiptSwitchFields(const ReceiptSwitches &switches)
{
    // Every one of the fourteen columns is set, so this companion on its own would overwrite all
    // of them. The caller narrows it to the differing ones.
    db::ShopSettingsCompanion c;
    c.showLogo = switchOn(switches, QStringLiteral("showLogo"));
    c.showShopName = switchOn(switches, QStringLiteral("showShopName"));
    c.showContact = switchOn(switches, QStringLiteral("showContact"));
    c.showAddress = switchOn(switches, QStringLiteral("showAddress"));
    c.showService = switchOn(switches, QStringLiteral("showService"));
    c.showDate = switchOn(switches, QStringLiteral("showDate"));
    c.showType = switchOn(switches, QStringLiteral("showType"));
    c.showLaundryItems = switchOn(switches, QStringLiteral("showLaundryItems"));
    c.showAddOns = switchOn(switches, QStringLiteral("showAddOns"));
    c.showSubtotal = switchOn(switches, QStringLiteral("showSubtotal"));
    c.showTotal = switchOn(switches, QStringLiteral("showTotal"));
    c.showPaid = switchOn(switches, QStringLiteral("showPaid"));
    c.showBalance = switchOn(switches, QStringLiteral("showBalance"));
    c.showClaimStub = switchOn(switches, QStringLiteral("showClaimStub"));
    return c;
}

ReceiptSwitches switchesOf(const db::ShopSetting &row)
{
    ReceiptSwitches switches;
    // Walks the same key list, so every switch the row holds ends up in the map.
    for (const QString &key : receiptSwitchKeys())
        switches[key] = receipt::switchValue(row, key);
    return switches;
}

} // namespace

const QStringList &receiptSwitchKeys()
{
    // Built once, on the first call, and shared after that. The order matches the column
    // assignments in receiptSwitchFields.
    static const QStringList keys{
        QStringLiteral("showLogo"),     QStringLiteral("showShopName"),     QStringLiteral("showContact"),
        QStringLiteral("showAddress"),  QStringLiteral("showService"),      QStringLiteral("showDate"),
        QStringLiteral("showType"),     QStringLiteral("showLaundryItems"), QStringLiteral("showAddOns"),
        QStringLiteral("showSubtotal"), QStringLiteral("showTotal"),        QStringLiteral("showPaid"),
        QStringLiteral("showBalance"),  QStringLiteral("showClaimStub"),
    };
    return keys;
}

const state::FutureProvider<std::optional<db::ShopSetting>> shopSettingsProvider{
    "shopSettingsProvider",
    [](state::Ref ref) -> QCoro::Task<std::optional<db::ShopSetting>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const db::SelectOptions query = db::firstShopSettingsOf(database->shopSettings(), businessId);
        auto read = state::watchSelectFirst<db::ShopSetting>(ref, database, query);
        const auto row = co_await read;
        co_return row;
    }};

const state::FutureProvider<std::vector<db::ShopService>> activeServicesProvider{
    "activeServicesProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::ShopService>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const ActiveBranchState active = ref.watch(activeBranchProvider);
        // Left without a value when no branch is active, so activeServicesOf gets no branch rather
        // than an empty id.
        std::optional<QString> branchId;
        if (!active.activeBranchId.isEmpty())
            branchId = active.activeBranchId;
        const db::SelectOptions query = db::activeServicesOf(database->shopServices(), businessId, branchId);
        auto read = state::watchSelect<db::ShopService>(ref, database, query);
        const auto services = co_await read;
        co_return services;
    }};

SettingsNotifier::SettingsNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifier(database)
    , _ref(std::move(ref))
{
}

QCoro::Task<> SettingsNotifier::updateReceiptSettings(ReceiptSwitches switches)
{
    // The business is checked inside the body, so an empty one fails through write and is recorded
    // in the state, not thrown to the caller.
    const QString businessId = _ref.read(authProvider).businessId;
    // The profile row, its change and its queue item in one transaction.
    const db::SelectOptions lookup = db::firstShopSettingsOf(_database->shopSettings(), businessId);
    // The wanted switches and the timestamp are worked out once, before the transaction runs.
    auto body = [businessId, lookup, wanted = receiptSwitchFields(switches), now = Clock::now()](db::Transaction &tx) {
        if (businessId.isEmpty())
            throw std::runtime_error("No active business found.");
        const std::optional<db::ShopSetting> row = tx.selectFirst<db::ShopSetting>(lookup);
        // With no settings row there is nothing to change: no write and no failure.
        if (!row)
            return;
        // Only the switches that change: another computer's change of the
        // others stands.
        db::ShopSettingsCompanion changes = db::companionChangedFrom(receiptSwitchFields(switchesOf(*row)), wanted);
        // When nothing differs, nothing is written, so updatedAt and the sync status stay as they
        // were.
        if (changes.toColumns().empty())
            return;
        changes.updatedAt = now;
        changes.syncStatus = QString(codes::syncStatus::pending);
        tx.updateSynced(changes, row->id);
    };
    auto writing = write<void>(std::move(body));
    // The task always ends normally, so a caller learns whether the write succeeded only by
    // reading the notifier's state.
    try {
        co_await writing;
    } catch (...) {
        // The failure is in the state.
    }
}

const state::NotifierProvider<SettingsNotifier> settingsNotifierProvider{
    "settingsNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<SettingsNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
