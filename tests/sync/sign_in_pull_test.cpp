// A computer that signs in, or starts again with its stored session, while
// the backend refuses some of its reads: it catches up by itself, and a
// table refused for good holds no other back nor makes the shop be read
// again and again.
#include "sync/two_counters.h"

#include "providers/branch_provider.h"
#include "providers/expense_provider.h"

#include <QElapsedTimer>

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

namespace {

DevMatch readOf(const QString &table)
{
    return DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/") + table};
}

// Every table a pull reads.
QStringList pulledTables()
{
    QStringList tables{QStringLiteral("shop_settings"), QStringLiteral("business_members"), QStringLiteral("profiles")};
    tables << sync::pullTableNames();
    return tables;
}

// Whether the reads since the counts were reset asked again and again for
// `refused` alone, with the members and their profiles, and for no other
// table.
void expectAskedAlone(devbackend::DevBackend &server, const QString &refused)
{
    EXPECT_GE(server.requestCount(readOf(refused)), 2);
    EXPECT_GE(server.requestCount(readOf(QStringLiteral("business_members"))), 2);
    EXPECT_GE(server.requestCount(readOf(QStringLiteral("profiles"))), 2);
    for (const QString &table : pulledTables()) {
        const bool asked = table == refused || table == QLatin1String("business_members")
            || table == QLatin1String("profiles");
        EXPECT_EQ(server.requestCount(readOf(table)) > 0, asked) << table.toStdString();
    }
}

bool noneJoined(const QList<backend::RealtimeChannel *> &channels)
{
    return std::none_of(channels.begin(), channels.end(), [](backend::RealtimeChannel *channel) {
        return channel->state() == backend::RealtimeChannel::State::Joined;
    });
}

// Counts the joins a channel begins, while it lives.
struct JoinCount : QObject {
    explicit JoinCount(backend::RealtimeChannel *channel)
    {
        connect(channel, &backend::RealtimeChannel::stateChanged, this, [this](backend::RealtimeChannel::State s) {
            if (s == backend::RealtimeChannel::State::Joining)
                ++joins;
        });
    }
    int joins = 0;
};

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

    // Once the backend answers in full again, B comes to hold what A holds
    // and owes no pull.
    void expectCaughtUpOnceTheFaultsClear()
    {
        server->clearFaults();
        if (!agree())
            explainDisagreement();
        EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling() && !b->engine().pullRetryPending(); }, 15000));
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
        expectAskedAlone(*server, refused);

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

        expectCaughtUpOnceTheFaultsClear();
        EXPECT_TRUE(pulls.last().at(0).toBool());
        EXPECT_TRUE(waitUntil([&] { return !a->engine().isPulling() && !a->engine().pullRetryPending(); }, 15000));
        settle(*b);
        b.reset();
    }
}

