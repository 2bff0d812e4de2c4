// One branch's day of orders out of 100,000 orders (two businesses, five
// branches each, a year of orders): the same statement stepped raw with the
// orders index and with the index ruled out (a scan, as files had before the
// index), and through AppDatabase into typed rows.
#include "bench_support.h"
#include "core/database/app_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

constexpr int kOrders = 100000;
constexpr int kBranches = 5;
const QDateTime kFirstDay(QDate(2025, 1, 1), QTime(0, 0));
// The day read: one branch of the first business.
const QDate kDay(2025, 6, 18);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        runTask(db->transaction([](Transaction &tx) {
            for (int i = 0; i < kOrders; ++i) {
                OrdersCompanion o;
                o.businessId = i % 2 ? QStringLiteral("biz2") : QStringLiteral("biz1");
                o.branchId = QStringLiteral("br%1").arg((i / 2) % kBranches);
                o.orderNumber = QStringLiteral("QV-%1").arg(i);
                o.claimNumber = QStringLiteral("C%1").arg(i);
                o.customerId = QStringLiteral("cust%1").arg(i % 3000);
                o.createdBy = QStringLiteral("u1");
                o.totalAmount = 15000 + i % 500;
                // Spread evenly over 365 days, opening hours 8:00 to 20:00.
                const qint64 day = qint64(i) * 365 / kOrders;
                const qint64 second = 8 * 3600 + (qint64(i) * 7919) % (12 * 3600);
                const QDateTime at = kFirstDay.addDays(day).addSecs(second);
                o.createdAt = at;
                o.updatedAt = at;
                tx.insert(o);
            }
            return 0;
        }));
        runTask(db->customSelect(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(order_number)) FROM orders")));
    }
    QString path() const { return dir.filePath(QStringLiteral("quorvane.sqlite")); }
    static Fixture &get()
    {
        static Fixture f;
        return f;
    }
};

SelectOptions dayOf(const OrdersTable &t)
{
    const QDateTime from(kDay, QTime(0, 0));
    SelectOptions options;
    options.where = t.businessId.eq(QStringLiteral("biz1")) && t.branchId.eq(QStringLiteral("br3"))
        && t.createdAt.ge(from) && t.createdAt.lt(from.addDays(1));
    options.orderBy.push_back(t.createdAt.asc());
    return options;
}

// Steps the statement of dayOf() raw, reading a few columns of each row.
void stepRaw(benchmark::State &state, bool scan)
{
    Fixture &f = Fixture::get();
    Statement statement = selectStatement(Order::shape(), dayOf(f.db->orders()));
    if (scan)
        statement.sql.replace(QStringLiteral("FROM \"orders\""), QStringLiteral("FROM \"orders\" NOT INDEXED"));
    Connection conn(f.path());
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        conn.forEachRow(statement, [&](const RowCursor &cursor) {
            benchmark::DoNotOptimize(cursor.value(0));
            ++found;
        });
    }
    state.counters["rows"] = double(found);
}

void BM_DayOrdersScan(benchmark::State &state) { stepRaw(state, true); }
void BM_DayOrdersIndexed(benchmark::State &state) { stepRaw(state, false); }

void BM_DayOrdersTyped(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    size_t found = 0;
    for (auto _ : state) {
        auto rows = runTask(f.db->select<Order>(dayOf(f.db->orders())));
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(found);
}

} // namespace

BENCHMARK(BM_DayOrdersScan)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DayOrdersIndexed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DayOrdersTyped)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    Fixture::get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
