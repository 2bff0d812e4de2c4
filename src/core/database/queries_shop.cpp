// Table descriptors and named queries of the catalogue, the stock, the shop
// profile, the shifts and the audit trail.
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"

#include "core/utils/clock.h"

namespace qv::db {

using detail::insertionOrder;
using detail::lazyTable;
using detail::ordered;

const InventoryItemsTable &AppDatabase::inventoryItems() { return lazyTable(_inventoryItems, this); }
const InventoryMovementsTable &AppDatabase::inventoryMovements() { return lazyTable(_inventoryMovements, this); }
const ShopServicesTable &AppDatabase::shopServices() { return lazyTable(_shopServices, this); }
const ExpensesTable &AppDatabase::expenses() { return lazyTable(_expenses, this); }
const ShopSettingsTable &AppDatabase::shopSettings() { return lazyTable(_shopSettings, this); }
const SmsTemplatesTable &AppDatabase::smsTemplates() { return lazyTable(_smsTemplates, this); }
const ShiftsTable &AppDatabase::shifts() { return lazyTable(_shifts, this); }
const ActivityLogsTable &AppDatabase::activityLogs() { return lazyTable(_activityLogs, this); }
const PrinterSettingsTable &AppDatabase::printerSettings() { return lazyTable(_printerSettings, this); }
const DevicesTable &AppDatabase::devices() { return lazyTable(_devices, this); }

QCoro::Task<std::vector<ShopService>> AppDatabase::getActiveServices(QString businessId, std::optional<QString> branchId)
{
    const auto &t = shopServices();
    Expr where = t.isActive.eq(true) && t.businessId.eq(businessId);
    if (branchId)
        where = where && (t.branchId.isNull() || t.branchId.eq(*branchId));
    else
        where = where && t.branchId.isNull();
    SelectOptions options = ordered(std::move(where), insertionOrder());
    const auto rows = co_await select<ShopService>(std::move(options));
    co_return rows;
}

namespace {
Expr shopSettingsOf(const ShopSettingsTable &t, const QString &businessId)
{
    return t.businessId.eq(businessId) && t.isDeleted.eq(false);
}
} // namespace

QCoro::Task<std::optional<ShopSetting>> AppDatabase::getShopSettings(QString businessId)
{
    SelectOptions options = ordered(shopSettingsOf(shopSettings(), businessId), insertionOrder());
    const auto row = co_await selectFirst<ShopSetting>(std::move(options));
    co_return row;
}

QCoro::Task<> AppDatabase::ensureShopSettings(QString businessId)
{
    // Look and insert in one transaction, so two callers at once cannot both
    // find nothing and leave the business with two profile rows.
    SelectOptions lookup = ordered(shopSettingsOf(shopSettings(), businessId), insertionOrder(), 1);
    Statement insertRow = buildInsert(ShopSettingsCompanion::insert(businessId), InsertMode::Plain);
    // Not a coroutine itself: GCC 12 destroys captures of a lambda temporary in
    // a co_await expression twice.
    return transaction([lookup = std::move(lookup), insertRow = std::move(insertRow)](Transaction &tx) {
        if (!tx.selectFirst<ShopSetting>(lookup))
            tx.run(insertRow);
    });
}

QCoro::Task<> AppDatabase::logActivity(QString action, QString businessId, QString employeeId, std::optional<QString> relatedId,
                                       std::optional<QString> relatedRecord, std::optional<QString> reason)
{
    auto line = ActivityLogsCompanion::insert(std::move(businessId), std::move(employeeId), std::move(action));
    line.relatedRecord = std::move(relatedRecord);
    line.relatedId = std::move(relatedId);
    line.reason = std::move(reason);
    co_await insert(line);
}

QCoro::Task<std::optional<Shift>> AppDatabase::getActiveShift(QString businessId, QString userId)
{
    const auto &t = shifts();
    SelectOptions options = ordered(t.userId.eq(userId) && t.clockOut.isNull() && t.businessId.eq(businessId), insertionOrder(), 1);
    const auto rows = co_await select<Shift>(std::move(options));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front();
}

QCoro::Task<QString> AppDatabase::clockIn(QString businessId, QString userId, qint64 openingCash)
{
    const QString id = Ids::uuidV4();
    auto shift = ShiftsCompanion::insert(std::move(businessId), std::move(userId), Clock::now());
    shift.id = id;
    shift.openingCash = openingCash;
    co_await insert(shift);
    co_return id;
}

QCoro::Task<> AppDatabase::clockOut(QString shiftId, qint64 actualCash, qint64 expectedCash, std::optional<QString> notes,
                                    qint64 durationSeconds)
{
    ShiftsCompanion changes;
    changes.clockOut = Clock::now();
    changes.durationSeconds = durationSeconds;
    changes.expectedCash = expectedCash;
    changes.actualCash = actualCash;
    changes.notes = std::move(notes);
    co_await update(changes, shifts().id.eq(shiftId));
}

QCoro::Task<std::vector<Shift>> AppDatabase::getShiftsForPeriod(QString businessId, QString userId, QDateTime from, QDateTime to)
{
    const auto &t = shifts();
    Expr where = t.userId.eq(userId) && t.clockIn.ge(from) && t.clockIn.lt(to) && t.clockOut.isNotNull()
        && t.businessId.eq(businessId);
    // Newest first; shifts that clocked in within the same second keep the later-inserted first.
    SelectOptions options = ordered(std::move(where), t.clockIn.desc());
    options.orderBy.push_back(OrderTerm{QStringLiteral("rowid DESC")});
    const auto rows = co_await select<Shift>(std::move(options));
    co_return rows;
}

QCoro::Task<std::optional<SmsTemplate>> AppDatabase::getNotificationTemplates(QString businessId)
{
    SelectOptions options = ordered(smsTemplates().businessId.eq(businessId), insertionOrder(), 1);
    const auto rows = co_await select<SmsTemplate>(std::move(options));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front();
}

} // namespace qv::db
