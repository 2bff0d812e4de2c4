/*
 * Declares stocked items and their movements, each with an insert form, a row type and a table
 * type. A movement names its item through inventory_id and records the quantity before, the change
 * and the quantity after. Quantities are REAL, so fractional units are kept, while cost and price
 * are integers. Stock book code keeps an item's current_qty equal to the sum of its movements.
 * Movements have no is_deleted flag, so taking one back removes its row.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// Stocked products and add-ons; removed softly through is_deleted.
#define QV_INVENTORY_ITEMS_COLUMNS(X)                                        \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, NotNull, none(), "")                  \
    X(branchId, "branch_id", Text, Null, none(), "")                         \
    X(name, "name", Text, NotNull, none(), "")                               \
    X(category, "category", Text, Null, none(), "")                         \
    X(sku, "sku", Text, Null, none(), "")                                    \
    X(currentQty, "current_qty", Real, NotNull, literal(0.0), "")            \
    X(unit, "unit", Text, NotNull, literal("piece"), "")                     \
    X(minStockLevel, "min_stock_level", Real, NotNull, literal(0.0), "")     \
    X(purchaseCost, "purchase_cost", Integer, NotNull, literal(0), "")       \
    X(sellingPrice, "selling_price", Integer, NotNull, literal(0), "")       \
    X(supplier, "supplier", Text, Null, none(), "")                          \
    X(imagePath, "image_path", Text, Null, none(), "")                       \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                 \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                 \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "") \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

// One change of one item's stock; never changed after it is written here.
#define QV_INVENTORY_MOVEMENTS_COLUMNS(X)                                                  \
    X(id, "id", Text, NotNull, uuid(), "")                                                 \
    X(businessId, "business_id", Text, NotNull, none(), "")                                \
    X(inventoryId, "inventory_id", Text, NotNull, none(), "REFERENCES inventory_items (id)") \
    X(previousQty, "previous_qty", Real, NotNull, none(), "")                              \
    X(changeQty, "change_qty", Real, NotNull, none(), "")                                  \
    X(newQty, "new_qty", Real, NotNull, none(), "")                                        \
    X(reason, "reason", Text, NotNull, none(), "")                                         \
    X(employeeId, "employee_id", Text, NotNull, none(), "REFERENCES users (id)")           \
    X(date, "date", DateTime, NotNull, now(), "")                                          \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

// Declared ahead so that each companion, defined before its row type, can name it.
struct InventoryItem;
struct InventoryMovement;

struct InventoryItemsCompanion {
    QV_COMPANION_MEMBERS(InventoryItemsCompanion, InventoryItem, QV_INVENTORY_ITEMS_COLUMNS, true)

    static InventoryItemsCompanion insert(QString businessId, QString name)
    {
        // Only business and name are required. The quantity, minimum level, cost and price default
        // to zero, the unit to "piece", and the branch may stay null.
        InventoryItemsCompanion c;
        c.businessId = std::move(businessId);
        c.name = std::move(name);
        return c;
    }
};

struct InventoryItem {
    QV_ROW_MEMBERS(InventoryItem, InventoryItemsCompanion, QV_INVENTORY_ITEMS_COLUMNS)
};

struct InventoryMovementsCompanion {
    QV_COMPANION_MEMBERS(InventoryMovementsCompanion, InventoryMovement, QV_INVENTORY_MOVEMENTS_COLUMNS, true)

    static InventoryMovementsCompanion insert(QString businessId, QString inventoryId, double previousQty, double changeQty,
                                              double newQty, QString reason, QString employeeId)
    {
        // All three quantities are supplied by the caller and are not derived from one another
        // here. For example, selling 2 of an item holding 5 passes previous 5, change -2 and new
        // 3.
        InventoryMovementsCompanion c;
        c.businessId = std::move(businessId);
        c.inventoryId = std::move(inventoryId);
        c.previousQty = previousQty;
        c.changeQty = changeQty;
        c.newQty = newQty;
        c.reason = std::move(reason);
        c.employeeId = std::move(employeeId);
        return c;
    }
};

// Rows are written once and never changed afterwards. Other computers add their own movements
// rather than editing these.
struct InventoryMovement {
    QV_ROW_MEMBERS(InventoryMovement, InventoryMovementsCompanion, QV_INVENTORY_MOVEMENTS_COLUMNS)
};

// One table type per column list, with the item table first, which movements reference.
QV_DECLARE_TABLE(InventoryItemsTable, InventoryItem, QV_INVENTORY_ITEMS_COLUMNS)
QV_DECLARE_TABLE(InventoryMovementsTable, InventoryMovement, QV_INVENTORY_MOVEMENTS_COLUMNS)

} // namespace qv::db
