#pragma once

// Small helpers shared by the named queries of AppDatabase.
#include "core/database/queries_orders.h"
#include "core/database/statement.h"

#include <memory>

namespace qv::db::detail {

// Builds a table descriptor at its first use and keeps it.
template <typename Table>
const Table &lazyTable(std::unique_ptr<Table> &slot, const void *database)
{
    if (!slot)
        slot = std::make_unique<Table>(database);
    return *slot;
}


// Built outside the coroutines: GCC 12 mishandles braced lists inside them.
inline SelectOptions ordered(Expr where, OrderTerm order, std::optional<qint64> limit = std::nullopt)
{
    SelectOptions options;
    options.where = std::move(where);
    options.orderBy.push_back(std::move(order));
    options.limit = limit;
    return options;
}

inline SelectOptions inTableOrder(Expr where, std::optional<qint64> limit = std::nullopt)
{
    return ordered(std::move(where), insertionOrder(), limit);
}

} // namespace qv::db::detail
