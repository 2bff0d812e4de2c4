#include "core/database/tables/orders.h"

#include "core/constants/enums.h"

namespace qv::db {

QString openStatusCondition(const QString &prefix)
{
    return QStringLiteral("%1status NOT IN ('%2', '%3')")
        .arg(prefix.isEmpty() ? QString() : prefix + QLatin1Char('.'), enumName(OrderStatus::completed),
             enumName(OrderStatus::cancelled));
}

QString openOrdersCondition() { return QStringLiteral("is_deleted = 0 AND ") + openStatusCondition(); }

QString unpaidOrdersCondition()
{
    return QStringLiteral("is_deleted = 0 AND balance > 0 AND status <> '%1'").arg(enumName(OrderStatus::cancelled));
}

QString uncountedOrdersCondition(const QString &prefix)
{
    const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
    return QStringLiteral("(%1is_deleted <> 0 OR %1status = '%2')").arg(p, enumName(OrderStatus::cancelled));
}

// A business's or branch's orders by date hold what the sales figures read
// (state and amount), so a period's sales read no row. The order list reads
// a branch a page at a time: by date or amount, by
// status (its tab counts and status tabs), and its open orders by customer
// (the group cards). Open orders are a small part of a branch, so they get
// a partial index; a query uses it by repeating openOrdersCondition(). So do
// the unpaid orders (unpaidOrdersCondition()), with the balance in the index
// so their count and sum read no row.
QV_DEFINE_TABLE_DESCRIPTION(Order, OrdersCompanion, "orders", QV_ORDERS_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_orders_branch_created_figures",
                              {"business_id", "branch_id", "created_at", "is_deleted", "status", "total_amount"}),
                      indexOn("idx_orders_created_figures",
                              {"business_id", "created_at", "is_deleted", "status", "total_amount"}),
                      indexOn("idx_orders_customer", {"customer_id"}),
                      lowerCaseIndexOn("idx_orders_order_number_lower", "order_number"),
                      lowerCaseIndexOn("idx_orders_claim_number_lower", "claim_number"),
                      indexOn("idx_orders_branch_status",
                              {"business_id", "branch_id", "is_deleted", "status", "created_at"}),
                      indexOn("idx_orders_branch_amount", {"business_id", "branch_id", "total_amount"}),
                      partialIndexOn("idx_orders_branch_open", {"business_id", "branch_id", "customer_id", "created_at"},
                                     openOrdersCondition()),
                      partialIndexOn("idx_orders_branch_unpaid", {"business_id", "branch_id", "created_at", "balance"},
                                     unpaidOrdersCondition())})

} // namespace qv::db
