// A full pull of 20,000 orders from the in-process stand-in (1,000 rows per
// answer, keyset pages) through SyncEngine, against the floor: the same
// pages fetched with a bare QNetworkAccessManager and written with one raw
// prepared sqlite3 statement into a bare table, each page in one
// transaction (BM_BareTablePull). Same run, same stand-in. Both report, as
// over_fetch_ms, their time above fetching and parsing the same pages alone
// (BM_FetchOnly), which on one machine is mostly the stand-in's work.
// BM_EngineRepull is the same pull into a file that holds every row already:
// the full pull that follows every reconnect.
//
// The engine's own work apart from the fetch, /0 into an empty file, /1 into
// a file that holds every row already (a re-pull): BM_EngineStore stores the
// same pages, fetched and parsed once beforehand, as the engine's pull does
// with each page (converted, then written on the database thread into the
// program's file with its indexes and search triggers). Two floors, by name:
// BM_BareTableStore writes the pages with one raw prepared insert (insert or
// replace) per row into a bare orders table, no index; BM_ProgramFileStore
// makes the same raw inserts into the program's own file (its indexes, the
// search index filled per page), the least any store into that file costs
// (its x_bare_table is what the file's indexes alone cost). BM_EngineStore
// reports its time over each floor of the same fill: x_bare_table and
// x_program_file (the engine's own work, held to 3 or less).
//
// Shared machines are noisy: compare with e.g.
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench_support.h"
#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/sync/connectivity.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_local.h"
#include "devbackend/dev_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QCoro/QCoroNetworkReply>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

using json = nlohmann::ordered_json;
using qv::bench::runTask;

namespace {

constexpr int kOrders = 20000;

std::unique_ptr<qv::db::AppDatabase> databaseAt(const QString &path)
{
    return std::make_unique<qv::db::AppDatabase>(std::make_unique<qv::db::DatabaseWorker>([path]() {
        auto connection = std::make_unique<qv::db::Connection>(path);
        qv::db::runMigration(*connection, qv::db::Migration::standard());
        return connection;
    }));
}

// What the stores of one pull did, for counters.
struct ApplyTotals {
    int written = 0;
    int unchanged = 0;
    void add(const qv::sync::ApplyResult &result)
    {
        written += result.stored;
        unchanged += result.unchanged;
    }
    void report(benchmark::State &state) const
    {
        state.counters["rows_written"] = written;
        state.counters["rows_unchanged"] = unchanged;
    }
};

// The stand-in with one business of 20,000 orders and a signed-in client.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<qv::devbackend::DevBackend> server;
    std::unique_ptr<qv::backend::SupabaseClient> client;
    QString businessId;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        server = std::make_unique<qv::devbackend::DevBackend>(qv::devbackend::DevBackend::Options{});
        if (!server->start())
            qFatal("the stand-in did not start");
        businessId = server->createUser(QStringLiteral("owner@example.com"), QStringLiteral("secret123"));
        server->seedRows(QStringLiteral("businesses"),
                         json{{"id", businessId.toStdString()}, {"business_id", "SHOP01"}, {"name", "Shop"},
                              {"email", "owner@example.com"}});
        json rows = json::array();
        for (int i = 0; i < kOrders; ++i) {
            const std::string n = std::to_string(i);
            rows.push_back(json{{"id", QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString()},
                                {"business_id", businessId.toStdString()},
                                {"branch_id", "branch-1"},
                                {"order_number", "QV-SHOP-" + n},
                                {"claim_number", "CL" + n},
                                {"customer_id", "customer-" + std::to_string(i % 900)},
                                {"order_type", i % 5 == 0 ? "delivery" : "walkin"},
                                {"status", "received"},
                                {"priority", "normal"},
                                {"total_amount", 15000 + i},
                                {"amount_paid", 5000},
                                {"balance", 10000 + i},
                                {"payment_status", "partial"},
                                {"delivery_address", i % 5 == 0 ? json("12 Rizal Street") : json(nullptr)},
                                {"delivery_fee", 0},
                                {"estimated_completion_date", 1700100000000LL + i * 1000LL},
                                {"created_at", 1700000000000LL + i * 1000LL},
                                {"updated_at", 1700000000000LL + i * 1000LL},
                                {"release_date", nullptr},
                                {"created_by", businessId.toStdString()},
                                {"created_device_id", nullptr},
                                {"special_instructions", "Fold neatly"},
                                {"condition_notes", nullptr},
                                {"sync_status", nullptr},
                                {"is_deleted", false}});
        }
        server->seedRows(QStringLiteral("orders"), rows);

