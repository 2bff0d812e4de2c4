// The access contract run against both backends: the schema on a real
// PostgreSQL, acting as the hosted REST layer does, and the stand-in over
// HTTP. Each case compares only allowed or refused.

#include "backend/backend_fixture.h"
#include "backend_pg/figures_contract.h"
#include "backend_pg/schema_world.h"

namespace qv::backend::test {
namespace {

using json = nlohmann::ordered_json;

// Runs the whole table in order against PostgreSQL, one case at a time; the case's index goes to
// caseRows along with the world. caseRows gives an optional seed row, the body to send and the id
// aimed at, and the seed's insert travels to asAccount as setup beside the statement.
TEST_F(SchemaTest, EveryAccessCaseOfTheContractHolds)
{
    const std::vector<AccessCase> cases = accessCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const AccessCase &c = cases[i];
        SCOPED_TRACE(describe(c));
        const CaseRows rows = caseRows(c, world(), int(i));
        QString setup;
        if (rows.seed)
            setup = insertSql(c.table, *rows.seed);
        QString statement;
        // Each action becomes one statement on public.<table>. Select and delete aim at
        // rows.targetId, and the delete returns the id so a row that row security hides shows as
        // no row. Upsert and Create differ only in which flag of insertSql they set.
        switch (c.action) {
        case Action::Select:
            statement = QStringLiteral("select id from public.%1 where id = %2").arg(c.table, literal(rows.targetId));
            break;
        case Action::Insert:
            statement = insertSql(c.table, rows.body);
            break;
        case Action::Upsert:
            statement = insertSql(c.table, rows.body, true);
            break;
        case Action::Create:
            statement = insertSql(c.table, rows.body, false, true);
            break;
        case Action::Update:
            statement = updateSql(c.table, rows.body, rows.targetId);
            break;
        case Action::Delete:
            statement = QStringLiteral("delete from public.%1 where id = %2 returning id")
                            .arg(c.table, literal(rows.targetId));
            break;
        }
        const PgResult result = asAccount(c.actor, statement, setup);
        // A seed that did not go in would make the case prove nothing, so such a failure stops the
        // test instead of counting as a refusal.
        ASSERT_FALSE(result.error.startsWith(QStringLiteral("setup failed"))) << result.error.toStdString();
        // A refusal is row security or a rule of the schema, never a grant
        // the platform gives by default.
        if (!result.ok && c.actor != Who::Anonymous) {
            // Anonymous refusals are left out of this check, so for them a missing grant is
            // accepted as the refusal.
            EXPECT_FALSE(result.error.contains(QStringLiteral("permission denied for"))) << result.error.toStdString();
        }
        // A creation the backend has already gives no row back.
        const bool allowed = result.ok && (c.action == Action::Create || !result.rows.empty());
        // A select or update that row security filters still succeeds with zero rows and so counts
        // as refused. For example, staff of A selecting B's row gets ok with no rows and is
        // compared as refused.
        EXPECT_EQ(allowed, c.allowed) << statement.toStdString() << "\n" << result.error.toStdString();
        // A counter role's write of the sales is refused as the other
        // guards refuse, so the program's push drops it as refused for rights.
        if (!c.allowed && isCounterRole(c.actor) && syncedTables().contains(c.table)
            && writersOf(c.table) == Writers::Everyone && c.action != Action::Select) {
            // 42501 is PostgreSQL's insufficient_privilege state. It is required only for counter
            // roles refused a non-select write on a synced table that every member writes.
            EXPECT_EQ(result.sqlState, QStringLiteral("42501")) << result.error.toStdString();
        }
    }
}

// An order's figures after each write, as each role of business A.
TEST_F(SchemaTest, AnOrdersFiguresAreItsPaymentsWhenACounterRoleWritesThem)
{
    // The counter runs across every case and every actor, so each pass aims at its own order id:
    // fig-1, fig-2, and so on.
    int number = 0;
    for (const FiguresCase &c : figuresCases()) {
        for (const Who who : figuresActors()) {
            SCOPED_TRACE(std::string(c.name) + " as " + nameOf(who));
            const QString business = world().businessA();
            const QString orderId = QStringLiteral("fig-%1").arg(++number);
            QStringList setup;
            int paymentNumber = 0;
            // The payments first: one added after its order would raise it.
            for (const qint64 amount : c.payments)
                setup << insertSql(QStringLiteral("payments"),
                                   figuresPayment(orderId + QStringLiteral("-p%1").arg(++paymentNumber), orderId,
                                                  business, amount));
            // The seeded order goes in after its payments, as the comment above requires.
            if (c.seeded)
                setup << insertSql(QStringLiteral("orders"), figuresOrder(orderId, business, *c.seeded));
            QString statement;
            const json sent = figuresSent(c, orderId, business);
            // The four writes go to orders. Any other action inserts a late payment for this
            // order, and its SQL text passes through paymentAsWritten before it is sent.
            switch (c.action) {
            case Action::Update: statement = updateSql(QStringLiteral("orders"), sent, orderId); break;
            case Action::Insert: statement = insertSql(QStringLiteral("orders"), sent); break;
            case Action::Upsert: statement = insertSql(QStringLiteral("orders"), sent, true); break;
            case Action::Create: statement = insertSql(QStringLiteral("orders"), sent, false, true); break;
            default:
                statement = paymentAsWritten(
                    c, insertSql(QStringLiteral("payments"),
                                 figuresLatePayment(c, orderId + QStringLiteral("-late"), orderId, business)));
            }
            // Each pass is one transaction that the final rollback undoes, so no pass sees
            // another's rows. The setup runs before actAs, so only the statement runs as the
            // account.
            ASSERT_TRUE(pg().exec(QStringLiteral("begin")).ok);
            const PgResult seeded = pg().exec(setup.join(QStringLiteral(";\n")));
            const PgResult acted = pg().actAs(QStringLiteral("authenticated"), world().account(who));
            // A refused write leaves the transaction usable from here on.
            pg().exec(QStringLiteral("savepoint written"));
            const PgResult written = pg().exec(statement);
            // In PostgreSQL an error leaves the transaction aborted, and the select of the figures
            // below would fail without this return to the savepoint.
            if (!written.ok)
                pg().exec(QStringLiteral("rollback to savepoint written"));
            const PgResult figures = pg().exec(
                QStringLiteral("select amount_paid, balance, payment_status from public.orders where id = %1")
                    .arg(literal(orderId)));
            // Rolling back here, before any ASSERT can return from the test, keeps a failed
            // assertion from leaving the transaction open for the next pass.
            pg().exec(QStringLiteral("rollback"));
            ASSERT_TRUE(seeded.ok || setup.isEmpty()) << seeded.error.toStdString();
            ASSERT_TRUE(acted.ok) << acted.error.toStdString();
            // c.refused holds the expected SQLSTATE. A refused write leaves the order as seeded:
            // one row when the case seeds one, none otherwise, and then there are no figures to
            // compare.
            if (c.refused) {
                EXPECT_FALSE(written.ok) << statement.toStdString();
                EXPECT_EQ(written.sqlState.toStdString(), c.refused) << written.error.toStdString();
                ASSERT_TRUE(figures.ok) << figures.error.toStdString();
                ASSERT_EQ(figures.rows.size(), c.seeded ? 1u : 0u);
                if (!c.seeded)
                    continue;
            } else {
                // Corrected, never refused.
                ASSERT_TRUE(written.ok) << statement.toStdString() << "\n" << written.error.toStdString();
            }
            ASSERT_EQ(figures.rows.size(), 1u) << figures.error.toStdString();
            // The expected figures depend on the actor, so the same write can end in different
            // figures for an owner and for a counter role.
            const Figures expected = figuresExpected(c, who);
            EXPECT_EQ(figures.value(0, 0).toLongLong(), expected.paid);
            EXPECT_EQ(figures.value(0, 1).toLongLong(), expected.balance);
            EXPECT_EQ(figures.value(0, 2).toStdString(), expected.status);
        }
    }
}

// The stand-in with the same world: its accounts signed in on their own
// clients, and the anonymous key on another.
class StandInContractTest : public BackendTest {
protected:
    // Every account but the anonymous one is created on the server as account<N>@example.com, N
    // being the Who value. For example, ManagerA is account1 and StaffA is account2.
    void SetUp() override
    {
        BackendTest::SetUp();
        const std::vector<Who> accounts{Who::OwnerA, Who::ManagerA, Who::StaffA,   Who::OwnerB,
                                        Who::Outsider, Who::CashierA, Who::DeliveryA};
        for (const Who who : accounts) {
            const QString email = QStringLiteral("account%1@example.com").arg(int(who));
            world.accounts[who] = server->createUser(email, QStringLiteral("secret123"),
                                                     json{{"full_name", nameOf(who)}});
            // Each account signs in on a client of its own, built from privateConfig.
            SupabaseClient &client = newClient(privateConfig());
            qv::test::await(client.auth().signInWithPassword(email, QStringLiteral("secret123")));
            clientOf[who] = &client;
        }
        // The anonymous client never signs in.
        clientOf[Who::Anonymous] = &newClient(privateConfig());
        // Seeds the two businesses and A's memberships under the ids ContractWorld gives, so cases
        // with worldRow aim at these membership rows.
        server->seedRows(QStringLiteral("businesses"),
                         json::array({{{"id", world.businessA().toStdString()}, {"name", "Shop A"}},
                                      {{"id", world.businessB().toStdString()}, {"name", "Shop B"}}}));
        for (const auto &[who, role] : ContractWorld::membersOfA())
            server->seedRows(QStringLiteral("business_members"),
                             json{{"id", ContractWorld::membershipId(who).toStdString()},
                                  {"business_id", world.businessA().toStdString()},
                                  {"user_id", world.account(who).toStdString()},
                                  {"role", role}});
    }

