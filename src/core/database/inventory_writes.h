#pragma once

// The writes of the stock book. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): rows, the
// movement and their queue items commit together or not at all.

#include "core/database/tables/inventory.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace qv::db {

class Transaction;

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
// change made since the read. Queues the item's new figure and update time
// ("UPDATE"), then the movement ("CREATE").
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
// "CREATE", then its opening movement (see stock_book.h), queued after it.
InventoryItem writeNewInventoryItem(Transaction &tx, const QString &businessId,
                                    const std::optional<QString> &branchId, const InventoryFields &fields);

// Writes the sheet's fields that differ from what it opened with
// (`opened`) over the stored item, its sync status kept, and queues only
// those ("UPDATE"), so another computer's change of the others, or its
// deletion of the item, stands; nothing is written or queued when none
// differs. A changed quantity is recorded as a "Stock edited" movement
// from the stored quantity, so an order's deduction made while the sheet
// was open is never undone otherwise; the movement is queued after the row.
StockAdjustment writeEditedInventoryItem(Transaction &tx, const QString &itemId, const InventoryFields &fields,
                                         const InventoryFields &opened, const StockActor &actor);

// Marks each item deleted and pending, in the order given, its update time
// kept, and queues "DELETE" with only its id and the mark. Throws when an
// id has no row, having written nothing.
void writeInventorySoftDeletes(Transaction &tx, const QStringList &ids);

// The reason recorded for a quantity changed in the item sheet.
inline const QString kStockEditedReason = QStringLiteral("Stock edited");

} // namespace qv::db
