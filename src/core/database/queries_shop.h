#pragma once

// Named queries of the catalogue, the stock, the shop profile, the shifts and
// the audit trail. Operations of AppDatabase (it derives from this); adding a
// query of this domain touches this file and queries_shop.cpp only.
#include "core/database/statement.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"
#include "core/database/tables/sms_templates.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

namespace qv::db {

class AppDatabase;

// The business's profile rows that are not soft-deleted, first stored first,
// limited to the first row: the one "first settings row" read.
SelectOptions firstShopSettingsOf(const ShopSettingsTable &table, const QString &businessId);

// The select of getActiveServices: the business's active services of every
// branch (no branch_id), plus the given branch's own, in stored order.
SelectOptions activeServicesOf(const ShopServicesTable &table, const QString &businessId,
                               const std::optional<QString> &branchId);

class ShopQueries {
public:
    // The business's active services: those of every branch (no branch_id),
    // plus, when a branch is given, that branch's own.
    QCoro::Task<std::vector<ShopService>> getActiveServices(QString businessId, std::optional<QString> branchId);
    // The business's first profile row that is not soft-deleted.
    QCoro::Task<std::optional<ShopSetting>> getShopSettings(QString businessId);
    // Inserts a profile row with every default when the business has none.
    QCoro::Task<> ensureShopSettings(QString businessId);
    // One audit line in a transaction of its own, through db::logActivity
    // (activity_log.h); a write that records itself calls that inside its
    // own transaction instead. Never queued for the cloud.
    QCoro::Task<> logActivity(QString action, QString businessId, QString employeeId, std::optional<QString> relatedId,
                              std::optional<QString> relatedRecord, std::optional<QString> reason = std::nullopt);
    // The user's open shift in the business (the earliest opened, if several).
    QCoro::Task<std::optional<Shift>> getActiveShift(QString businessId, QString userId);
    // Opens a shift now and returns its id. Does not look for an open one.
    QCoro::Task<QString> clockIn(QString businessId, QString userId, qint64 openingCash);
    // Closes the shift now with the caller's figures; an unknown id changes nothing.
    QCoro::Task<> clockOut(QString shiftId, qint64 actualCash, qint64 expectedCash, std::optional<QString> notes,
                           qint64 durationSeconds);
    // The sum of the business's cash payments dated from `from` to `to`, both
    // included, on orders of `branchId` (of every branch when none); 0 when
    // there are none.
    QCoro::Task<qint64> cashTakenBetween(QString businessId, std::optional<QString> branchId, QDateTime from,
                                         QDateTime to);
    // Closed shifts of the user that clocked in within [from, to), newest first.
    QCoro::Task<std::vector<Shift>> getShiftsForPeriod(QString businessId, QString userId, QDateTime from, QDateTime to);
    // Whether this computer keeps rows of the business: its profile, a
    // branch, a user, a customer or an order (deleted ones count too).
    QCoro::Task<bool> holdsBusiness(QString businessId);
    // The business's message texts, or none when it never saved any.
    QCoro::Task<std::optional<SmsTemplate>> getNotificationTemplates(QString businessId);

protected:
    ShopQueries() = default;
    ~ShopQueries() = default;

private:
    AppDatabase &database();
};

} // namespace qv::db