    // The fixture's config, with persistSession turned off.
    BackendConfig privateConfig() const
    {
        BackendConfig cfg = config();
        cfg.persistSession = false;
        return cfg;
    }

    ContractWorld world;
    // Pointers to the clients newClient returned, one for each Who value, so that at() finds every
    // actor of the table.
    std::map<Who, SupabaseClient *> clientOf;
};

// The same table against the server, which has no transaction to roll back. What each case does
// stays for the cases after it, which is why the cases that change the world come last.
TEST_F(StandInContractTest, EveryAccessCaseOfTheContractHolds)
{
    const std::vector<AccessCase> cases = accessCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const AccessCase &c = cases[i];
        SCOPED_TRACE(describe(c));
        const CaseRows rows = caseRows(c, world, int(i));
        if (rows.seed)
            server->seedRows(c.table, *rows.seed);
        TableQuery query = clientOf.at(c.actor)->from(c.table);
        switch (c.action) {
        case Action::Select:
            query.select(QStringLiteral("id")).eq(QStringLiteral("id"), rows.targetId);
            break;
        case Action::Insert:
            query.insert(rows.body);
            break;
        case Action::Upsert:
            query.upsert(rows.body);
            break;
        case Action::Create:
            // Create is an upsert on id with the third flag set, the client's form of an insert
            // that skips a row already there.
            query.upsert(rows.body, QStringLiteral("id"), true);
            break;
        case Action::Update:
            query.update(rows.body).eq(QStringLiteral("id"), rows.targetId);
            break;
        case Action::Delete:
            query.remove().eq(QStringLiteral("id"), rows.targetId);
            break;
        }
        bool allowed = false;
        QString refusal;
        std::string answerCode;
        // A refusal arrives as a BackendException. Success is judged as in PostgreSQL: a non-empty
        // array, or any answer at all for Create.
        try {
            const json answer = qv::test::await(query.execute());
            allowed = c.action == Action::Create || (answer.is_array() && !answer.empty());
        } catch (const BackendException &e) {
            refusal = e.message();
            answerCode = std::to_string(e.httpStatus()) + " " + e.code().toStdString();
        }
        EXPECT_EQ(allowed, c.allowed) << refusal.toStdString();
        if (!c.allowed && isCounterRole(c.actor) && syncedTables().contains(c.table)
            && writersOf(c.table) == Writers::Everyone && c.action != Action::Select) {
            // The HTTP form of the PostgreSQL check: status 403 carrying code 42501.
            EXPECT_EQ(answerCode, "403 42501") << refusal.toStdString();
        }
    }
}

