// How a notifier's synced write shows in its state: as progress, or not at
// all (the expense book's void and delete, a change counter).
#include "core/database/app_database.h"
#include "core/database/expense_writes.h"
#include "providers/database_provider.h"
#include "providers/expense_provider.h"
#include "providers/synced_write_notifier.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using namespace qv::test;

namespace {

// Writes a customer and its queue item, then fails when told to.
auto customerWrite(bool fail)
{
    // The lambda runs inside one transaction; throwing after insertSynced rolls back both the
    // customer row and its queue item, which the queue count in the first test checks.
    return [fail](db::Transaction &tx) {
        tx.insertSynced(db::CustomersCompanion::insert(QStringLiteral("biz"), QStringLiteral("Ana")));
        if (fail)
            throw std::runtime_error("refused");
    };
}

class ProgressNotifier : public SyncedWriteNotifier {
public:
    explicit ProgressNotifier(db::AppDatabase *database)
        : SyncedWriteNotifier(database)
    {
    }
    QCoro::Task<> run(bool fail, WriteProgress progress)
    {
        // The task from write<void> is stored and then awaited, so an exception from the
        // transaction body reaches whoever awaits run.
        auto writing = write<void>(customerWrite(fail), progress);
        co_await writing;
    }
};

// A notifier whose state counts what it wrote.
class CountingNotifier : public SyncedWriteNotifierOf<int> {
public:
    explicit CountingNotifier(db::AppDatabase *database)
        : SyncedWriteNotifierOf(database, 0)
    {
    }
    QCoro::Task<> run(bool fail)
    {
        // Called without a progress mode. The state is raised only after the awaited write
        // returns, so a failed write skips the increment.
        auto writing = write<void>(customerWrite(fail));
        co_await writing;
        setState(state() + 1);
    }
};

class SyncedWriteNotifierTest : public DataDirTest {
protected:
    qint64 count(const char *table)
    {
        // Counts rows with raw SQL; the table name is always a fixed literal given by the tests.
        const auto r = await(database.customSelect(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)));
        // The count is the single value in the first column of the first row.
        return db::readInteger(r.rows.front().front());
    }

    // Each test opens its own connection in the temporary data folder.
    db::AppDatabase database{db::openConnection()};
};

TEST_F(SyncedWriteNotifierTest, ProgressShowsOnlyWhenAskedAndTheFailureIsThrownEitherWay)
{
    struct Case {
        const char *name;
        WriteProgress progress;
        bool fail;
        QStringList states; // what listeners saw, in order
    };
    // Shown progress lets listeners see loading, then data or error; kept progress shows them
    // nothing. In every case a failure is still thrown to the caller.
    const Case cases[] = {
        {"shown, committed", WriteProgress::shown, false, {"loading", "data"}},
        {"shown, failed", WriteProgress::shown, true, {"loading", "error"}},
        {"kept, committed", WriteProgress::kept, false, {}},
        {"kept, failed", WriteProgress::kept, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgressNotifier notifier(&database);
        QStringList seen;
        // The context object scopes the listener to this iteration, so each case records only its
        // own states.
        QObject context;
        notifier.addListener(&context, [&seen](const state::AsyncValue<std::monostate> &value) {
            seen << (value.isLoading() ? "loading" : value.hasError() ? "error" : "data");
        });
        // Counted before the write so the check below holds whatever earlier cases queued.
        const qint64 before = count("sync_queue");
        bool threw = false;
        try {
            await(notifier.run(c.fail, c.progress));
        } catch (const std::runtime_error &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.fail);
        EXPECT_EQ(seen, c.states);
        EXPECT_EQ(count("sync_queue"), before + (c.fail ? 0 : 1)) << "the row's queue item goes with the row";
    }
}

TEST_F(SyncedWriteNotifierTest, AStateThatIsNoProgressIsLeftToItsNotifier)
{
    CountingNotifier notifier(&database);
    await(notifier.run(false));
    EXPECT_EQ(notifier.state(), 1);
    // The failing run throws and leaves the count at 1; only the committed customer remains in the
    // table.
    EXPECT_THROW(await(notifier.run(true)), std::runtime_error);
    EXPECT_EQ(notifier.state(), 1);
    EXPECT_EQ(count("customers"), 1);
}

// Voiding and deleting an expense leave the expense notifier's state as it
// is, a recording's failure included; only recording shows in it.
TEST_F(SyncedWriteNotifierTest, ExpenseVoidAndDeleteLeaveTheNotifierStateAsItIs)
{
    state::ProviderContainer container;
    db::AppDatabase *db = container.read(databaseProvider);
    ExpenseNotifier &notifier = *container.notifier(expenseNotifierProvider);
    const QString business = QStringLiteral("biz");
    const db::NewExpense fuel{.businessId = business,
                              .amount = 5000,
                              .category = QStringLiteral("deliveryFuel"),
                              .recordedBy = QStringLiteral("u1"),
                              .expenseDate = QDateTime::currentDateTime(),
                              .paymentMethod = QStringLiteral("cash")};
    // The expense is recorded directly on the database, not through the notifier, so the
    // notifier's state is not touched by it.
    auto recording = db->syncedWrite([fuel](db::Transaction &tx) { return db::writeNewExpense(tx, fuel); });
    const db::Expense row = await(std::move(recording));

    // A refused recording leaves its failure in the state.
    EXPECT_ANY_THROW(await(notifier.addExpense(0, business, QStringLiteral("rent"), QString(), QStringLiteral("u1"),
                                               QDateTime::currentDateTime(), QStringLiteral("cash"))));
    // An amount of zero is refused: the call throws, and the failure also stays in the notifier's
    // state as an error.
    ASSERT_TRUE(container.read(expenseNotifierProvider).hasError());

    // Voiding the recorded expense succeeds, yet the earlier error stays in the state.
    await(notifier.voidExpense(row.id, business, QStringLiteral("Twice"), QStringLiteral("u1")));
    EXPECT_TRUE(container.read(expenseNotifierProvider).hasError()) << "a void is no recording";
    // Deleting an unknown id throws ExpenseError without changing the state; deleting the real row
    // afterwards leaves the state unchanged as well.
    EXPECT_THROW(await(notifier.deleteExpense(QStringLiteral("nothing"), business, QStringLiteral("u1"))),
                 db::ExpenseError);
    EXPECT_TRUE(container.read(expenseNotifierProvider).hasError());
    await(notifier.deleteExpense(row.id, business, QStringLiteral("u1")));
    EXPECT_TRUE(container.read(expenseNotifierProvider).hasError());

    // Only a successful recording replaces the stored error with data.
    await(notifier.addExpense(700, business, QStringLiteral("rent"), QString(), QStringLiteral("u1"),
                              QDateTime::currentDateTime(), QStringLiteral("cash")));
    EXPECT_TRUE(container.read(expenseNotifierProvider).isData());
}

} // namespace