// B signs out while a retry of its sign-in's pull runs, answered slowly:
// with its read of the orders on the wire, or just after that answer was
// stored. Nothing more is read after the sign-out, and an answer that came
// after it is not stored.
TEST_F(SignInCatchUp, SigningOutEndsTheRunningPullAtItsNextRequest)
{
    fillTheShop();
    const qint64 orders = a->scalar(QStringLiteral("SELECT COUNT(*) FROM orders"));
    enum class SignOut { WithTheAnswerOnTheWire, AfterTheAnswerWasStored };
    const struct {
        const char *name;
        SignOut when;
    } cases[] = {
        {"the orders' answer still on the wire", SignOut::WithTheAnswerOnTheWire},
        {"the orders' answer stored", SignOut::AfterTheAnswerWasStored},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sign-in's pull stops at the orders; its retries read on from there.
        server->failNext(readOf(QStringLiteral("orders")), 1000000, 503);
        startB(config());
        signInB();
        ASSERT_TRUE(b->channelsJoined());
        ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading && b->engine().pullRetryPending(); }, 20000));
        server->clearFaults();
        // Read at once, answered late: the answer holds the rows.
        server->holdAnswers(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/")}, 400);

        std::optional<QCoro::Task<>> signingOut;
        const auto signOut = [&] {
            server->resetRequestCounts();
            signingOut.emplace(b->auth().logout());
        };
        std::unique_ptr<db::TableWatch> stored;
        if (c.when == SignOut::WithTheAnswerOnTheWire) {
            server->resetRequestCounts();
            ASSERT_TRUE(
                waitUntil([&] { return server->requestCount(readOf(QStringLiteral("orders"))) >= 1; }, 10000));
            signOut();
        } else {
            // As the page is written, before the pull goes on.
            stored = b->database().watchTables({QStringLiteral("orders")});
            QObject::connect(stored.get(), &db::TableWatch::triggered, stored.get(), [&] {
                if (!signingOut)
                    signOut();
            });
            ASSERT_TRUE(waitUntil([&] { return signingOut.has_value(); }, 10000));
        }
        await(std::move(*signingOut));
        EXPECT_TRUE(b->state().businessId.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling(); }, 10000));
        QTest::qWait(1000);  // bounded on purpose: past the longest retry delay, nothing more may be asked
        for (const QString &table : pulledTables())
            EXPECT_EQ(server->requestCount(readOf(table)), 0) << table.toStdString() << " read after the sign-out";
        EXPECT_FALSE(b->engine().pullRetryPending());
        EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM orders")),
                  c.when == SignOut::WithTheAnswerOnTheWire ? 0 : orders);
        EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM order_items")), 0);

        server->clearFaults();
        stored.reset();
        settle(*b);
        b.reset();
    }
}

// Without realtime (its endpoint refused) and with one table the backend
// refuses for good: once an attempt has read everything else, the retries
// ask only for that table, the members and their profiles. Channels that
// join at last make the next pull whole.
TEST_F(SignInCatchUp, WithoutChannelsATableRefusedForGoodIsStillAskedAlone)
{
    fillTheShop();
    const QString refused = QStringLiteral("inventory_movements");
    const DevMatch realtime{QStringLiteral("GET"), QStringLiteral("/realtime/v1/websocket")};
    server->failNext(realtime, 1000000, 503);
    server->failNext(readOf(refused), 1000000, 404);
    SyncOptions timings = quick();
    timings.channelJoinWaitMs = 300;
    b = std::make_unique<ProgramContext>(config(), QString(), timings);
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    signInB();
    ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 20000));
    EXPECT_EQ(b->state().businessId, businessId);
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 1; }, 20000));
    EXPECT_FALSE(pulls.first().at(0).toBool());
    EXPECT_TRUE(bHoldsAllBut(refused)) << "every other table came";

    server->resetRequestCounts();
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 3; }, 20000)) << "the second and third attempts";
    const auto joined = b->client->realtime().channels();
    EXPECT_TRUE(noneJoined(joined));
    expectAskedAlone(*server, refused);

    // Realtime comes back: the channels join, and the pull after it is whole.
    server->clearFaults();
    server->failNext(readOf(refused), 1000000, 404);
    server->resetRequestCounts();
    EXPECT_TRUE(b->channelsJoined());
    EXPECT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("orders"))) >= 1; }, 15000));
    settle(*b);
}

// One table refused for good, and the server never sets up the changes of
// that table's channel: the channel joins again and again, failing each
// time. Once it has failed, the retries still ask for the refused table
// alone: a rejoin that fails heard nothing, and makes no pull whole.
TEST_F(SignInCatchUp, ATableRefusedForGoodWhoseChannelKeepsFailingIsStillAskedAlone)
{
    fillTheShop();
    const QString refused = QStringLiteral("inventory_movements");
    server->failNext(readOf(refused), 1000000, 404);
    server->failChangesOnJoin(QStringLiteral("realtime:public:") + refused, -1);
    startB(config());
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    signInB();
    ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 20000));
    ASSERT_EQ(b->state().businessId, businessId) << b->state().error.toStdString();
    backend::RealtimeChannel *channel = b->client->realtime().findChannel(QStringLiteral("public:") + refused);
    ASSERT_NE(channel, nullptr);
    JoinCount joining(channel);
    // The sign-in's pull and the first retry, by when the channel has failed.
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 2 && joining.joins >= 1; }, 20000));
    EXPECT_TRUE(bHoldsAllBut(refused)) << "every other table came";

    server->resetRequestCounts();
    joining.joins = 0;
    const qsizetype before = pulls.count();
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= before + 3; }, 20000)) << "three more retries";
    EXPECT_GE(joining.joins, 3) << "the channel kept joining and failing meanwhile";
    EXPECT_NE(channel->state(), backend::RealtimeChannel::State::Joined);
    expectAskedAlone(*server, refused);

    // Set up at last: the channel's join counts, the pull after it is whole, and B holds the shop.
    expectCaughtUpOnceTheFaultsClear();
    settle(*b);
}

