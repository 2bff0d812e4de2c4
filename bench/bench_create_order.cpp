// Order creation and the order list with 100,000 orders in the file.
//
// BM_CreateOrder: OrderListNotifier::createOrder with 3 items, 2 services,
// 1 add-on sold from stock and a first payment, for a customer typed by name
// (arg 0) or picked from the suggestions (arg 1). The order list follows
// the write through its own holder; none is watched here.
// BM_CreateOrderRawFloor: the same rows (customer date, order, lines, stock,
// movement, payment, audit line and 11 queue items) written with raw
// prepared sqlite3 statements in one transaction, on its own connection.
// BM_LoadOrders: the order list's first page of one branch (its counts,
// groups and 15 entries), the branch holding a quarter of the orders
// (arg 0) or all of them (arg 1). Before the list was paged this read the
// branch whole.
//
// Both writers pay one commit each, with the default rollback journal and
// synchronous=FULL, so the figures depend on the disk. The clock moves one
// second per order, as orders at a counter do; 1,000 orders in one second
// would each look for the next free number.
#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/order_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace qv;
using qv::bench::runTask;

namespace {

constexpr int kOrders = 100000;
constexpr int kCustomers = 5000;
const QString kBusiness = QStringLiteral("biz-0001");

// Seeds one database for every benchmark here: four branches, the owner user, one stock item,
// 5,000 customers and 100,000 orders, all in a single transaction, then logs the owner in and
// keeps the order list subscribed.
struct Fixture : bench::LazyFixture<Fixture> {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;
    // Holds a do-nothing listener on orderListProvider so the order list stays alive through the
    // benchmarks; it is dropped first in the destructor.
    state::Subscription keepList;
    QStringList branches;
    QString stockId;
    QString customerId;
    // Seconds since the epoch that the installed clock source returns; each clock read adds one
    // before returning it.
    qint64 clockSeconds = 0;
    // The clock source in place before the fixture's, put back by the destructor.
    std::function<QDateTime()> previousClock;

