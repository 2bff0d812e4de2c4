// Inserting 10,000 users in one transaction: through the typed layer, and
// through one raw prepared sqlite3 statement (the floor), in the same run.
#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

// This row count is both the rows inserted per iteration and the per-iteration count given to
// SetItemsProcessed.
constexpr int kRows = 10000;

void BM_TypedInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    // The variable is set before openConnection, so the typed database lands in this run's
    // temporary directory.
    qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
    AppDatabase db(openConnection());
    int round = 0;
    for (auto _ : state) {
        // The table is emptied outside the timing, so every timed pass inserts into an empty
        // table.
        state.PauseTiming();
        runTask(db.customSelect(QStringLiteral("DELETE FROM users")));
        state.ResumeTiming();
        ++round;
        const int inserted = runTask(db.transaction([round](Transaction &tx) {
            for (int i = 0; i < kRows; ++i) {
                auto c = UsersCompanion::insert(QStringLiteral("User %1").arg(i), QStringLiteral("u%1-%2@shop.ph").arg(round).arg(i),
                                                QStringLiteral("staff"));
                c.businessId = QStringLiteral("biz1");
                tx.insert(c);
            }
            return kRows;
        }));
        benchmark::DoNotOptimize(inserted);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    Connection conn(dir.filePath(QStringLiteral("raw.sqlite")));
    // The table is created from the typed layer's own shape, so both benchmarks insert into the
    // same columns.
    conn.exec(User::shape().createStatement());
    sqlite3 *db = conn.handle();
    sqlite3_stmt *st = nullptr;
    // The statement is prepared once, outside the loop, so only binding, stepping and resetting
    // are timed.
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"users\" (\"id\", \"business_id\", \"full_name\", \"email\", \"role\") VALUES (?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM users", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        ++round;
        // One BEGIN and one COMMIT wrap all 10,000 rows, as the typed path does with its single
        // transaction.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray id = qv::Ids::uuidV4().toUtf8();
            const QByteArray name = QStringLiteral("User %1").arg(i).toUtf8();
            const QByteArray email = QStringLiteral("u%1-%2@shop.ph").arg(round).arg(i).toUtf8();
            // SQLITE_TRANSIENT is used because these byte arrays die at the end of each loop pass.
            // The literals can be SQLITE_STATIC because they live for the whole program.
            sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "biz1", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, email.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, "staff", -1, SQLITE_STATIC);
            sqlite3_step(st);
            // Resetting lets the same prepared statement run again for the next row, whose binds
            // replace these.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_TypedInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
