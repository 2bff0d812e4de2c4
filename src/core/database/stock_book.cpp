/*
 * Keeps each inventory item's stored quantity equal to the sum of its movements once the item has
 * an opening movement, and queues a changed figure for sync. The opening movement's id is derived
 * from the item id, so every computer makes the same one. ensureOpeningStock creates the missing
 * openings, each holding the quantity that the existing movements do not yet explain. settleStock
 * recomputes a quantity from the movements, and settleInboundStock and takeBackMovements compare
 * it with a figure read earlier, queuing the item only when the difference exceeds the tolerance.
 * Everything uses the caller's Transaction except ensureOpeningStock, which opens its own.
 */
#include "core/database/stock_book.h"

#include "core/database/require_row.h"
#include "core/constants/codes.h"
#include "core/inventory/stock_rules.h"

#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace qv::db {

namespace {

namespace op = codes::syncOperation;

InventoryItem requireItem(Transaction &tx, const QString &id)
{
    return requireRow<InventoryItem>(tx, id, std::runtime_error("inventory item " + id.toStdString() + " not found"));
}

QueryResult read(Transaction &tx, const QString &sql, std::vector<SqlValue> params)
{
    // Marked as a read: no table and WriteKind::None.
    return tx.run(Statement{sql, std::move(params), {}, WriteKind::None});
}

// Sums of fractional stock added up in another order on another computer
// differ in the last bits; a millionth of a unit is below any real count.
double roundedStock(double value)
{
    // For example, a sum that comes out as 0.30000000000000004 rounds to 0.3.
    return std::round(value * 1e6) / 1e6;
}

} // namespace

QString openingMovementId(const QString &itemId)
{
    // A fixed namespace means a given item id gives the same uuid on every computer and in every
    // run.
    static const QUuid space(QStringLiteral("7d1c2f4e-51a3-4b8e-9c0d-3f6a2b9e8c41"));
    return QUuid::createUuidV5(space, QStringLiteral("opening-stock:") + itemId).toString(QUuid::WithoutBraces);
}

std::optional<double> settleStock(Transaction &tx, const QString &itemId)
{
    // Without the opening movement the movements do not cover the whole quantity, so the stored
    // figure is left alone and nullopt is returned.
    if (read(tx, QStringLiteral("SELECT 1 FROM \"inventory_movements\" WHERE \"id\" = ? LIMIT 1"),
             {openingMovementId(itemId)})
            .rows.empty())
        return std::nullopt;
    const QueryResult item =
        read(tx, QStringLiteral("SELECT \"current_qty\" FROM \"inventory_items\" WHERE \"id\" = ?"), {itemId});
    if (item.rows.empty())
        return std::nullopt;
    const QueryResult sum = read(
        tx, QStringLiteral("SELECT TOTAL(\"change_qty\") FROM \"inventory_movements\" WHERE \"inventory_id\" = ?"),
        {itemId});
    // TOTAL gives 0.0 when there are no movements. For example, an opening of 10 followed by -3
    // and +0.5 settles at 7.5.
    const double settled = roundedStock(readReal(sum.rows.front().front()));
    // The quantity is written only when it differs, so an item that is already settled gets no
    // write.
    if (readReal(item.rows.front().front()) != settled) {
        tx.run(Statement{QStringLiteral("UPDATE \"inventory_items\" SET \"current_qty\" = ? WHERE \"id\" = ?"),
                         {settled, itemId},
                         InventoryItem::shape().sqlName,
                         WriteKind::Update});
    }
    return settled;
}

std::map<QString, double> stockLevels(Transaction &tx, const QStringList &itemIds)
{
    std::map<QString, double> levels;
    for (const QString &id : itemIds) {
        const QueryResult row =
            read(tx, QStringLiteral("SELECT \"current_qty\" FROM \"inventory_items\" WHERE \"id\" = ?"), {id});
        // Ids with no item row are left out of the map; both callers then skip those items.
        if (!row.rows.empty())
            levels[id] = readReal(row.rows.front().front());
    }
    return levels;
}

namespace {

// Queues the item's stored quantity ("UPDATE" with only its id, business
// and quantity), marked pending. A figure counted here, not an edit of the
// item: its update time stays, so computers that count at different
// moments still agree.
void queueStockFigure(Transaction &tx, const QString &id)
{
    InventoryItemsCompanion changes;
    changes.syncStatus = QString(codes::syncStatus::pending);
    // An update with only syncStatus set marks the row pending and leaves its quantity and update
    // time as they are.
    tx.update(changes, Col(QStringLiteral("id")).eq(id));
    // The row is read back and only three keys of its JSON form are kept; at() throws if any of
    // them is missing.
    const Json stored = requireItem(tx, id).toJson();
    Json figures = Json::object();
    for (const char *key : {"id", "businessId", "currentQty"})
        figures[key] = stored.at(key);
    tx.queueSync(op::update, figures, id, InventoryItem::shape().sqlName);
}

} // namespace

