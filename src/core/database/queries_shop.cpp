// Named queries of the catalogue, the stock, the shop profile, the shifts and
// the audit trail.
#include "core/database/queries_shop.h"

#include "core/constants/enums.h"
#include "core/database/activity_log.h"
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"
#include "core/utils/clock.h"

namespace qv::db {

using detail::ordered;

// The cast is valid only when this object is in fact an AppDatabase.
AppDatabase &ShopQueries::database() { return static_cast<AppDatabase &>(*this); }

// At most one row: the business's first profile that is not soft-deleted, in stored order.
SelectOptions firstShopSettingsOf(const ShopSettingsTable &t, const QString &businessId)
{
    return ordered(t.businessId.eq(businessId) && t.isDeleted.eq(false), insertionOrder(), 1);
}

// With a branch given, this returns the business's active services that have no branch or that
// branch. Without one, it returns only the active services that have no branch.
SelectOptions activeServicesOf(const ShopServicesTable &t, const QString &businessId,
                               const std::optional<QString> &branchId)
{
    Expr where = t.isActive.eq(true) && t.businessId.eq(businessId);
    if (branchId)
        where = where && (t.branchId.isNull() || t.branchId.eq(*branchId));
    else
        where = where && t.branchId.isNull();
    return ordered(std::move(where), insertionOrder());
}

QCoro::Task<std::vector<ShopService>> ShopQueries::getActiveServices(QString businessId, std::optional<QString> branchId)
{
    AppDatabase &db = database();
    SelectOptions options = activeServicesOf(db.shopServices(), businessId, branchId);
    const auto rows = co_await db.select<ShopService>(std::move(options));
    co_return rows;
}

QCoro::Task<std::optional<ShopSetting>> ShopQueries::getShopSettings(QString businessId)
{
    AppDatabase &db = database();
    SelectOptions options = firstShopSettingsOf(db.shopSettings(), businessId);
    const auto row = co_await db.selectFirst<ShopSetting>(std::move(options));
    co_return row;
}

QCoro::Task<> ShopQueries::ensureShopSettings(QString businessId)
{
    AppDatabase &db = database();
    // Look and insert in one transaction, so two callers at once cannot both
    // find nothing and leave the business with two profile rows.
    SelectOptions lookup = firstShopSettingsOf(db.shopSettings(), businessId);
    Statement insertRow = buildInsert(ShopSettingsCompanion::insert(businessId), InsertMode::Plain);
    // Not a coroutine itself: GCC 12 destroys captures of a lambda temporary in
    // a co_await expression twice.
    return db.transaction([lookup = std::move(lookup), insertRow = std::move(insertRow)](Transaction &tx) {
        // A soft-deleted profile does not count as found, so in that case a new row is inserted
        // alongside it.
        if (!tx.selectFirst<ShopSetting>(lookup))
            tx.run(insertRow);
    });
}

QCoro::Task<> ShopQueries::logActivity(QString action, QString businessId, QString employeeId, std::optional<QString> relatedId,
                                       std::optional<QString> relatedRecord, std::optional<QString> reason)
{
    // The arguments are moved into the line, and the line is then moved into the lambda, so the
    // transaction owns its data.
    ActivityLine line{.action = std::move(action),
                      .businessId = std::move(businessId),
                      .employeeId = std::move(employeeId),
                      .relatedId = std::move(relatedId),
                      .relatedRecord = std::move(relatedRecord),
                      .reason = std::move(reason)};
    // Not a coroutine: see ensureShopSettings.
    return database().transaction([line = std::move(line)](Transaction &tx) { db::logActivity(tx, line); });
}

QCoro::Task<std::optional<Shift>> ShopQueries::getActiveShift(QString businessId, QString userId)
{
    AppDatabase &db = database();
    const auto &t = db.shifts();
    // If the user has several open shifts, the first one stored wins.
    SelectOptions options = ordered(t.userId.eq(userId) && t.clockOut.isNull() && t.businessId.eq(businessId), insertionOrder());
    const auto row = co_await db.selectFirst<Shift>(std::move(options));
    co_return row;
}

QCoro::Task<QString> ShopQueries::clockIn(QString businessId, QString userId, qint64 openingCash)
{
    AppDatabase &db = database();
    // The id is made here so it can be returned; clockOut identifies the shift by it.
    const QString id = Ids::uuidV4();
    auto shift = ShiftsCompanion::insert(std::move(businessId), std::move(userId), Clock::now());
    shift.id = id;
    shift.openingCash = openingCash;
    // The clock-in time is the clock's now, not a time the caller passes in.
    co_await db.insert(shift);
    co_return id;
}

QCoro::Task<> ShopQueries::clockOut(QString shiftId, qint64 actualCash, qint64 expectedCash, std::optional<QString> notes,
                                    qint64 durationSeconds)
{
    AppDatabase &db = database();
    ShiftsCompanion changes;
    changes.clockOut = Clock::now();
    // The duration is taken as given from the caller and is not worked out from the clock-in and
    // clock-out times.
    changes.durationSeconds = durationSeconds;
    changes.expectedCash = expectedCash;
    changes.actualCash = actualCash;
    changes.notes = std::move(notes);
    // The shift is matched by id alone, with no business check. An id that matches no row updates
    // nothing.
    const Expr ofShift = db.shifts().id.eq(shiftId);
    co_await db.update(changes, ofShift);
}

QCoro::Task<qint64> ShopQueries::cashTakenBetween(QString businessId, std::optional<QString> branchId, QDateTime from,
                                                  QDateTime to)
{
    AppDatabase &db = database();
    // Dates are stored as whole seconds, so comparing against the bounds
    // cut to seconds keeps both ends in.
    QString sql = QStringLiteral("SELECT COALESCE(SUM(p.amount), 0) FROM payments p JOIN orders o ON o.id = p.order_id "
                                 "WHERE p.business_id = ?1 AND p.method = ?2 AND p.payment_date BETWEEN ?3 AND ?4");
    // These are bound as ?1 to ?4; a branch adds ?5.
    std::vector<SqlValue> params{businessId, QString(enumName(PaymentMethod::cash)), toSql(from), toSql(to)};
    if (branchId) {
        sql += QStringLiteral(" AND o.branch_id = ?5");
        params.emplace_back(*branchId);
    }
    auto read = db.customSelect(std::move(sql), std::move(params));
    const QueryResult result = co_await std::move(read);
    // SUM with COALESCE gives exactly one row; the empty check guards the front() calls
    // regardless.
    co_return result.rows.empty() ? 0 : readInteger(result.rows.front().front());
}

QCoro::Task<std::vector<Shift>> ShopQueries::getShiftsForPeriod(QString businessId, QString userId, QDateTime from, QDateTime to)
{
    AppDatabase &db = database();
    const auto &t = db.shifts();
    // Only finished shifts count, and only those that clocked in within [from, to).
    Expr where = t.userId.eq(userId) && t.clockIn.ge(from) && t.clockIn.lt(to) && t.clockOut.isNotNull()
        && t.businessId.eq(businessId);
    // Newest first; shifts that clocked in within the same second keep the later-inserted first.
    SelectOptions options = ordered(std::move(where), t.clockIn.desc());
    options.orderBy.push_back(OrderTerm{QStringLiteral("rowid DESC")});
    const auto rows = co_await db.select<Shift>(std::move(options));
    co_return rows;
}

QCoro::Task<bool> ShopQueries::holdsBusiness(QString businessId)
{
    AppDatabase &db = database();
    QStringList kept;
    // The table names are fixed literals quoted as identifiers. Rows count whether or not they are
    // soft-deleted.
    for (const char *table : {"shop_settings", "branches", "users", "customers", "orders"})
        kept << QStringLiteral("EXISTS (SELECT 1 FROM \"%1\" WHERE \"business_id\" = ?1)").arg(QLatin1String(table));
    auto read = db.customSelect(QStringLiteral("SELECT ") + kept.join(QStringLiteral(" OR ")), {businessId});
    const QueryResult result = co_await std::move(read);
    // The single row holds 1 when any of the five tables has a row of the business, and 0
    // otherwise.
    co_return !result.rows.empty() && readInteger(result.rows.front().front()) != 0;
}

QCoro::Task<std::optional<SmsTemplate>> ShopQueries::getNotificationTemplates(QString businessId)
{
    AppDatabase &db = database();
    // This takes the first template row of the business in stored order, and applies no deleted
    // filter.
    SelectOptions options = ordered(db.smsTemplates().businessId.eq(businessId), insertionOrder());
    const auto row = co_await db.selectFirst<SmsTemplate>(std::move(options));
    co_return row;
}

} // namespace qv::db
