/*
 * Declares the price-list table, its companion with an insert form, and its row record from one
 * column list. Each service has a price and a pricing_type that defaults to the per-kg code. It
 * also has a minimum charge and a minimum weight, which both start at zero. The branch_id,
 * estimated_duration and category columns may be null.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The price list. A service without a branch is offered in every branch.
#define QV_SHOP_SERVICES_COLUMNS(X)                                          \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, NotNull, none(), "")                  \
    X(branchId, "branch_id", Text, Null, none(), "")                         \
    X(name, "name", Text, NotNull, none(), "")                               \
    X(price, "price", Integer, NotNull, literal(0), "")                      \
    X(pricingType, "pricing_type", Text, NotNull, literal(codes::pricingType::perKg), "") \
    X(minCharge, "min_charge", Integer, NotNull, literal(0), "")             \
    X(minWeight, "min_weight", Real, NotNull, literal(0.0), "")              \
    X(estimatedDuration, "estimated_duration", Text, Null, none(), "")       \
    X(isActive, "is_active", Boolean, NotNull, literal(true), "")            \
    X(category, "category", Text, Null, none(), "")                          \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

struct ShopService;

struct ShopServicesCompanion {
    QV_COMPANION_MEMBERS(ShopServicesCompanion, ShopService, QV_SHOP_SERVICES_COLUMNS, true)

    static ShopServicesCompanion insert(QString businessId, QString name)
    {
        // Only business and name are required. A new service is active, priced 0 per kg with no
        // minimum, and offered in every branch because branch_id stays null.
        ShopServicesCompanion c;
        c.businessId = std::move(businessId);
        c.name = std::move(name);
        return c;
    }
};

struct ShopService {
    QV_ROW_MEMBERS(ShopService, ShopServicesCompanion, QV_SHOP_SERVICES_COLUMNS)
};

QV_DECLARE_TABLE(ShopServicesTable, ShopService, QV_SHOP_SERVICES_COLUMNS)

} // namespace qv::db
