#pragma once

// Today's figures of one branch for the home dashboard, worked out by the
// database in a few aggregate statements.
#include "core/database/tables/inventory.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <vector>

namespace qv {

namespace db {
class AppDatabase;
}

// Amounts in centavos. "Today" starts at local midnight; orders have no
// upper date bound, payments stop one second after the moment of reading.
struct DashboardStats {
    qint64 todaySales = 0;       // today's orders that are not cancelled
    qint64 todayOrders = 0;      // today's orders, cancelled ones included
    qint64 receivedOrders = 0;   // "received", of any date
    qint64 processingOrders = 0; // sorting, washing, drying or folding, of any date
    qint64 readyOrders = 0;      // "ready", of any date
    std::vector<db::InventoryItem> lowStockItems; // at or below their minimum, by name
    qint64 cashCollected = 0;
    qint64 gcashCollected = 0;
    qint64 mayaCollected = 0;
    qint64 totalCollected = 0;   // every method, other codes ("GCash", bank transfer) too
    qint64 paymentsCount = 0;
    // Which database, business and branch the figures are of (set by their
    // holder), so figures of another branch are never shown as this one's.
    QString scope;

    bool operator==(const DashboardStats &) const = default;
};

// The figures, the tables they read, and the failure of the read if any
// (the tables are known even then, so the next write can try again).
struct DashboardRead {
    DashboardStats stats;
    QSet<QString> tables;
    std::exception_ptr failure;
};

// The figures of `branchId` in `businessId` at `now`: only rows of that
// branch that are not deleted count; payments count when their order is one
// of the branch's live orders, of any date. An empty branch gives zeros
// without reading.
QCoro::Task<DashboardRead> readDashboardStats(db::AppDatabase &database, QString businessId, QString branchId,
                                              QDateTime now);

// A stock quantity as the dashboard writes it: whole numbers bare, others
// with two decimals (5, 2.50).
QString stockQuantityText(double quantity);
// "name (qty unit)" of every item, joined by ", ".
QString lowStockListText(const std::vector<db::InventoryItem> &items);

} // namespace qv
