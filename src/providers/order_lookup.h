#pragma once

#include "core/database/queries_orders.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace qv {

// What a scanned code names for the order list.
struct OrderScan : db::ScanLookup {
    // When the code is an order number that several orders of the business
    // hold (with their suffixes, as orders of the same second from two
    // computers are stored), all of them in stored order, and no `order`:
    // which one was printed is for the user to tell.
    std::vector<db::Order> sameNumber;
};

// The scan lookup of the order list for the signed-in business: the text of
// a scanned claim or customer QR code, cleaned, names a customer's current
// order (see OrderQueries::lookupScannedCode), else the orders that hold it
// as their number when there are several, else an order by id, number or
// claim code. Blank text finds nothing. Throws when the database fails.
QCoro::Task<OrderScan> lookupScannedOrder(state::ProviderContainer &container, QString scannedText);

} // namespace qv
