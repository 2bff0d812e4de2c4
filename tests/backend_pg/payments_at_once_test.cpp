// Writes of one order's figures made at the same moment, on a real
// PostgreSQL: sessions with overlapping transactions, each made to wait for
// another's lock so each ordering is met. Every ordering ends at the sum of
// the order's payments, none in an error (a deadlock above all).

#include "backend_pg/figures_contract.h"
#include "backend_pg/schema_world.h"

namespace qv::backend::test {
namespace {

using json = nlohmann::ordered_json;

// One statement of a session; `waits`: it is expected to wait for another
// session's lock, and is answered at the session's next step. An empty
// statement only takes the answer of the one waiting.
struct Step {
    int session;
    QString sql;
    bool waits = false;
};

class PaymentsAtOnceTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        for (auto &session : sessions) {
            session = pg().session();
            ASSERT_TRUE(session && session->ready());
        }
    }

    static QString begin(Who who)
    {
        return QStringLiteral("begin; set local role authenticated; "
                              "select set_config('request.jwt.claims', %1, true)")
            .arg(literal(json{{"role", "authenticated"}, {"sub", world().account(who).toStdString()}}));
    }
    static QString payment(const QString &orderId, qint64 amount)
    {
        return insertSql(QStringLiteral("payments"),
                         figuresPayment(orderId + QStringLiteral("-p%1").arg(++paymentNumber), orderId,
                                        world().businessA(), amount));
    }

    // Writes the order (none: not there) and its payments, committed.
    void seed(const QString &orderId, const std::optional<Figures> &order, const std::vector<qint64> &payments)
    {
        QStringList sql;
        for (const qint64 amount : payments)
            sql << payment(orderId, amount);
        if (order)
            sql << insertSql(QStringLiteral("orders"), figuresOrder(orderId, world().businessA(), *order));
        if (!sql.isEmpty()) {
            const PgResult seeded = pg().exec(sql.join(QStringLiteral(";\n")));
            ASSERT_TRUE(seeded.ok) << seeded.error.toStdString();
        }
    }

    void run(const std::vector<Step> &steps)
    {
        bool pending[kSessions] = {};
        const auto collect = [&](int at) {
            if (!pending[at])
                return;
            pending[at] = false;
            const PgResult answer = sessions[at]->answer();
            EXPECT_TRUE(answer.ok) << "session " << at << ": " << answer.sqlState.toStdString() << " "
                                   << answer.error.toStdString();
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(QStringLiteral("session %1: %2").arg(step.session).arg(step.sql).toStdString());
            collect(step.session);
            if (step.sql.isEmpty())
                continue;
            PgSession &session = *sessions[step.session];
            ASSERT_TRUE(session.send(step.sql));
            if (step.waits) {
                EXPECT_TRUE(session.waitsForLock()) << "went through without waiting";
                pending[step.session] = true;
            } else {
                const PgResult answer = session.answer();
                EXPECT_TRUE(answer.ok) << answer.sqlState.toStdString() << " " << answer.error.toStdString();
            }
        }
        for (int at = 0; at < kSessions; ++at)
            collect(at);
    }

    Figures figuresOf(const QString &orderId)
    {
        const PgResult row = pg().exec(
            QStringLiteral("select amount_paid, balance, payment_status from public.orders where id = %1")
                .arg(literal(orderId)));
        EXPECT_EQ(row.rows.size(), 1u) << row.error.toStdString();
        return {row.value(0, 0).toLongLong(), row.value(0, 1).toLongLong(), row.value(0, 2).toStdString()};
    }

    static void expectFigures(const Figures &got, const Figures &expected)
    {
        EXPECT_EQ(got.paid, expected.paid);
        EXPECT_EQ(got.balance, expected.balance);
        EXPECT_EQ(got.status, expected.status);
    }

    // The order's lock as the triggers take it.
    static QString lockSql(const QString &orderId)
    {
        return QStringLiteral("select pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(%1), "
                              "pg_catalog.hashtext(%2))")
            .arg(literal(world().businessA()), literal(orderId));
    }

    static constexpr int kSessions = 4;
    std::unique_ptr<PgSession> sessions[kSessions];
    static inline int paymentNumber = 0;
};