    Fixture()
    {
        // Set before the container is built, so the database it opens and the later
        // qv::databasePath() opens in the benchmarks land in the temporary directory.
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
        // The seeded orders run from start to start + 99,999 × 120 s, so starting the clock at
        // start + 100,000 × 120 s (12,000,000 s later) puts every new order after all of them.
        clockSeconds = start.toSecsSinceEpoch() + kOrders * 120;
        // Each read of the clock advances it by one second, so orders created one after another
        // never share a second.
        previousClock = Clock::setSource([this] { return QDateTime::fromSecsSinceEpoch(++clockSeconds); });
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *db = container->read(databaseProvider);

        // One transaction for all 105,000-odd seed rows, so the seeding pays one commit instead of
        // one per row.
        runTask(db->transaction([this, start](db::Transaction &tx) {
            for (int b = 0; b < 4; ++b) {
                auto branch = db::BranchesCompanion::insert(kBusiness, QStringLiteral("Branch %1").arg(b + 1));
                // Branch ids in insertion order: branches.front() is "Branch 1" and branches.at(3)
                // is "Branch 4".
                branches << tx.insertReturning(branch).id;
            }
            auto user = db::UsersCompanion::insert(QStringLiteral("Owner"), QStringLiteral("0917"), QStringLiteral("owner"));
            user.id = QStringLiteral("owner-1");
            user.businessId = kBusiness;
            user.pinCode = PinHash::hash(QStringLiteral("1234"));
            tx.insert(user);
            auto stock = db::InventoryItemsCompanion::insert(kBusiness, QStringLiteral("Softener"));
            // A billion units leave room for a billion one-unit decrements from the created
            // orders' add-on.
            stock.currentQty = 1e9;
            stockId = tx.insertReturning(stock).id;
            QStringList customers;
            for (int i = 0; i < kCustomers; ++i) {
                auto c = db::CustomersCompanion::insert(kBusiness, QStringLiteral("Customer %1").arg(i));
                // "0917" plus the index padded to seven digits, e.g. customer 42 gets 09170000042.
                c.phone = std::optional<QString>(QStringLiteral("0917%1").arg(i, 7, 10, QLatin1Char('0')));
                customers << tx.insertReturning(c).id;
            }
            // Customer 2,500, the same one benchOrder types as "Customer 2500".
            customerId = customers.at(kCustomers / 2);
            for (int i = 0; i < kOrders; ++i) {
                // Orders are two minutes apart; order 99,999 is 11,999,880 seconds after start.
                const QDateTime at = start.addSecs(qint64(i) * 120);
                db::OrdersCompanion o;
                o.id = Ids::uuidV4();
                o.businessId = kBusiness;
                // Round-robin over the four branches, 25,000 orders each.
                o.branchId = std::optional<QString>(branches.at(i % 4));
                // The index in the number keeps every seeded order number distinct.
                o.orderNumber = QStringLiteral("QV-biz--%1-%2").arg(i).arg(at.toString(QStringLiteral("HHmmss")));
                // "C" plus the seven-digit index, e.g. order 42 gets C0000042.
                o.claimNumber = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
                // With i modulo 5,000, each customer receives 20 orders.
                o.customerId = customers.at(i % kCustomers);
                // Every tenth order, 10,000 in all, stays "received"; the rest are "completed".
                o.status = i % 10 == 0 ? QStringLiteral("received") : QStringLiteral("completed");
                o.totalAmount = qint64(20000 + i % 500);
                // Paid equals total (20,000 to 20,499), which is why every seeded order is marked
                // paid.
                o.amountPaid = qint64(20000 + i % 500);
                o.paymentStatus = QStringLiteral("paid");
                o.estimatedCompletionDate = std::optional<QDateTime>(at.addDays(2));
                o.createdAt = at;
                o.updatedAt = at;
                o.createdBy = QStringLiteral("owner-1");
                // Every third order carries instructions; the others leave the column empty.
                o.specialInstructions = i % 3 == 0 ? std::optional<QString>(QStringLiteral("Gentle wash")) : std::nullopt;
                tx.insert(o);
            }
            return 0;
        }));
        // Reads a column of every order once, so the file's pages are loaded before anything is
        // timed.
        runTask(db->customSelect(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(claim_number)) FROM orders")));

        (void)container->read(authProvider);
        // Pumps events in waits of up to 10 ms until the auth provider has finished loading, so
        // the login runs only after that.
        while (container->read(authProvider).isLoading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        // The PIN matches the hash stored for owner-1 above.
        runTask(container->notifier(authProvider)->loginOffline(QStringLiteral("owner-1"), QStringLiteral("1234")));
        // Four branches: none is active until a benchmark chooses one.
        keepList = container->listen(orderListProvider, [](const auto &) {});
    }
    ~Fixture()
    {
        // The subscription goes before the container it listens to. The clock is restored last, so
        // the fixture's source stays in place while the container is torn down.
        keepList = {};
        container.reset();
        Clock::setSource(previousClock);
    }
    OrderListNotifier &orders() { return *container->notifier(orderListProvider); }
};

// loadOrders' query, as the order list builds it.
db::SelectOptions branchQuery(db::AppDatabase *database, const QString &branchId)
{
    // The conditions are bound as parameters 1 to 3 in this order (deleted flag, business,
    // branch), which BM_LoadOrdersRaw relies on when binding by hand.
    const auto &t = database->orders();
    db::SelectOptions options;
    options.where = t.isDeleted.eq(false) && t.businessId.eq(kBusiness) && t.branchId.eq(branchId);
    options.orderBy.push_back(t.createdAt.desc());
    return options;
}

// With picked set, the order carries the seeded customer's id; otherwise only the typed name and
// phone.
CreateOrderArgs benchOrder(const Fixture &f, bool picked)
{
    CreateOrderArgs a;
    a.businessId = kBusiness;
    a.customerName = QStringLiteral("Customer %1").arg(kCustomers / 2);
    if (picked)
        a.customerId = f.customerId;
    a.phone = QStringLiteral("0917 555 0101");
    a.employeeId = QStringLiteral("owner-1");
    a.estimatedCompletionDate = QDateTime(QDate(2026, 6, 1), QTime(17, 0));
    a.orderType = QStringLiteral("walkin");
    a.priority = QStringLiteral("normal");
    a.paymentMethod = QStringLiteral("cash");
    for (const char *category : {"regularClothes", "bedsheets", "blankets"})
        a.items.append(QVariantMap{{"category", category}, {"weight", 2.5}, {"pricePerKg", 4000}, {"subtotal", 10000}});
    // Services add 6,000 + 2 × 2,500 = 11,000.
    a.services = {
        QVariantMap{{"name", "Wash & Fold"}, {"price", 6000}, {"pricingType", "per_load"}, {"quantity", 1}, {"subtotal", 6000}},
        QVariantMap{{"name", "Ironing"}, {"price", 2500}, {"pricingType", "per_item"}, {"quantity", 2}, {"subtotal", 5000}},
    };
    // The add-on points at the seeded stock item, so each order also draws that item's stock down.
    a.addOns = {QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 1}, {"inventoryItemId", f.stockId}}};
    // 30,000 + 11,000 + 1,500 = 42,500. With 20,000 paid, 22,500 stays due, the balance the raw
    // floor writes.
    a.totalAmount = 42500;
    a.paidAmount = 20000;
    return a;
}

void BM_CreateOrder(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    f.container->notifier(activeBranchProvider)->setActiveBranch(QString());
    // Built once outside the loop, so every iteration creates an order with the same content;
    // range 1 selects the picked customer.
    const CreateOrderArgs args = benchOrder(f, state.range(0) == 1);
    for (auto _ : state) {
        // runTask waits for the creation to finish, so each iteration times one complete,
        // committed order.
        const QString id = runTask(f.orders().createOrder(args));
        benchmark::DoNotOptimize(id);
    }
    state.SetLabel(state.range(0) == 1 ? "picked customer" : "typed customer");
}

// The floor: the same rows, bound and stepped by hand.
struct RawWriter {
    sqlite3 *db = nullptr;
    // Prepared statements keyed by their SQL text, so each distinct statement is prepared once per
    // writer and reused every iteration.
    std::map<std::string, sqlite3_stmt *> cache;