// The server keeps every seeded row, so unlike in PostgreSQL, the running counter is what keeps
// one pass's order and payments apart from the next.
TEST_F(StandInContractTest, AnOrdersFiguresAreItsPaymentsWhenACounterRoleWritesThem)
{
    int number = 0;
    for (const FiguresCase &c : figuresCases()) {
        for (const Who who : figuresActors()) {
            SCOPED_TRACE(std::string(c.name) + " as " + nameOf(who));
            const QString business = world.businessA();
            const QString orderId = QStringLiteral("fig-%1").arg(++number);
            int paymentNumber = 0;
            for (const qint64 amount : c.payments)
                server->seedRows(QStringLiteral("payments"),
                                 figuresPayment(orderId + QStringLiteral("-p%1").arg(++paymentNumber), orderId,
                                                business, amount));
            if (c.seeded)
                server->seedRows(QStringLiteral("orders"), figuresOrder(orderId, business, *c.seeded));
            const json sent = figuresSent(c, orderId, business);
            const json late = figuresLatePayment(c, orderId + QStringLiteral("-late"), orderId, business);
            TableQuery query = clientOf.at(who)->from(QStringLiteral("orders"));
            switch (c.action) {
            case Action::Update: query.update(sent).eq(QStringLiteral("id"), orderId); break;
            case Action::Insert: query.insert(sent); break;
            case Action::Upsert: query.upsert(sent); break;
            case Action::Create: query.upsert(sent, QStringLiteral("id"), true); break;
            default:
                // For the late-payment cases the query is rebuilt on payments in place of orders.
                query = clientOf.at(who)->from(QStringLiteral("payments"));
                query.insert(late);
            }
            // Corrected, never refused, but for money that is no bigint.
            std::string refusal;
            try {
                // For written cases the request is sent by hand: the body is the late payment's
                // dump rewritten by paymentAsWritten. The Prefer header asks for the inserted row
                // back, so its amount can be checked as an integer.
                if (c.action == Action::Select && c.written) {
                    // The client prints numbers its own way: the text as written.
                    HttpRequest request;
                    request.method = "POST";
                    request.url = clientOf.at(who)->endpoint(QStringLiteral("/rest/v1/payments"));
                    request.setHeader("Content-Type", "application/json");
                    request.setHeader("Prefer", "return=representation");
                    request.body = paymentAsWritten(c, QString::fromStdString(late.dump())).toUtf8();
                    const HttpResponse answer = qv::test::await(clientOf.at(who)->send(request));
                    // Answered as the number it was read as, text or not.
                    const json answered = json::parse(answer.body.toStdString(), nullptr, false);
                    EXPECT_TRUE(answered.is_array() && answered.size() == 1 && answered[0]["amount"].is_number_integer())
                        << answer.body.toStdString();
                } else {
                    qv::test::await(query.execute());
                }
            } catch (const BackendException &e) {
                // A refusal is recorded as "<status> <code>", compared below with "400 " followed
                // by the expected SQLSTATE.
                refusal = std::to_string(e.httpStatus()) + " " + e.code().toStdString();
                if (!c.refused)
                    ADD_FAILURE() << "refused: " << e.message().toStdString();
            }
            if (c.refused) {
                EXPECT_EQ(refusal, std::string("400 ") + c.refused);
            }
            std::optional<json> order;
            // The orders are scanned for this pass's id.
            for (const json &row : server->rows(QStringLiteral("orders"))) {
                if (row["id"] == orderId.toStdString())
                    order = row;
            }
            // A refused write with no seeded order must leave no order behind.
            if (c.refused && !c.seeded) {
                EXPECT_FALSE(order);
                continue;
            }
            ASSERT_TRUE(order);
            const Figures expected = figuresExpected(c, who);
            EXPECT_EQ((*order)["amount_paid"], expected.paid);
            EXPECT_EQ((*order)["balance"], expected.balance);
            EXPECT_EQ((*order)["payment_status"], expected.status);
            // For a late payment, the row exists exactly when the case is not refused, and its
            // amount is stored as an integer.
            if (c.action == Action::Select) {
                const std::optional<json> payment =
                    server->row(QStringLiteral("payments"), orderId + QStringLiteral("-late"));
                EXPECT_EQ(payment.has_value(), !c.refused);
                if (payment) {
                    EXPECT_TRUE((*payment)["amount"].is_number_integer()) << payment->dump();
                }
            }
        }
    }
}

