/*
 * Gathers every table header and lists the schema's tables once, as the X-macro QV_TABLES. Code
 * that needs something per table expands it with its own X instead of naming the tables by hand.
 * The list has 19 entries from 14 headers, because order_lines.h alone declares four tables and
 * printer_devices.h two.
 */
#pragma once

// The tables of the schema. Adding a table: its own header and .cpp under
// tables/, then its include and one line below (the create order).
// Each line: row record, table descriptor, accessor name on AppDatabase.

#include "core/database/tables/activity_logs.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/printer_devices.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"
#include "core/database/tables/sms_templates.h"
#include "core/database/tables/sync_queue.h"
#include "core/database/tables/users.h"

// Order matters: among the headers shown, each table comes after the tables its columns reference.
// For example, orders references customers and users, which are both above it. order_add_ons
// references inventory_items, so InventoryItem sits between OrderService and OrderAddOn. Shifts
// and payments reference users, the first entry. Moving an entry above a table it references would
// create it before its target.
#define QV_TABLES(X)                                                                                                   \
    X(User, UsersTable, users)                                                                                         \
    X(Customer, CustomersTable, customers)                                                                             \
    X(Order, OrdersTable, orders)                                                                                      \
    X(OrderItem, OrderItemsTable, orderItems)                                                                          \
    X(OrderService, OrderServicesTable, orderServices)                                                                 \
    X(InventoryItem, InventoryItemsTable, inventoryItems)                                                              \
    X(OrderAddOn, OrderAddOnsTable, orderAddOns)                                                                       \
    X(Payment, PaymentsTable, payments)                                                                                \
    X(ShopService, ShopServicesTable, shopServices)                                                                    \
    X(ShopSetting, ShopSettingsTable, shopSettings)                                                                    \
    X(InventoryMovement, InventoryMovementsTable, inventoryMovements)                                                  \
    X(Expense, ExpensesTable, expenses)                                                                                \
    X(ActivityLog, ActivityLogsTable, activityLogs)                                                                    \
    X(PrinterSetting, PrinterSettingsTable, printerSettings)                                                           \
    X(Shift, ShiftsTable, shifts)                                                                                      \
    X(Branch, BranchesTable, branches)                                                                                 \
    X(Device, DevicesTable, devices)                                                                                   \
    X(SyncQueueData, SyncQueueTable, syncQueue)                                                                        \
    X(SmsTemplate, SmsTemplatesTable, smsTemplates)
