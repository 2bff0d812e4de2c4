#include "core/database/schema.h"

#include "core/database/tables/registry.h"

namespace qv::db {

const std::vector<const TableSpec *> &registeredTables()
{
#define QV_TABLE_SHAPE(Row, Table, accessor) &Row::shape(),
    static const std::vector<const TableSpec *> tables{QV_TABLES(QV_TABLE_SHAPE)};
#undef QV_TABLE_SHAPE
    return tables;
}

const std::vector<const TableSpec *> &schemaTables() { return registeredTables(); }

const TableSpec *findTable(const QString &sqlName)
{
    for (const TableSpec *t : registeredTables()) {
        if (t->sqlName == sqlName)
            return t;
    }
    return nullptr;
}

} // namespace qv::db
