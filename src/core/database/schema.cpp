/*
 * Keeps one list of every registered table's description, in the order the registry macro names
 * them, and finds a table by its SQL name; schemaTables returns that same list.
 */
#include "core/database/schema.h"

#include "core/database/tables/registry.h"

namespace qv::db {

const std::vector<const TableDescription *> &registeredTables()
{
#define QV_TABLE_SHAPE(Row, Table, accessor) &Row::shape(),
    // Built on the first call and kept; each entry points at the table's one static description.
    static const std::vector<const TableDescription *> tables{QV_TABLES(QV_TABLE_SHAPE)};
#undef QV_TABLE_SHAPE
    return tables;
}

const std::vector<const TableDescription *> &schemaTables() { return registeredTables(); }

const TableDescription *findTable(const QString &sqlName)
{
    // A linear walk: the first matching name wins, and an unknown name gives null.
    for (const TableDescription *t : registeredTables()) {
        if (t->sqlName == sqlName)
            return t;
    }
    return nullptr;
}

} // namespace qv::db
