// Two computers of one shop, each a whole program context (its own folder,
// database, backend client, holders and sync engine), signed in to one
// business on the in-process stand-in.
#include "sync/sync_fixture.h"

#include "core/sync/supabase_service.h"
#include "core/sync/sync_local.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/order_provider.h"
#include "providers/sync_provider.h"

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

    explicit ProgramContext(const backend::BackendConfig &config)
    {
        client = std::make_unique<backend::SupabaseClient>(config);
        container = std::make_unique<state::ProviderContainer>();
        backend::SupabaseClient *target = client.get();
        container->overrideWith(supabaseProvider,
                                state::Provider<backend::SupabaseClient *>(
                                    "contextBackend", [target](state::Ref) { return target; },
                                    state::Lifetime::KeepAlive));
        const QString path = folder.path();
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
