#pragma once

#include "core/database/queries_orders.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace qv {

// What a scanned code names for the order list.
struct OrderScan : db::ScanLookup {
    // When the code is an order number that names no one order for sure (a
    // suffixed number, or one whose base another order shares; see
    // db::NumberFamily), every live order of the business holding the base
    // or it with a suffix, in stored order, and no `order`: which one was
    // printed is for the user to tell, by the customers.
    std::vector<db::Order> sameNumber;
    // The number they share, to list them by.
    QString sameNumberBase;
};

// The scan lookup of the order list for the signed-in business: the text of
// a scanned claim or customer QR code, cleaned, names a customer's current
// order (see OrderQueries::lookupScannedCode), else the orders of its number
// family when it names none for sure, else an order by id, number or claim
// code. Only a number no other order shares a base with opens its order.
// Blank text finds nothing. Throws when the database fails.
QCoro::Task<OrderScan> lookupScannedOrder(state::ProviderContainer &container, QString scannedText);

} // namespace qv
