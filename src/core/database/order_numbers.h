#pragma once

// The orders that one printed order number names. Two computers that save
// an order in the same second make the same number; each stores the other's
// under it with a suffix ("-2", "-3", ...; see freeOrderNumberFor), so a
// printed number names its own order and those suffixed forms of it.

#include "core/database/app_database.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace qv::db {

// The select of the business's live orders, any branch, whose number is
// `number` or starts with it and "-" (ignoring letter case, A to Z), in
// stored order; through the index on lower(order_number). The caller keeps
// those whose rest is a suffix (isNumberOrSuffixed).
SelectOptions ordersNumberedOf(const OrdersTable &table, const QString &number, const QString &businessId);

// Whether `stored` is the order number `number` or it with a suffix of
// digits after "-"; letter case (A to Z) ignored.
bool isNumberOrSuffixed(const QString &stored, const QString &number);

// The business's live orders, any branch, whose number is `number` or it
// with a suffix, in stored order.
QCoro::Task<std::vector<Order>> ordersHoldingNumber(AppDatabase &database, QString number, QString businessId);

} // namespace qv::db
