#pragma once

// What the customer screens compute from rows, without widgets.

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The fields the customer form edits (none: NULL).
struct CustomerValues {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    bool operator==(const CustomerValues &) const = default;
};

// The avatar letters of a list tile: the first letters of the first two
// words when the name splits at single spaces into two non-empty words
// ("Blue Door" -> "BD"), else the first letter ("Blue  Door" -> "B"), else "?".
QString customerInitials(const QString &name);

// The details' one-letter avatar: the first letter upper-cased, or "?".
QString customerInitial(const QString &name);

// Whether the list shows `customer` for the search text as typed (not
// trimmed): the name contains it in any case, or the phone contains it
// exactly. An empty text matches everyone.
bool customerMatchesSearch(const db::Customer &customer, const QString &text);

// The figures over a customer's whole history (every branch and status):
// how many orders, what was paid and what is left (a negative balance
// lowers it).
struct CustomerFigures {
    qint64 orders = 0;
    qint64 spent = 0;
    qint64 unpaid = 0;
    friend bool operator==(const CustomerFigures &, const CustomerFigures &) = default;
};
CustomerFigures customerFiguresOf(const std::vector<db::Order> &history);

// The payment pill of one order of the history.
enum class PaymentPill { paid, partial, unpaid };
PaymentPill paymentPillOf(const db::Order &order);

} // namespace qv
