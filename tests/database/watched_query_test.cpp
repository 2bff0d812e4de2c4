/*
 * Checks that watched reads report the tables their compiled SQL reads, and that state holders
 * built on them rebuild only when one of those tables is written. The first test compiles several
 * statements through customSelectWatched and compares the reported table set with the expected
 * one. The second test wires two FutureProviders into a ProviderContainer, one through watchSelect
 * and one through watchCustomSelect, and listens to both. It then inserts into an unrelated table,
 * a joined table and a selected table, and counts how many times each builder runs. settle and
 * spin pump the Qt event loop so queued invalidations arrive before the counts are checked.
 */
#include "db_fixture.h"

#include "core/state/state.h"
#include "core/state/watched_query.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// Runs the event loop until `done` or the time runs out.
bool settle(const std::function<bool()> &done)
{
    // The five-second budget bounds a wait that would otherwise hang if the condition never turns
    // true. done is checked once more after the loop, so the result reflects the final state even
    // when the deadline expires just as the condition becomes true.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Pumps ten rounds of pending events without waiting. Used where nothing is expected to happen, so
// there is no condition to wait on.
void spin()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class WatchedQueryTest : public test::DbTest {};

TEST_F(WatchedQueryTest, TheTablesComeFromTheCompiledQuery)
{
    // Each statement is paired with the exact set of tables it reads. Aliases resolve to table
    // names, a subquery's table counts, and a statement with no FROM gives the empty set.
    const struct {
        const char *sql;
        QSet<QString> tables;
    } cases[] = {
        {"SELECT * FROM branches WHERE business_id = 'b1'", {"branches"}},
        {"SELECT o.id, c.name FROM orders o JOIN customers c ON c.id = o.customer_id", {"orders", "customers"}},
        {"SELECT id FROM orders WHERE customer_id IN (SELECT id FROM customers WHERE name LIKE 'M%')",
         {"orders", "customers"}},
        {"SELECT COUNT(*) FROM payments", {"payments"}},
        {"SELECT 1", {}},
    };
    for (const auto &c : cases) {
        const Watched<QueryResult> result = await(db->customSelectWatched(QString::fromLatin1(c.sql)));
        EXPECT_EQ(result.tables, c.tables) << c.sql;
    }
}

TEST_F(WatchedQueryTest, AHolderReRunsWhenATableItsQueryReadsIsWritten)
{
    state::ProviderContainer container;
    AppDatabase *database = db.get();
    // The counters are captured by reference so the test sees how many times each builder body
    // ran. Each build increments its counter once, before its first await.
    int typedBuilds = 0;
    int joinBuilds = 0;
    state::FutureProvider<std::vector<Branch>> branches{
        "branches", [database, &typedBuilds](state::Ref ref) -> QCoro::Task<std::vector<Branch>> {
            ++typedBuilds;
            const SelectOptions query = liveBranchesOf(database->branches(), QStringLiteral("b1"));
            auto rows = co_await state::watchSelect<Branch>(ref, database, query);
            co_return rows;
        }};
    state::FutureProvider<qint64> namesOnOrders{
        "namesOnOrders", [database, &joinBuilds](state::Ref ref) -> QCoro::Task<qint64> {
            ++joinBuilds;
            auto result = co_await state::watchCustomSelect(
                ref, database, QStringLiteral("SELECT COUNT(*) FROM orders o JOIN customers c ON c.id = o.customer_id"));
            co_return readInteger(result.rows.front().front());
        }};
    // s1 and s2 are held to the end of the test. The callbacks ignore the values because the test
    // reads state through container.read.
    auto s1 = container.listen(branches, [](const auto &) {});
    auto s2 = container.listen(namesOnOrders, [](const auto &) {});
    // Both first builds must finish before the counts are checked, or a pending first build would
    // later look like a re-run.
    ASSERT_TRUE(settle([&] { return container.read(branches).isData() && container.read(namesOnOrders).isData(); }));
    EXPECT_EQ(typedBuilds, 1);
    EXPECT_EQ(joinBuilds, 1);

    // A table neither reads: nothing re-runs.
    await(db->insert(UsersCompanion::insert("Ana", "ana@example.com", "staff")));
    // spin is used rather than settle, since the expected outcome is that no rebuild happens.
    spin();
    EXPECT_EQ(typedBuilds, 1);
    EXPECT_EQ(joinBuilds, 1);

    // The joined table, never named by the holder: the join re-runs.
    await(db->insert(CustomersCompanion::insert("b1", "Maria")));
    // The join's table set includes customers, so this insert rebuilds only namesOnOrders. Waiting
    // for isData makes sure the rebuild has completed, not just started.
    ASSERT_TRUE(settle([&] { return joinBuilds == 2 && container.read(namesOnOrders).isData(); }));
    EXPECT_EQ(typedBuilds, 1);

    await(db->insert(BranchesCompanion::insert("b1", "Main Branch")));
    // The new branch belongs to business b1, so the rebuilt typed query now returns exactly one
    // row. The join count stays at 2 because branches is not among its tables.
    ASSERT_TRUE(settle([&] { return typedBuilds == 2 && container.read(branches).isData(); }));
    EXPECT_EQ(container.read(branches).value().size(), 1u);
    EXPECT_EQ(joinBuilds, 2);
}