// Two writes of one order of 100.00, in both orders: the first holds what
// it takes until it commits, the second waits for it meanwhile.
TEST_F(PaymentsAtOnceTest, EveryOrderingOfTwoWritesEndsAtTheSumOfThePayments)
{
    enum class Kind { Pay, Create, SetFigures };
    struct Write {
        Who who;
        Kind kind;
        qint64 amount = 0;  // Pay
        Figures figures = {0, 0, ""};  // Create, SetFigures: what is sent
    };
    const Figures unpaid{0, 10000, "unpaid"};
    const Figures paid{10000, 0, "paid"};
    const struct {
        const char *name;
        std::vector<qint64> payments;  // there first
        std::optional<Figures> order;  // there first
        Write x;
        Write y;
        Figures expected;
    } cases[] = {
        {"two cashiers' payments", {}, unpaid, {Who::CashierA, Kind::Pay, 5000}, {Who::CashierA, Kind::Pay, 5000}, paid},
        {"two payments of different amounts", {}, unpaid, {Who::CashierA, Kind::Pay, 3000},
         {Who::StaffA, Kind::Pay, 5000}, {8000, 2000, "partial"}},
        {"a cashier's payment and the owner's", {}, unpaid, {Who::CashierA, Kind::Pay, 5000},
         {Who::OwnerA, Kind::Pay, 5000}, paid},
        {"a payment and the order's creation by a cashier", {}, std::nullopt, {Who::CashierA, Kind::Pay, 5000},
         {Who::CashierA, Kind::Create, 0, unpaid}, {5000, 5000, "partial"}},
        {"a payment and a counter role's figure change", {4000}, Figures{4000, 6000, "partial"},
         {Who::CashierA, Kind::Pay, 5000}, {Who::StaffA, Kind::SetFigures, 0, paid}, {9000, 1000, "partial"}},
    };
    int number = 0;
    for (const auto &c : cases) {
        for (const bool xFirst : {true, false}) {
            const QString orderId = QStringLiteral("race-%1").arg(++number);
            SCOPED_TRACE(std::string(c.name) + (xFirst ? ", the first first" : ", the second first"));
            ASSERT_NO_FATAL_FAILURE(seed(orderId, c.order, c.payments));
            const auto sqlOf = [&](const Write &w) {
                switch (w.kind) {
                case Kind::Pay: return payment(orderId, w.amount);
                case Kind::Create:
                    return insertSql(QStringLiteral("orders"), figuresOrder(orderId, world().businessA(), w.figures),
                                     false, true);
                case Kind::SetFigures: break;
                }
                return updateSql(QStringLiteral("orders"), figuresJson(w.figures), orderId);
            };
            const Write &first = xFirst ? c.x : c.y;
            const Write &second = xFirst ? c.y : c.x;
            run({{0, begin(first.who)},
                 {1, begin(second.who)},
                 {0, sqlOf(first)},
                 {1, sqlOf(second), true},
                 {0, QStringLiteral("commit")},
                 {1, QStringLiteral("commit")}});
            expectFigures(figuresOf(orderId), c.expected);
        }
    }
}

// A session holds the order's lock but not its row (as a payment whose
// order was not there yet does) and then writes the order, while a counter
// role changes the figures: the counter role's update holds the row and
// never waits for that lock, so the two end one after the other.
TEST_F(PaymentsAtOnceTest, ALockHeldWithoutTheRowNeverDeadlocksAFigureChange)
{
    const QString orderId = QStringLiteral("race-lock-without-row");
    ASSERT_NO_FATAL_FAILURE(seed(orderId, Figures{4000, 6000, "partial"}, {4000}));
    run({{0, begin(Who::OwnerA)},
         {1, begin(Who::CashierA)},
         {0, lockSql(orderId)},
         {1, updateSql(QStringLiteral("orders"), figuresJson({10000, 0, "paid"}), orderId)},
         {0, updateSql(QStringLiteral("orders"), json{{"status", "drying"}}, orderId), true},
         {1, QStringLiteral("commit")},
         {0, QStringLiteral("commit")}});
    expectFigures(figuresOf(orderId), {4000, 6000, "partial"});
    EXPECT_EQ(pg().exec(QStringLiteral("select status from public.orders where id = %1").arg(literal(orderId))).value(),
              QStringLiteral("drying"));
}

