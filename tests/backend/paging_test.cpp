/*
 * Exercises the dev backend's row selection, its greater-than filter and its realtime delete
 * delivery through the client library. Each test gets a signed-in owner from the fixture and seeds
 * rows either straight into the server or through the client's insert builder. It then awaits
 * builder chains synchronously and compares the returned ids or events with the expected values.
 * Two server settings are switched mid-test so one test covers both behaviours: the row cap
 * (`setMaxRows`) and whether deletes reach filtered subscriptions.
 */
#include "backend_fixture.h"

#include <set>

namespace qv::backend::test {
namespace {

// Builds `count` customer rows for one business. Ids are zero-padded to five digits, so text order
// matches numeric order: i=7 gives "c00007" and i=2499 gives "c02499". created_at cycles through
// seven values by i % 7, so many rows share each timestamp, which the two-key sort below relies
// on.
json customers(const QString &businessId, int count)
{
    json rows = json::array();
    for (int i = 0; i < count; ++i) {
        // arg(i, 5, 10, '0') writes i in base 10, left-padded with zeros to width 5.
        rows.push_back({{"id", QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                        {"business_id", businessId.toStdString()},
                        {"name", QStringLiteral("Customer %1").arg(i).toStdString()},
                        {"created_at", 1700000000000LL + (i % 7)}});
    }
    return rows;
}

TEST_F(BackendTest, SelectIsCappedAndKeysetPagingReadsEveryRowOnce)
{
    const Owner owner = newOwner(QStringLiteral("page@example.com"));
    server->seedRows(QStringLiteral("customers"), customers(owner.businessId, 2500));
    SupabaseClient &client = *owner.client;

    // No limit is given, so the server's cap alone decides the size: 2500 rows are stored but only
    // 1000 come back.
    const json capped = qv::test::await(client.from(QStringLiteral("customers")).select(QStringLiteral("id")).execute());
    EXPECT_EQ(capped.size(), 1000u) << "a hosted backend answers at most 1000 rows";
    // An explicit limit below the cap is honoured as asked.
    const json small = qv::test::await(client.from(QStringLiteral("customers")).select().limit(5).execute());
    EXPECT_EQ(small.size(), 5u);

    std::vector<std::string> seen;
    QString last;
    // Keyset paging asks for ids strictly greater than the last one seen, ordered by id, so no
    // offset is needed. The 2500 rows arrive as pages of 1000, 1000 and 500, and the fourth page
    // is empty and ends the loop. The bound of 10 only keeps a broken server from looping forever.
    for (int page = 0; page < 10; ++page) {
        TableQuery query = client.from(QStringLiteral("customers")).select(QStringLiteral("id"));
        // The first page has no lower bound because `last` is still empty.
        if (!last.isEmpty())
            query.gt(QStringLiteral("id"), last);
        const json rows = qv::test::await(query.order(QStringLiteral("id")).limit(1000).execute());
        if (rows.empty())
            break;
        for (const json &row : rows)
            seen.push_back(row["id"].get<std::string>());
        // The last id of this page becomes the exclusive lower bound of the next page.
        last = QString::fromStdString(seen.back());
    }
    ASSERT_EQ(seen.size(), 2500u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A set as large as the list proves no row was read twice across page boundaries.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 2500u);

    // Descending, and a second sort key.
    const json desc = qv::test::await(
        client.from(QStringLiteral("customers")).select(QStringLiteral("id")).order(QStringLiteral("id"), false).limit(2).execute());
    ASSERT_EQ(desc.size(), 2u);
    // Descending on id puts the highest padded ids first: 2499, then 2498.
    EXPECT_EQ(desc[0]["id"], "c02499");
    EXPECT_EQ(desc[1]["id"], "c02498");
    const json twoKeys = qv::test::await(client.from(QStringLiteral("customers"))
                                             .select(QStringLiteral("id, created_at"))
                                             .order(QStringLiteral("created_at"), false)
                                             .order(QStringLiteral("id"))
                                             .limit(2)
                                             .execute());
    ASSERT_EQ(twoKeys.size(), 2u);
    // created_at descending picks the largest offset, 6, which the rows with i % 7 == 6 share (6,
    // 13, 20, ...). The ascending id key then breaks the tie, giving c00006 and then c00013.
    EXPECT_EQ(twoKeys[0]["id"], "c00006");
    EXPECT_EQ(twoKeys[1]["id"], "c00013");

    // A max-rows setting of 0 lifts the cap, so all 2500 ids come back in one answer.
    server->setMaxRows(0);
    EXPECT_EQ(qv::test::await(client.from(QStringLiteral("customers")).select(QStringLiteral("id")).execute()).size(), 2500u);
    // A cap of 300 wins over the larger limit of 1000 the client asked for.
    server->setMaxRows(300);
    EXPECT_EQ(qv::test::await(client.from(QStringLiteral("customers")).select(QStringLiteral("id")).limit(1000).execute()).size(),
              300u);
}

TEST_F(BackendTest, GreaterThanComparesNumbersByValueAndTextByCodePoint)
{
    const Owner owner = newOwner(QStringLiteral("gt@example.com"));
    SupabaseClient &client = *owner.client;
    // Totals 9, 10, 100 and 2 are inserted as numbers; as text, "10" and "100" would sort before
    // "9".
    for (const auto &[id, total] : std::vector<std::pair<const char *, int>>{{"a", 9}, {"b", 10}, {"c", 100}, {"d", 2}})
        qv::test::await(client.from(QStringLiteral("orders")).insert(order(QString::fromLatin1(id), owner.businessId, total)).execute());
    // Row e leaves total_amount out, so none of the total cases below may match it.
    qv::test::await(client.from(QStringLiteral("orders")).insert(json{{"id", "e"}, {"business_id", owner.businessId.toStdString()}}).execute());

    struct Case {
        const char *column;
        json value;
        std::vector<std::string> ids;
    };
    // Expected ids follow from the inserted totals: only b (10) and c (100) exceed 9, nothing
    // exceeds 100, and ids after "b" are c, d and e.
    const std::vector<Case> cases{
        {"total_amount", 9, {"b", "c"}},        // 10 > 9 as numbers, not as text
        {"total_amount", "9", {"b", "c"}},      // the same, sent as text
        {"total_amount", 100, {}},
        {"id", "b", {"c", "d", "e"}},
        {"id", "", {"a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases) {
        const json rows = qv::test::await(client.from(QStringLiteral("orders"))
                                              .select(QStringLiteral("id"))
                                              .gt(QString::fromLatin1(c.column), c.value)
                                              .order(QStringLiteral("id"))
                                              .execute());
        std::vector<std::string> ids;
        for (const json &row : rows)
            ids.push_back(row["id"].get<std::string>());
        EXPECT_EQ(ids, c.ids) << c.column << " > " << c.value.dump() << " (a NULL is never greater)";
    }

    // The builder refuses a NULL bound; the stand-in refuses an unknown direction.
    EXPECT_EQ(failureOf(client.from(QStringLiteral("orders")).select().gt(QStringLiteral("id"), json(nullptr)).execute()).kind(),
              BackendException::Kind::InvalidRequest);
    // A hand-built request carries an order direction the builder would never produce, and the
    // server must answer it with 400.
    HttpRequest bad;
    bad.url = server->baseUrl();
    bad.url.setPath(QStringLiteral("/rest/v1/orders"));
    bad.url.setQuery(QStringLiteral("select=id&order=id.sideways"));
    // Only the anon key is sent here, so the request goes out without the owner's session.
    bad.setHeader("apikey", server->anonKey().toUtf8());
    EXPECT_EQ(qv::test::await(sendHttp(client.network(), bad)).status, 400);
}

TEST_F(BackendTest, DeletesCanBeKeptFromFilteredSubscriptionsLikeHostedRealtime)
{
    const Owner owner = newOwner(QStringLiteral("del@example.com"));
    SupabaseClient &client = *owner.client;
    std::vector<PostgresChange> filtered, unfiltered;
    RealtimeChannel *one = client.realtime().channel(QStringLiteral("public:branches"));
    // The filtered channel only sees branch rows whose business_id equals the owner's; the second
    // channel has an empty filter and sees every change to the table.
    one->onPostgresChanges(PostgresChangesFilter{QStringLiteral("branches"), QStringLiteral("business_id=eq.") + owner.businessId},
                           [&filtered](const PostgresChange &change) { filtered.push_back(change); });
    one->subscribe();
    RealtimeChannel *all = client.realtime().channel(QStringLiteral("public:branches-all"));
    all->onPostgresChanges(PostgresChangesFilter{QStringLiteral("branches"), {}},
                           [&unfiltered](const PostgresChange &change) { unfiltered.push_back(change); });
    all->subscribe();
    // Both channels must be joined before any write, or early changes could be missed and the
    // counts below would not hold.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return one->state() == RealtimeChannel::State::Joined && all->state() == RealtimeChannel::State::Joined;
    }));

    // With this setting off, hard deletes are withheld from the filtered channel. Four writes
    // follow: insert b1, insert b2, soft-delete b1 by update, and hard-delete b2. The unfiltered
    // channel should get all four and the filtered channel three.
    server->setDeletesReachFilteredSubscriptions(false);
    const auto branch = [&](const char *id) {
        return json{{"id", id}, {"business_id", owner.businessId.toStdString()}, {"name", "North"}};
    };
    qv::test::await(client.from(QStringLiteral("branches")).insert(branch("b1")).execute());
    qv::test::await(client.from(QStringLiteral("branches")).insert(branch("b2")).execute());
    qv::test::await(client.from(QStringLiteral("branches"))
                        .update(json{{"is_deleted", true}})
                        .eq(QStringLiteral("id"), QStringLiteral("b1"))
                        .execute());
    qv::test::await(client.from(QStringLiteral("branches")).remove().eq(QStringLiteral("id"), QStringLiteral("b2")).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return unfiltered.size() == 4; }));
    EXPECT_EQ(unfiltered[3].event, ChangeEvent::Delete);
    ASSERT_TRUE(qv::test::waitUntil([&] { return filtered.size() == 3; }));
    EXPECT_EQ(filtered[2].event, ChangeEvent::Update) << "a soft delete still travels as an update";
    EXPECT_EQ(filtered[2].newRow["is_deleted"], true);
    // Running the event loop once more and re-checking the count shows that no delete turned up
    // late on the filtered channel.
    QCoreApplication::processEvents();
    EXPECT_EQ(filtered.size(), 3u);

    // With the setting on, the next hard delete, of b1, reaches the filtered channel as its fourth
    // event.
    server->setDeletesReachFilteredSubscriptions(true);
    qv::test::await(client.from(QStringLiteral("branches")).remove().eq(QStringLiteral("id"), QStringLiteral("b1")).execute());
    ASSERT_TRUE(qv::test::waitUntil([&] { return filtered.size() == 4; }));
    EXPECT_EQ(filtered[3].event, ChangeEvent::Delete);
    client.realtime().removeAllChannels();
}

} // namespace
} // namespace qv::backend::test
