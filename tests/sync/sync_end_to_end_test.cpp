// Two computers of one shop, each a whole program context (its own folder,
// database, backend client, holders and sync engine), signed in to one
// business on the in-process stand-in.
#include "sync/sync_fixture.h"

#include "core/database/order_writes.h"
#include "core/sync/supabase_service.h"
#include "core/sync/sync_local.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/order_provider.h"
#include "providers/payment_provider.h"
#include "providers/sync_provider.h"
#include "support/test_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kEmployeeEmail = QStringLiteral("staff@example.com");

struct ProgramContext {
    QTemporaryDir folder;
    std::unique_ptr<backend::SupabaseClient> client;
    std::unique_ptr<state::ProviderContainer> container;

    // Keeps its database in `dataFolder` when one is given (a program
    // started again over the same file), else in a folder of its own.
    explicit ProgramContext(const backend::BackendConfig &config, const QString &dataFolder = {})
    {
        client = std::make_unique<backend::SupabaseClient>(config);
        container = std::make_unique<state::ProviderContainer>();
        backend::SupabaseClient *target = client.get();
        container->overrideWith(supabaseProvider,
                                state::Provider<backend::SupabaseClient *>(
                                    "contextBackend", [target](state::Ref) { return target; },
                                    state::Lifetime::KeepAlive));
        const QString path = dataFolder.isEmpty() ? folder.path() : dataFolder;
        container->overrideWith(databaseProvider, state::Provider<db::AppDatabase *>(
                                                      "contextDatabase",
                                                      [path](state::Ref ref) {
                                                          db::AppDatabase *database = databaseIn(path).release();
                                                          ref.onDispose([database] { delete database; });
                                                          return database;
                                                      },
                                                      state::Lifetime::KeepAlive));
        // As start-up does: the engine starts for nobody.
        engine().init();
    }
    ~ProgramContext()
    {
        container.reset();
        client.reset();
    }

    SyncEngine &engine() { return *container->read(syncEngineProvider); }
    db::AppDatabase &database() { return *container->read(databaseProvider); }
    AuthNotifier &auth() { return *container->notifier(authProvider); }
    AuthState state() { return container->read(authProvider); }

    bool signedIn()
    {
        return waitUntil([&] { return !state().isLoading && !engine().isPulling(); }, 20000)
            && !state().businessId.isEmpty() && channelsJoined();
    }
    bool channelsJoined()
    {
        return waitUntil(
            [&] {
                const auto list = client->realtime().channels();
                return list.size() == 12
                    && std::all_of(list.begin(), list.end(), [](backend::RealtimeChannel *c) {
                           return c->state() == backend::RealtimeChannel::State::Joined;
                       });
            },
            10000);
    }

    template <typename Row>
    Row write(const QString &operation, const typename Row::CompanionType &values)
    {
        const Row row = await(database().insertReturning(values));
        await(engine().addToSyncQueue(operation, row.toJson(), row.id, Row::shape().sqlName));
        return row;
    }
    qint64 scalar(const QString &text, std::vector<db::SqlValue> params = {})
    {
        const auto r = await(database().customSelect(text, std::move(params)));
        return r.rows.empty() ? -1 : db::readInteger(r.rows.front().front());
    }
    qint64 queueSize() { return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")); }
    QString text(const QString &sql, std::vector<db::SqlValue> params = {})
    {
        const auto r = await(database().customSelect(sql, std::move(params)));
        return r.rows.empty() ? QString() : db::readText(r.rows.front().front());
    }

    // The counter's own operations, as the screens call them. A screen keeps
    // the order list holder (and its notifier) alive while it works.
    QString ringUp(const QString &customerName, qint64 total, qint64 paid)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        CreateOrderArgs args;
        args.businessId = state().businessId;
        args.customerName = customerName;
        args.employeeId = state().localUserId;
        args.estimatedCompletionDate = Clock::now().addDays(2);
        args.orderType = QStringLiteral("walkin");
        args.priority = QStringLiteral("normal");
        args.paymentMethod = QStringLiteral("cash");
        args.items = {QVariantMap{{"category", "regularClothes"}, {"weight", 4.0}, {"pricePerKg", total / 8},
                                  {"subtotal", total / 2}}};
        args.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", total - total / 2}, {"pricingType", "per_load"},
                                     {"quantity", 1}, {"subtotal", total - total / 2}}};
        args.totalAmount = total;
        args.paidAmount = paid;
        auto create = container->notifier(orderListProvider)->createOrder(args);
        return await(std::move(create));
    }
    void pay(const QString &orderId, qint64 amount)
    {
        auto pay = container->notifier(paymentNotifierProvider)
                       ->recordPayment(amount, state().businessId, QStringLiteral("cash"), orderId, Clock::now());
        await(std::move(pay));
    }
    void setStatus(const QString &orderId, const QString &status)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        auto change = container->notifier(orderListProvider)
                          ->updateStatus(orderId, status, state().businessId, state().localUserId);
        await(std::move(change));
    }
    // Pushes until the queue is empty (a failed item waits for the next run).
    bool pushEverything(int runs = 10)
    {
        for (int i = 0; i < runs && queueSize() > 0; ++i) {
            if (!waitUntil([&] { return !engine().isSyncing(); }, 20000))
                return false;
            await(engine().processOutboundSync());
        }
        return queueSize() == 0;
    }
};

