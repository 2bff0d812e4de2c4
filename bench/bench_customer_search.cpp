// The customer search over 100,000 customers. Three queries: a common name
// part, a phone part and the empty query (every customer of the business).
//
// BM_ScreenSearch times what a keystroke in the customers screen's search
// runs: the screen holds the business's customers as customerListProvider
// reads them and keeps those that customerMatchesSearch accepts, in order.
//
// BM_SearchTyped, BM_SearchRaw and BM_SearchDirect time the stored search
// (searchCustomers, customerSearchOf) through AppDatabase and through one
// raw prepared sqlite3 statement of the same shape (the floor), in the same
// run and on the same file, under the TZ setting the program makes at start.
//
// Shared machines are noisy: compare with e.g.
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "bench_support.h"
#include "core/customers/customer_rules.h"
#include "core/database/app_database.h"
#include "core/utils/data_paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace qv::db;

using qv::bench::runTask;

namespace {

constexpr int kCustomers = 100000;
const QString kBusiness = QStringLiteral("biz-0001");

// One database with the customers, made once for every benchmark of the run.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        static const char *first[] = {"Maria", "Jose", "Ana", "Mark", "Juan", "Liza", "Paolo", "Grace", "Ramon", "Tess",
                                      "Carlo", "Joy", "Miguel", "Rosa", "Dante", "Nina"};
        static const char *last[] = {"Santos", "Reyes", "Cruz", "Bautista", "Garcia", "Mendoza", "Torres", "Ramos",
                                     "Flores", "Villanueva", "Aquino", "Castillo", "Marquez", "Dela Cruz"};
        runTask(db->transaction([](Transaction &tx) {
            for (int i = 0; i < kCustomers; ++i) {
                auto c = CustomersCompanion::insert(i % 20 == 19 ? QStringLiteral("biz-other") : kBusiness,
                                                    QStringLiteral("%1 %2 %3").arg(QLatin1String(first[i % 16]),
                                                                                   QLatin1String(last[(i / 16) % 14]))
                                                        .arg(i));
                if (i % 7 != 0)
                    c.phone = QStringLiteral("09%1").arg(170000000 + i * 7, 9, 10, QLatin1Char('0'));
                if (i % 3 == 0)
                    c.address = QStringLiteral("%1 Rizal Street, Cebu City").arg(i % 400);
                // Dates spread over a year, as a shop's customers have them.
                const QDateTime created = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 311);
                c.createdAt = created;
                c.updatedAt = i % 5 == 0 ? created.addSecs(86400 + i) : created;
                if (i % 2 == 0)
                    c.lastOrderDate = created.addSecs(3600 * (i % 700));
                c.isDeleted = i % 50 == 0;
                tx.insert(c);
            }
            return 0;
        }));
        // One full read first, so no benchmark pays for the fresh file's pages.
        runTask(db->customSelect(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(name)) FROM customers")));
    }
    static Fixture &get()
    {
        static Fixture f;
        return f;
    }
};

const char *const kQueries[] = {"mar", "0917012", ""};

void BM_SearchTyped(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    size_t found = 0;
    for (auto _ : state) {
        const auto rows = runTask(f.db->searchCustomers(query, kBusiness));
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(found);
    state.SetLabel(query.isEmpty() ? "empty query" : query.toStdString());
}

// A keystroke of the customers screen's search: the list it holds, read once
// as customerListProvider reads it, filtered by the typed text.
void BM_ScreenSearch(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    const auto &t = f.db->customers();
    SelectOptions options;
    options.where = t.isDeleted.eq(false) && t.businessId.eq(kBusiness);
    options.orderBy.push_back(t.createdAt.desc());
    const std::vector<Customer> held = runTask(f.db->select<Customer>(options));
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    size_t found = 0;
    for (auto _ : state) {
        std::vector<Customer> shown;
        for (const Customer &customer : held) {
            if (qv::customerMatchesSearch(customer, query))
                shown.push_back(customer);
        }
        found = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["rows"] = double(found);
    state.SetLabel(query.isEmpty() ? "empty query" : query.toStdString());
}

// The same statement, stepped by hand and read into plain values.
struct RawCustomer {
    std::string id, businessId, name, phone, address, notes;
    sqlite3_int64 createdAt, updatedAt, lastOrderDate;
    std::string syncStatus;
    bool isDeleted;
};

std::string text(sqlite3_stmt *st, int c)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, c))) : std::string();
}

// The statement of searchCustomers, built as it builds it.
Statement searchStatement(Fixture &f, const QString &query)
{
    return selectStatement(Customer::shape(), customerSearchOf(f.db->customers(), query, kBusiness));
}

void BM_SearchRaw(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    runTask(f.db->customSelect(QStringLiteral("SELECT 1"))); // the file exists and is complete
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qv::databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const Statement statement = searchStatement(f, QString::fromLatin1(kQueries[state.range(0)]));
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, statement.sql.toUtf8().constData(), -1, &st, nullptr);
    std::vector<std::string> texts; // kept alive while bound
    for (const SqlValue &v : statement.params)
        texts.push_back(std::holds_alternative<QString>(v) ? std::get<QString>(v).toStdString() : std::string());
    size_t found = 0;
    for (auto _ : state) {
        std::vector<RawCustomer> rows;
        for (size_t i = 0; i < statement.params.size(); ++i) {
            if (const auto *n = std::get_if<qint64>(&statement.params[i]))
                sqlite3_bind_int64(st, int(i) + 1, *n);
            else
                sqlite3_bind_text(st, int(i) + 1, texts[i].c_str(), int(texts[i].size()), SQLITE_STATIC);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.push_back(RawCustomer{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                       sqlite3_column_int64(st, 6), sqlite3_column_int64(st, 7), sqlite3_column_int64(st, 8),
                                       text(st, 9), sqlite3_column_int64(st, 10) != 0});
        }
        sqlite3_reset(st);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = double(found);
    state.SetLabel(kQueries[state.range(0)][0] ? kQueries[state.range(0)] : "empty query");
}

// The typed reading alone, on this thread: no hop to the database thread.
void BM_SearchDirect(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    runTask(f.db->customSelect(QStringLiteral("SELECT 1")));
    Connection conn(qv::databasePath());
    const Statement st = searchStatement(f, QString::fromLatin1(kQueries[state.range(0)]));
    size_t found = 0;
    for (auto _ : state) {
        const auto rows = selectRows<Customer>(conn, st);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(found);
}

} // namespace

BENCHMARK(BM_ScreenSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SearchDirect)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SearchRaw)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SearchTyped)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
