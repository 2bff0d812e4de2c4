#include "core/database/tables/customers.h"

namespace qv::db {

QString customerNameKey() { return QStringLiteral("lower(trim(name, char(9, 10, 11, 12, 13, 32)))"); }

QString customerNameBeyondAscii() { return QStringLiteral("length(name) <> length(CAST(name AS BLOB))"); }

// A typed name finds its customer through the name index; the few names
// beyond ASCII are read through their own index and compared in full.
QV_DEFINE_TABLE_DESCRIPTION(Customer, CustomersCompanion, "customers", QV_CUSTOMERS_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_customers_business", {"business_id"}),
                      expressionIndexOn("idx_customers_business_name", {"business_id"}, customerNameKey()),
                      partialIndexOn("idx_customers_name_beyond_ascii", {"business_id"}, customerNameBeyondAscii())})
}
