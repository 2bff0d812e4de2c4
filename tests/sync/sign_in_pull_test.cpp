// A computer that signs in, or starts again with its stored session, while
// the backend refuses some of its reads: it catches up by itself, and a
// table refused for good holds no other back nor makes the shop be read
// again and again.
#include "sync/two_counters.h"

#include "providers/branch_provider.h"
#include "providers/expense_provider.h"

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

namespace {

DevMatch readOf(const QString &table)
{
    return DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/") + table};
}

// Counts the warnings that contain every one of some texts, while it lives.
class WarningCount {
public:
    explicit WarningCount(QStringList texts)
    {
        s_texts = std::move(texts);
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCount::handle);
    }
    ~WarningCount() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg
            && std::all_of(s_texts.begin(), s_texts.end(), [&](const QString &text) { return message.contains(text); }))
            ++s_count;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_texts;
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

class SignInCatchUp : public TwoCounters {
protected:
    static SyncOptions quick()
    {
        SyncOptions options;
        options.pushIntervalMs = 60000;
        options.catchUpDelayMs = 100;
        options.retryFirstMs = 200;
        options.retryMaxMs = 800;
        return options;
    }

    // The owner's counter A rings up the shop: orders with their lines and
    // payments, a stock item with its movement, an expense.
    QStringList fillTheShop()
    {
        a = std::make_unique<ProgramContext>(config(), QString(), quick());
        await(a->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        EXPECT_TRUE(a->signedIn()) << a->state().error.toStdString();
        QStringList orders;
        for (int i = 0; i < 4; ++i)
            orders << a->ringUp(QStringLiteral("Customer %1").arg(i), 20000, 5000);
        a->pay(orders.front(), 3000);
        const QString item = a->addItem(QStringLiteral("Detergent"), 10, 5000);
        a->adjustStock(item, -2);
        state::Subscription keep = a->container->listen(expenseNotifierProvider, [](const auto &) {});
        auto expense = a->container->notifier(expenseNotifierProvider)
                           ->addExpense(12000, a->state().businessId, QStringLiteral("rent"), QString(),
                                        a->state().localUserId, Clock::now(), QStringLiteral("cash"));
        await(std::move(expense));
        EXPECT_TRUE(a->pushEverything());
        return orders;
    }

    // B, the employee's computer, started over `dataFolder` (its own when
    // empty) with the engine's quick timings.
    void startB(const backend::BackendConfig &config, const QString &dataFolder = {})
    {
        b = std::make_unique<ProgramContext>(config, dataFolder, quick());
    }
    // As the sign-in screen does: once the start-up has settled.
    void signInB()
    {
        ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 10000));
        await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password)));
    }

    // B holds what A holds of every channel table but `except`.
    bool bHoldsAllBut(const QString &except)
    {
        return waitUntil(
            [&] {
                for (const QString &table : sync::inboundTableNames()) {
                    if (table != except
                        && rowsWithoutNumbers(a->database(), table) != rowsWithoutNumbers(b->database(), table))
                        return false;
                }
                return true;
            },
            15000);
    }
};

} // namespace