// One table refused for good with the channels joined: the retries ask for
// it alone. Then the realtime socket drops and cannot come back (its
// endpoint refused): the channels that were joined have left, so the next
// retry, made while they are still out, reads the whole shop.
TEST_F(SignInCatchUp, JoinedChannelsThatDropAndStayOutMakeTheNextRetryWhole)
{
    fillTheShop();
    const QString refused = QStringLiteral("inventory_movements");
    server->failNext(readOf(refused), 1000000, 404);
    startB(config());
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    signInB();
    ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 1; }, 20000));
    server->resetRequestCounts();
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 3; }, 20000));
    expectAskedAlone(*server, refused);

    server->failNext(DevMatch{QStringLiteral("GET"), QStringLiteral("/realtime/v1/websocket")}, 1000000, 503);
    server->resetRequestCounts();
    server->dropRealtimeSockets();
    const auto channels = b->client->realtime().channels();
    ASSERT_TRUE(waitUntil([&] { return noneJoined(channels); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("shop_settings"))) >= 1; }, 15000))
        << "the next retry is whole";
    EXPECT_TRUE(noneJoined(channels)) << "made while the channels were still out";

    expectCaughtUpOnceTheFaultsClear();
    settle(*b);
}

// B's owner signs out while a retry of the first business's pull is on the
// wire and signs in to a second business: that business's pull, which
// waits for the first one to stop, starts its back-off at the first delay
// and warns of its own refused table.
TEST_F(SignInCatchUp, APullForAnotherBusinessStartsItsOwnBackOffAndWarnings)
{
    const QString secondEmail = QStringLiteral("second@example.com");
    const QString secondOwner = server->createUser(secondEmail, QString::fromLatin1(password),
                                                   json{{"full_name", "Sid Second"}});
    server->seedRows(QStringLiteral("businesses"), json{{"id", secondOwner.toStdString()},
                                                        {"business_id", "SHOP02"},
                                                        {"name", "Second shop"},
                                                        {"email", secondEmail.toStdString()}});
    WarningCount warnings({QStringLiteral("refuses the rows of expenses")});
    server->failNext(readOf(QStringLiteral("expenses")), 1000000, 404);
    server->failNext(readOf(QStringLiteral("orders")), 1000000, 503);
    startB(config());
    ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 10000));
    await(b->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
    ASSERT_EQ(b->state().businessId, businessId) << b->state().error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return b->engine().pullRetryWaitMs() == quick().retryMaxMs; }, 20000))
        << "the first business's back-off grew to its longest";
    EXPECT_EQ(warnings.count(), 1);

    server->delayReplies(readOf(QStringLiteral("business_members")), 2500);
    server->resetRequestCounts();
    ASSERT_TRUE(waitUntil(
        [&] { return server->requestCount(readOf(QStringLiteral("business_members"))) >= 1; }, 10000));
    ASSERT_TRUE(b->engine().isPulling());
    await(b->auth().logout());
    await(b->auth().loginBusinessAccount(secondEmail, QString::fromLatin1(password)));
    ASSERT_EQ(b->state().businessId, secondOwner) << b->state().error.toStdString();
    EXPECT_TRUE(b->engine().pullRetryPending());
    EXPECT_EQ(b->engine().pullRetryWaitMs(), quick().retryFirstMs);
    EXPECT_EQ(warnings.count(), 2) << "the second business's own warning";
    server->clearFaults();
    settle(*b);
}

