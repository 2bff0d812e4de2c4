#include "core/database/tables/customers.h"

namespace qv::db {
QV_DEFINE_TABLE_SPEC(Customer, CustomersCompanion, "customers", QV_CUSTOMERS_COLUMNS, syncedSoftDelete(),
                     {indexOn("idx_customers_business", {"business_id"})})
}
