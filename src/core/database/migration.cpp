#include "core/database/migration.h"

#include "core/database/schema.h"

namespace qv::db {

Migration Migration::standard() { return Migration{[](Connection &c, int, int) { createAllTables(c); }, upgradeSchema}; }

void createAllTables(Connection &connection)
{
    for (const TableSpec *table : schemaTables())
        connection.exec(table->createStatement());
}

void upgradeSchema(Connection &, int, int)
{
    // Files of older versions get no step yet beyond the version write.
}

void runMigration(Connection &connection, const Migration &migration)
{
    const int stored = connection.userVersion();
    if (stored == kSchemaVersion)
        return;
    connection.begin();
    try {
        if (stored == 0)
            migration.onCreate(connection, 0, kSchemaVersion);
        else
            migration.onUpgrade(connection, stored, kSchemaVersion);
        connection.setUserVersion(kSchemaVersion);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace qv::db
