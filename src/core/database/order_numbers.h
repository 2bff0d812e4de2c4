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

// The select of the business's live orders (and deleted ones with
// `withDeleted`), any branch, whose number is `number` or starts with it and
// "-" (ignoring letter case, A to Z), in stored order; through the index on
// lower(order_number). The caller keeps those whose rest is a suffix
// (isNumberOrSuffixed).
SelectOptions ordersNumberedOf(const OrdersTable &table, const QString &number, const QString &businessId,
                               bool withDeleted = false);

// Whether `stored` is the order number `number` or it with a suffix of
// digits after "-"; letter case (A to Z) ignored.
bool isNumberOrSuffixed(const QString &stored, const QString &number);

// The orders a scanned or typed number may name. The suffix of a number is
// given on arrival, separately on each computer, so the same order may
// carry different suffixes on two computers, and a suffixed number shown on
// one may be another order's here.
struct NumberFamily {
    // The number the family shares: the text itself, or the stored number
    // it is a suffixed form of (the text is that number, "-" and digits).
    QString base;
    // The business's live orders, any branch, holding the base or it with a
    // suffix, in stored order.
    std::vector<Order> live;
    // Whether the text cannot name one order: it is a suffixed form, or
    // another order (deleted ones included) shares its base. Otherwise the
    // one holder, if any, is the order.
    bool shared = false;
};

// The family of `number` (see NumberFamily); letter case (A to Z) ignored.
// A text that no order's number has as its base has an empty family.
QCoro::Task<NumberFamily> numberFamilyOf(AppDatabase &database, QString number, QString businessId);

} // namespace qv::db
