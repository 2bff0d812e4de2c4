#pragma once

#include "core/database/inventory_writes.h"
#include "core/database/tables/inventory.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

// The signed-in business's inventory items that are not deleted; while a
// branch is active, only that branch's own items (items kept for all
// branches are then left out). In the database's order. Disposed when
// nothing watches it; re-read whenever the inventory is written.
extern const state::FutureProvider<std::vector<db::InventoryItem>> inventoryListProvider;

// An item's stock movements, newest first, whoever wrote them. Follows
// every write to the movements.
extern const state::FutureProviderFamily<std::vector<db::InventoryMovement>, QString> inventoryMovementsProvider;

// One item by id, deleted or not; none when there is no such row.
extern const state::FutureProviderFamily<std::optional<db::InventoryItem>, QString> inventoryDetailProvider;

// The name of the item sold most as an order add-on, over the business's
// add-ons of every branch, date and order state; the item may be deleted.
// None without a business or without such add-ons.
extern const state::FutureProvider<std::optional<QString>> mostSoldInventoryProvider;

namespace db {
class AppDatabase;
} // namespace db
class SyncEngine;

// Adjusts stock, saves the item sheet and deletes items; each write, its
// movement and its queue items commit together. Its state: idle or done
// (data), writing (loading) or the last write's failure (error).
// Operations throw their failure after putting it in the state.
class InventoryNotifier : public SyncedWriteNotifier {
public:
    // `actor`: the business, and the signed-in account or else the local
    // user, so offline movements still name who made them.
    InventoryNotifier(db::AppDatabase *database, SyncEngine *syncEngine, db::StockActor actor);

    // Changes the stock by `change` (negative deducts); refuses a result
    // below zero with "Cannot deduct more than available quantity.".
    QCoro::Task<> adjustStock(QString itemId, QString reason, double change);
    // A new item of the business in `branchId` (none: every branch).
    QCoro::Task<db::InventoryItem> addItem(std::optional<QString> branchId, db::InventoryFields fields);
    // Writes the sheet's fields that differ from `opened`, what it opened
    // with, over the item (see writeEditedInventoryItem). A replaced photo
    // file of ours that no pending push still names is removed afterwards.
    QCoro::Task<db::InventoryItem> updateItem(QString itemId, db::InventoryFields fields, db::InventoryFields opened);
    // Soft-deletes the items in the order given.
    QCoro::Task<> deleteItems(QStringList ids);
    // Re-encodes the picture at `source` as a JPEG (quality 80) named
    // "inventory_" + epoch milliseconds + ".jpg" in the data folder, for
    // the sheet's fields; gives its path. Throws when the picture cannot be
    // read or written.
    QString storePhoto(const QString &source) const;

    const db::StockActor &actor() const { return _actor; }

private:
    QCoro::Task<> dropOldPhoto(QString path);

    SyncEngine *_syncEngine;
    db::StockActor _actor;
};

extern const state::NotifierProvider<InventoryNotifier> inventoryNotifierProvider;

} // namespace qv