        qv::backend::BackendConfig config;
        config.baseUrl = server->baseUrl();
        config.anonKey = server->anonKey();
        config.persistSession = false;
        client = std::make_unique<qv::backend::SupabaseClient>(config);
        runTask(client->auth().signInWithPassword(QStringLiteral("owner@example.com"), QStringLiteral("secret123")));
    }
};

// Made at the first benchmark; main() ends it before the application.
std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

double fetchBaselineMs();
void reportOverFetch(benchmark::State &state, double timedMs);

// A pull through the engine into a file made anew; with `full`, one that a
// pull (untimed) filled with every row before.
void enginePull(benchmark::State &state, bool full)
{
    Fixture &f = fixture();
    fetchBaselineMs();
    int round = 0;
    double timedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = databaseAt(f.dir.filePath(QStringLiteral("engine-%1-%2.sqlite").arg(full).arg(round++)));
        runTask(database->customSelect(QStringLiteral("SELECT 1")));  // opened before timing
        qv::SyncEngine engine(database.get(), f.client.get(), std::make_unique<qv::sync::ManualConnectivity>());
        if (full)
            runTask(engine.pullCloudChanges(f.businessId));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        runTask(engine.pullCloudChanges(f.businessId));
        timedMs += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        const auto count = runTask(database->customSelect(QStringLiteral("SELECT COUNT(*) FROM orders")));
        if (qv::db::readInteger(count.rows.front().front()) != kOrders)
            state.SkipWithError("the pull did not store every order");
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
    reportOverFetch(state, timedMs);
}

void BM_EnginePull(benchmark::State &state)
{
    enginePull(state, false);
}

// The full pull after a reconnect: every row is in the file already.
void BM_EngineRepull(benchmark::State &state)
{
    enginePull(state, true);
}

