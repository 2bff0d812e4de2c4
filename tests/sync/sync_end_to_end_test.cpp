// Two computers of one shop syncing through the in-process stand-in.
#include "sync/two_counters.h"

#include "core/database/connection.h"
#include "core/database/inventory_writes.h"
#include "providers/inventory_provider.h"
#include "widgets/modal_overlay.h"
// After the overlay, which the dialog card holds.
#include "screens/orders/record_payment_dialog.h"
#include "support/cloud_rows.h"

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

TEST_F(SyncEndToEnd, RowsWrittenOnOneComputerAppearOnTheOther)
{
    startBoth();
    const QString orderId = ringUpOrder(*a, QStringLiteral("QV-1"));
    const auto extra = a->write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Regular")));
    softDelete(*a, QStringLiteral("customers"), extra.id);
    if (!converged())
        explainDifference();
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {orderId}), 2);
    EXPECT_EQ(b->scalar("SELECT amount FROM payments WHERE order_id = ?", {orderId}), 10000);
    EXPECT_EQ(b->scalar("SELECT is_deleted FROM customers WHERE id = ?", {extra.id}), 1);
    EXPECT_EQ(b->scalar("SELECT sync_status = 'synced' FROM orders WHERE id = ?", {orderId}), 1);
    // The owner's row reached B by the pull at its sign-in: members become users.
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM users WHERE id = ?", {employeeId}), 1);
}

TEST_F(SyncEndToEnd, AnOrderRungUpThroughTheOrderListReachesTheOtherComputer)
{
    startBoth();
    // A screen keeps the list holder (and its notifier) alive while it works.
    state::Subscription keepList = a->container->listen(orderListProvider, [](const auto &) {});
    CreateOrderArgs args;
    args.businessId = businessId;
    args.customerName = QStringLiteral("Ana Reyes");
    args.phone = QStringLiteral("0917 555 0101");
    args.employeeId = ownerId;
    args.estimatedCompletionDate = QDateTime::currentDateTime().addDays(2);
    args.orderType = QStringLiteral("walkin");
    args.priority = QStringLiteral("normal");
    args.paymentMethod = QStringLiteral("cash");
    args.items = {QVariantMap{{"category", "regularClothes"}, {"weight", 3.5}, {"pricePerKg", 4000}, {"subtotal", 14000}}};
    args.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 6000}, {"pricingType", "per_load"},
                                 {"quantity", 1}, {"subtotal", 6000}}};
    args.addOns = {QVariantMap{{"name", "Fabric Softener"}, {"price", 1500}, {"qty", 2}}};
    args.totalAmount = 23000;
    args.paidAmount = 10000;
    auto create = a->container->notifier(orderListProvider)->createOrder(args);
    const QString orderId = await(std::move(create));
    if (!converged())
        explainDifference();
    EXPECT_EQ(b->scalar("SELECT total_amount FROM orders WHERE id = ?", {orderId}), 23000);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {orderId}), 1);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM order_services WHERE order_id = ?", {orderId}), 1);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM order_add_ons WHERE order_id = ?", {orderId}), 1);
    EXPECT_EQ(b->scalar("SELECT SUM(amount) FROM payments WHERE order_id = ?", {orderId}), 10000);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM customers WHERE name = 'Ana Reyes'"), 1);
    keepList.close();
}

TEST_F(SyncEndToEnd, AChangeMadeDuringFaultsArrivesAfterRecovery)
{
    backend::BackendConfig slowReconnect = config();
    slowReconnect.realtimeReconnectDelaysMs = {1500};
    startBoth(slowReconnect, config());
    server->resetRequestCounts();
    QSignalSpy catchUp(&a->engine(), &SyncEngine::pullFinished);

    // A's socket is gone and B's push is refused.
    server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}, 1, 500);
    server->dropRealtimeSockets();
    const auto during = b->write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("During outage")));
    ASSERT_TRUE(waitUntil([&] {
        return server->requestCount(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")}) >= 1
            && !b->engine().isSyncing();
    }));
    EXPECT_EQ(b->queueSize(), 1) << "the refused item stays";

    // The next trigger sends it while A is still away; A catches up once its
    // channels are back.
    await(b->engine().processOutboundSync());
    EXPECT_EQ(b->queueSize(), 0);
    EXPECT_TRUE(waitUntil([&] { return a->scalar("SELECT COUNT(*) FROM customers WHERE id = ?", {during.id}) == 1; },
                          15000));
    EXPECT_TRUE(waitUntil([&] { return catchUp.count() >= 1; }, 10000)) << "the rejoin ran a pull";
    EXPECT_TRUE(converged());
}

TEST_F(SyncEndToEnd, DuplicatesAndADroppedSocketStillConverge)
{
    startBoth();
    ringUpOrder(*a, QStringLiteral("QV-1"));
    ringUpOrder(*b, QStringLiteral("QV-2"));
    ASSERT_TRUE(converged());

    // Every change delivered twice: the same rows sent again.
    const auto rows = server->rows(QStringLiteral("orders"));
    server->seedRows(QStringLiteral("orders"), rows, true);
    server->seedRows(QStringLiteral("orders"), rows, true);
    // B's order deleted by the owner on A (the staff member on B may not).
    const QString third = ringUpOrder(*b, QStringLiteral("QV-3"));
    ASSERT_TRUE(waitUntil([&] { return a->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {third}) == 1; }));
    server->dropRealtimeSockets();
    softDelete(*a, QStringLiteral("orders"), third);
    ringUpOrder(*b, QStringLiteral("QV-4"));
    // And another order pushed again unchanged.
    db::SelectOptions others;
    others.where = db::Expr::raw(QStringLiteral("\"id\" <> ?"), {third});
    const db::Order again = await(a->database().select<db::Order>(others)).front();
    await(a->engine().addToSyncQueue(QStringLiteral("UPDATE"), again.toJson(), again.id, QStringLiteral("orders")));
    if (!converged(20000))
        explainDifference();
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM orders"), 4);
    EXPECT_EQ(b->scalar("SELECT is_deleted FROM orders WHERE id = ?", {third}), 1);
}

