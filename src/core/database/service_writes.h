#pragma once

// The writes of the price list. Each runs inside one open synced write: the
// row and its queue item commit together or not at all. Services are removed
// for good (orders keep their own copy of a service's name and price).

#include "core/catalogue/service_rules.h"
#include "core/database/app_database.h"

#include <QString>

#include <optional>

namespace qv::db {

// Inserts an active service with this id and queues the row as stored
// ("CREATE").
ShopService writeNewService(Transaction &tx, const QString &id, const QString &businessId,
                            const catalogue::ServiceFields &fields);

// `service` with the sheet's fields: its id, business, estimated duration,
// category, active flag and sync status stay.
ShopService withFields(ShopService service, const catalogue::ServiceFields &fields);

// Writes the columns in which `edited` differs from the row as the sheet
// opened it, and queues those ("UPDATE"): another computer's change of the
// others stands. Nothing is written when none differs.
void writeEditedService(Transaction &tx, const ShopService &opened, const ShopService &edited);

// Removes the row and queues "DELETE" with `service` as the caller holds it.
void writeDeletedService(Transaction &tx, const ShopService &service);

} // namespace qv::db