// The keyset pages of the business's orders, each parsed and handed to
// `onPage` (nothing is done with it when there is none). Returns the rows.
QCoro::Task<int> fetchPages(QNetworkAccessManager *network, Fixture *f, std::function<void(const json &)> onPage)
{
    const QByteArray token = f->client->auth().currentSession()->accessToken.toUtf8();
    int fetched = 0;
    QString after;
    for (;;) {
        QUrl url = f->client->endpoint(QStringLiteral("/rest/v1/orders"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
        query.addQueryItem(QStringLiteral("business_id"), QStringLiteral("eq.") + f->businessId);
        if (!after.isEmpty())
            query.addQueryItem(QStringLiteral("id"), QStringLiteral("gt.") + after);
        query.addQueryItem(QStringLiteral("order"), QStringLiteral("id.asc"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1000"));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("apikey", f->client->config().anonKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = network->get(request);
        co_await reply;
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        const json rows = json::parse(body.constData(), body.constData() + body.size());
        if (rows.empty())
            break;
        if (onPage)
            onPage(rows);
        fetched += int(rows.size());
        after = QString::fromStdString(rows.back()["id"].get<std::string>());
    }
    co_return fetched;
}

// The floor's table: a bare orders table in a file of its own, stored into
// with one raw prepared insert per row and one transaction per page. With
// `programFile`, the table is the program's own, in its file made as the
// program makes it (every index, the search index filled once per page as
// the engine does): what the same raw inserts cost against what is stored.
class FloorTable {
public:
    explicit FloorTable(const QString &path, bool programFile = false)
    {
        const auto &columns = qv::db::Order::shape().columns;
        QStringList names, marks;
        for (const auto &column : columns) {
            names << column.quoted();
            marks << QStringLiteral("?");
            _keys.push_back(column.sqlName.toStdString());
            _dateTimes.push_back(column.kind == qv::db::Kind::DateTime);
        }
        if (programFile) {
            _program = std::make_unique<qv::db::Connection>(path);
            qv::db::runMigration(*_program, qv::db::Migration::standard());
            _db = _program->handle();
            _program->setTriggersEnabled(false);
        } else {
            sqlite3_open(path.toUtf8().constData(), &_db);
            sqlite3_exec(_db, qv::db::Order::shape().createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        _sql = QStringLiteral("INSERT OR REPLACE INTO orders (%1) VALUES (%2)")
                   .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                   .toUtf8();
    }
    ~FloorTable()
    {
        sqlite3_finalize(_insert);
        sqlite3_finalize(_search);
        if (!_program)
            sqlite3_close(_db);
    }
    FloorTable(const FloorTable &) = delete;
    FloorTable &operator=(const FloorTable &) = delete;

    void prepare()
    {
        sqlite3_prepare_v2(_db, _sql.constData(), -1, &_insert, nullptr);
        if (_program)
            sqlite3_prepare_v2(_db,
                               "INSERT INTO orders_search (rowid, order_number, claim_number) "
                               "SELECT rowid, order_number, claim_number FROM orders WHERE rowid >= ?",
                               -1, &_search, nullptr);
    }

    void storePage(const json &rows)
    {
        sqlite3_exec(_db, "BEGIN", nullptr, nullptr, nullptr);
        const sqlite3_int64 firstRow = sqlite3_last_insert_rowid(_db) + 1;
        for (const json &row : rows) {
            for (size_t c = 0; c < _keys.size(); ++c) {
                const int index = int(c) + 1;
                const json &v = row[_keys[c]];
                if (v.is_null())
                    sqlite3_bind_null(_insert, index);
                else if (v.is_boolean())
                    sqlite3_bind_int64(_insert, index, v.get<bool>() ? 1 : 0);
                else if (v.is_number_integer())
                    sqlite3_bind_int64(_insert, index, _dateTimes[c] ? v.get<qint64>() / 1000 : v.get<qint64>());
                else if (v.is_number())
                    sqlite3_bind_double(_insert, index, v.get<double>());
                else {
                    const std::string &text = v.get_ref<const std::string &>();
                    sqlite3_bind_text(_insert, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(_insert);
            sqlite3_reset(_insert);
        }
        if (_search) {
            sqlite3_bind_int64(_search, 1, firstRow);
            sqlite3_step(_search);
            sqlite3_reset(_search);
        }
        sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    std::unique_ptr<qv::db::Connection> _program;
    sqlite3 *_db = nullptr;
    sqlite3_stmt *_insert = nullptr;
    sqlite3_stmt *_search = nullptr;
    QByteArray _sql;
    std::vector<std::string> _keys;
    std::vector<bool> _dateTimes;
};

// The floor: the same keyset pages, stored into a FloorTable as they come.
QCoro::Task<int> floorPull(QNetworkAccessManager *network, QString path, Fixture *f)
{
    FloorTable table(path);
    table.prepare();
    auto fetch = fetchPages(network, f, [&table](const json &rows) { table.storePage(rows); });
    co_return co_await fetch;
}

// The fetch alone (pages fetched and parsed, nothing stored): what every
// pull pays to the stand-in, whose own work on this machine is most of it.
// Taken once, the median of five, for the figures over it.
double fetchBaselineMs()
{
    static const double baseline = [] {
        QNetworkAccessManager network;
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            runTask(fetchPages(&network, &fixture(), {}));
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return baseline;
}

// The time of a pull above the fetch alone, per iteration, as a counter.
void reportOverFetch(benchmark::State &state, double timedMs)
{
    const double perRun = timedMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["fetch_ms"] = fetchBaselineMs();
    state.counters["over_fetch_ms"] = perRun - fetchBaselineMs();
}

void BM_FetchOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    QNetworkAccessManager network;
    for (auto _ : state) {
        const int fetched = runTask(fetchPages(&network, &f, {}));
        if (fetched != kOrders)
            state.SkipWithError("the fetch did not read every order");
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}

void BM_BareTablePull(benchmark::State &state)
{
    Fixture &f = fixture();
    fetchBaselineMs();
    QNetworkAccessManager network;
    int round = 0;
    double timedMs = 0;
    for (auto _ : state) {
        const QString path = f.dir.filePath(QStringLiteral("floor-%1.sqlite").arg(round++));
        QElapsedTimer timer;
        timer.start();
        const int stored = runTask(floorPull(&network, path, &f));
        timedMs += double(timer.nsecsElapsed()) / 1e6;
        if (stored != kOrders)
            state.SkipWithError("the floor did not store every order");
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
    reportOverFetch(state, timedMs);
}

// The engine's own work, apart from the fetch: the same pages, fetched and
// parsed once beforehand, stored page by page, each page awaited before the
// next as a pull does.
const std::vector<json> &fetchedPages()
{
    static const std::vector<json> pages = [] {
        std::vector<json> all;
        QNetworkAccessManager network;
        runTask(fetchPages(&network, &fixture(), [&all](const json &page) { all.push_back(page); }));
        return all;
    }();
    return pages;
}

// The floor's own work: the fetched pages stored into a FloorTable in a
// file made anew; with `full`, one that holds them already (stored before,
// untimed). Returns the milliseconds.
double floorStoreMs(const QString &path, bool programFile, bool full)
{
    FloorTable table(path, programFile);
    table.prepare();
    if (full) {
        for (const json &rows : fetchedPages())
            table.storePage(rows);
    }
    QElapsedTimer timer;
    timer.start();
    for (const json &rows : fetchedPages())
        table.storePage(rows);
    return double(timer.nsecsElapsed()) / 1e6;
}

// A floor's own work, the median of five, for the ratios.
double floorStoreBaselineMs(bool programFile, bool full)
{
    static std::map<std::pair<bool, bool>, double> baselines;
    const auto key = std::make_pair(programFile, full);
    const auto found = baselines.find(key);
    if (found != baselines.end())
        return found->second;
    QTemporaryDir dir;
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(floorStoreMs(dir.filePath(QStringLiteral("floor-store-%1.sqlite").arg(i)), programFile, full));
    std::sort(runs.begin(), runs.end());
    return baselines[key] = runs[runs.size() / 2];
}

// A floor: the fetched pages stored with raw inserts, into a bare table or
// the program's file (`programFile`), empty or full (range 0 / 1).
void floorStore(benchmark::State &state, bool programFile)
{
    fetchedPages();
    const bool full = state.range(0) == 1;
    QTemporaryDir dir;
    int round = 0;
    double timedMs = 0;
    for (auto _ : state) {
        const double ms = floorStoreMs(dir.filePath(QStringLiteral("floor-%1.sqlite").arg(round++)), programFile, full);
        timedMs += ms;
        state.SetIterationTime(ms / 1e3);
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
    if (programFile)
        state.counters["x_bare_table"] = timedMs / double(std::max<benchmark::IterationCount>(1, state.iterations()))
            / floorStoreBaselineMs(false, full);
    state.SetLabel(full ? "into a full file" : "into an empty file");
}

void BM_BareTableStore(benchmark::State &state)
{
    floorStore(state, false);
}

// The same raw inserts into the program's file: what its indexes and search
// index cost on their own, whoever stores the rows.
void BM_ProgramFileStore(benchmark::State &state)
{
    floorStore(state, true);
}

// What the engine does with each page of a pull (SyncEngine::pullTable):
// converted and stored on the database thread, into the program's file with
// its indexes and triggers; /1 into a file that holds every row already.
void BM_EngineStore(benchmark::State &state)
{
    const std::vector<json> &pages = fetchedPages();
    const bool full = state.range(0) == 1;
    QTemporaryDir dir;
    int round = 0;
    double timedMs = 0;
    const QDateTime now = QDateTime::currentDateTime();
    ApplyTotals totals;
    for (auto _ : state) {
        auto database = databaseAt(dir.filePath(QStringLiteral("engine-store-%1.sqlite").arg(round++)));
        runTask(database->customSelect(QStringLiteral("SELECT 1")));  // opened before timing
        if (full) {
            std::vector<json> first = pages;
            for (json &page : first)
                runTask(qv::sync::storePulledRows(*database, QStringLiteral("orders"), std::move(page), now));
        }
        std::vector<json> copies = pages; // a pull hands each page over
        totals = {};
        QElapsedTimer timer;
        timer.start();
        for (json &page : copies)
            totals.add(runTask(qv::sync::storePulledRows(*database, QStringLiteral("orders"), std::move(page), now)));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        timedMs += ms;
        state.SetIterationTime(ms / 1e3);
        const auto count = runTask(database->customSelect(QStringLiteral("SELECT COUNT(*) FROM orders")));
        if (qv::db::readInteger(count.rows.front().front()) != kOrders)
            state.SkipWithError("the store did not keep every order");
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
    const double perRun = timedMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["bare_table_ms"] = floorStoreBaselineMs(false, full);
    state.counters["program_file_ms"] = floorStoreBaselineMs(true, full);
    state.counters["x_bare_table"] = perRun / floorStoreBaselineMs(false, full);
    state.counters["x_program_file"] = perRun / floorStoreBaselineMs(true, full);
    totals.report(state);
    state.SetLabel(full ? "into a full file" : "into an empty file");
}

BENCHMARK(BM_FetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTablePull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnginePull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineRepull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTableStore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ProgramFileStore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EngineStore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // As the program does: local dates are read without re-checking the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return 0;
}