class SyncEndToEnd : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        employeeId = server->createUser(kEmployeeEmail, QString::fromLatin1(password), json{{"full_name", "Sam Staff"}});
        server->seedRows(QStringLiteral("business_members"),
                         json{{"id", Ids::uuidV4().toStdString()}, {"business_id", businessId.toStdString()},
                              {"user_id", employeeId.toStdString()}, {"role", "staff"}});
    }
    void TearDown() override
    {
        // A pull started by a rejoin may still be on the wire: let it end,
        // so no request is cut off with its caller still waiting.
        for (ProgramContext *at : {a.get(), b.get()}) {
            if (at)
                waitUntil([&] { return !at->engine().isPulling() && !at->engine().isSyncing(); }, 20000);
        }
        b.reset();
        a.reset();
        SyncTest::TearDown();
    }

    // Lets what a computer still has on the wire end before it goes.
    static void settle(ProgramContext &at)
    {
        waitUntil([&] { return !at.engine().isPulling() && !at.engine().isSyncing(); }, 20000);
    }

    // A: the owner at the counter; B: an employee on the second computer.
    void startBoth(backend::BackendConfig configA, backend::BackendConfig configB)
    {
        a = std::make_unique<ProgramContext>(configA);
        b = std::make_unique<ProgramContext>(configB);
        await(a->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        ASSERT_TRUE(a->signedIn()) << a->state().error.toStdString();
        await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password)));
        ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
    }
    void startBoth() { startBoth(config(), config()); }

    // The rows of every table that has a channel, the same on both computers.
    bool converged(int timeoutMs = 15000)
    {
        return waitUntil(
            [&] {
                if (a->queueSize() != 0 || b->queueSize() != 0)
                    return false;
                for (const QString &table : sync::inboundTableNames()) {
                    if (localRows(a->database(), table) != localRows(b->database(), table))
                        return false;
                }
                return true;
            },
            timeoutMs);
    }
    void explainDifference()
    {
        for (const QString &table : sync::inboundTableNames()) {
            const auto rowsA = localRows(a->database(), table);
            const auto rowsB = localRows(b->database(), table);
            if (rowsA != rowsB)
                ADD_FAILURE() << table.toStdString() << " differs: A has " << rowsA.size() << " rows, B has "
                              << rowsB.size();
        }
    }

    // An order with a customer, two weighed loads and a first payment,
    // written and queued in one transaction, as order creation does.
    QString ringUpOrder(ProgramContext &at, const QString &number)
    {
        const db::CustomersCompanion cust = customer(QStringLiteral("Walk-in ") + number);
        const db::OrdersCompanion placed = order(cust.id.value(), number, 25000);
        std::vector<db::OrderItemsCompanion> items;
        for (const char *category : {"clothes", "beddings"}) {
            db::OrderItemsCompanion item;
            item.id = Ids::uuidV4();
            item.businessId = businessId;
            item.orderId = placed.id.value();
            item.category = QString::fromLatin1(category);
            item.weight = 2.5;
            item.pricePerKg = 5000;
            item.subtotal = 12500;
            items.push_back(item);
        }
        auto payment = db::PaymentsCompanion::insert(businessId, placed.id.value(), 10000, ownerId);
        payment.id = Ids::uuidV4();
        payment.paymentDate = QDateTime::fromMSecsSinceEpoch(1700000100000LL);
        auto body = [cust, placed, items, payment](db::Transaction &tx) {
            tx.insertSynced(cust);
            const db::Order row = tx.insertSynced(placed);
            for (const auto &item : items)
                tx.insertSynced(item);
            tx.insertSynced(payment);
            return row.id;
        };
        auto write = at.database().syncedWrite(std::move(body));
        return await(std::move(write));
    }

    // A soft delete as the screens make it: the row marked here, then queued.
    void softDelete(ProgramContext &at, const QString &table, const QString &id)
    {
        await(at.database().customSelect(
            QStringLiteral("UPDATE \"%1\" SET is_deleted = 1, sync_status = 'pending' WHERE id = ?").arg(table), {id}));
        await(at.engine().addToSyncQueue(QStringLiteral("DELETE"), json{{"id", id.toStdString()}, {"isDeleted", true}},
                                         id, table));
    }

    QString employeeId;
    std::unique_ptr<ProgramContext> a;
    std::unique_ptr<ProgramContext> b;
};

} // namespace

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
    const QString third = ringUpOrder(*a, QStringLiteral("QV-3"));
    ASSERT_TRUE(waitUntil([&] { return b->scalar("SELECT COUNT(*) FROM orders WHERE id = ?", {third}) == 1; }));
    server->dropRealtimeSockets();
    softDelete(*b, QStringLiteral("orders"), third);
    ringUpOrder(*b, QStringLiteral("QV-4"));
    // And another order pushed again unchanged.
    db::SelectOptions others;
    others.where = db::Expr::raw(QStringLiteral("\"id\" <> ?"), {third});
    const db::Order again = await(a->database().select<db::Order>(others)).front();
    await(a->engine().addToSyncQueue(QStringLiteral("UPDATE"), again.toJson(), again.id, QStringLiteral("orders")));
    if (!converged(20000))
        explainDifference();
    EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM orders"), 4);
    EXPECT_EQ(a->scalar("SELECT is_deleted FROM orders WHERE id = ?", {third}), 1);
}