// A counter role's upsert over an order whose row the owner's update holds:
// it takes the order's lock and then waits for the row, on the conflict;
// a payment meanwhile waits for the lock, and goes on once the upsert ends.
TEST_F(PaymentsAtOnceTest, AnUpsertOverAHeldOrderTakesTheLockBeforeTheRow)
{
    const QString orderId = QStringLiteral("race-upsert");
    ASSERT_NO_FATAL_FAILURE(seed(orderId, Figures{0, 10000, "unpaid"}, {}));
    run({{0, begin(Who::OwnerA)},
         {1, begin(Who::CashierA)},
         {2, begin(Who::StaffA)},
         {0, updateSql(QStringLiteral("orders"), json{{"status", "drying"}}, orderId)},
         {1, insertSql(QStringLiteral("orders"), figuresOrder(orderId, world().businessA(), {10000, 0, "paid"}), true),
          true},
         {2, payment(orderId, 5000), true},
         {0, QStringLiteral("commit")},
         {1, QStringLiteral("commit")},
         {2, QStringLiteral("commit")}});
    expectFigures(figuresOf(orderId), {5000, 5000, "partial"});
}

// Payments that come while their order's creation is still open wait for
// it; once it commits, the first of them holds the lock and then the row,
// and what follows for the order (another payment, the creation sent again
// as the program sends it, or as an upsert) waits for the lock before the
// row. A fourth session keeps a waiting payment from taking the lock the
// moment the creation commits, so what follows comes in between.
TEST_F(PaymentsAtOnceTest, WhatFollowsAPaymentThatWaitedForItsOrdersCreationNeverDeadlocks)
{
    enum class Then { Pay, SendCreationAgain, UpsertCreation };
    const Figures unpaid{0, 10000, "unpaid"};
    const struct {
        const char *name;
        Then then;
        Figures expected;
    } cases[] = {
        {"another payment", Then::Pay, {6000, 4000, "partial"}},
        {"the creation sent again", Then::SendCreationAgain, {5000, 5000, "partial"}},
        {"the creation upserted again", Then::UpsertCreation, {5000, 5000, "partial"}},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderId = QStringLiteral("race-waited-%1").arg(++number);
        const json creation = figuresOrder(orderId, world().businessA(), unpaid);
        QString then;
        switch (c.then) {
        case Then::Pay: then = payment(orderId, 1000); break;
        case Then::SendCreationAgain: then = insertSql(QStringLiteral("orders"), creation, false, true); break;
        case Then::UpsertCreation: then = insertSql(QStringLiteral("orders"), creation, true); break;
        }
        run({{0, begin(Who::CashierA)},
             {0, insertSql(QStringLiteral("orders"), creation, false, true)},
             {1, begin(Who::StaffA)},
             {1, payment(orderId, 3000), true},
             {2, begin(Who::DeliveryA)},
             {2, payment(orderId, 2000), true},
             {3, begin(Who::CashierA)},
             {0, QStringLiteral("commit")},
             {1, {}},
             {3, then, true},
             {1, QStringLiteral("commit")},
             {2, QStringLiteral("commit")},
             {3, QStringLiteral("commit")}});
        expectFigures(figuresOf(orderId), c.expected);
    }
}

