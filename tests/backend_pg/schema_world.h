/*
 * Gives every PostgreSQL schema test a fixture on the shared cluster, plus static helpers that
 * build SQL and run it as a chosen role. SetUp checks that the cluster is ready and seeds the
 * accounts, businesses and memberships once per program. as() is the single path for role-bound
 * statements: begin, optional superuser setup, actAs, the statement, then rollback, so no case
 * leaves anything behind. asAccount() maps each Who to anon or authenticated with that account's
 * id. insertSql and updateSql turn JSON rows into statements through json_populate_record, and
 * literal() quotes every value they embed.
 */
#pragma once

#include "backend_pg/case_rows.h"
#include "backend_pg/pg_cluster.h"

#include <gtest/gtest.h>

namespace qv::backend::test {

// Tests on the private cluster with the migrations applied. The contract's
// world is written once per program; every case runs in a transaction that
// is rolled back.
class SchemaTest : public ::testing::Test {
protected:
    // The ASSERT ends the test when the shared cluster failed to start, before any seeding is
    // tried.
    void SetUp() override
    {
        ASSERT_TRUE(pg().ready()) << pg().failure().toStdString();
        ensureWorld();
    }

    static PgCluster &pg() { return PgCluster::shared(); }

    // Doubles each single quote and wraps the whole text in quotes, so it's becomes 'it''s'.
    static QString literal(const QString &text)
    {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    // The JSON is serialised with dump() first, so an object reaches SQL as a single quoted text
    // literal.
    static QString literal(const nlohmann::ordered_json &value) { return literal(QString::fromStdString(value.dump())); }

    // Runs `statement` as `who` the way the hosted REST layer does, after
    // `setup` as the superuser, and rolls everything back.
    static PgResult asAccount(Who who, const QString &statement, const QString &setup = {})
    {
        // Only Anonymous maps to anon. Every other Who runs as authenticated with its account's
        // id.
        const QString user = world().account(who);
        return as(who == Who::Anonymous ? QStringLiteral("anon") : QStringLiteral("authenticated"), user, statement,
                  setup);
    }
    static PgResult as(const QString &role, const QString &userId, const QString &statement,
                       const QString &setup = {})
    {
        // Each step runs only if the one before it succeeded, so result keeps the first failure.
        PgResult result = pg().exec(QStringLiteral("begin"));
        if (result.ok && !setup.isEmpty()) {
            result = pg().exec(setup);
            // The prefix lets callers tell a broken setup apart from a refused statement.
            if (!result.ok)
                result.error = QStringLiteral("setup failed: ") + result.error;
        }
        if (result.ok)
            result = pg().actAs(role, userId);
        if (result.ok)
            result = pg().exec(statement);
        // The rollback is sent whatever happened. It also clears a transaction that a failed step
        // left aborted, so the next call can begin afresh.
        pg().exec(QStringLiteral("rollback"));
        return result;
    }

    // An insert of a row given as JSON, naming only its keys, so the
    // columns left out take their defaults.
    // `upsert`: over a row with that id, merged into it; `ignored`: the
    // insert then does nothing, as a creation the program sends.
    static QString insertSql(const QString &table, const nlohmann::ordered_json &row, bool upsert = false,
                             bool ignored = false)
    {
        // columns keeps the JSON keys in order. updates leaves out id, so an upsert never rewrites
        // the key it matched on.
        QStringList columns, updates;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString column = QString::fromStdString(it.key());
            columns << column;
            if (column != QLatin1String("id"))
                updates << column + QStringLiteral(" = excluded.") + column;
        }
        // Selecting only the named columns leaves the rest to their defaults, not to the nulls the
        // record holds. For example, table items with row {"id":"x","name":"n"} yields: insert
        // into public.items (id, name) select id, name from
        // json_populate_record(null::public.items, '{"id":"x","name":"n"}').
        QString sql = QStringLiteral("insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, %3)")
                          .arg(table, columns.join(QStringLiteral(", ")), literal(row));
        // ignored takes precedence when both flags are set.
        if (ignored)
            sql += QStringLiteral(" on conflict (id) do nothing");
        else if (upsert)
            sql += QStringLiteral(" on conflict (id) do update set ") + updates.join(QStringLiteral(", "));
        // Yields one row for each inserted or updated row, and none when `on conflict do nothing`
        // skipped the row.
        return sql + QStringLiteral(" returning id");
    }

