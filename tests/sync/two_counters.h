// Two computers of one shop, each a whole program context (its own folder,
// database, backend client, holders and sync engine), signed in to one
// business on the in-process stand-in. Shared by the sync test files that
// drive two computers at once.
#pragma once
#include "sync/sync_fixture.h"

#include "core/database/order_writes.h"
#include "core/sync/supabase_service.h"
#include "core/sync/sync_local.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "providers/database_provider.h"
#include "providers/inventory_provider.h"
#include "providers/order_provider.h"
#include "providers/payment_provider.h"
#include "providers/sync_provider.h"
#include "support/test_clock.h"

#include <QSignalSpy>
#include <QTest>


namespace qv::test::counters {

inline const QString kEmployeeEmail = QStringLiteral("staff@example.com");

struct ProgramContext {
    QTemporaryDir folder;
    std::unique_ptr<backend::SupabaseClient> client;
    std::unique_ptr<state::ProviderContainer> container;

    // Keeps its database in `dataFolder` when one is given (a program
    // started again over the same file), else in a folder of its own; its
    // engine takes `timings` when given.
    explicit ProgramContext(const backend::BackendConfig &config, const QString &dataFolder = {},
                            std::optional<SyncOptions> timings = std::nullopt)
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
        if (timings) {
            container->overrideWith(syncOptionsProvider,
                                    state::Provider<SyncOptions>(
                                        "contextTimings", [options = *timings](state::Ref) { return options; },
                                        state::Lifetime::KeepAlive));
        }
        // As start-up does: the engine starts for nobody.
        engine().init();
    }
    ~ProgramContext()
    {
        // Reads the engine still has on the database (a queue check) end
        // before the program goes, so no caller is left waiting for ever.
        for (int round = 0; round < 3; ++round) {
            try {
                await(database().customSelect(QStringLiteral("SELECT 1")), 5000);
            } catch (...) {
            }
        }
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
    // The amount recorded: at most what this computer knows is left to pay.
    qint64 pay(const QString &orderId, qint64 amount)
    {
        auto pay = container->notifier(paymentNotifierProvider)
                       ->recordPayment(amount, state().businessId, QStringLiteral("cash"), orderId, Clock::now());
        return await(std::move(pay));
    }
    void setStatus(const QString &orderId, const QString &status)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        auto change = container->notifier(orderListProvider)
                          ->updateStatus(orderId, status, state().businessId, state().localUserId);
        await(std::move(change));
    }
    // A new unpaid order of the same customer and lines ("Repeat Order").
    void repeat(const QString &orderId)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        db::SelectOptions byId;
        byId.where = database().orders().id.eq(orderId);
        const db::Order order = await(database().selectFirst<db::Order>(byId)).value();
        auto again = container->notifier(orderListProvider)
                         ->createQuickRepeatOrder(order, state().businessId, state().localUserId);
        await(std::move(again));
    }
    // What the order list offers owners and managers only.
    void cancel(const QString &orderId)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        auto change = container->notifier(orderListProvider)
                          ->cancelOrder(orderId, state().businessId, state().localUserId, QStringLiteral("Mistake"));
        await(std::move(change));
    }
    void deleteOrder(const QString &orderId)
    {
        state::Subscription keepList = container->listen(orderListProvider, [](const auto &) {});
        auto remove = container->notifier(orderListProvider)
                          ->deleteOrder(orderId, state().businessId, state().localUserId);
        await(std::move(remove));
    }
    // The customer form saved: what it opened with and what it saves.
    void editCustomer(const QString &id, const CustomerValues &saved, const CustomerValues &opened)
    {
        auto edit = container->notifier(customerNotifierProvider)
                        ->updateCustomer(id, saved.name, saved.phone, saved.address, opened);
        await(std::move(edit));
    }
    void deleteCustomer(const QString &id)
    {
        auto remove = container->notifier(customerNotifierProvider)->deleteCustomer(id);
        await(std::move(remove));
    }
    // The stock book's operations, as the item screens call them.
    QString addItem(const QString &name, double qty, qint64 price)
    {
        db::InventoryFields fields{.name = name, .unit = QStringLiteral("piece"), .currentQty = qty,
                                   .sellingPrice = price};
        auto add = container->notifier(inventoryNotifierProvider)->addItem(std::nullopt, fields);
        return await(std::move(add)).id;
    }
    void adjustStock(const QString &itemId, double change)
    {
        auto adjust = container->notifier(inventoryNotifierProvider)->adjustStock(itemId, QStringLiteral("count"), change);
        await(std::move(adjust));
    }
    // The item sheet saved: what it saves and what it opened with.
    void editItem(const QString &itemId, const db::InventoryFields &saved, const db::InventoryFields &opened)
    {
        auto edit = container->notifier(inventoryNotifierProvider)->updateItem(itemId, saved, opened);
        await(std::move(edit));
    }
    void deleteItem(const QString &itemId)
    {
        auto remove = container->notifier(inventoryNotifierProvider)->deleteItems({itemId});
        await(std::move(remove));
    }
    // Pushes until the queue is empty (a failed item waits for the next run)
    // and stays so for a moment: the echo of a pushed row may still arrive
    // and queue a change of its own (an order raised to its payments).
    bool pushEverything(int runs = 10)
    {
        for (int i = 0; i < runs; ++i) {
            if (queueSize() == 0) {
                QTest::qWait(250);
                if (queueSize() == 0)
                    return true;
            }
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
        membershipId = Ids::uuidV4();
        server->seedRows(QStringLiteral("business_members"),
                         json{{"id", membershipId.toStdString()}, {"business_id", businessId.toStdString()},
                              {"user_id", employeeId.toStdString()}, {"role", "staff"}});
        // The shop's one branch: an order is taken only into a live branch.
        server->seedRows(QStringLiteral("branches"),
                         json::array({json{{"id", Ids::uuidV4().toStdString()}, {"business_id", businessId.toStdString()},
                                           {"name", "Main"}, {"address", ""}, {"created_at", 1767600000000},
                                           {"updated_at", 1767600000000}, {"is_deleted", false}}}));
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

    // B signs in afresh as the employee with this role.
    void signInBAs(const char *role)
    {
        settle(*b);
        b.reset();
        server->seedRows(QStringLiteral("business_members"), json{{"id", membershipId.toStdString()}, {"role", role}});
        b = std::make_unique<ProgramContext>(config());
        await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password)));
        ASSERT_TRUE(b->signedIn()) << b->state().error.toStdString();
    }

    // Starts both computers, then signs A in afresh as a cashier of the
    // business (an account of its own), so both counters are counter roles.
    void startBothWithACashierOnA()
    {
        const QString cashierEmail = QStringLiteral("cashier@example.com");
        const QString cashierId =
            server->createUser(cashierEmail, QString::fromLatin1(password), json{{"full_name", "Cass Cashier"}});
        server->seedRows(QStringLiteral("business_members"),
                         json{{"id", Ids::uuidV4().toStdString()}, {"business_id", businessId.toStdString()},
                              {"user_id", cashierId.toStdString()}, {"role", "cashier"}});
        startBoth();
        settle(*a);
        a.reset();
        a = std::make_unique<ProgramContext>(config());
        await(a->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), cashierEmail, QString::fromLatin1(password)));
        ASSERT_TRUE(a->signedIn()) << a->state().error.toStdString();
    }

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
    QString membershipId;
    std::unique_ptr<ProgramContext> a;
    std::unique_ptr<ProgramContext> b;
};


// The rows of a table on one computer, without the order numbers, which
// differ where two orders of one second met.
inline std::map<QString, json> rowsWithoutNumbers(db::AppDatabase &database, const QString &table)
{
    std::map<QString, json> rows = localRows(database, table);
    for (auto &[id, row] : rows)
        row.erase("order_number");
    return rows;
}

// A second, as order numbers write it.
inline QDateTime pinnedSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}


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
} // namespace qv::test::counters