// The backend refuses B's reads of one table for a while (503, or the
// connection dropped) as B signs in: the sign-in goes on, its pull is made
// again, reading only from where the last attempt stopped while the
// channels hold, and once the backend answers every row is there, with
// nothing more done anywhere.
TEST_F(SignInCatchUp, AShopReadWhileTheBackendRefusesArrivesWholeWithNoNewAction)
{
    fillTheShop();
    const struct {
        const char *name;
        bool restored;     // B starts again with the session it stored, else it signs in afresh
        bool owner;        // B signs in as the owner, else as the employee
        const char *table; // whose reads are refused
        int status;        // 0: the connection dropped
    } ways[] = {
        {"a first sign-in, orders refused for load", false, false, "orders", 503},
        {"a restored session, payments' connections dropped", true, false, "payments", 0},
        {"an owner's first sign-in, branches refused for load", false, true, "branches", 503},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir computer;
        backend::BackendConfig configB = config();
        configB.persistSession = way.restored;
        if (way.restored) {
            // B signed in before and stopped; A rang up more meanwhile.
            startB(configB, computer.path());
            signInB();
            ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
            ASSERT_TRUE(agree());
            settle(*b);
            b.reset();
            const QString later = a->ringUp(QStringLiteral("While B was off"), 30000, 10000);
            a->pay(later, 5000);
            ASSERT_TRUE(a->pushEverything());
        }

        server->failNext(readOf(QString::fromLatin1(way.table)), 1000000, way.status);
        startB(configB, computer.path());
        QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
        if (way.owner) {
            ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 10000));
            await(b->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        } else if (!way.restored) {
            signInB();
        }
        ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 20000));
        EXPECT_EQ(b->state().error, "");
        EXPECT_EQ(b->state().businessId, businessId);
        EXPECT_FALSE(b->state().isOfflineSession);
        ASSERT_TRUE(b->channelsJoined());

        ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 1; }, 20000));
        server->resetRequestCounts();
        ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 3; }, 20000)) << "the pull is made again";
        for (const QList<QVariant> &pull : std::as_const(pulls))
            EXPECT_FALSE(pull.at(0).toBool());
        EXPECT_TRUE(b->engine().pullRetryPending());
        EXPECT_GE(server->requestCount(readOf(QString::fromLatin1(way.table))), 2);
        EXPECT_EQ(server->requestCount(readOf(QStringLiteral("shop_settings"))), 0)
            << "the channels kept what the first attempt read";

        server->clearFaults();
        if (!agree())
            explainDisagreement();
        EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling(); }));
        EXPECT_TRUE(pulls.last().at(0).toBool());
        EXPECT_FALSE(b->engine().pullRetryPending());
        if (way.owner) {
            // The shop's one branch is the owner's, as after a sign-in that had it.
            const QString branch = a->container->read(activeBranchProvider).activeBranchId;
            ASSERT_FALSE(branch.isEmpty());
            EXPECT_TRUE(waitUntil([&] { return b->container->read(activeBranchProvider).activeBranchId == branch; }));
        }
        settle(*b);
        b.reset();
    }
}

// The backend refuses one table for good (a migration it lacks, a column it
// does not know): the tables after it still come, the retries ask for that
// table alone (and the members and profiles, which have no channel) at the
// longest delay with one warning, a rejoin of the channels makes the next
// pull whole, and once the table answers the whole shop is there.
TEST_F(SignInCatchUp, ATableRefusedForGoodIsAskedAloneAndHoldsNoOtherBack)
{
    fillTheShop();
    const struct {
        const char *name;
        const char *table;
        int status;
    } cases[] = {
        {"the last table, which the cloud lacks", "inventory_movements", 404},
        {"a table before the orders, refused as a bad request", "expenses", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString refused = QString::fromLatin1(c.table);
        WarningCount warnings({QStringLiteral("refuses the rows of ") + refused});
        server->failNext(readOf(refused), 1000000, c.status);
        startB(config());
        QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
        signInB();
        ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 1; }, 20000));
        EXPECT_FALSE(pulls.first().at(0).toBool());
        EXPECT_TRUE(bHoldsAllBut(refused)) << "every other table came";
        EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(refused)), 0);
        EXPECT_EQ(b->engine().pullRetryWaitMs(), quick().retryMaxMs);

        server->resetRequestCounts();
        ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 3; }, 20000));
        EXPECT_GE(server->requestCount(readOf(refused)), 2);
        EXPECT_GE(server->requestCount(readOf(QStringLiteral("business_members"))), 2);
        EXPECT_GE(server->requestCount(readOf(QStringLiteral("profiles"))), 2);
        QStringList others = sync::pullTableNames();
        others << QStringLiteral("shop_settings");
        for (const QString &table : std::as_const(others)) {
            if (table != refused)
                EXPECT_EQ(server->requestCount(readOf(table)), 0) << table.toStdString() << " read again";
        }

        EXPECT_EQ(warnings.count(), 1) << "one warning, not one per retry";

        // Meanwhile A rings up an order: the channels bring it.
        const QString meanwhile = a->ringUp(QStringLiteral("Meanwhile"), 18000, 0);
        ASSERT_TRUE(a->pushEverything());
        EXPECT_TRUE(waitUntil([&] { return b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {meanwhile}) == 1; },
                              15000));

        // The channels drop and join again (A's too): the next pull reads everything.
        server->resetRequestCounts();
        server->dropRealtimeSockets();
        EXPECT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("orders"))) >= 1; }, 15000));

        server->clearFaults();
        if (!agree())
            explainDisagreement();
        EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling() && !b->engine().pullRetryPending(); }, 15000));
        EXPECT_TRUE(pulls.last().at(0).toBool());
        EXPECT_TRUE(waitUntil([&] { return !a->engine().isPulling() && !a->engine().pullRetryPending(); }, 15000));
        settle(*b);
        b.reset();
    }
}