// The server answers the join of the orders' channel but cannot set up its
// changes: the channel fails and joins again, the pull after it is whole,
// and an order rung up elsewhere meanwhile arrives.
TEST_F(SignInCatchUp, AChannelWhoseChangesCouldNotBeSetUpJoinsAgainAndTheNextPullIsWhole)
{
    fillTheShop();
    server->failChangesOnJoin(QStringLiteral("realtime:public:orders"), 1);
    startB(config());
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    server->resetRequestCounts();
    signInB();
    ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
    EXPECT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("shop_settings"))) >= 2; }, 10000))
        << "the pull after the failed channel is whole";
    EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling() && !pulls.isEmpty() && pulls.last().at(0).toBool(); }));

    const QString meanwhile = a->ringUp(QStringLiteral("Meanwhile"), 18000, 0);
    ASSERT_TRUE(a->pushEverything());
    EXPECT_TRUE(waitUntil([&] { return b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {meanwhile}) == 1; },
                          10000));
    settle(*b);
}

// B signs out while a retry of its sign-in's pull has its read of the orders
// on the wire, and signs in again to the same business before that answer
// comes: as the same employee or another employee of the shop, with the
// channels or without realtime. The new sign-in's pull waits for the old one
// to stop (its answer thrown away) and then reads the shop whole, retried
// like any sign-in's pull when it is refused: B ends with every order.
TEST_F(SignInCatchUp, SigningInAgainWhileTheOldPullsAnswerIsOnTheWireBringsTheShop)
{
    fillTheShop();
    const QString otherEmail = QStringLiteral("second.staff@example.com");
    const QString otherId =
        server->createUser(otherEmail, QString::fromLatin1(password), json{{"full_name", "Sue Second"}});
    server->seedRows(QStringLiteral("business_members"),
                     json{{"id", Ids::uuidV4().toStdString()}, {"business_id", businessId.toStdString()},
                          {"user_id", otherId.toStdString()}, {"role", "staff"}});
    const DevMatch realtime{QStringLiteral("GET"), QStringLiteral("/realtime/v1/websocket")};
    const struct {
        const char *name;
        bool sameAccount;
        bool channels;
        bool newPullRefused;  // the new sign-in's own read of the orders is refused once
    } cases[] = {
        {"the same account, with channels", true, true, false},
        {"another account, with channels", false, true, false},
        {"the same account, without realtime", true, false, false},
        {"another account, without realtime", false, false, false},
        {"the same account, the new pull refused once", true, true, true},
        {"another account without realtime, the new pull refused once", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto refuseRealtime = [&] {
            if (!c.channels)
                server->failNext(realtime, 1000000, 503);
        };
        server->clearFaults();
        refuseRealtime();
        // The sign-in's pull stops at the orders; its retries read on from there.
        server->failNext(readOf(QStringLiteral("orders")), 1000000, 503);
        SyncOptions timings = quick();
        timings.channelJoinWaitMs = 300;
        b = std::make_unique<ProgramContext>(config(), QString(), timings);
        signInB();
        ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading && b->engine().pullRetryPending(); }, 20000));
        ASSERT_EQ(b->state().businessId, businessId);
        EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);

        // The next retry's read of the orders is answered late.
        server->clearFaults();
        refuseRealtime();
        server->holdAnswers(readOf(QStringLiteral("orders")), 3000, 1);
        server->resetRequestCounts();
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("orders"))) >= 1; }, 10000));
        await(b->auth().logout());
        ASSERT_TRUE(b->engine().isPulling()) << "the old pull's answer is still on the wire";
        if (c.newPullRefused)
            server->failNext(readOf(QStringLiteral("orders")), 1, 503);
        QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
        bool signingInWhenTheOldPullEnded = false;
        QObject scope;
        QObject::connect(&b->engine(), &SyncEngine::pullFinished, &scope, [&] {
            if (pulls.count() == 1)
                signingInWhenTheOldPullEnded = b->state().isLoading;
        });
        await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), c.sameAccount ? kEmployeeEmail : otherEmail,
                                             QString::fromLatin1(password)));
        ASSERT_EQ(b->state().businessId, businessId) << b->state().error.toStdString();
        EXPECT_TRUE(signingInWhenTheOldPullEnded) << "the sign-in came before the old answer";
        ASSERT_GE(pulls.count(), 1);
        EXPECT_FALSE(pulls.first().at(0).toBool()) << "the old pull, stopped";
        EXPECT_GE(pulls.count(), 2) << "the sign-in's own pull";

        if (!agree())
            explainDisagreement();
        EXPECT_TRUE(waitUntil([&] { return !b->engine().isPulling() && !b->engine().pullRetryPending(); }, 15000));
        EXPECT_TRUE(pulls.last().at(0).toBool());
        if (c.newPullRefused) {
            EXPECT_GE(pulls.count(), 3) << "the new pull was made again";
        }
        server->clearFaults();
        settle(*b);
        b.reset();
    }
}