TEST_F(SyncEndToEnd, SoftDeletesConvergeWhenDeletesDoNotTravel)
{
    server->setDeletesReachFilteredSubscriptions(false);
    startBoth();
    const QString orderId = ringUpOrder(*a, QStringLiteral("QV-1"));
    const auto regular = a->write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Regular")));
    ASSERT_TRUE(converged());
    // Orders are deleted by owners and managers; customers by anyone.
    softDelete(*a, QStringLiteral("orders"), orderId);
    softDelete(*b, QStringLiteral("customers"), regular.id);
    EXPECT_TRUE(waitUntil([&] {
        return b->scalar("SELECT is_deleted FROM orders WHERE id = ?", {orderId}) == 1
            && a->scalar("SELECT is_deleted FROM customers WHERE id = ?", {regular.id}) == 1;
    }, 15000));
    EXPECT_TRUE(converged());
}

TEST_F(SyncEndToEnd, ASignInPullsEveryPage)
{
    json rows = json::array();
    for (int i = 0; i < 2500; ++i) {
        rows.push_back(cloudOrderRow(QStringLiteral("o%1").arg(i, 5, 10, QLatin1Char('0')), businessId,
                                     QStringLiteral("N%1").arg(i), ownerId));
    }
    server->seedRows(QStringLiteral("orders"), rows);
    startBoth();
    EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM orders"), 2500);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM orders"), 2500);
}

// ---- Orders of two counters ---------------------------------------------

TEST_F(TwoCounters, OrdersOfTheSameSecondReachBothComputersAndTakeLaterChanges)
{
    startBoth();
    ScopedClock clock(pinnedSecond());
    // Neither order reaches the cloud before both computers have numbered theirs.
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}, 300, 4);
    const QString a1 = a->ringUp(QStringLiteral("Ana at A"), 20000, 5000);
    const QString b1 = b->ringUp(QStringLiteral("Ben at B"), 30000, 0);
    const QString a2 = a->ringUp(QStringLiteral("Cora at A"), 12000, 12000);
    const QString b2 = b->ringUp(QStringLiteral("Dan at B"), 8000, 1000);
    const QString first = db::orderNumberAt(businessId.left(4), Clock::now());
    const QString second = db::orderNumberAt(businessId.left(4), Clock::now().addSecs(1));
    if (!agree())
        explainDisagreement();

    // Each computer keeps its own numbers, as printed on the stubs; the other
    // computer's orders of that second are stored under them with a suffix.
    const struct {
        ProgramContext *at;
        QString own1, own2, other1, other2;
        const char *name;
    } sides[] = {{a.get(), a1, a2, b1, b2, "A"}, {b.get(), b1, b2, a1, a2, "B"}};
    for (const auto &side : sides) {
        SCOPED_TRACE(side.name);
        EXPECT_EQ(numberOn(*side.at, side.own1), first);
        EXPECT_EQ(numberOn(*side.at, side.own2), second);
        const QSet<QString> later{numberOn(*side.at, side.other1), numberOn(*side.at, side.other2)};
        EXPECT_EQ(later, (QSet<QString>{first + "-2", second + "-2"}));
        EXPECT_EQ(side.at->scalar("SELECT COUNT(*) FROM orders"), 4);
        EXPECT_EQ(side.at->scalar("SELECT COUNT(*) FROM order_items"), 4);
        EXPECT_EQ(side.at->scalar("SELECT COUNT(*) FROM payments"), 3);
    }
    // The cloud keeps the numbers they were made with.
    EXPECT_EQ(cloudNumber(a1), first);
    EXPECT_EQ(cloudNumber(b1), first);
    EXPECT_EQ(cloudNumber(a2), second);
    EXPECT_EQ(cloudNumber(b2), second);

    // Changes of an order that is stored under another number on the other
    // computer still arrive there, and leave every number as it was.
    const QString b1OnA = numberOn(*a, b1);
    const QString a2OnB = numberOn(*b, a2);
    b->pay(b1, 30000);
    ASSERT_TRUE(waitUntil([&] { return a->text("SELECT payment_status FROM orders WHERE id = ?", {b1}) == "paid"; }, 15000));
    a->setStatus(b1, QStringLiteral("washing"));
    b->setStatus(a2, QStringLiteral("ready"));
    if (!agree())
        explainDisagreement();
    EXPECT_EQ(a->text("SELECT payment_status FROM orders WHERE id = ?", {b1}), "paid");
    EXPECT_EQ(a->text("SELECT status FROM orders WHERE id = ?", {b1}), "washing");
    EXPECT_EQ(b->text("SELECT status FROM orders WHERE id = ?", {b1}), "washing");
    EXPECT_EQ(a->text("SELECT status FROM orders WHERE id = ?", {a2}), "ready");
    EXPECT_EQ(numberOn(*a, b1), b1OnA);
    EXPECT_EQ(numberOn(*b, b1), first);
    EXPECT_EQ(numberOn(*b, a2), a2OnB);
    EXPECT_EQ(cloudNumber(b1), first);
    EXPECT_EQ(cloudNumber(a2), second);

    // A computer that signs in afterwards pulls all four; its second order
    // of each number is stored under it with a suffix too.
    settle(*b);
    b.reset();
    b = std::make_unique<ProgramContext>(config());
    await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password)));
    ASSERT_TRUE(b->signedIn());
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM orders"), 4);
    EXPECT_EQ(b->scalar("SELECT COUNT(DISTINCT order_number) FROM orders"), 4);
    EXPECT_TRUE(agree());
}

TEST_F(TwoCounters, ARefusedCreateNeverOverwritesTheChangeAfterIt)
{
    startBoth();
    // A push waits for its answer while the order is made and paid, so the
    // next run carries the order's creation and its change together; the
    // creation is refused in that run.
    const DevMatch customersPosted{QStringLiteral("POST"), QStringLiteral("/rest/v1/customers")};
    const DevMatch ordersPosted{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")};
    server->resetRequestCounts();
    server->delayReplies(customersPosted, 800, 1);
    a->write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Walk-in")));
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(customersPosted) >= 1; }, 15000));
    server->failNext(ordersPosted, 1, 503);
    const QString orderId = a->ringUp(QStringLiteral("Ana"), 20000, 5000);
    a->pay(orderId, 3000);
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(ordersPosted) >= 1 && !a->engine().isSyncing(); }, 15000));
    ASSERT_TRUE(a->pushEverything());
    if (!converged())
        explainDifference();

    const auto cloud = backendRow(QStringLiteral("orders"), orderId);
    ASSERT_TRUE(cloud);
    EXPECT_EQ((*cloud)["amount_paid"], 8000);
    EXPECT_EQ((*cloud)["balance"], 12000);
    EXPECT_EQ(b->scalar("SELECT amount_paid FROM orders WHERE id = ?", {orderId}), 8000);
    EXPECT_EQ(b->scalar("SELECT SUM(amount) FROM payments WHERE order_id = ?", {orderId}), 8000);
}