TEST_F(StandInContractTest, LookupsBeforeMembershipAnswerAsTheSchemasFunctions)
{
    // The seed gave this business only an id and a name, so the business_id read here is the code
    // the server filled in.
    const json business = server->rows(QStringLiteral("businesses"))[0];
    const std::string shortId = business["business_id"].get<std::string>();
    const auto lookup = [&](Who who, const char *function, const json &params) -> std::optional<json> {
        try {
            return qv::test::await(clientOf.at(who)->rpc(QString::fromLatin1(function), params));
        } catch (const BackendException &) {
            return std::nullopt;
        }
    };
    // A known code answers the business's id and an unknown one answers JSON null. The anonymous
    // client is refused, which the lambda turns into nullopt.
    EXPECT_EQ(lookup(Who::Outsider, "business_id_for_code", json{{"p_code", shortId}}), business["id"]);
    EXPECT_EQ(lookup(Who::Outsider, "business_id_for_code", json{{"p_code", "ZZZZZZ"}}), json(nullptr));
    EXPECT_FALSE(lookup(Who::Anonymous, "business_id_for_code", json{{"p_code", shortId}}));

    const struct {
        const char *email;
        json answer;
    } registrations[] = {
        {"account2@example.com", "account"},
        {"ACCOUNT2@EXAMPLE.COM", "account"},
        {"new@example.com", nullptr},
    };
    // account2 is StaffA's address. Its upper-case form finds the account too, and an address
    // nobody registered answers null.
    for (const auto &r : registrations) {
        SCOPED_TRACE(r.email);
        EXPECT_EQ(lookup(Who::Anonymous, "registered_email", json{{"p_email", r.email}}), r.answer);
    }
    // A business row carrying an email makes that address answer "business" rather than "account".
    server->seedRows(QStringLiteral("businesses"), json{{"id", "biz-x"}, {"email", "shop@example.com"}});
    EXPECT_EQ(lookup(Who::Anonymous, "registered_email", json{{"p_email", "shop@example.com"}}), json("business"));
}

} // namespace
} // namespace qv::backend::test
