// The active services of one branch out of 2,000 services: through
// AppDatabase::getActiveServices (worker thread, typed rows), and through one
// raw prepared sqlite3 statement of the same shape building the same records
// (the floor), in the same run and on the same file. A third run shows the
// typed layer on this thread, to tell its cost from the thread hand-off.
#include "bench_support.h"
#include "core/database/app_database.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

constexpr int kServices = 2000;
constexpr int kBranches = 10;

// One database for both benchmarks: 2,000 services of two businesses, spread
// over ten branches and "every branch", one in seven inactive.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        runTask(db->transaction([](Transaction &tx) {
            for (int i = 0; i < kServices; ++i) {
                auto s = ShopServicesCompanion::insert(i % 10 == 9 ? QStringLiteral("biz2") : QStringLiteral("biz1"),
                                                       QStringLiteral("Service %1").arg(i));
                const int branch = i % (kBranches + 1);
                if (branch > 0)
                    s.branchId = QStringLiteral("br%1").arg(branch);
                s.price = 5000 + i;
                s.pricingType = QStringLiteral("per_load");
                s.minWeight = 3.5;
                s.isActive = i % 7 != 0;
                tx.insert(s);
            }
            return 0;
        }));
    }
    QString path() const { return dir.filePath(QStringLiteral("quorvane.sqlite")); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QString text(sqlite3_stmt *st, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
}
std::optional<QString> optionalText(sqlite3_stmt *st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return std::nullopt;
    return text(st, col);
}

void BM_RawActiveServices(benchmark::State &state)
{
    Connection conn(fixture().path());
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn.handle(),
                       "SELECT * FROM shop_services WHERE is_active = 1 AND business_id = ? "
                       "AND (branch_id IS NULL OR branch_id = ?) ORDER BY rowid",
                       -1, &st, nullptr);
    size_t found = 0;
    // Kept across iterations so the floor pays for no heap growth.
    std::vector<ShopService> rows;
    for (auto _ : state) {
        rows.clear();
        sqlite3_bind_text(st, 1, "biz1", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "br3", -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.push_back(ShopService{.id = text(st, 0),
                                       .businessId = text(st, 1),
                                       .branchId = optionalText(st, 2),
                                       .name = text(st, 3),
                                       .price = sqlite3_column_int64(st, 4),
                                       .pricingType = text(st, 5),
                                       .minCharge = sqlite3_column_int64(st, 6),
                                       .minWeight = sqlite3_column_double(st, 7),
                                       .estimatedDuration = optionalText(st, 8),
                                       .isActive = sqlite3_column_int64(st, 9) != 0,
                                       .category = optionalText(st, 10),
                                       .syncStatus = text(st, 11)});
        }
        sqlite3_reset(st);
        found = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(found);
}

// The typed layer without the thread hand-off: the same statement built from
// the descriptor, run on a connection of this thread and mapped to records.
void BM_TypedSameThread(benchmark::State &state)
{
    Connection conn(fixture().path());
    const auto &t = fixture().db->shopServices();
    size_t found = 0;
    for (auto _ : state) {
        SelectOptions options;
        options.where = t.isActive.eq(true) && t.businessId.eq(QStringLiteral("biz1"))
            && (t.branchId.isNull() || t.branchId.eq(QStringLiteral("br3")));
        options.orderBy.push_back(OrderTerm{QStringLiteral("rowid ASC")});
        const auto rows = readRows<ShopService>(conn.run(selectStatement(ShopService::shape(), options)));
        found = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(found);
}

void BM_TypedActiveServices(benchmark::State &state)
{
    AppDatabase &db = *fixture().db;
    size_t found = 0;
    for (auto _ : state) {
        auto rows = runTask(db.getActiveServices(QStringLiteral("biz1"), QStringLiteral("br3")));
        found = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(found);
}

} // namespace

BENCHMARK(BM_RawActiveServices)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TypedSameThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TypedActiveServices)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