// The server can never set up the row changes of the orders' channel (a
// table left out of realtime), with the shipped realtime delays: the channel
// joins again and again, and each join costs only its own message - one
// whole pull (the sign-in's) in a minute. Once the changes are set up at
// last, the join counts: one catch-up pull, and the channel brings changes.
TEST_F(SignInCatchUp, AChannelWhoseChangesAreNeverSetUpPullsNothingOfItsOwn)
{
    fillTheShop();
    const QString topic = QStringLiteral("realtime:public:orders");
    server->failChangesOnJoin(topic, -1);
    backend::BackendConfig shipped = config();
    const backend::BackendConfig defaults;
    shipped.realtimeJoinTimeoutMs = defaults.realtimeJoinTimeoutMs;
    shipped.realtimeReconnectDelaysMs = defaults.realtimeReconnectDelaysMs;
    startB(shipped);
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    QElapsedTimer sinceSignIn;
    sinceSignIn.start();
    server->resetRequestCounts();
    signInB();
    ASSERT_TRUE(waitUntil([&] { return !b->state().isLoading; }, 20000));
    ASSERT_EQ(b->state().businessId, businessId) << b->state().error.toStdString();
    backend::RealtimeChannel *orders = b->client->realtime().findChannel(QStringLiteral("public:orders"));
    ASSERT_NE(orders, nullptr);
    JoinCount joining(orders);
    // Bounded on purpose: a minute from the sign-in, in which nothing more may be pulled.
    QTest::qWait(int(std::max<qint64>(0, 60000 - sinceSignIn.elapsed())));
    EXPECT_GE(joining.joins, 4) << "the channel kept joining again";
    EXPECT_EQ(server->requestCount(readOf(QStringLiteral("shop_settings"))), 1) << "one whole pull";
    EXPECT_EQ(pulls.count(), 1);
    EXPECT_NE(orders->state(), backend::RealtimeChannel::State::Joined);

    // The changes can be set up now: the next join is confirmed and counts.
    server->clearFaults();
    ASSERT_TRUE(waitUntil([&] { return orders->state() == backend::RealtimeChannel::State::Joined; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return server->requestCount(readOf(QStringLiteral("shop_settings"))) == 2; }, 10000))
        << "the catch-up pull, whole";
    EXPECT_TRUE(waitUntil([&] { return pulls.count() == 2 && !b->engine().isPulling(); }, 10000));
    EXPECT_TRUE(pulls.last().at(0).toBool());
    const QString meanwhile = a->ringUp(QStringLiteral("Meanwhile"), 18000, 0);
    ASSERT_TRUE(a->pushEverything());
    EXPECT_TRUE(waitUntil([&] { return b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {meanwhile}) == 1; },
                          10000));
    EXPECT_EQ(server->requestCount(readOf(QStringLiteral("shop_settings"))), 2) << "no pull more";
    settle(*b);
}
