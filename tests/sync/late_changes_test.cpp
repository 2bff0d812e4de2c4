// Two computers of one shop where one of them hears late: a catch-up pull
// the backend refuses for a while, and a completion made offline on a
// computer whose view of the order was out of date.
#include "sync/two_counters.h"

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

namespace {

class LateChanges : public TwoCounters {
protected:
    void setReleaseDate(ProgramContext &at, const QString &orderId, const QDateTime &when)
    {
        state::Subscription keepList = at.container->listen(orderListProvider, [](const auto &) {});
        auto change = at.container->notifier(orderListProvider)
                          ->updateReleaseDate(orderId, when, at.state().businessId, at.state().localUserId);
        await(std::move(change));
    }
    // The release date here, in whole seconds (null: none).
    json releaseDateOn(ProgramContext &at, const QString &orderId)
    {
        return localRows(at.database(), QStringLiteral("orders"))[orderId]["release_date"];
    }
    json cloudReleaseSeconds(const QString &orderId)
    {
        const json value = (*backendRow(QStringLiteral("orders"), orderId))["release_date"];
        return value.is_null() ? value : json(value.get<qint64>() / 1000);
    }
};

} // namespace

// B missed what A rang up meanwhile; the backend refuses B's catch-up pull
// for a while. With nothing more done anywhere, every row still arrives.
TEST_F(LateChanges, ACatchUpPullRefusedForAWhileIsMadeAgainUntilEveryRowArrives)
{
    startBoth();
    // B stops hearing the channels: what A rings up now reaches B by a pull only.
    for (backend::RealtimeChannel *channel : b->client->realtime().channels())
        channel->unsubscribe();
    QStringList orders;
    for (int i = 0; i < 5; ++i)
        orders << a->ringUp(QStringLiteral("Customer A-%1").arg(i), 20000, 5000);
    ASSERT_TRUE(a->pushEverything());
    ASSERT_EQ(b->scalar("SELECT COUNT(*) FROM orders"), 0);

    // The backend answers every read 503 until it is told otherwise.
    server->failNext(DevMatch{QStringLiteral("GET"), QStringLiteral("/rest/v1/")}, 1000000, 503);
    QSignalSpy pulls(&b->engine(), &SyncEngine::pullFinished);
    // B's channels come back: the catch-up pull, refused, and refused again.
    for (backend::RealtimeChannel *channel : b->client->realtime().channels())
        channel->subscribe();
    ASSERT_TRUE(waitUntil([&] { return pulls.count() >= 2; }, 20000));
    for (const QList<QVariant> &pull : std::as_const(pulls))
        EXPECT_FALSE(pull.at(0).toBool());
    EXPECT_TRUE(b->engine().pullRetryPending());
    EXPECT_EQ(b->engine().pullRetryWaitMs(), 2 * b->engine().options().retryFirstMs) << "the delay doubles";

    server->clearFaults();
    if (!agree(30000))
        explainDisagreement();
    // The rows can all be stored while the pull still asks for the last
    // tables' end: it reports once it has.
    waitUntil([&] { return pulls.last().at(0).toBool(); }, 10000);
    EXPECT_TRUE(pulls.last().at(0).toBool());
    EXPECT_FALSE(b->engine().pullRetryPending());
    for (const QString &id : orders) {
        EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {id}), 1);
        EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {id}), 1);
        EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM payments WHERE order_id = ?", {id}), 1);
    }
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM customers WHERE name LIKE 'Customer A-%'"), 5);
}

// B (a staff member, offline) takes the rest of the payment and completes
// the order: the customer collected it. Meanwhile A changed the order.
TEST_F(LateChanges, ACompletionMadeOfflineHandsTheOrderOverUnlessItWasClosedMeanwhile)
{
    startBoth();
    const QDateTime setOnA(QDate(2026, 1, 10), QTime(17, 0));
    enum class Release { B, A, None };
    const struct {
        const char *name;
        std::function<void(const QString &orderId)> meanwhileOnA;
        const char *status;
        Release release;
    } cases[] = {
        {"A moved the order to ready", [&](const QString &id) { a->setStatus(id, QStringLiteral("ready")); },
         "completed", Release::B},
        {"A moved it to ready and set its release date",
         [&](const QString &id) {
             a->setStatus(id, QStringLiteral("ready"));
             setReleaseDate(*a, id, setOnA);
         },
         "completed", Release::A},
        {"A completed it first", [&](const QString &id) { a->setStatus(id, QStringLiteral("completed")); },
         "completed", Release::A},
        {"A cancelled it", [&](const QString &id) { a->cancel(id); }, "cancelled", Release::None},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = a->ringUp(QStringLiteral("Late %1").arg(++n), 20000, 5000);
        ASSERT_TRUE(agree()) << "before";

        // B is offline: its first request is refused, and the others wait.
        const DevMatch payments{QStringLiteral("POST"), QStringLiteral("/rest/v1/payments")};
        server->resetRequestCounts();
        server->failNext(payments, 1000000, 503);
        b->pay(id, 15000);
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(payments) >= 1 && !b->engine().isSyncing(); }, 15000));
        b->setStatus(id, QStringLiteral("completed"));
        const json releasedOnB = releaseDateOn(*b, id);
        ASSERT_FALSE(releasedOnB.is_null());

        c.meanwhileOnA(id);
        ASSERT_TRUE(a->pushEverything());
        const json expectedRelease = c.release == Release::B ? releasedOnB
                                   : c.release == Release::A ? releaseDateOn(*a, id)
                                                             : json();
        if (c.release == Release::A)
            ASSERT_FALSE(expectedRelease.is_null());

        // B is back.
        server->clearFaults();
        ASSERT_TRUE(b->pushEverything()) << "B back online";
        if (!agree())
            explainDisagreement();

        const auto cloud = backendRow(QStringLiteral("orders"), id);
        ASSERT_TRUE(cloud);
        EXPECT_EQ((*cloud)["status"], c.status) << "cloud";
        EXPECT_EQ(cloudReleaseSeconds(id), expectedRelease) << "cloud";
        EXPECT_EQ((*cloud)["payment_status"], "paid") << "cloud";
        for (ProgramContext *at : {a.get(), b.get()}) {
            const char *where = at == a.get() ? "A" : "B";
            EXPECT_EQ(at->text(QStringLiteral("SELECT status FROM orders WHERE id = ?"), {id}), QString::fromLatin1(c.status))
                << where;
            EXPECT_EQ(releaseDateOn(*at, id), expectedRelease) << where;
            EXPECT_EQ(at->text(QStringLiteral("SELECT payment_status FROM orders WHERE id = ?"), {id}), "paid") << where;
        }
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    expectCloudAmountsMatchPayments();
}