// An order row naming a business the writer is none of, with one of that
// business's order ids, is refused at once while that business's payment
// for the order is open: the writer neither waits behind it nor takes or
// asks for any advisory lock, and the payment commits as it would have.
TEST_F(PaymentsAtOnceTest, AnotherBusinesssOrderIsRefusedWithoutWaitingForItsPayment)
{
    const QString orderId = QStringLiteral("race-theirs");
    const json theirs = figuresOrder(orderId, world().businessB(), {0, 10000, "unpaid"});
    const PgResult seeded = pg().exec(insertSql(QStringLiteral("orders"), theirs));
    ASSERT_TRUE(seeded.ok) << seeded.error.toStdString();
    PgSession &shop = *sessions[0];
    PgSession &writer = *sessions[1];
    const QString shopPid = shop.exec(QStringLiteral("select pg_backend_pid()")).value();
    const QString writerPid = writer.exec(QStringLiteral("select pg_backend_pid()")).value();
    run({{0, begin(Who::OwnerB)},
         {0, insertSql(QStringLiteral("payments"),
                       figuresPayment(orderId + QStringLiteral("-p"), orderId, world().businessB(), 4000))}});

    const struct {
        const char *name;
        Who who;
        QString sql;
    } writes[] = {
        {"a cashier's creation", Who::CashierA, insertSql(QStringLiteral("orders"), theirs, false, true)},
        {"a staff member's upsert", Who::StaffA, insertSql(QStringLiteral("orders"), theirs, true)},
        {"another shop's owner's insert", Who::OwnerA, insertSql(QStringLiteral("orders"), theirs)},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        // Were it to wait, it would end in a lock timeout instead.
        ASSERT_TRUE(writer.exec(begin(w.who) + QStringLiteral("; set local lock_timeout = '5s'")).ok);
        const PgResult written = writer.exec(w.sql);
        EXPECT_EQ(written.sqlState.toStdString(), "42501") << written.error.toStdString();
        // Its transaction still open: nothing advisory held or awaited.
        const PgResult held = pg().exec(
            QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = %1").arg(writerPid));
        EXPECT_EQ(held.value().toStdString(), "0") << held.error.toStdString();
        writer.exec(QStringLiteral("rollback"));
    }
    // The payment was open all along, holding the order's lock.
    const PgResult held = pg().exec(
        QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and granted and pid = %1").arg(shopPid));
    EXPECT_EQ(held.value().toStdString(), "1") << held.error.toStdString();
    run({{0, QStringLiteral("commit")}});
    expectFigures(figuresOf(orderId), {4000, 6000, "partial"});
}

// The order's lock is taken only inside the triggers: no function the REST
// interface can call for the anonymous key or a signed-in account takes an
// advisory lock (a trigger function cannot be called but as a trigger).
TEST_F(PaymentsAtOnceTest, TheRestRolesCannotTakeAnOrdersLock)
{
    const PgResult callable = pg().exec(QStringLiteral(
        "select p.proname || ' by ' || r.role from pg_proc p cross join (values ('anon'), ('authenticated')) r(role) "
        "where p.pronamespace = 'public'::regnamespace and p.prorettype <> 'trigger'::regtype "
        "and p.prosrc ilike '%advisory%' and has_function_privilege(r.role, p.oid, 'execute') order by 1"));
    ASSERT_TRUE(callable.ok) << callable.error.toStdString();
    QStringList found;
    for (const QStringList &row : callable.rows)
        found << row[0];
    EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(), "");

    for (const Who who : {Who::Anonymous, Who::CashierA, Who::OwnerA}) {
        SCOPED_TRACE(nameOf(who));
        const PgResult called = asAccount(
            who, QStringLiteral("select public.lock_order_figures('order-1', %1)").arg(literal(world().businessA())));
        EXPECT_FALSE(called.ok);
        EXPECT_EQ(called.sqlState, QStringLiteral("42883")) << called.error.toStdString();
    }
}

// The sum of an order's payments reads that order's payments through an
// index, not every payment of the business, as the plan of the function
// itself shows (auto_explain reports it): with many payments in one
// business, the business's index alone would read them all.
TEST_F(PaymentsAtOnceTest, TheSumReadsOnlyTheOrdersOwnPayments)
{
    PgSession &session = *sessions[0];
    const PgResult seeded = session.exec(
        QStringLiteral("begin; set local session_replication_role = replica; "
                       "insert into public.payments (id, business_id, order_id, amount) "
                       "select 'many-' || n, %1, 'many-order-' || (n % 4000), 100 "
                       "from generate_series(1, 40000) n; "
                       "set local session_replication_role = origin; analyze public.payments")
            .arg(literal(world().businessA())));
    ASSERT_TRUE(seeded.ok) << seeded.error.toStdString();
    const PgResult summed = session.exec(
        QStringLiteral("load 'auto_explain'; set local auto_explain.log_min_duration = 0; "
                       "set local auto_explain.log_nested_statements = on; "
                       "set local auto_explain.log_level = notice; "
                       "select public.order_payments_sum('many-order-7', %1)")
            .arg(literal(world().businessA())));
    session.exec(QStringLiteral("rollback"));
    ASSERT_TRUE(summed.ok) << summed.error.toStdString();
    EXPECT_EQ(summed.value(), QStringLiteral("1000"));
    const QStringList plans = session.notices().filter(QStringLiteral("from public.payments p"));
    ASSERT_EQ(plans.size(), 1) << session.notices().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(plans[0].contains(QStringLiteral("payments_business_order_idx"))) << plans[0].toStdString();
    EXPECT_FALSE(plans[0].contains(QStringLiteral("Seq Scan"))) << plans[0].toStdString();
}

} // namespace
} // namespace qv::backend::test
