/*
 * Stock-book writes on an open Transaction: stock adjustments, new items with their opening
 * movement, edits from the item sheet, and soft deletes. An adjustment or a quantity edit updates
 * the item and queues only its changed columns through queueChanges. It then inserts an
 * InventoryMovement through recordMovement, so the movement's queue item comes after the item's.
 * Refusals and missing ids throw InventoryError.
 */
#include "core/database/inventory_writes.h"

#include "core/database/require_row.h"
#include "core/database/stock_book.h"

#include "core/constants/codes.h"
#include "core/inventory/stock_rules.h"
#include "core/utils/clock.h"


namespace qv::db {

namespace op = codes::syncOperation;

namespace {

InventoryItem requireItem(Transaction &tx, const QString &id)
{
    return requireRow<InventoryItem>(tx, id, InventoryError(QStringLiteral("Inventory item not found.")));
}

// The row with this id whose stock still allows `change`: a restock always does.
Expr stockAllows(const QString &id, double change)
{
    // A restock (change above zero) matches the row by id alone. Zero or a deduction adds the
    // condition that the stored quantity plus change stays at or above minus the tolerance: with
    // change -3, a stored 3 gives 0 and matches, while a stored 2 does not.
    if (change > 0)
        return Expr::raw(QStringLiteral("id = ?"), {SqlValue(id)});
    return Expr::raw(QStringLiteral("id = ? AND current_qty + ? >= ?"),
                     {SqlValue(id), SqlValue(change), SqlValue(-inventory::kStockTolerance)});
}

InventoryMovement recordMovement(Transaction &tx, const QString &itemId, double previous, double change,
                                 double next, const QString &reason, const StockActor &actor)
{
    // Each movement gets a fresh id and the current time, and is inserted and queued as CREATE.
    auto movement = InventoryMovementsCompanion::insert(actor.businessId, itemId, previous, change, next, reason,
                                                        actor.employeeId);
    movement.id = Ids::uuidV4();
    movement.date = Clock::now();
    return tx.insertSynced(movement, op::create);
}

} // namespace

StockAdjustment writeStockAdjustment(Transaction &tx, const QString &itemId, const QString &reason, double change,
                                     const StockActor &actor)
{
    const InventoryItem before = requireItem(tx, itemId);
    const std::optional<double> next = inventory::adjustedStock(before.currentQty, change);
    // This first check uses the quantity just read. The conditional update below checks again
    // against the stored quantity, and matching no row is refused with the same message.
    if (!next)
        throw InventoryError(inventory::kDeductTooMuch);
    InventoryItemsCompanion changes;
    changes.currentQty = *next;
    changes.updatedAt = Clock::now();
    changes.syncStatus = QString(codes::syncStatus::pending);
    if (tx.update(changes, stockAllows(itemId, change)) == 0)
        throw InventoryError(inventory::kDeductTooMuch);
    // Only the figure travels: a rename, a new price or a deletion made
    // elsewhere meanwhile stands.
    std::optional<InventoryItem> stored = tx.queueChanges(changes, itemId);
    const InventoryMovement movement = recordMovement(tx, itemId, before.currentQty, change, *next, reason, actor);
    return {*stored, movement};
}

InventoryItem writeNewInventoryItem(Transaction &tx, const QString &businessId,
                                    const std::optional<QString> &branchId, const InventoryFields &fields)
{
    const QDateTime now = Clock::now();
    auto row = InventoryItemsCompanion::insert(businessId, fields.name);
    row.id = Ids::uuidV4();
    row.branchId = branchId;
    row.currentQty = fields.currentQty;
    row.minStockLevel = fields.minStockLevel;
    row.unit = fields.unit;
    row.sellingPrice = fields.sellingPrice;
    row.imagePath = fields.imagePath;
    row.purchaseCost = qint64(0);
    row.createdAt = now;
    row.updatedAt = now;
    const InventoryItem item = tx.insertSynced(row, op::create);
    // The opening movement goes from 0 to the starting quantity and has no employee. Its id comes
    // from openingMovementId of the item's id rather than a fresh uuid.
    auto opening = InventoryMovementsCompanion::insert(businessId, item.id, 0, item.currentQty, item.currentQty,
                                                       kOpeningStockReason, QString());
    opening.id = openingMovementId(item.id);
    opening.date = now;
    tx.insertSynced(opening, op::create);
    return item;
}

StockAdjustment writeEditedInventoryItem(Transaction &tx, const QString &itemId, const InventoryFields &fields,
                                         const InventoryFields &opened, const StockActor &actor)
{
    const InventoryItem before = requireItem(tx, itemId);
    // Only what the sheet changed is written and sent, so another
    // computer's change of the rest (or its deletion) stands.
    InventoryItemsCompanion changes;
    if (fields.name != opened.name)
        changes.name = fields.name;
    if (fields.unit != opened.unit)
        changes.unit = fields.unit;
    if (fields.minStockLevel != opened.minStockLevel)
        changes.minStockLevel = fields.minStockLevel;
    if (fields.sellingPrice != opened.sellingPrice)
        changes.sellingPrice = fields.sellingPrice;
    if (fields.imagePath != opened.imagePath)
        changes.imagePath = fields.imagePath;
    const bool quantityChanged = fields.currentQty != opened.currentQty;
    if (quantityChanged)
        changes.currentQty = fields.currentQty;
    // When no field differs from what the sheet opened with, the stored row is returned with an
    // empty movement and nothing is written.
    if (changes.toColumns().empty())
        return {before, {}};
    changes.updatedAt = Clock::now();
    tx.update(changes, Col(QStringLiteral("id")).eq(itemId));
    std::optional<InventoryItem> stored = tx.queueChanges(changes, itemId);
    StockAdjustment written{*stored, {}};
    if (quantityChanged) {
        // Measured from the stored quantity, not the opened one. For example, the sheet opens at
        // 10, a sale of 2 leaves 8 stored, and the sheet saves 12: the movement goes from 8 to 12
        // with a change of +4.
        const double change = fields.currentQty - before.currentQty;
        written.movement = recordMovement(tx, itemId, before.currentQty, change, fields.currentQty,
                                          kStockEditedReason, actor);
    }
    return written;
}

void writeInventorySoftDeletes(Transaction &tx, const QStringList &ids)
{
    for (const QString &id : ids) {
        InventoryItemsCompanion changes;
        changes.isDeleted = true;
        changes.syncStatus = QString(codes::syncStatus::pending);
        if (tx.update(changes, Col(QStringLiteral("id")).eq(id)) == 0)
            throw InventoryError(QStringLiteral("Inventory item not found."));
        // The payload carries only the id and the deleted mark, not the whole row.
        Json payload = Json::object();
        payload["id"] = id.toStdString();
        payload["isDeleted"] = true;
        tx.queueSync(op::remove, payload, id, InventoryItem::shape().sqlName);
    }
}

} // namespace qv::db
