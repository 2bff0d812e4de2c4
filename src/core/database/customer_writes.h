#pragma once

// The writes of the customer book. Each function runs inside one open
// transaction on the database thread (AppDatabase::syncedWrite): the row and
// its queue item commit together or not at all.

#include "core/customers/customer_rules.h"
#include "core/database/app_database.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qv::db {

// A customer write that found no row; its message is shown as it is.
class CustomerError : public std::runtime_error {
public:
    explicit CustomerError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A new customer of the business, phone and address trimmed (a blank phone
// or address is stored as the empty text) and the name on one line
// (oneLineName), queued as "CREATE".
Customer writeNewCustomer(Transaction &tx, const QString &businessId, const QString &name, const QString &phone,
                          const QString &address);

// Writes the name (on one line), phone and address (none stores NULL), the
// time and the pending mark, and queues what it wrote ("UPDATE"). Given
// what the form opened with, only the fields that differ from it are written
// and queued, so another computer's change of the others stands; when none
// differs, nothing is written. Throws when no row has the id, having
// written and queued nothing.
Customer writeCustomerUpdate(Transaction &tx, const QString &id, const CustomerValues &values,
                             const std::optional<CustomerValues> &opened = std::nullopt);

// Marks the row deleted and pending, its update time unchanged, and queues
// the row as it was read with those two marks ("DELETE"); the row stays, and
// so do its orders. Throws when no row has the id, having written nothing.
Customer writeCustomerSoftDelete(Transaction &tx, const QString &id);

} // namespace qv::db