    static QString updateSql(const QString &table, const nlohmann::ordered_json &values, const QString &id)
    {
        QStringList sets;
        // Each key is set from the record column of the same name, aliased r, so the values take
        // the table's column types.
        for (auto it = values.begin(); it != values.end(); ++it)
            sets << QString::fromStdString(it.key()) + QStringLiteral(" = r.") + QString::fromStdString(it.key());
        // Qualifying id with the table name keeps it apart from r's own id column.
        return QStringLiteral("update public.%1 set %2 from json_populate_record(null::public.%1, %3) r "
                              "where public.%1.id = %4 returning public.%1.id")
            .arg(table, sets.join(QStringLiteral(", ")), literal(values), literal(id));
    }

    // An account's e-mail address: "a0000000-1@example.com" for the
    // account a0000000-...-000000000001.
    static QString emailOf(Who who)
    {
        const QString id = world().account(who);
        return QStringLiteral("%1@example.com").arg(id.left(8) + QLatin1Char('-') + id.right(1));
    }

    static const ContractWorld &world()
    {
        // A function-local static, built on first use and shared by all tests.
        static const ContractWorld ids{{{Who::OwnerA, QStringLiteral("a0000000-0000-4000-8000-000000000001")},
                                        {Who::ManagerA, QStringLiteral("a0000000-0000-4000-8000-000000000002")},
                                        {Who::StaffA, QStringLiteral("a0000000-0000-4000-8000-000000000003")},
                                        {Who::CashierA, QStringLiteral("a0000000-0000-4000-8000-000000000004")},
                                        {Who::DeliveryA, QStringLiteral("a0000000-0000-4000-8000-000000000005")},
                                        {Who::OwnerB, QStringLiteral("b0000000-0000-4000-8000-000000000001")},
                                        {Who::Outsider, QStringLiteral("c0000000-0000-4000-8000-000000000001")}}};
        return ids;
    }

private:
    static void ensureWorld()
    {
        // A process-wide flag, because SetUp runs for every test. It is set before the insert, so
        // a failed seed is not tried again.
        static bool written = false;
        if (written)
            return;
        written = true;
        const ContractWorld &w = world();
        QStringList sql;
        // Each account gets its emailOf address and its nameOf name as full_name metadata.
        for (const auto &[who, id] : w.accounts)
            sql << QStringLiteral("insert into auth.users (id, email, raw_user_meta_data) values (%1, %2, %3)")
                       .arg(literal(id), literal(emailOf(who)),
                            literal(nlohmann::ordered_json{{"full_name", nameOf(who)}}));
        // A business carries its owner's address.
        sql << QStringLiteral("insert into public.businesses (id, name, email) values (%1, 'Shop A', %3), "
                              "(%2, 'Shop B', %4)")
                   .arg(literal(w.businessA()), literal(w.businessB()), literal(emailOf(Who::OwnerA)),
                        literal(emailOf(Who::OwnerB)));
        // Only business A gets memberships here, each under the fixed id that membershipId gives
        // it.
        for (const auto &[who, role] : ContractWorld::membersOfA())
            sql << QStringLiteral("insert into public.business_members (id, business_id, user_id, role) values "
                                  "(%1, %2, %3, %4)")
                       .arg(literal(ContractWorld::membershipId(who)), literal(w.businessA()), literal(w.account(who)),
                            literal(QString::fromLatin1(role)));
        // Sent as one exec, outside any begin and rollback, so the seed stays for every later test
        // while their own changes are rolled back.
        const PgResult result = pg().exec(sql.join(QStringLiteral(";\n")));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
    }
};

} // namespace qv::backend::test
