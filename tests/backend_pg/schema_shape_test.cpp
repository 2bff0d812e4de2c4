// The stand-in's tables, columns and unique keys equal the schema's, as
// PostgreSQL's catalog reports them after the migrations.

#include "backend_pg/schema_world.h"
#include "devbackend/dev_store.h"

#include <QDir>
#include <QFile>

namespace qv::backend::test {
namespace {

TEST_F(SchemaTest, TheStandInHasTheSchemasTablesColumnsAndUniqueKeys)
{
    // One row per public table, holding its name and its columns joined by commas in declaration
    // order.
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
    // In the keys query, contype 'p' and 'u' keep only primary and unique constraints, and unnest
    // with ordinality keeps conkey's column order. A regclass cast to text leaves out the schema
    // when public is on the search path, so rows read as "table:columns".
    ASSERT_TRUE(keys.ok) << keys.error.toStdString();

    // A default-constructed DevStore. Its table definitions are rendered in the same
    // "table:columns" text as the catalog rows.
    const qv::devbackend::DevStore store;
    QStringList standInColumns, schemaColumns, standInKeys, schemaKeys;
    for (const QString &name : store.tableNames()) {
        const qv::devbackend::TableDef *table = store.table(name);
        standInColumns << name + QLatin1Char(':') + table->columns.join(QLatin1Char(','));
        // A table's first unique key is taken as its primary key, to match the "primary " mark
        // that the catalog query adds.
        for (size_t k = 0; k < table->uniqueKeys.size(); ++k)
            standInKeys << name + QLatin1Char(':')
                    + (k == 0 ? QStringLiteral("primary ") : QString()) + table->uniqueKeys[k].join(QLatin1Char(','));
    }
    for (const QStringList &row : columns.rows)
        schemaColumns << row[0] + QLatin1Char(':') + row[1];
    for (const QStringList &row : keys.rows)
        schemaKeys << row[0];
    // The lists are sorted on the C++ side because `order by 1` follows the database collation,
    // which need not agree with QStringList's sort.
    standInColumns.sort();
    standInKeys.sort();
    schemaKeys.sort();
    // Joining with newlines makes a mismatch print as two readable lists.
    EXPECT_EQ(standInColumns.join(QLatin1Char('\n')).toStdString(), schemaColumns.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(standInKeys.join(QLatin1Char('\n')).toStdString(), schemaKeys.join(QLatin1Char('\n')).toStdString());
}

// Each migration is one transaction: run as the README says, a file that
// fails halfway (here at an object that exists already, or one that is
// gone) leaves nothing of itself behind, and can be run again once the
// cause is mended.
TEST_F(SchemaTest, AMigrationThatFailsHalfwayLeavesNothingOfItself)
{
    // QUORVANE_BACKEND_DIR is supplied at build time. Taking the files in name order applies them
    // as numbered.
    const QString migrations = QStringLiteral(QUORVANE_BACKEND_DIR "/migrations/");
    const QStringList files = QDir(migrations).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // The platform's pieces but its roles, which the cluster has already.
    QFile fixtureFile(QStringLiteral(QUORVANE_PG_FIXTURE));
    ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
    QStringList fixtureLines = QString::fromUtf8(fixtureFile.readAll()).split(QLatin1Char('\n'));
    // "create role" lines are dropped because roles are cluster-wide and exist already, so under
    // ON_ERROR_STOP they would abort the fixture.
    fixtureLines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("create role ")); });
    const QString fixture = fixtureLines.join(QLatin1Char('\n'));
    const struct {
        const char *file;
        const char *blocker;  // made before the file runs: an object it makes late
        const char *absent;   // true when what it does early is undone
        // The message that most cases expect. Only the last case, whose blocker drops an index,
        // expects "does not exist".
        const char *says = "already exists";
    } cases[] = {
        {"0001_tables.sql", "create table public.sms_templates (id text)",
         "select to_regclass('public.businesses') is null"},
        {"0003_accounts.sql",
         "create function public.registered_email(p_email text) returns text language sql as 'select null::text'",
         "select not exists (select 1 from pg_proc where proname = 'link_existing_employee')"},
        {"0006_roles.sql",
         "create function public.sets_up_business(p text, q text) returns boolean language sql as 'select false'",
         "select not exists (select 1 from pg_proc where proname = 'members_guard_accounts')"},
        {"0008_counter_sales.sql",
         "create function public.guard_counter_sales() returns trigger language plpgsql as 'begin return null; end'",
         "select not exists (select 1 from pg_proc where proname = 'order_figures_agree')"},
        {"0009_paid_by_payments.sql",
         "create function public.raise_order_to_payments() returns trigger language plpgsql as 'begin return null; end'",
         "select not exists (select 1 from pg_proc where proname = 'order_payments_sum')"},
        {"0011_one_lock_order.sql", "create index payments_business_order_idx on public.payments (id)",
         "select exists (select 1 from pg_proc where proname = 'lock_order_figures') "
         "and pg_get_functiondef('public.raise_order_to_payments'::regproc) like '%lock_order_figures%'"},
        {"0012_own_business_first.sql", "drop index public.payments_business_id_idx",
         "select pg_get_functiondef('public.guard_counter_sales'::regproc) not like '%member_business_ids%'",
         "does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A new database per case, so no case's partial state carries into the next.
        ASSERT_TRUE(pg().exec(QStringLiteral("drop database if exists halfway")).ok);
        ASSERT_TRUE(pg().exec(QStringLiteral("create database halfway")).ok);
        // ON_ERROR_STOP makes psql stop at the first error and exit non-zero, which psql() reports
        // as false.
        const QStringList stop{QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
        QString output;
        ASSERT_TRUE(pg().psql(QStringLiteral("halfway"), stop + QStringList{QStringLiteral("-c"), fixture}, &output))
            << output.toStdString();
        // Applies every migration that sorts before the one under test, stopping at it.
        for (const QString &before : files) {
            if (before == QLatin1String(c.file))
                break;
            ASSERT_TRUE(pg().psql(QStringLiteral("halfway"), stop + QStringList{QStringLiteral("-f"), migrations + before}, &output))
                << output.toStdString();
        }
        // The blocker makes an object that the file creates late, or removes one it needs late, so
        // the file fails after its early statements have run.
        ASSERT_TRUE(pg().psql(QStringLiteral("halfway"), stop + QStringList{QStringLiteral("-c"), QString::fromLatin1(c.blocker)},
                              &output))
            << output.toStdString();

        // psql -f does not wrap the file in a transaction, so the absent check holds only if the
        // file itself commits all or nothing.
        EXPECT_FALSE(pg().psql(QStringLiteral("halfway"), stop + QStringList{QStringLiteral("-f"), migrations + QLatin1String(c.file)},
                               &output));
        EXPECT_TRUE(output.contains(QLatin1String(c.says))) << output.toStdString();
        // -tA prints the bare value without headers or padding, so a passing check reads exactly
        // "t".
        ASSERT_TRUE(pg().psql(QStringLiteral("halfway"), {QStringLiteral("-tA"), QStringLiteral("-c"), QString::fromLatin1(c.absent)},
                              &output))
            << output.toStdString();
        EXPECT_EQ(output.trimmed(), QStringLiteral("t"));
    }
    // Drops the scratch database so that later runs and other tests start without it.
    pg().exec(QStringLiteral("drop database if exists halfway"));
}

} // namespace
} // namespace qv::backend::test