TEST_F(SyncEndToEnd, SoftDeletesConvergeWhenDeletesDoNotTravel)
{
    server->setDeletesReachFilteredSubscriptions(false);
    startBoth();
    const QString orderId = ringUpOrder(*a, QStringLiteral("QV-1"));
    const auto regular = a->write<db::Customer>(QStringLiteral("CREATE"), customer(QStringLiteral("Regular")));
    ASSERT_TRUE(converged());
    softDelete(*b, QStringLiteral("orders"), orderId);
    softDelete(*a, QStringLiteral("customers"), regular.id);
    EXPECT_TRUE(waitUntil([&] {
        return a->scalar("SELECT is_deleted FROM orders WHERE id = ?", {orderId}) == 1
            && b->scalar("SELECT is_deleted FROM customers WHERE id = ?", {regular.id}) == 1;
    }, 15000));
    EXPECT_TRUE(converged());
}

TEST_F(SyncEndToEnd, ASignInPullsEveryPage)
{
    json rows = json::array();
    for (int i = 0; i < 2500; ++i) {
        rows.push_back(json{{"id", QStringLiteral("o%1").arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                            {"business_id", businessId.toStdString()},
                            {"order_number", "N" + std::to_string(i)},
                            {"claim_number", "C" + std::to_string(i)},
                            {"customer_id", "cust"},
                            {"order_type", "walkin"},
                            {"status", "received"},
                            {"priority", "normal"},
                            {"total_amount", 100},
                            {"amount_paid", 0},
                            {"balance", 100},
                            {"payment_status", "unpaid"},
                            {"delivery_fee", 0},
                            {"created_at", 1700000000000LL},
                            {"updated_at", 1700000000000LL},
                            {"created_by", ownerId.toStdString()},
                            {"is_deleted", false}});
    }
    server->seedRows(QStringLiteral("orders"), rows);
    startBoth();
    EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM orders"), 2500);
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM orders"), 2500);
}

// ---- Orders of two counters ---------------------------------------------

namespace {

// The rows of a table on one computer, without the order numbers, which
// differ where two orders of one second met.
std::map<QString, json> rowsWithoutNumbers(db::AppDatabase &database, const QString &table)
{
    std::map<QString, json> rows = localRows(database, table);
    for (auto &[id, row] : rows)
        row.erase("order_number");
    return rows;
}

// A second, as order numbers write it.
QDateTime pinnedSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

class TwoCounters : public SyncEndToEnd {
protected:
    // Both computers hold the same rows of every channel table, order
    // numbers apart, and neither has anything left to push.
    bool agree(int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                if (a->queueSize() != 0 || b->queueSize() != 0)
                    return false;
                for (const QString &table : sync::inboundTableNames()) {
                    if (rowsWithoutNumbers(a->database(), table) != rowsWithoutNumbers(b->database(), table))
                        return false;
                }
                return true;
            },
            timeoutMs);
    }
    void explainDisagreement()
    {
        for (const QString &table : sync::inboundTableNames()) {
            const auto rowsA = rowsWithoutNumbers(a->database(), table);
            const auto rowsB = rowsWithoutNumbers(b->database(), table);
            for (const auto &[id, row] : rowsA) {
                const auto there = rowsB.find(id);
                if (there == rowsB.end())
                    ADD_FAILURE() << table.toStdString() << " " << id.toStdString() << " only on A";
                else if (there->second != row)
                    ADD_FAILURE() << table.toStdString() << " " << id.toStdString() << " differs:\n  A "
                                  << row.dump() << "\n  B " << there->second.dump();
            }
            for (const auto &[id, row] : rowsB) {
                if (!rowsA.count(id))
                    ADD_FAILURE() << table.toStdString() << " " << id.toStdString() << " only on B";
            }
        }
    }
    QString numberOn(ProgramContext &at, const QString &orderId)
    {
        return at.text(QStringLiteral("SELECT order_number FROM orders WHERE id = ?"), {orderId});
    }
    QString cloudNumber(const QString &orderId)
    {
        const auto row = backendRow(QStringLiteral("orders"), orderId);
        return row ? QString::fromStdString((*row)["order_number"].get<std::string>()) : QString();
    }
    // Every order's paid amount is the sum of its payments and its balance
    // what remains of its total, on this computer.
    void expectAmountsMatchPayments(ProgramContext &at, const char *where)
    {
        const auto orders = localRows(at.database(), QStringLiteral("orders"));
        const auto payments = localRows(at.database(), QStringLiteral("payments"));
        for (const auto &[id, order] : orders) {
            qint64 paid = 0;
            for (const auto &[paymentId, payment] : payments) {
                if (payment["order_id"] == id.toStdString())
                    paid += payment["amount"].get<qint64>();
            }
            const qint64 total = order["total_amount"].get<qint64>();
            EXPECT_EQ(order["amount_paid"].get<qint64>(), paid) << where << " " << id.toStdString();
            EXPECT_EQ(order["balance"].get<qint64>(), std::max<qint64>(0, total - paid)) << where << " " << id.toStdString();
        }
    }
    void expectCloudAmountsMatchPayments()
    {
        const json orders = server->rows(QStringLiteral("orders"));
        const json payments = server->rows(QStringLiteral("payments"));
        for (const json &order : orders) {
            qint64 paid = 0;
            for (const json &payment : payments) {
                if (payment["order_id"] == order["id"])
                    paid += payment["amount"].get<qint64>();
            }
            EXPECT_EQ(order["amount_paid"].get<qint64>(), paid) << "cloud " << order["id"].dump();
        }
    }
};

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
    // computer's orders of that second are stored under the next free ones.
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
        EXPECT_EQ(later, (QSet<QString>{db::orderNumberAt(businessId.left(4), Clock::now().addSecs(2)),
                                        db::orderNumberAt(businessId.left(4), Clock::now().addSecs(3))}));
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
    // of each number is stored under the next free one too.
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
    const DevMatch ordersPosted{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")};
    server->resetRequestCounts();
    server->delayReplies(ordersPosted, 1000, 1);
    a->setStatus(orderId, QStringLiteral("washing"));
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(ordersPosted) >= 1; }, 15000));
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
