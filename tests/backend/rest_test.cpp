/*
 * Drives the client's REST builder, and in places raw requests, against the dev backend. The tests
 * cover value encoding in filters, upsert merging, error mapping, bigint parsing, per-business
 * access, the employee-linking calls, timeouts, injected failures and column defaults. Each test
 * makes owners through the fixture, awaits builder chains synchronously and then checks both the
 * returned JSON and the rows the server holds, using `row()` and `rows()`. `failureOf` turns a
 * call that should fail into its BackendException, whose status, code, message or kind is then
 * compared.
 */
#include "backend_fixture.h"

#include <limits>

namespace qv::backend::test {
namespace {

using Match = DevBackend::Match;

TEST_F(BackendTest, SelectWithEqualityOneOfAndLimit)
{
    const Owner owner = newOwner(QStringLiteral("sel@example.com"));
    SupabaseClient &client = *owner.client;
    // Values that look like query or list syntax must arrive as they are.
    const QStringList names{QStringLiteral("plain"), QStringLiteral("a,b (c)"), QStringLiteral("x&y=z+1"),
                            QStringLiteral("quote\"back\\slash"), QStringLiteral("ñandú 100%")};
    json customers = json::array();
    for (int i = 0; i < names.size(); ++i) {
        customers.push_back({{"id", QStringLiteral("c%1").arg(i).toStdString()},
                             {"business_id", owner.businessId.toStdString()},
                             {"name", names[i].toStdString()},
                             {"created_at", 1700000000000LL + i}});
    }
    // The whole array goes in as one insert request.
    qv::test::await(client.from(QStringLiteral("customers")).insert(customers).execute());

    // Each name must match exactly one row; a value the query string altered would match none.
    for (const QString &name : names) {
        const json rows = qv::test::await(
            client.from(QStringLiteral("customers")).select(QStringLiteral("id, name")).eq(QStringLiteral("name"), name).execute());
        ASSERT_EQ(rows.size(), 1u) << name.toStdString();
        EXPECT_EQ(rows[0]["name"], name.toStdString());
        // The answer holds only id and name, the two columns selected.
        EXPECT_EQ(rows[0].size(), 2u) << "only the selected columns";
    }

    // The list holds two stored names and one with no row. The unmatched entry adds nothing, so
    // the answer is c1 and then c3.
    const json some = qv::test::await(client.from(QStringLiteral("customers"))
                                          .select()
                                          .in(QStringLiteral("name"), QStringList{names[1], names[3], QStringLiteral("none")})
                                          .execute());
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0]["id"], "c1");
    EXPECT_EQ(some[1]["id"], "c3");

    const json limited = qv::test::await(client.from(QStringLiteral("customers"))
                                             .select()
                                             .eq(QStringLiteral("business_id"), owner.businessId)
                                             .limit(2)
                                             .execute());
    EXPECT_EQ(limited.size(), 2u);
    // An empty in-list matches no row, rather than acting as no filter and returning all five.
    EXPECT_EQ(qv::test::await(client.from(QStringLiteral("customers")).select().in(QStringLiteral("id"), QStringList{}).execute()).size(), 0u);

    // `maybeSingle` gives an empty optional when no row matches.
    const auto none = qv::test::await(
        client.from(QStringLiteral("customers")).select().eq(QStringLiteral("id"), QStringLiteral("missing")).maybeSingle());
    EXPECT_FALSE(none);
    const auto one = qv::test::await(
        client.from(QStringLiteral("customers")).select(QStringLiteral("name")).eq(QStringLiteral("id"), QStringLiteral("c4")).maybeSingle());
    ASSERT_TRUE(one);
    // The value with a percent sign and non-ASCII letters comes back unchanged.
    EXPECT_EQ((*one)["name"], "ñandú 100%");
}