TEST_F(TwoCounters, APaymentSurvivesAStatusChangeMadeAtTheSameTimeElsewhere)
{
    startBoth();
    const QString orderId = a->ringUp(QStringLiteral("Ana"), 20000, 5000);
    if (!agree())
        explainDisagreement();

    // A marks the order washing from its copy, which still says 50 paid; that
    // push reaches the cloud only after B's payment and its order change.
    const DevMatch ordersPatched{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/orders")};
    server->resetRequestCounts();
    server->delayReplies(ordersPatched, 1000, 1);
    a->setStatus(orderId, QStringLiteral("washing"));
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(ordersPatched) >= 1; }, 15000));
    b->pay(orderId, 15000);
    if (!agree())
        explainDisagreement();

    for (ProgramContext *at : {a.get(), b.get()}) {
        EXPECT_EQ(at->text("SELECT status FROM orders WHERE id = ?", {orderId}), "washing");
        EXPECT_EQ(at->text("SELECT payment_status FROM orders WHERE id = ?", {orderId}), "paid");
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    expectCloudAmountsMatchPayments();
}

TEST_F(TwoCounters, AChangeMadeWhileASignInPullsArrives)
{
    a = std::make_unique<ProgramContext>(config());
    await(a->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
    ASSERT_TRUE(a->signedIn());

    // B's pull has read the orders and waits for the order lines when A
    // rings up an order.
    const DevMatch lines{QStringLiteral("GET"), QStringLiteral("/rest/v1/order_items")};
    server->resetRequestCounts();
    server->delayReplies(lines, 1500, 1);
    b = std::make_unique<ProgramContext>(config());
    auto signIn = b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password));
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(lines) >= 1; }, 15000));
    const QString orderId = ringUpOrder(*a, QStringLiteral("QV-DURING"));
    ASSERT_TRUE(waitUntil([&] { return a->queueSize() == 0; }, 15000));
    await(std::move(signIn));
    ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();

    EXPECT_TRUE(waitUntil([&] {
        return b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {orderId}) == 1
            && b->scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {orderId}) == 2
            && b->scalar("SELECT COUNT(*) FROM payments WHERE order_id = ?", {orderId}) == 1;
    }, 15000));
    if (!converged())
        explainDifference();
}

TEST_F(TwoCounters, AnOwnerStartedAgainWithoutTheBackendStaysSignedIn)
{
    QTemporaryDir computer;
    backend::BackendConfig remembered = config();
    remembered.persistSession = true;
    a = std::make_unique<ProgramContext>(remembered, computer.path());
    await(a->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
    ASSERT_TRUE(a->signedIn());
    const QString orderId = a->ringUp(QStringLiteral("Ana"), 20000, 5000);
    ASSERT_TRUE(a->pushEverything());
    settle(*a);
    a.reset();

    // The backend is gone: the membership and business look-ups get no answer.
    server.reset();
    a = std::make_unique<ProgramContext>(remembered, computer.path());
    ASSERT_TRUE(waitUntil([&] { return !a->state().isLoading; }, 20000));
    const AuthState state = a->state();
    EXPECT_EQ(state.error, "");
    ASSERT_TRUE(state.currentUser);
    EXPECT_EQ(state.currentUser->id, ownerId);
    EXPECT_EQ(state.businessId, businessId);
    EXPECT_EQ(state.role, "owner");
    EXPECT_FALSE(state.isOfflineSession) << "the sync goes on once the backend answers";
    EXPECT_TRUE(a->client->auth().hasSession()) << "the stored session is kept";
    EXPECT_EQ(a->scalar("SELECT amount_paid FROM orders WHERE id = ?", {orderId}), 5000);
}

TEST_F(TwoCounters, BusyCountersWithRefusedRequestsEndWithTheSameOrders)
{
    startBoth();
    ScopedClock clock(pinnedSecond());
    const QDateTime start = Clock::now();
    std::vector<QString> ordersA;
    std::vector<QString> ordersB;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        // Both counters ring up an order in the same second, while now and
        // then one request is refused.
        clock.set(start.addSecs(round));
        if (round % 2 == 0)
            server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/")}, 1, 503);
        ordersA.push_back(a->ringUp(QStringLiteral("A customer %1").arg(round), 10000 + 1000 * round, 2000));
        ordersB.push_back(b->ringUp(QStringLiteral("B customer %1").arg(round), 15000 + 500 * round, 0));
        if (round >= 1) {
            a->pay(ordersA[size_t(round - 1)], 3000);
            b->pay(ordersB[size_t(round - 1)], 15000);
            b->setStatus(ordersB[size_t(round - 1)], QStringLiteral("completed"));
            if (round % 3 == 0)
                server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}, 1, 503);
            a->setStatus(ordersA[size_t(round - 1)], QStringLiteral("ready"));
        }
    }
    ASSERT_TRUE(a->pushEverything());
    ASSERT_TRUE(b->pushEverything());
    if (!agree())
        explainDisagreement();

    for (ProgramContext *at : {a.get(), b.get()}) {
        EXPECT_EQ(at->scalar("SELECT COUNT(*) FROM orders"), 2 * kRounds);
        EXPECT_EQ(at->scalar("SELECT COUNT(DISTINCT order_number) FROM orders"), 2 * kRounds);
        EXPECT_EQ(at->scalar("SELECT COUNT(*) FROM order_items"), 2 * kRounds);
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    EXPECT_EQ(server->rows(QStringLiteral("orders")).size(), size_t(2 * kRounds));
    EXPECT_EQ(server->rows(QStringLiteral("payments")).size(),
              size_t(a->scalar("SELECT COUNT(*) FROM payments")));
    expectCloudAmountsMatchPayments();
    EXPECT_EQ(a->text("SELECT status FROM orders WHERE id = ?", {ordersB.front()}), "completed");
}

// ---- What a counter role does ---------------------------------------------

