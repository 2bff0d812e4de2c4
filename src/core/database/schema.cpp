#include "core/database/schema.h"

#include "core/database/tables/users.h"

namespace qv::db {

const std::vector<const TableSpec *> &schemaTables()
{
    static const std::vector<const TableSpec *> tables{
        &User::spec(),
    };
    return tables;
}

} // namespace qv::db
