// Writes of one order's figures made at the same moment, on a real
// PostgreSQL: two sessions with overlapping transactions, one made to wait
// for the other's lock so each ordering is met. Every ordering ends at the
// sum of the order's payments, none in an error (a deadlock above all).

#include "backend_pg/figures_contract.h"
#include "backend_pg/schema_world.h"

namespace qv::backend::test {
namespace {

using json = nlohmann::ordered_json;

// One statement of a session; `waits`: it is expected to wait for the
// other session's lock, and is answered at the session's next step.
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
        bool pending[2] = {false, false};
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
        collect(0);
        collect(1);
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

    std::unique_ptr<PgSession> sessions[2];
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
         {0, QStringLiteral("select public.lock_order_figures(%1, %2)")
                 .arg(literal(orderId), literal(world().businessA()))},
         {1, updateSql(QStringLiteral("orders"), figuresJson({10000, 0, "paid"}), orderId)},
         {0, updateSql(QStringLiteral("orders"), json{{"status", "drying"}}, orderId), true},
         {1, QStringLiteral("commit")},
         {0, QStringLiteral("commit")}});
    expectFigures(figuresOf(orderId), {4000, 6000, "partial"});
    EXPECT_EQ(pg().exec(QStringLiteral("select status from public.orders where id = %1").arg(literal(orderId))).value(),
              QStringLiteral("drying"));
}

// A counter role's upsert over an order whose row the owner holds: its
// creation waits for the row before it takes the order's lock, so the
// owner's payment, which holds the row and then takes the lock, goes on.
TEST_F(PaymentsAtOnceTest, AnUpsertOverAHeldOrderWaitsForTheRowBeforeTheLock)
{
    const QString orderId = QStringLiteral("race-upsert");
    ASSERT_NO_FATAL_FAILURE(seed(orderId, Figures{0, 10000, "unpaid"}, {}));
    run({{0, begin(Who::OwnerA)},
         {1, begin(Who::CashierA)},
         {0, updateSql(QStringLiteral("orders"), json{{"status", "drying"}}, orderId)},
         {1, insertSql(QStringLiteral("orders"), figuresOrder(orderId, world().businessA(), {10000, 0, "paid"}), true),
          true},
         {0, payment(orderId, 5000)},
         {0, QStringLiteral("commit")},
         {1, QStringLiteral("commit")}});
    expectFigures(figuresOf(orderId), {5000, 5000, "partial"});
}

} // namespace
} // namespace qv::backend::test