TEST_F(TwoCounters, ACounterRolesWorkSyncsAndWhatOnlyManagersMayDoIsDroppedAndReadBack)
{
    startBoth();
    for (const char *role : {"cashier", "staff", "delivery"}) {
        SCOPED_TRACE(role);
        ASSERT_NO_FATAL_FAILURE(signInBAs(role));
        ASSERT_EQ(b->state().role, QString::fromLatin1(role));

        // The counter's work: an order paid in part and its repeat, a free
        // order (its lines at 0), a payment, the workflow to completion, a
        // customer edited and one deleted.
        const QString sold = b->ringUp(QStringLiteral("Ana the %1").arg(role), 20000, 5000);
        const QString free = b->ringUp(QStringLiteral("Ben the %1").arg(role), 0, 0);
        b->repeat(sold);
        b->repeat(free);
        b->pay(sold, 15000);
        b->setStatus(sold, QStringLiteral("washing"));
        b->setStatus(sold, QStringLiteral("completed"));
        const QString ana = b->text(QStringLiteral("SELECT customer_id FROM orders WHERE id = ?"), {sold});
        const QString ben = b->text(QStringLiteral("SELECT customer_id FROM orders WHERE id = ?"), {free});
        b->editCustomer(ana, {QStringLiteral("Ana Cruz"), QStringLiteral("0917"), QString()},
                        {QStringLiteral("Ana the %1").arg(role), QString(), QString()});
        b->deleteCustomer(ben);
        ASSERT_TRUE(b->pushEverything());
        if (!agree())
            explainDisagreement();
        // Nothing of it was refused: the cloud has it all.
        const auto order = backendRow(QStringLiteral("orders"), sold);
        ASSERT_TRUE(order);
        EXPECT_EQ((*order)["status"], "completed");
        EXPECT_FALSE((*order)["release_date"].is_null());
        EXPECT_EQ((*order)["amount_paid"], 20000);
        EXPECT_EQ((*order)["payment_status"], "paid");
        EXPECT_EQ(server->rows(QStringLiteral("orders")).size(), size_t(b->scalar("SELECT COUNT(*) FROM orders")));
        EXPECT_EQ(server->rows(QStringLiteral("order_items")).size(),
                  size_t(b->scalar("SELECT COUNT(*) FROM order_items")));
        EXPECT_EQ(server->rows(QStringLiteral("payments")).size(), size_t(b->scalar("SELECT COUNT(*) FROM payments")));
        EXPECT_EQ((*backendRow(QStringLiteral("customers"), ana))["name"], "Ana Cruz");
        EXPECT_EQ((*backendRow(QStringLiteral("customers"), ben))["is_deleted"], true);

        // Cancelling and deleting an order, which the screens offer owners and
        // managers only, done on B anyway: the cloud refuses them for lack of
        // rights, the items are dropped and the orders read back as the cloud
        // has them, and what was queued after them still goes.
        const QString kept = b->ringUp(QStringLiteral("Cora the %1").arg(role), 8000, 0);
        const QString alsoKept = b->ringUp(QStringLiteral("Dan the %1").arg(role), 9000, 1000);
        ASSERT_TRUE(b->pushEverything());
        b->cancel(kept);
        b->deleteOrder(alsoKept);
        b->pay(kept, 2000);
        ASSERT_TRUE(b->pushEverything());
        EXPECT_FALSE(b->engine().waitingForBackend()) << "a refusal for rights never stalls the queue";
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), kept))["status"], "received");
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), kept))["amount_paid"], 2000) << "the payment after it went";
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), alsoKept))["is_deleted"], false);
        EXPECT_TRUE(waitUntil([&] {
            return b->text(QStringLiteral("SELECT status FROM orders WHERE id = ?"), {kept}) == "received"
                && b->scalar(QStringLiteral("SELECT is_deleted FROM orders WHERE id = ?"), {alsoKept}) == 0;
        }, 15000)) << "read back";
        if (!agree())
            explainDisagreement();
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    expectCloudAmountsMatchPayments();
}

// ---- What was paid is what the cloud holds in payments ---------------------

namespace {

const DevMatch kPaymentsPosted{QStringLiteral("POST"), QStringLiteral("/rest/v1/payments")};
const DevMatch kOrdersPatched{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/orders")};

} // namespace

TEST_F(TwoCounters, ACounterRolesPaymentsAreThePaidAmountOnlineAndAfterAnOfflineSpell)
{
    startBoth();
    for (const char *role : {"cashier", "staff", "delivery"}) {
        SCOPED_TRACE(role);
        ASSERT_NO_FATAL_FAILURE(signInBAs(role));

        // Online: an order with its first payment, and a payment later.
        const QString first = b->ringUp(QStringLiteral("Ana the %1").arg(role), 20000, 5000);
        b->pay(first, 6000);
        ASSERT_TRUE(b->pushEverything());
        if (!agree())
            explainDisagreement();
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), first))["amount_paid"], 11000);

        // Away from the backend: everything waits in the queue, then goes.
        server->failNext(DevMatch{QString(), QStringLiteral("/rest/v1/")}, 100000, 503);
        const QString second = b->ringUp(QStringLiteral("Ben the %1").arg(role), 9000, 3000);
        b->pay(first, 2000);
        b->pay(second, 4000);
        b->pay(second, 9000);
        ASSERT_TRUE(waitUntil([&] { return !b->engine().isSyncing(); }, 15000));
        EXPECT_GT(b->queueSize(), 0);
        server->clearFaults();
        ASSERT_TRUE(b->pushEverything());
        if (!agree())
            explainDisagreement();
        const auto cloudFirst = backendRow(QStringLiteral("orders"), first);
        const auto cloudSecond = backendRow(QStringLiteral("orders"), second);
        ASSERT_TRUE(cloudFirst && cloudSecond);
        EXPECT_EQ((*cloudFirst)["amount_paid"], 13000);
        EXPECT_EQ((*cloudFirst)["payment_status"], "partial");
        EXPECT_EQ((*cloudSecond)["amount_paid"], 9000);
        EXPECT_EQ((*cloudSecond)["balance"], 0);
        EXPECT_EQ((*cloudSecond)["payment_status"], "paid");
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    expectCloudAmountsMatchPayments();
}

