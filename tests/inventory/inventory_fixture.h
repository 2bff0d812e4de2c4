#pragma once

#include "customers/customers_fixture.h"

#include "providers/inventory_provider.h"

namespace qv::test {

// A signed-in shop whose stock is written straight to the database, with
// readers for the stored items and movements.
class InventoryTest : public CustomersTest {
protected:
    InventoryNotifier &inventory() { return *container->notifier(inventoryNotifierProvider); }

    QString addItem(const ItemSeed &seed) { return seeds.item(seed); }

    // Sets columns the seed builder leaves at their defaults.
    void setItem(const QString &id, const std::function<void(db::InventoryItemsCompanion &)> &change)
    {
        db::InventoryItemsCompanion changes;
        change(changes);
        await(database().update(changes, database().inventoryItems().id.eq(id)));
    }

    std::optional<db::InventoryItem> storedItem(const QString &id)
    {
        db::SelectOptions query;
        query.where = database().inventoryItems().id.eq(id);
        auto rows = await(database().select<db::InventoryItem>(query));
        return rows.empty() ? std::nullopt : std::optional<db::InventoryItem>(rows.front());
    }

    // Oldest first, as written.
    std::vector<db::InventoryMovement> movementsOf(const QString &itemId)
    {
        db::SelectOptions query;
        query.where = database().inventoryMovements().inventoryId.eq(itemId);
        query.orderBy.push_back(db::OrderTerm{QStringLiteral("rowid ASC")});
        return await(database().select<db::InventoryMovement>(query));
    }

    double qtyOf(const QString &id)
    {
        const auto row = storedItem(id);
        EXPECT_TRUE(row);
        return row ? row->currentQty : -1;
    }
};

} // namespace qv::test