TEST_F(BackendTest, UpdateDeleteAndMergingUpsert)
{
    const Owner owner = newOwner(QStringLiteral("w@example.com"));
    SupabaseClient &client = *owner.client;
    // A new id makes the upsert an insert; the total_amount of 1000 checked below comes from this
    // row.
    qv::test::await(client.from(QStringLiteral("orders")).upsert(order(QStringLiteral("o1"), owner.businessId)).execute());
    qv::test::await(client.from(QStringLiteral("orders")).upsert(order(QStringLiteral("o2"), owner.businessId)).execute());

    // A partial upsert merges into the row: columns it leaves out keep their values.
    const json merged = qv::test::await(client.from(QStringLiteral("orders"))
                                            .upsert(json{{"id", "o1"},
                                                         {"business_id", owner.businessId.toStdString()},
                                                         {"status", "ready"}})
                                            .execute());
    ASSERT_EQ(merged.size(), 1u);
    auto stored = server->row(QStringLiteral("orders"), QStringLiteral("o1"));
    EXPECT_EQ((*stored)["status"], "ready");
    EXPECT_EQ((*stored)["total_amount"], 1000);
    // Still two rows: the partial upsert merged into o1 instead of adding a row.
    EXPECT_EQ(server->rows(QStringLiteral("orders")).size(), 2u);

    const json updated = qv::test::await(client.from(QStringLiteral("orders"))
                                             .update(json{{"is_deleted", true}})
                                             .eq(QStringLiteral("id"), QStringLiteral("o2"))
                                             .execute());
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0]["is_deleted"], true);
    // The id filter kept the update to o2, so o1 keeps is_deleted false.
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("o1")))["is_deleted"], false);

    qv::test::await(client.from(QStringLiteral("orders")).remove().eq(QStringLiteral("id"), QStringLiteral("o1")).execute());
    EXPECT_FALSE(server->row(QStringLiteral("orders"), QStringLiteral("o1")));
    EXPECT_TRUE(server->row(QStringLiteral("orders"), QStringLiteral("o2")));

    // Two equality filters narrow an update to one member of one business.
    const Owner other = newOwner(QStringLiteral("w2@example.com"));
    // `seedRows` writes straight into the server and puts the same user u-1 in both businesses.
    server->seedRows(QStringLiteral("business_members"),
                     json::array({{{"business_id", owner.businessId.toStdString()}, {"user_id", "u-1"}, {"role", "staff"}},
                                  {{"business_id", other.businessId.toStdString()}, {"user_id", "u-1"}, {"role", "staff"}}}));
    qv::test::await(client.from(QStringLiteral("business_members"))
                        .update(json{{"branch_id", "b-9"}})
                        .eq(QStringLiteral("business_id"), owner.businessId)
                        .eq(QStringLiteral("user_id"), QStringLiteral("u-1"))
                        .execute());
    for (const json &member : server->rows(QStringLiteral("business_members"))) {
        const bool mine = member["business_id"] == owner.businessId.toStdString();
        // Only the owner's membership gets b-9; the other business's row keeps branch_id null.
        EXPECT_EQ(member["branch_id"], mine ? json("b-9") : json(nullptr));
    }
}

TEST_F(BackendTest, RestErrorsCarryStatusAndMessage)
{
    const Owner owner = newOwner(QStringLiteral("err@example.com"));
    SupabaseClient &client = *owner.client;
    qv::test::await(client.from(QStringLiteral("orders")).insert(order(QStringLiteral("o1"), owner.businessId)).execute());

    // A second insert with the same id is a 409 carrying the PostgreSQL unique-violation code
    // 23505.
    const BackendException duplicate =
        failureOf(client.from(QStringLiteral("orders")).insert(order(QStringLiteral("o1"), owner.businessId)).execute());
    EXPECT_EQ(duplicate.status(), QStringLiteral("409"));
    EXPECT_EQ(duplicate.code(), QStringLiteral("23505"));
    EXPECT_TRUE(duplicate.message().contains(QStringLiteral("duplicate key")));

    // An unknown column makes the upsert fail with 400 naming the column, and o2 is not stored at
    // all.
    json unknown = order(QStringLiteral("o2"), owner.businessId);
    unknown["colour"] = "blue";
    const BackendException badColumn = failureOf(client.from(QStringLiteral("orders")).upsert(unknown).execute());
    EXPECT_EQ(badColumn.status(), QStringLiteral("400"));
    EXPECT_TRUE(badColumn.message().contains(QStringLiteral("'colour'")));
    EXPECT_FALSE(server->row(QStringLiteral("orders"), QStringLiteral("o2")));

    // Selecting an unknown column is answered 400, and an unknown table 404.
    EXPECT_EQ(failureOf(client.from(QStringLiteral("orders")).select(QStringLiteral("colour")).execute()).status(),
              QStringLiteral("400"));
    EXPECT_EQ(failureOf(client.from(QStringLiteral("nothing")).select().execute()).status(), QStringLiteral("404"));

    // Refused before sending: a filterless delete, a name that is not an identifier.
    server->resetRequestCounts();
    EXPECT_EQ(failureOf(client.from(QStringLiteral("orders")).remove().execute()).kind(),
              BackendException::Kind::InvalidRequest);
    // A column name containing ";" is refused as not being an identifier.
    EXPECT_EQ(failureOf(client.from(QStringLiteral("orders")).select().eq(QStringLiteral("id;drop"), QStringLiteral("1")).execute())
                  .kind(),
              BackendException::Kind::InvalidRequest);
    EXPECT_EQ(server->requestCount(), 0);
}