// A payment the cloud lacks never has the order's figures sent again and
// again: sent once, corrected by the cloud to the payments it holds, and
// read back here, where nothing raises them anew.
TEST_F(TwoCounters, APaymentTheCloudLacksNeverHasTheFiguresSentOverAndOver)
{
    startBoth();
    const struct {
        const char *name;
        int status;
        bool accepted;  // the cloud takes the payment later
    } cases[] = {{"failing, then taken", 500, true}, {"refused", 403, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderId = b->ringUp(QStringLiteral("Ana"), 20000, 0);
        ASSERT_TRUE(b->pushEverything());
        if (!agree())
            explainDisagreement();

        server->resetRequestCounts();
        server->failNext(kPaymentsPosted, c.accepted ? 100000 : 1, c.status,
                         QStringLiteral("new row violates row-level security policy for table \"payments\""));
        b->pay(orderId, 5000);
        ASSERT_TRUE(waitUntil([&] { return server->requestCount(kOrdersPatched) >= 1; }, 15000));
        // The cloud's figures come back here and stay.
        EXPECT_TRUE(waitUntil([&] {
            return b->scalar(QStringLiteral("SELECT amount_paid FROM orders WHERE id = ?"), {orderId}) == 0;
        }, 15000));
        QTest::qWait(3000);
        EXPECT_EQ(server->requestCount(kOrdersPatched), 1) << "the figures went once";
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), orderId))["amount_paid"], 0);
        EXPECT_EQ(b->scalar(QStringLiteral("SELECT amount_paid FROM orders WHERE id = ?"), {orderId}), 0);
        EXPECT_EQ(b->queueSize(), c.accepted ? 1 : 0);
        if (!c.accepted)
            continue;

        // Taken at last: the cloud raises the figures, and both computers follow.
        server->clearFaults();
        ASSERT_TRUE(b->pushEverything());
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), orderId))["amount_paid"], 5000);
        EXPECT_TRUE(waitUntil([&] {
            return a->scalar(QStringLiteral("SELECT amount_paid FROM orders WHERE id = ?"), {orderId}) == 5000
                && b->scalar(QStringLiteral("SELECT amount_paid FROM orders WHERE id = ?"), {orderId}) == 5000;
        }, 15000));
        if (!agree())
            explainDisagreement();
        // Each computer may send the raised figures once more; then nothing.
        const int sent = server->requestCount(kOrdersPatched);
        EXPECT_LE(sent, 3);
        QTest::qWait(2000);
        EXPECT_EQ(server->requestCount(kOrdersPatched), sent);
        expectCloudAmountsMatchPayments();
    }
}

// Two counters take payments of one order at once; each sends the figures
// it knows of. Both computers and the cloud end with the sum of all of them.
TEST_F(TwoCounters, TwoCountersPayingOneOrderAtOnceEndWithTheSumOfItsPayments)
{
    ASSERT_NO_FATAL_FAILURE(startBothWithACashierOnA());

    for (const char *role : {"cashier", "staff", "delivery"}) {
        SCOPED_TRACE(role);
        ASSERT_NO_FATAL_FAILURE(signInBAs(role));

        const QString orderId = a->ringUp(QStringLiteral("Ana with the %1").arg(role), 20000, 5000);
        if (!agree())
            explainDisagreement();
        // Both payments reach the cloud only once both are taken; together
        // they are more than what remained.
        server->delayReplies(kPaymentsPosted, 500, 2);
        a->pay(orderId, 8000);
        b->pay(orderId, 9000);
        if (!agree())
            explainDisagreement();
        for (ProgramContext *at : {a.get(), b.get()}) {
            EXPECT_EQ(at->scalar(QStringLiteral("SELECT amount_paid FROM orders WHERE id = ?"), {orderId}), 22000);
            EXPECT_EQ(at->scalar(QStringLiteral("SELECT balance FROM orders WHERE id = ?"), {orderId}), 0);
            EXPECT_EQ(at->text(QStringLiteral("SELECT payment_status FROM orders WHERE id = ?"), {orderId}), "paid");
        }
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), orderId))["amount_paid"], 22000);
        expectAmountsMatchPayments(*a, "A");
        expectAmountsMatchPayments(*b, "B");
        expectCloudAmountsMatchPayments();
    }
}