void settleInboundStock(Transaction &tx, const std::map<QString, double> &before, const QStringList &itemIds)
{
    for (const QString &id : itemIds) {
        const std::optional<double> settled = settleStock(tx, id);
        const auto held = before.find(id);
        // Skipped when the item has no opening movement yet, was absent from before, or moved by
        // no more than the tolerance.
        if (!settled || held == before.end() || std::abs(held->second - *settled) <= inventory::kStockTolerance)
            continue;
        queueStockFigure(tx, id);
    }
}

void takeBackMovements(Transaction &tx, const QStringList &movementIds)
{
    std::map<QString, double> taken;  // by item: what the movements added up to
    for (const QString &id : movementIds) {
        const QueryResult row = read(
            tx, QStringLiteral("SELECT \"inventory_id\", \"change_qty\" FROM \"inventory_movements\" WHERE \"id\" = ?"),
            {id});
        if (row.rows.empty())
            continue;
        // Summed per item, so several removed movements of one item make a single correction.
        taken[readText(row.rows.front().at(0))] += readReal(row.rows.front().at(1));
        // Deleted by a plain statement, so no sync queue item is made for the removal here.
        tx.run(Statement{QStringLiteral("DELETE FROM \"inventory_movements\" WHERE \"id\" = ?"),
                         {id},
                         InventoryMovement::shape().sqlName,
                         WriteKind::Delete});
    }
    QStringList items;
    for (const auto &entry : taken)
        items << entry.first;
    // Read after the deletes but before this function changes any quantity.
    const std::map<QString, double> before = stockLevels(tx, items);
    for (const auto &[id, sum] : taken) {
        const auto held = before.find(id);
        if (held == before.end())
            continue;
        std::optional<double> now = settleStock(tx, id);
        if (!now) {
            // Not countable here yet (its opening movement has not come):
            // take the movements' sum off the stored figure instead.
            now = roundedStock(held->second - sum);
            tx.run(Statement{QStringLiteral("UPDATE \"inventory_items\" SET \"current_qty\" = ? WHERE \"id\" = ?"),
                             {*now, id},
                             InventoryItem::shape().sqlName,
                             WriteKind::Update});
        }
        // The comparison is with the figure held before, so either path queues the item at most
        // once.
        if (std::abs(held->second - *now) > inventory::kStockTolerance)
            queueStockFigure(tx, id);
    }
}

void yieldQueuedMovements(Transaction &tx, const QStringList &movementIds)
{
    for (const QString &id : movementIds) {
        // Deletes every queue item for the movement so it is not pushed; the movement row itself
        // stays.
        tx.run(Statement{QStringLiteral("DELETE FROM \"sync_queue\" WHERE \"target_table\" = ? AND \"record_id\" = ?"),
                         {InventoryMovement::shape().sqlName, id},
                         QStringLiteral("sync_queue"),
                         WriteKind::Delete});
    }
}

void ensureOpeningStock(Connection &connection)
{
    Transaction tx(connection);
    // Items are taken in rowid order, so the openings are created in the same order on each run.
    const QueryResult missing = read(tx, QStringLiteral("SELECT \"id\" FROM \"inventory_items\" ORDER BY rowid"), {});
    QStringList items;
    for (const auto &row : missing.rows) {
        const QString id = readText(row.front());
        if (read(tx, QStringLiteral("SELECT 1 FROM \"inventory_movements\" WHERE \"id\" = ? LIMIT 1"),
                 {openingMovementId(id)})
                .rows.empty())
            items << id;
    }
    // Nothing is missing, so the function returns without opening the savepoint.
    if (items.isEmpty())
        return;
    connection.inSavepoint(QStringLiteral("opening_stock"), [&] {
        for (const QString &id : std::as_const(items)) {
            const InventoryItem item = requireItem(tx, id);
            const QueryResult moved = read(
                tx, QStringLiteral("SELECT TOTAL(\"change_qty\") FROM \"inventory_movements\" WHERE \"inventory_id\" = ?"),
                {id});
            // The opening is the stored quantity minus the movements already present, so
            // afterwards the TOTAL of the movements equals current_qty. For example, stored 12
            // with movements summing to 5 gives an opening of 7.
            const double opening = roundedStock(item.currentQty - readReal(moved.rows.front().front()));
            auto movement = InventoryMovementsCompanion::insert(item.businessId, id, 0, opening, opening,
                                                                kOpeningStockReason, QString());
            movement.id = openingMovementId(id);
            // The opening is dated at the item's creation.
            movement.date = item.createdAt;
            // The movement is inserted and queued as CREATE in one call.
            tx.insertSynced(movement, op::create);
        }
    });
}

} // namespace qv::db