    explicit RawWriter(const QString &path)
    {
        // A second connection to the application's file, used only from this thread.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Waits up to 5,000 ms for a lock held by the application's connection instead of failing
        // at once.
        sqlite3_busy_timeout(db, 5000);
    }
    ~RawWriter()
    {
        for (auto &[sql, st] : cache)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        // The first lookup of a text inserts a null entry, which the next line fills by preparing
        // it.
        auto &st = cache[sql];
        if (!st)
            sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        return st;
    }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    template <typename... Args>
    void run(const char *sql, const Args &...args)
    {
        sqlite3_stmt *st = prepare(sql);
        int i = 0;
        (bind(st, ++i, args), ...);
        // Steps until the statement stops yielding rows; the writes here yield none.
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        // Reset lets the cached statement run again. Every call rebinds all its parameters, so no
        // old binding is reused.
        sqlite3_reset(st);
    }
    // SQLITE_TRANSIENT makes sqlite copy the text, so temporaries such as "RAW-" + n may die right
    // after binding.
    static void bind(sqlite3_stmt *st, int i, const std::string &v) { sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }
    static void bind(sqlite3_stmt *st, int i, const char *v) { sqlite3_bind_text(st, i, v, -1, SQLITE_TRANSIENT); }
    static void bind(sqlite3_stmt *st, int i, sqlite3_int64 v) { sqlite3_bind_int64(st, i, v); }
    // Plain ints bind as 64-bit integers, like sqlite3_int64.
    static void bind(sqlite3_stmt *st, int i, int v) { sqlite3_bind_int64(st, i, v); }
    static void bind(sqlite3_stmt *st, int i, double v) { sqlite3_bind_double(st, i, v); }
};

void BM_CreateOrderRawFloor(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    // A query through the application first, so its database exists before the raw connection
    // opens the same path.
    runTask(f.container->read(databaseProvider)->customSelect(QStringLiteral("SELECT 1")));
    RawWriter w(qv::databasePath());
    const std::string business = kBusiness.toStdString();
    const std::string customer = f.customerId.toStdString();
    const std::string stock = f.stockId.toStdString();
    // One SQL text for every queue row, prepared once. Each order writes 11 of these rows: 3
    // items, 2 services, the add-on, the stock update, the movement, the payment, the customer and
    // the order.
    const char *queueSql = "INSERT INTO sync_queue (record_id, target_table, operation, payload) VALUES (?, ?, ?, ?)";
    const std::string payload = R"({"id":"x","businessId":"biz-0001","orderId":"o","category":"bedsheets","weight":2.5})";
    sqlite3_int64 n = 0;
    for (auto _ : state) {
        ++n;
        // Continues from the fixture's clock one second per order, as BM_CreateOrder's clock does.
        const sqlite3_int64 now = f.clockSeconds + n;
        // n grows each iteration, so every order id, and the ids derived from it, is new.
        const std::string order = "raw-order-" + std::to_string(n);
        // BEGIN and COMMIT wrap the whole order, so each iteration pays exactly one commit.
        w.exec("BEGIN");
        w.run("UPDATE customers SET last_order_date = ? WHERE id = ?", now, customer);
        w.run("INSERT INTO orders (id, business_id, branch_id, order_number, claim_number, customer_id, order_type, status, "
              "priority, total_amount, amount_paid, balance, payment_status, delivery_fee, estimated_completion_date, "
              "created_at, updated_at, created_by, sync_status, is_deleted) "
              "VALUES (?, ?, ?, ?, ?, ?, 'walkin', 'received', 'normal', 42500, 20000, 22500, 'partial', 0, ?, ?, ?, "
              "'owner-1', 'pending', 0)",
              order, business, f.branches.front().toStdString(), "RAW-" + std::to_string(n), "R" + std::to_string(n),
              customer, now + 86400, now, now);
        for (int i = 0; i < 3; ++i) {
            const std::string id = order + "-item-" + std::to_string(i);
            w.run("INSERT INTO order_items (id, business_id, order_id, category, weight, price_per_kg, subtotal, sync_status) "
                  "VALUES (?, ?, ?, 'bedsheets', 2.5, 4000, 10000, 'pending')",
                  id, business, order);
            w.run(queueSql, id, "order_items", "CREATE", payload);
        }
        for (int i = 0; i < 2; ++i) {
            const std::string id = order + "-service-" + std::to_string(i);
            w.run("INSERT INTO order_services (id, business_id, order_id, service_name, price, pricing_type, quantity, "
                  "subtotal, sync_status) VALUES (?, ?, ?, 'Wash & Fold', 6000, 'per_load', 1, 6000, 'pending')",
                  id, business, order);
            w.run(queueSql, id, "order_services", "CREATE", payload);
        }
        const std::string addOn = order + "-addon";
        w.run("INSERT INTO order_add_ons (id, business_id, order_id, product_name, quantity, unit_price, total_price, "
              "inventory_linked, inventory_item_id, sync_status) VALUES (?, ?, ?, 'Softener', 1, 1500, 1500, 1, ?, 'pending')",
              addOn, business, order, stock);
        w.run(queueSql, addOn, "order_add_ons", "CREATE", payload);
        // Draws the stock down by one, matching the add-on's quantity of one.
        w.run("UPDATE inventory_items SET current_qty = current_qty - 1, updated_at = ?, sync_status = 'pending' WHERE id = ?",
              now, stock);
        w.run(queueSql, stock, "inventory_items", "UPDATE", payload);
        const std::string movement = order + "-move";
        w.run("INSERT INTO inventory_movements (id, business_id, inventory_id, previous_qty, change_qty, new_qty, reason, "
              "employee_id, date, sync_status) VALUES (?, ?, ?, 10.0, -1.0, 9.0, 'Order RAW', 'owner-1', ?, 'pending')",
              movement, business, stock, now);
        w.run(queueSql, movement, "inventory_movements", "CREATE", payload);
        const std::string pay = order + "-pay";
        w.run("INSERT INTO payments (id, business_id, order_id, amount, method, payment_date, recorded_by, sync_status) "
              "VALUES (?, ?, ?, 20000, 'cash', ?, 'owner-1', 'pending')",
              pay, business, order, now);
        w.run(queueSql, pay, "payments", "CREATE", payload);
        w.run("INSERT INTO activity_logs (id, business_id, employee_id, action, related_record, related_id, date, "
              "sync_status) VALUES (?, ?, 'owner-1', 'Created order RAW', 'order', ?, ?, 'pending')",
              order + "-log", business, order, now);
        w.run(queueSql, customer, "customers", "CREATE", payload);
        w.run(queueSql, order, "orders", "CREATE", payload);
        w.exec("COMMIT");
    }
}

void BM_LoadOrders(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    // Range 1 measures one branch holding all 100,000 orders, range 0 one holding 25,000.
    const bool wholeFile = state.range(0) == 1;
    db::AppDatabase *db = f.container->read(databaseProvider);
    QString branch = f.branches.front();
    if (wholeFile) {
        // A copy of the file's orders all in one branch.
        runTask(db->customSelect(QStringLiteral("UPDATE orders SET branch_id = ?"), {f.branches.at(3)}));
        branch = f.branches.at(3);
    }
    db::OrderListRequest request;
    // The logged-in owner's business, set to kBusiness when the fixture seeded the user.
    request.businessId = f.container->read(authProvider).businessId;
    request.branchId = branch;
    size_t rows = 0;
    for (auto _ : state) {
        auto page = runTask(db->orderListPage(request));
        // Only the entry count of the last page is kept, for the rows counter.
        rows = page.value.entries.size();
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(wholeFile ? "one branch, all orders" : "one of four branches");
}

// The same select read into records on this thread: no hop, no holder.
void BM_LoadOrdersDirect(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    db::AppDatabase *db = f.container->read(databaseProvider);
    runTask(db->customSelect(QStringLiteral("SELECT 1")));
    // A separate connection on this thread, so no work is handed to the database's own thread.
    db::Connection conn(qv::databasePath());
    // The statement is built once; the loop only runs it.
    const db::Statement st = db::selectStatement(db::Order::shape(), branchQuery(db, f.branches.front()));
    size_t rows = 0;
    for (auto _ : state) {
        const auto read = db::selectRows<db::Order>(conn, st);
        rows = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["rows"] = double(rows);
}

// The same select stepped by hand, reading every column.
void BM_LoadOrdersRaw(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    db::AppDatabase *db = f.container->read(databaseProvider);
    runTask(db->customSelect(QStringLiteral("SELECT 1")));
    const db::Statement st = db::selectStatement(db::Order::shape(), branchQuery(db, f.branches.front()));
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(qv::databasePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(raw, st.sql.toUtf8().constData(), -1, &q, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        // Bound in branchQuery's order: not deleted (false as 0), business, branch.
        sqlite3_bind_int64(q, 1, 0);
        sqlite3_bind_text(q, 2, kBusiness.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 3, f.branches.front().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        // Every column of every row is read as text, with NULL read as an empty string.
        std::vector<std::string> cells;
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                const auto *t = sqlite3_column_text(q, c);
                cells.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
            }
        }
        sqlite3_reset(q);
        // Each row adds one cell per column, so dividing by 25 turns the cell count back into rows
        // when a row has 25 columns.
        rows = cells.size() / 25;
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(q);
    // The plan, so a missing or unused index shows in the output.
    std::string plan;
    sqlite3_prepare_v2(raw, ("EXPLAIN QUERY PLAN " + st.sql.toStdString()).c_str(), -1, &q, nullptr);
    // Column 3 of EXPLAIN QUERY PLAN is the plan step's detail text; the steps are joined with ";
    // ".
    while (sqlite3_step(q) == SQLITE_ROW)
        plan += std::string(plan.empty() ? "" : "; ") + reinterpret_cast<const char *>(sqlite3_column_text(q, 3));
    sqlite3_finalize(q);
    sqlite3_close(raw);
    state.SetLabel(plan);
    state.counters["rows"] = double(rows);
}

} // namespace

// Benchmarks run in this order. BM_LoadOrders comes last because its range-1 case moves every
// order into one branch.
BENCHMARK(BM_LoadOrdersDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOrdersRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateOrder)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateOrderRawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOrders)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return qv::bench::runBenchmarks<Fixture>(argc, argv);
}