// Two cashiers take the rest of one order's balance, each from a dialog
// that showed the balance before the other's payment arrived. Each is told
// what was recorded: all of it when neither knew of the other, nothing when
// the other's payment arrived first (no row, no log line, nothing sent),
// part of it when part was left.
TEST_F(TwoCounters, ACashierIsToldWhatWasRecordedWhenTheOtherTookTheRestFirst)
{
    ASSERT_NO_FATAL_FAILURE(startBothWithACashierOnA());
    ASSERT_NO_FATAL_FAILURE(signInBAs("cashier"));

    const auto paymentsOn = [](ProgramContext &at, const QString &orderId) {
        return at.scalar(QStringLiteral("SELECT COUNT(*) FROM payments WHERE order_id = ?"), {orderId});
    };
    const auto logLines = [](ProgramContext &at) {
        return at.scalar(QStringLiteral("SELECT COUNT(*) FROM activity_logs WHERE action LIKE 'Recorded payment%'"));
    };
    const struct {
        const char *name;
        qint64 first;     // A's payment, of the 150.00 left
        bool atOnce;      // B pays before A's payment reaches it
        qint64 recorded;  // what B's payment of the 150.00 it was shown records
        const char *message;
    } cases[] = {
        {"at the same moment", 15000, true, 15000, "Payment recorded successfully"},
        {"the second a few seconds later", 15000, false, 0,
         "This order was paid in full meanwhile. Nothing was recorded."},
        {"the second after part of it", 10000, false, 5000,
         "Only ₱50.00 was recorded: the rest of the balance was paid meanwhile. Change to hand back: ₱100.00."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderId = a->ringUp(QStringLiteral("Ana %1").arg(c.name), 20000, 5000);
        if (!agree())
            explainDisagreement();
        // Both dialogs open now, each showing the balance it knows.
        const qint64 shownOnB = b->scalar(QStringLiteral("SELECT balance FROM orders WHERE id = ?"), {orderId});
        ASSERT_EQ(shownOnB, 15000);
        const qint64 linesOnB = logLines(*b);

        qint64 recordedOnA = 0;
        qint64 recordedOnB = 0;
        if (c.atOnce) {
            // Neither payment reaches the cloud before both are taken.
            server->delayReplies(kPaymentsPosted, 500, 2);
            auto onA = a->container->notifier(paymentNotifierProvider)
                           ->recordPayment(c.first, businessId, QStringLiteral("cash"), orderId, Clock::now());
            auto onB = b->container->notifier(paymentNotifierProvider)
                           ->recordPayment(shownOnB, businessId, QStringLiteral("cash"), orderId, Clock::now());
            recordedOnA = await(std::move(onA));
            recordedOnB = await(std::move(onB));
        } else {
            recordedOnA = a->pay(orderId, c.first);
            ASSERT_TRUE(a->pushEverything());
            ASSERT_TRUE(waitUntil([&] { return paymentsOn(*b, orderId) == 2; }, 15000));
            recordedOnB = b->pay(orderId, shownOnB);
        }
        EXPECT_EQ(recordedOnA, c.first);
        EXPECT_EQ(recordedOnB, c.recorded);
        const ui::PaymentOutcome outcome = ui::paymentOutcome(shownOnB, shownOnB, recordedOnB, QStringLiteral("cash"));
        EXPECT_EQ(outcome.message.toStdString(), c.message);
        EXPECT_EQ(outcome.closes, c.recorded > 0);
        EXPECT_EQ(logLines(*b) - linesOnB, c.recorded > 0 ? 1 : 0);

        if (!agree())
            explainDisagreement();
        qint64 inCloud = 0;
        int paymentsInCloud = 0;
        for (const json &payment : server->rows(QStringLiteral("payments"))) {
            if (payment["order_id"] == orderId.toStdString()) {
                inCloud += payment["amount"].get<qint64>();
                ++paymentsInCloud;
            }
        }
        EXPECT_EQ(paymentsInCloud, c.recorded > 0 ? 3 : 2);
        EXPECT_EQ(inCloud, 5000 + c.first + c.recorded);
        EXPECT_EQ((*backendRow(QStringLiteral("orders"), orderId))["amount_paid"], inCloud);
        expectAmountsMatchPayments(*a, "A");
        expectAmountsMatchPayments(*b, "B");
    }
    expectCloudAmountsMatchPayments();
}

// ---- Conflicts of two counters --------------------------------------------

namespace {

// The rows a conflict works on, made on A and known to both.
struct Scene {
    QString orderId;
    QString customerId;
    QString customerName;
    QString laterOrderId;  // an order one of the writes makes
    // A stock item: of 20 pieces at 2000, "Softener"; for a conflict over
    // stock, one of 10 that the order sells 2 of.
    QString itemId;
    std::shared_ptr<db::Connection> locker;  // another program holding A's file
};

// A stock item with this much in stock, added on this computer.
QString addStockItem(ProgramContext &at, double qty)
{
    db::InventoryFields fields{.name = QStringLiteral("Softener"), .unit = QStringLiteral("piece"), .currentQty = qty};
    auto write = at.container->notifier(inventoryNotifierProvider)->addItem(std::nullopt, fields);
    return await(std::move(write)).id;
}

// An order that sells `qty` of the item as an add-on, half paid.
QString sellFromStock(ProgramContext &at, const QString &customerName, const QString &itemId, int qty)
{
    state::Subscription keepList = at.container->listen(orderListProvider, [](const auto &) {});
    CreateOrderArgs args;
    args.businessId = at.state().businessId;
    args.customerName = customerName;
    args.employeeId = at.state().localUserId;
    args.estimatedCompletionDate = Clock::now().addDays(2);
    args.orderType = QStringLiteral("walkin");
    args.priority = QStringLiteral("normal");
    args.paymentMethod = QStringLiteral("cash");
    args.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 20000 - 2000 * qty}, {"pricingType", "per_load"},
                                 {"quantity", 1}, {"subtotal", 20000 - 2000 * qty}}};
    args.addOns = {QVariantMap{{"name", "Softener"}, {"price", 2000}, {"qty", qty}, {"inventoryItemId", itemId}}};
    args.totalAmount = 20000;
    args.paidAmount = 5000;
    auto create = at.container->notifier(orderListProvider)->createOrder(args);
    return await(std::move(create));
}

qint64 movementsOf(ProgramContext &at, const QString &itemId)
{
    return at.scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_movements WHERE inventory_id = ?"), {itemId});
}

// How the first write's request meets the backend.
enum class Hold {
    None,
    Request,    // carried out late: the other write lands first
    Answer,     // carried out at once, answered late: in flight while the other lands
    Offline,    // no answer: A works offline until it is brought back
};

// A value the row holds on A, on B and in the cloud; "<set>" for any but null.
struct Holds {
    const char *table;
    QString Scene::*row;
    const char *column;
    json value;
};

json normalised(json value)
{
    return value.is_boolean() ? json(value.get<bool>() ? 1 : 0) : value;
}

} // namespace

