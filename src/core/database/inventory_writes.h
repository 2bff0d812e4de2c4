#pragma once

// The writes of the stock book. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): rows, the
// movement and their queue items commit together or not at all.

#include "core/database/app_database.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>

namespace qv::db {

// A refused stock write; its message is shown as it is.
class InventoryError : public std::runtime_error {
public:
    explicit InventoryError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Who writes and for which business: the movement's business and employee.
struct StockActor {
    QString businessId;
    QString employeeId;
};

struct StockAdjustment {
    InventoryItem item;
    InventoryMovement movement;
};

// Changes the item's stock by `change` (positive adds), refusing a result
// below zero; a result within a rounding error of zero is stored as 0. The
// update is conditional on the stored quantity, so it never writes over a
// change made since the read. Queues the item ("UPDATE"), then the movement
// ("CREATE").
StockAdjustment writeStockAdjustment(Transaction &tx, const QString &itemId, const QString &reason, double change,
                                     const StockActor &actor);

// What the item sheet saves.
struct InventoryFields {
    QString name;
    QString unit;
    double currentQty = 0;
    double minStockLevel = 0;
    qint64 sellingPrice = 0;
    std::optional<QString> imagePath = std::nullopt;
};

// A new item of the business in `branchId` (none: every branch), queued as
// "CREATE", with its opening movement (queued after it).
InventoryItem writeNewInventoryItem(Transaction &tx, const QString &businessId,
                                    const std::optional<QString> &branchId, const InventoryFields &fields);

// Writes the sheet's fields over the stored item, its sync status kept. The
// quantity is written only when `quantityChanged`, and then recorded as a
// "Stock edited" movement from the stored quantity, so an order's
// deduction made while the sheet was open is never undone otherwise.
// Queues the row read back ("UPDATE"), then any movement ("CREATE").
StockAdjustment writeEditedInventoryItem(Transaction &tx, const QString &itemId, const InventoryFields &fields,
                                         bool quantityChanged, const StockActor &actor);

// Marks each item deleted and pending, in the order given, its update time
// kept, and queues "DELETE" with only its id and the mark. Throws when an
// id has no row, having written nothing.
void writeInventorySoftDeletes(Transaction &tx, const QStringList &ids);

// The reason recorded for a quantity changed in the item sheet.
inline const QString kStockEditedReason = QStringLiteral("Stock edited");

// --- Stock as the sum of its movements ---
// Movements are only ever added, on any computer, so an item's quantity is
// its opening stock plus every movement since; two counters selling one
// item at once each add a movement and both count. A stored quantity is a
// figure derived from them, never taken from another computer as it stands.

// The reason recorded for an item's opening stock.
inline const QString kOpeningStockReason = QStringLiteral("Opening stock");

// The id of an item's opening movement: made from the item's id, so every
// computer gives an item the same one and the cloud keeps one of them.
QString openingMovementId(const QString &itemId);

// Sets the item's quantity to the sum of its movements (not clamped: sales
// made at once elsewhere can take it below zero). Left alone while the
// item's opening movement has not arrived here; returns the quantity
// stored, or nothing when left alone or the item is not here.
std::optional<double> settleStock(Transaction &tx, const QString &itemId);

// The stored quantities of those of these items that are here.
std::map<QString, double> stockLevels(Transaction &tx, const QStringList &itemIds);

// Settles each item after rows from another computer were stored. An item
// whose quantity is no longer what `before` held is queued ("UPDATE") with
// only its id, business, quantity and update time, so the cloud's figure
// follows the movements too; one not in `before` was just brought in and
// is left to the computer that made it.
void settleInboundStock(Transaction &tx, const std::map<QString, double> &before, const QStringList &itemIds);

// Incoming movements replace a still-queued local copy of the same id (only
// an opening movement can have one): its queue items are dropped, so the
// copy the cloud accepted first is the one every computer keeps.
void yieldQueuedMovements(Transaction &tx, const QStringList &movementIds);

// Gives every item without an opening movement one, dated at the item's
// creation, of the quantity that makes its movements add up to its stored
// quantity, and queues it ("CREATE"). Run at every opening of the file;
// items that have one are left alone.
void ensureOpeningStock(Connection &connection);

} // namespace qv::db