// A bigint column is read from the number as written in each row, as
// PostgreSQL reads it: a whole number past 64 bits is out of range (22003),
// a fraction or an exponent is no bigint (22P02), even past a double's
// range, and the whole request is refused. A double column takes both.
TEST_F(BackendTest, BigintColumnsAreReadFromTheNumbersAsWrittenInEveryRow)
{
    const Owner owner = newOwner(QStringLiteral("numbers@example.com"));
    // Items are built as text so that each number reaches the server spelled as written. Going
    // through a json value would first turn such numbers into doubles or 64-bit integers. weight
    // is the double column and subtotal the bigint column.
    const auto item = [&](const char *id, const char *weight, const char *subtotal) {
        return QStringLiteral("{\"id\":\"%1\",\"business_id\":\"%2\",\"order_id\":\"o1\",\"weight\":%3,"
                              "\"subtotal\":%4}")
            .arg(QLatin1String(id), owner.businessId, QLatin1String(weight), QLatin1String(subtotal));
    };
    // This is one below the smallest 64-bit value, -2^63 - 1.
    const QString wide = QStringLiteral("-9223372036854775809");
    const struct {
        const char *name;
        QByteArray method;
        QString body;
        const char *refused;  // none: written
    } cases[] = {
        {"a whole number past 64 bits in the second row", "POST",
         QLatin1Char('[') + item("i1", "2.5", "100") + QLatin1Char(',') + item("i2", "2.5", "-9223372036854775809")
             + QLatin1Char(']'),
         "22003"},
        {"an exponent in the second row", "POST",
         QLatin1Char('[') + item("i1", "2.5", "100") + QLatin1Char(',') + item("i2", "2.5", "1e3") + QLatin1Char(']'),
         "22P02"},
        {"a number no double holds in the second row", "POST",
         QLatin1Char('[') + item("i1", "2.5", "100") + QLatin1Char(',') + item("i2", "2.5", "1e400") + QLatin1Char(']'),
         "22P02"},
        {"a number no double holds as a key", "POST", QStringLiteral("{1e400:1}"), "PGRST102"},
        {"both where a double goes", "POST",
         QLatin1Char('[') + item("i1", "1e19", "100") + QLatin1Char(',') + item("i2", "-9223372036854775809", "200")
             + QLatin1Char(']'),
         nullptr},
        {"an update with a fraction", "PATCH", QStringLiteral("{\"subtotal\":100.0}"), "22P02"},
        {"an update past 64 bits", "PATCH", QStringLiteral("{\"subtotal\":%1}").arg(wide), "22003"},
        {"an update in range", "PATCH", QStringLiteral("{\"subtotal\":-9223372036854775808}"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.method = c.method;
        // The request is built by hand and sent with `send`, which skips the builder.
        request.url = owner.client->endpoint(QStringLiteral("/rest/v1/order_items"));
        // The PATCH cases change only row i1.
        if (c.method == "PATCH")
            request.url.setQuery(QStringLiteral("id=eq.i1"));
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Prefer", "return=representation");
        request.body = c.body.toUtf8();
        // A failure becomes "status code", e.g. "400 22003"; success stays "written".
        std::string answer = "written";
        try {
            qv::test::await(owner.client->send(request));
        } catch (const BackendException &e) {
            answer = e.status().toStdString() + " " + e.code().toStdString();
        }
        EXPECT_EQ(answer, c.refused ? "400 " + std::string(c.refused) : std::string("written"));
    }
    // Only the "both" case wrote rows, so i1 and i2 come from it. i1's subtotal was then changed
    // from 100 by the in-range update.
    const std::optional<json> first = server->row(QStringLiteral("order_items"), QStringLiteral("i1"));
    const std::optional<json> second = server->row(QStringLiteral("order_items"), QStringLiteral("i2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["weight"], 1e19);
    // The last PATCH left i1's subtotal at the 64-bit minimum.
    EXPECT_EQ((*first)["subtotal"], std::numeric_limits<qint64>::min());
    EXPECT_EQ((*second)["weight"], -9223372036854775809.0);
    EXPECT_EQ((*second)["subtotal"], 200);
}

TEST_F(BackendTest, UsersSeeAndWriteOnlyTheirBusinesses)
{
    const Owner a = newOwner(QStringLiteral("a@example.com"));
    const Owner b = newOwner(QStringLiteral("b@example.com"));
    qv::test::await(a.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("oa"), a.businessId)).execute());
    qv::test::await(b.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("ob"), b.businessId)).execute());

    // Both businesses hold an order, but a's client sees only its own.
    const json seen = qv::test::await(a.client->from(QStringLiteral("orders")).select().execute());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["id"], "oa");

    // Writing into another business, or taking over its row by id, is refused.
    EXPECT_EQ(failureOf(a.client->from(QStringLiteral("orders")).insert(order(QStringLiteral("x"), b.businessId)).execute())
                  .status(),
              QStringLiteral("403"));
    // Taking over another business's row by id clashes like a duplicate of
    // one's own (409): the answer must not tell whose the id is.
    EXPECT_EQ(failureOf(a.client->from(QStringLiteral("orders")).upsert(order(QStringLiteral("ob"), a.businessId)).execute())
                  .status(),
              QStringLiteral("409"));
    const json touched = qv::test::await(a.client->from(QStringLiteral("orders"))
                                             .update(json{{"status", "cancelled"}})
                                             .eq(QStringLiteral("id"), QStringLiteral("ob"))
                                             .execute());
    // b's row is invisible to a, so the filter matches no row: the result is empty with no error.
    EXPECT_TRUE(touched.empty());
    // The row keeps the "received" status that `order()` gave it.
    EXPECT_EQ((*server->row(QStringLiteral("orders"), QStringLiteral("ob")))["status"], "received");

    // Before signing in no table answers; the registration lookup says only
    // whether an address is taken.
    BackendConfig signedOut = config();
    // Without a persisted session this client does not restore the owner's sign-in and stays
    // anonymous.
    signedOut.persistSession = false;
    SupabaseClient &anonymous = newClient(signedOut);
    // A known address answers "account" and an unknown one answers null.
    EXPECT_EQ(qv::test::await(anonymous.rpc(QStringLiteral("registered_email"), json{{"p_email", "a@example.com"}})),
              "account");
    EXPECT_TRUE(qv::test::await(anonymous.rpc(QStringLiteral("registered_email"), json{{"p_email", "new@example.com"}}))
                    .is_null());
    // Without a sign-in every table answers with no rows rather than with an error, even when
    // filtered by a known email.
    EXPECT_TRUE(qv::test::await(anonymous.from(QStringLiteral("businesses")).select().execute()).empty());
    EXPECT_TRUE(qv::test::await(anonymous.from(QStringLiteral("businesses"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("email"), QStringLiteral("a@example.com"))
                                    .execute())
                    .empty());
    EXPECT_TRUE(qv::test::await(anonymous.from(QStringLiteral("profiles"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("email"), QStringLiteral("b@example.com"))
                                    .execute())
                    .empty());
    EXPECT_TRUE(qv::test::await(anonymous.from(QStringLiteral("orders")).select().execute()).empty());
}

TEST_F(BackendTest, EmployeeSignInChecksOfAShortBusinessId)
{
    const Owner owner = newOwner(QStringLiteral("boss@example.com"));
    SupabaseClient &employee = newClient();
    const AuthResponse staff = qv::test::await(employee.auth().signUp(QStringLiteral("emp@example.com"),
                                                                       QStringLiteral("secret123")));
    // Not yet a member: the business is found through the lookup, its row
    // and the membership are not.
    const json business = qv::test::await(
        employee.rpc(QStringLiteral("business_id_for_code"), json{{"p_code", owner.shortId.toStdString()}}));
    EXPECT_EQ(business, owner.businessId.toStdString());
    // The business row itself stays unreadable, even when filtered by its short id.
    EXPECT_FALSE(qv::test::await(employee.from(QStringLiteral("businesses"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("business_id"), owner.shortId)
                                     .maybeSingle()));
    // One lambda checks the membership before and after linking.
    auto membership = [&] {
        return qv::test::await(employee.from(QStringLiteral("business_members"))
                                   .select(QStringLiteral("id"))
                                   .eq(QStringLiteral("user_id"), staff.user->id)
                                   .eq(QStringLiteral("business_id"), owner.businessId)
                                   .maybeSingle());
    };
    EXPECT_FALSE(membership());
    // Nor can the employee make themselves a member.
    EXPECT_EQ(failureOf(employee.from(QStringLiteral("business_members"))
                            .insert(json{{"business_id", owner.businessId.toStdString()},
                                         {"user_id", staff.user->id.toStdString()},
                                         {"role", "owner"}})
                            .execute())
                  .status(),
              QStringLiteral("403"));

    // An upper-case address still finds the account signed up in lower case.
    qv::test::await(owner.client->rpc(QStringLiteral("link_existing_employee"),
                                      json{{"p_email", "EMP@example.com"},
                                           {"p_business_id", owner.businessId.toStdString()},
                                           {"p_role", "staff"}}));
    EXPECT_TRUE(membership());
    // Linking again changes nothing but the role.
    qv::test::await(owner.client->rpc(QStringLiteral("link_existing_employee"),
                                      json{{"p_email", "emp@example.com"},
                                           {"p_business_id", owner.businessId.toStdString()},
                                           {"p_role", "staff"}}));
    // A second link leaves a single membership row.
    EXPECT_EQ(server->rows(QStringLiteral("business_members")).size(), 1u);

    // Only the owner may link, and only accounts that exist.
    EXPECT_EQ(failureOf(employee.rpc(QStringLiteral("link_existing_employee"),
                                     json{{"p_email", "emp@example.com"},
                                          {"p_business_id", owner.businessId.toStdString()},
                                          {"p_role", "manager"}}))
                  .status(),
              QStringLiteral("403"));
    // An address with no account gets 400.
    EXPECT_EQ(failureOf(owner.client->rpc(QStringLiteral("link_existing_employee"),
                                          json{{"p_email", "nobody@example.com"},
                                               {"p_business_id", owner.businessId.toStdString()},
                                               {"p_role", "staff"}}))
                  .status(),
              QStringLiteral("400"));

    // As a member the employee now reads the business's rows.
    qv::test::await(owner.client->from(QStringLiteral("branches"))
                        .insert(json{{"id", "br1"}, {"business_id", owner.businessId.toStdString()}, {"name", "Main"}})
                        .execute());
    EXPECT_EQ(qv::test::await(employee.from(QStringLiteral("branches")).select().execute()).size(), 1u);
}

TEST_F(BackendTest, HungRequestTimesOut)
{
    const Owner owner = newOwner(QStringLiteral("slow@example.com"));
    BackendConfig impatient = config();
    // The 150 ms timeout is far shorter than the 3000 ms reply delay set below.
    impatient.requestTimeoutMs = 150;
    SupabaseClient &client = newClient(impatient);
    ASSERT_TRUE(client.auth().hasSession());  // restored from the owner's sign-in
    // The delay applies to a single GET on orders, so only the first request hangs.
    server->delayReplies(Match{QStringLiteral("GET"), QStringLiteral("/rest/v1/orders")}, 3000, 1);

    const BackendException failure = failureOf(client.from(QStringLiteral("orders")).select().execute());
    EXPECT_EQ(failure.kind(), BackendException::Kind::Timeout);
    // A timeout carries no HTTP status.
    EXPECT_TRUE(failure.status().isEmpty());

    // The next request goes through.
    EXPECT_NO_THROW(qv::test::await(client.from(QStringLiteral("orders")).select().execute()));

    // One GET is made to fail with status 500, and its message reaches the exception unchanged.
    server->failNext(Match{QStringLiteral("GET"), QStringLiteral("/rest/v1/orders")}, 1, 500, QStringLiteral("boom"));
    const BackendException injected = failureOf(client.from(QStringLiteral("orders")).select().execute());
    EXPECT_EQ(injected.status(), QStringLiteral("500"));
    EXPECT_EQ(injected.message(), QStringLiteral("boom"));
}

TEST_F(BackendTest, AShopProfileRowTakesTheColumnDefaultsItLeavesOut)
{
    const Owner owner = newOwner(QStringLiteral("shop@example.com"));
    // The upsert names only id, business_id and shop_name; every other column below gets its
    // default.
    qv::test::await(owner.client->from(QStringLiteral("shop_settings"))
                        .upsert(json{{"id", "s1"}, {"business_id", owner.businessId.toStdString()}, {"shop_name", "Suds"}})
                        .execute());
    const auto stored = server->row(QStringLiteral("shop_settings"), QStringLiteral("s1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["tax_enabled"], false);
    EXPECT_EQ((*stored)["currency"], "PHP");
    EXPECT_EQ((*stored)["show_claim_stub"], true);
    EXPECT_EQ((*stored)["is_deleted"], false);
}

} // namespace
} // namespace qv::backend::test