TEST_F(TwoCounters, ConflictsEndTheSameOnBothComputersAndInTheCloud)
{
    // B: a manager, who may also rename, re-price and delete stock items.
    for (json member : server->rows(QStringLiteral("business_members"))) {
        if (member["user_id"] == employeeId.toStdString()) {
            member["role"] = "manager";
            server->seedRows(QStringLiteral("business_members"), member);
        }
    }
    startBoth();
    using Act = std::function<void(ProgramContext &, Scene &)>;
    using Step = std::function<void(Scene &)>;
    struct Conflict {
        const char *name;
        Act first;  // on A
        Hold hold;
        DevMatch held;  // the first write's request that is held
        int gapMs;
        Act second;  // on B
        std::vector<Holds> expected;
        bool stock = false;  // the scene's order sells from a stock item
        Step afterFirst = {};   // once the first write's request met its hold
        Step afterSecond = {};  // once the second write is made
        Step check = {};        // after the expected values
    };
    const DevMatch ordersPatched{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/orders")};
    const DevMatch customersPatched{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/customers")};
    const DevMatch itemsPatched{QStringLiteral("PATCH"), QStringLiteral("/rest/v1/inventory_items")};
    const auto adjustStock = [](double change) {
        return [change](ProgramContext &at, Scene &scene) { at.adjustStock(scene.itemId, change); };
    };
    const db::InventoryFields softener{.name = QStringLiteral("Softener"), .unit = QStringLiteral("piece"),
                                       .currentQty = 20, .sellingPrice = 2000};
    const auto status = [](const char *value) {
        return [value](ProgramContext &at, Scene &scene) { at.setStatus(scene.orderId, QString::fromLatin1(value)); };
    };
    const auto payInFull = [](ProgramContext &at, Scene &scene) { at.pay(scene.orderId, 15000); };
    const auto cancel = [](ProgramContext &at, Scene &scene) { at.cancel(scene.orderId); };
    const auto nothing = [](ProgramContext &, Scene &) {};
    // Stock movements of the scene's item on A, on B and in the cloud.
    const auto movements = [this](qint64 expected) {
        return [this, expected](Scene &scene) {
            EXPECT_EQ(movementsOf(*a, scene.itemId), expected) << "A";
            EXPECT_EQ(movementsOf(*b, scene.itemId), expected) << "B";
            qint64 cloud = 0;
            for (const json &row : server->rows(QStringLiteral("inventory_movements")))
                cloud += row["inventory_id"] == scene.itemId.toStdString() ? 1 : 0;
            EXPECT_EQ(cloud, expected) << "cloud";
        };
    };
    // The waits A's passes leave while the backend refuses for load.
    struct Passes {
        std::vector<int> delays;
        QMetaObject::Connection watch;
    };
    const auto passes = std::make_shared<Passes>();
    const std::vector<Conflict> conflicts{
        {"status then payment", status("washing"), Hold::Request, ordersPatched, 0, payInFull,
         {{"orders", &Scene::orderId, "status", "washing"},
          {"orders", &Scene::orderId, "payment_status", "paid"},
          {"orders", &Scene::orderId, "amount_paid", 20000},
          {"orders", &Scene::orderId, "balance", 0}}},
        {"completion then a payment taken offline", payInFull, Hold::Offline,
         DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/payments")}, 300, status("completed"),
         {{"orders", &Scene::orderId, "status", "completed"},
          {"orders", &Scene::orderId, "release_date", "<set>"},
          {"orders", &Scene::orderId, "payment_status", "paid"},
          {"orders", &Scene::orderId, "amount_paid", 20000}}},
        {"phone edit against address edit",
         [](ProgramContext &at, Scene &scene) {
             at.editCustomer(scene.customerId, {scene.customerName, QStringLiteral("0917 555 0101"), QString()},
                             {scene.customerName, QString(), QString()});
         },
         Hold::Request, customersPatched, 0,
         [](ProgramContext &at, Scene &scene) {
             at.editCustomer(scene.customerId, {scene.customerName, QString(), QStringLiteral("12 Rizal St.")},
                             {scene.customerName, QString(), QString()});
         },
         {{"customers", &Scene::customerId, "phone", "0917 555 0101"},
          {"customers", &Scene::customerId, "address", "12 Rizal St."}}},
        {"a customer deleted on one while the other rings up an order for her",
         [](ProgramContext &at, Scene &scene) { scene.laterOrderId = at.ringUp(scene.customerName, 8000, 0); },
         Hold::Request, customersPatched, 100,
         [](ProgramContext &at, Scene &scene) { at.deleteCustomer(scene.customerId); },
         {{"customers", &Scene::customerId, "is_deleted", 1},
          {"orders", &Scene::laterOrderId, "is_deleted", 0}}},
        {"a change arriving while this computer's own change of the row is in flight", status("washing"),
         Hold::Answer, ordersPatched, 300, status("ready"), {{"orders", &Scene::orderId, "status", "ready"}}},
        {"the older of two status changes reaching the cloud last", status("washing"), Hold::Request, ordersPatched,
         300, status("ready"), {{"orders", &Scene::orderId, "status", "ready"}}},
        {"a status set offline on one while the other completes the order", status("ready"), Hold::Offline,
         ordersPatched, 300, status("completed"),
         {{"orders", &Scene::orderId, "status", "completed"},
          {"orders", &Scene::orderId, "release_date", "<set>"}}},
        {"a cancel made offline on one while the other completes the order", cancel, Hold::Offline, ordersPatched, 300,
         status("completed"),
         {{"orders", &Scene::orderId, "status", "completed"},
          {"inventory_items", &Scene::itemId, "current_qty", 8}},
         true, {}, {}, movements(2)},
        {"both cancel offline", cancel, Hold::Offline, ordersPatched, 300, cancel,
         {{"orders", &Scene::orderId, "status", "cancelled"},
          {"inventory_items", &Scene::itemId, "current_qty", 10}},
         true, {}, {}, movements(3)},
        // The owner's deletion stands over the cancel; its stock went back
        // with the cancel, so the deletion's own goes.
        {"a deletion made offline on one while the other cancels the order",
         [](ProgramContext &at, Scene &scene) { at.deleteOrder(scene.orderId); }, Hold::Offline, ordersPatched, 300,
         cancel,
         {{"orders", &Scene::orderId, "is_deleted", 1},
          {"orders", &Scene::orderId, "status", "cancelled"},
          {"inventory_items", &Scene::itemId, "current_qty", 10}},
         true, {}, {}, movements(3)},
        {"three status changes made offline on one computer",
         [](ProgramContext &at, Scene &scene) {
             for (const char *step : {"washing", "drying", "folding"})
                 at.setStatus(scene.orderId, QString::fromLatin1(step));
         },
         Hold::Offline, ordersPatched, 300, payInFull,
         {{"orders", &Scene::orderId, "status", "folding"},
          {"orders", &Scene::orderId, "payment_status", "paid"}}},
        {"a pass with one refusal for load among its items",
         [passes](ProgramContext &at, Scene &scene) {
             // The delay each pass of A leaves, as it ends.
             SyncEngine *engine = &at.engine();
             passes->watch = QObject::connect(engine, &SyncEngine::pushFinished, engine, [engine, passes] {
                 if (engine->waitingForBackend())
                     passes->delays.push_back(engine->retryWaitMs());
             });
             // Refused for load, and nothing else in the pass.
             at.setStatus(scene.orderId, QStringLiteral("washing"));
         },
         Hold::Offline, ordersPatched, 0, nothing,
         {{"orders", &Scene::orderId, "status", "washing"},
          {"orders", &Scene::orderId, "amount_paid", 20000}},
         false,
         [&, passes](Scene &scene) {
             // The next pass gets the status through and meets a refusal
             // for load on the payment after it: the first delay again, and
             // the engine sends the rest by itself.
             server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/payments")}, 1, 503);
             a->pay(scene.orderId, 15000);
             EXPECT_TRUE(waitUntil([&] { return a->queueSize() == 0; }, 30000));
             QObject::disconnect(passes->watch);
             EXPECT_GE(passes->delays.size(), 2u);
             for (const int delay : passes->delays)
                 EXPECT_EQ(delay, a->engine().options().retryFirstMs);
         }},
        {"an incoming row that fails to store once",
         [](ProgramContext &at, Scene &scene) {
             // Another program holds A's file longer than A waits for it.
             scene.locker = std::make_shared<db::Connection>(at.folder.path() + QStringLiteral("/quorvane.sqlite"));
             scene.locker->begin();
         },
         Hold::None, {}, 0, payInFull,
         {{"orders", &Scene::orderId, "amount_paid", 20000},
          {"orders", &Scene::orderId, "payment_status", "paid"}},
         false, {},
         [&](Scene &scene) {
             EXPECT_TRUE(waitUntil([&] { return a->engine().readBacksWaiting() > 0; }, 20000));
             scene.locker->rollback();
             scene.locker.reset();
         },
         [&](Scene &scene) {
             EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM payments WHERE order_id = ?", {scene.orderId}), 2);
             EXPECT_EQ(a->engine().readBacksWaiting(), 0);
         }},
        {"a creation whose answer is lost, retried after the other computer changed the row",
         [](ProgramContext &at, Scene &scene) { scene.laterOrderId = at.ringUp(QStringLiteral("Ben"), 8000, 2000); },
         Hold::Answer, DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}, 0,
         [](ProgramContext &at, Scene &scene) {
             ASSERT_TRUE(waitUntil(
                 [&] { return at.scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {scene.laterOrderId}) == 1; },
                 15000));
             at.setStatus(scene.laterOrderId, QStringLiteral("washing"));
         },
         {{"orders", &Scene::laterOrderId, "status", "washing"},
          {"orders", &Scene::laterOrderId, "amount_paid", 2000}}},
        {"a stock adjustment landing after the other computer renamed and re-priced the item", adjustStock(-3),
         Hold::Request, itemsPatched, 0,
         [softener](ProgramContext &at, Scene &scene) {
             db::InventoryFields saved = softener;
             saved.name = QStringLiteral("Softener XL");
             saved.sellingPrice = 3000;
             at.editItem(scene.itemId, saved, softener);
         },
         {{"inventory_items", &Scene::itemId, "name", "Softener XL"},
          {"inventory_items", &Scene::itemId, "selling_price", 3000},
          {"inventory_items", &Scene::itemId, "current_qty", 17},
          {"inventory_items", &Scene::itemId, "is_deleted", 0}}},
        {"a stock adjustment made offline while the other computer deleted the item", adjustStock(5), Hold::Offline,
         itemsPatched, 300, [](ProgramContext &at, Scene &scene) { at.deleteItem(scene.itemId); },
         {{"inventory_items", &Scene::itemId, "is_deleted", 1},
          {"inventory_items", &Scene::itemId, "name", "Softener"},
          {"inventory_items", &Scene::itemId, "current_qty", 25}}},
    };

    int n = 0;
    for (const Conflict &conflict : conflicts) {
        SCOPED_TRACE(conflict.name);
        Scene scene;
        scene.customerName = QStringLiteral("Customer %1").arg(++n);
        if (conflict.stock) {
            scene.itemId = addStockItem(*a, 10);
            scene.orderId = sellFromStock(*a, scene.customerName, scene.itemId, 2);
        } else {
            scene.orderId = a->ringUp(scene.customerName, 20000, 5000);
        }
        scene.customerId = a->text(QStringLiteral("SELECT customer_id FROM orders WHERE id = ?"), {scene.orderId});
        if (!conflict.stock)
            scene.itemId = a->addItem(softener.name, softener.currentQty, softener.sellingPrice);
        ASSERT_TRUE(agree()) << "before";

        server->resetRequestCounts();
        switch (conflict.hold) {
        case Hold::None:
            break;
        case Hold::Request:
            server->delayReplies(conflict.held, 1000, 1);
            break;
        case Hold::Answer:
            // Longer than the request's time limit when a creation's answer is lost.
            server->holdAnswers(conflict.held, conflict.held.method == QLatin1String("POST") ? 3500 : 1500, 1);
            break;
        case Hold::Offline:
            server->failNext(conflict.held, 1, 503);
            break;
        }
        conflict.first(*a, scene);
        if (conflict.hold != Hold::None)
            ASSERT_TRUE(waitUntil([&] { return server->requestCount(conflict.held) >= 1; }, 15000));
        if (conflict.hold == Hold::Offline)
            ASSERT_TRUE(waitUntil([&] { return !a->engine().isSyncing(); }, 15000));
        if (conflict.afterFirst)
            conflict.afterFirst(scene);
        QTest::qWait(conflict.gapMs); // the time between the two writes, part of the case
        conflict.second(*b, scene);
        if (conflict.afterSecond)
            conflict.afterSecond(scene);
        ASSERT_TRUE(b->pushEverything());
        ASSERT_TRUE(a->pushEverything()) << "A back online";
        if (!agree())
            explainDisagreement();
        server->clearFaults();

        for (const Holds &holds : conflict.expected) {
            const QString id = scene.*holds.row;
            const std::string column = holds.column;
            const auto cloud = backendRow(QString::fromLatin1(holds.table), id);
            ASSERT_TRUE(cloud) << holds.table << " " << id.toStdString();
            const std::pair<const char *, json> values[] = {
                {"A", localRows(a->database(), QString::fromLatin1(holds.table))[id][column]},
                {"B", localRows(b->database(), QString::fromLatin1(holds.table))[id][column]},
                {"cloud", normalised((*cloud)[column])},
            };
            for (const auto &[where, value] : values) {
                if (holds.value == "<set>")
                    EXPECT_FALSE(value.is_null()) << where << " " << column;
                else
                    EXPECT_EQ(value, holds.value) << where << " " << column;
            }
        }
        if (conflict.check)
            conflict.check(scene);
    }
    expectAmountsMatchPayments(*a, "A");
    expectAmountsMatchPayments(*b, "B");
    expectCloudAmountsMatchPayments();
}
