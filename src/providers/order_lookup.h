#pragma once

#include "core/database/queries_orders.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace qv {

// The scan lookup of the order list for the signed-in business: the text of
// a scanned claim or customer QR code, cleaned, names a customer's current
// order or an order by id, number or claim code (see
// OrderQueries::lookupScannedCode). Blank text finds nothing. Throws when
// the database fails.
QCoro::Task<db::ScanLookup> lookupScannedOrder(state::ProviderContainer &container, QString scannedText);

} // namespace qv
