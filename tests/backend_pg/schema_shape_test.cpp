// The stand-in's tables, columns and unique keys equal the schema's, as
// PostgreSQL's catalog reports them after the migrations.

#include "backend_pg/schema_world.h"
#include "devbackend/dev_store.h"

namespace qv::backend::test {
namespace {

TEST_F(SchemaTest, TheStandInHasTheSchemasTablesColumnsAndUniqueKeys)
{
    const PgResult columns = pg().exec(QStringLiteral(
        "select table_name, string_agg(column_name, ',' order by ordinal_position) from information_schema.columns "
        "where table_schema = 'public' group by table_name order by table_name"));
    ASSERT_TRUE(columns.ok) << columns.error.toStdString();
    // Each key as "table:column,column", the primary key marked.
    const PgResult keys = pg().exec(QStringLiteral(
        "select c.conrelid::regclass::text || ':' || (case c.contype when 'p' then 'primary ' else '' end) || "
        "(select string_agg(a.attname, ',' order by k.ord) from unnest(c.conkey) with ordinality k(attnum, ord) "
        " join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum) "
        "from pg_constraint c where c.connamespace = 'public'::regnamespace and c.contype in ('p', 'u') order by 1"));
    ASSERT_TRUE(keys.ok) << keys.error.toStdString();

    const qv::devbackend::DevStore store;
    QStringList standInColumns, schemaColumns, standInKeys, schemaKeys;
    for (const QString &name : store.tableNames()) {
        const qv::devbackend::TableDef *table = store.table(name);
        standInColumns << name + QLatin1Char(':') + table->columns.join(QLatin1Char(','));
        for (size_t k = 0; k < table->uniqueKeys.size(); ++k)
            standInKeys << name + QLatin1Char(':')
                    + (k == 0 ? QStringLiteral("primary ") : QString()) + table->uniqueKeys[k].join(QLatin1Char(','));
    }
    for (const QStringList &row : columns.rows)
        schemaColumns << row[0] + QLatin1Char(':') + row[1];
    for (const QStringList &row : keys.rows)
        schemaKeys << row[0];
    standInColumns.sort();
    standInKeys.sort();
    schemaKeys.sort();
    EXPECT_EQ(standInColumns.join(QLatin1Char('\n')).toStdString(), schemaColumns.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(standInKeys.join(QLatin1Char('\n')).toStdString(), schemaKeys.join(QLatin1Char('\n')).toStdString());
}

} // namespace
} // namespace qv::backend::test
