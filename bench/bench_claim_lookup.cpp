// The scan lookup of a claim code with 100,000 orders in the file: the order
// query alone (id, number or claim code, ignoring letter case) and the whole
// lookup the scan button runs (the customer-name pass over the business's
// 2,000 customers first, then the order query). Codes are scanned in lower
// case while stored in upper case, so the case-blind comparison is paid.
//
// Shared machines are noisy: compare with e.g.
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "bench_support.h"
#include "core/database/app_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv::db;

using qv::bench::runTask;

namespace {

constexpr int kOrders = 100000;
constexpr int kCustomers = 2000;
const QString kBusiness = QStringLiteral("biz-0001");

// An 8-character code of the letters and digits of a claim stub; a
// scrambled bijection of i, so every order gets its own.
QString claimCode(int i)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    quint32 x = quint32(i) * 2654435761u;
    QString code = QStringLiteral("C");
    for (int k = 0; k < 7; ++k) {
        code += QLatin1Char(alphabet[x % 32]);
        x /= 32;
    }
    return code;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QStringList customerIds;

    Fixture()
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<AppDatabase>(openConnection());
        QStringList *ids = &customerIds;
        runTask(db->transaction([ids](Transaction &tx) {
            for (int i = 0; i < kCustomers; ++i) {
                auto c = CustomersCompanion::insert(kBusiness, QStringLiteral("Customer %1 Santos").arg(i));
                const QString id = QStringLiteral("cust-%1").arg(i);
                c.id = id;
                ids->append(id);
                tx.insert(c);
            }
            for (int i = 0; i < kOrders; ++i) {
                OrdersCompanion o;
                o.id = QStringLiteral("order-%1").arg(i);
                o.businessId = i % 10 == 9 ? QStringLiteral("biz-other") : kBusiness;
                o.branchId = QStringLiteral("br%1").arg(i % 3);
                o.orderNumber = QStringLiteral("QV-BR%1-20260101-%2").arg(i % 3).arg(i, 6, 10, QLatin1Char('0'));
                o.claimNumber = claimCode(i);
                o.customerId = (*ids)[i % kCustomers];
                o.status = i % 4 == 0 ? QStringLiteral("completed") : QStringLiteral("washing");
                o.createdAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 97);
                o.createdBy = QStringLiteral("user-1");
                tx.insert(o);
            }
            return 0;
        }));
        // A first statement so opening the file is not measured.
        runTask(db->findOrderByCode(QStringLiteral("warm-up"), kBusiness));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FindOrderByClaimCode(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        const int n = (i++ * 7919) % kOrders / 10 * 10; // an order of the business
        const auto row = runTask(f.db->findOrderByCode(claimCode(n).toLower(), kBusiness));
        if (!row)
            state.SkipWithError("claim code not found");
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_FindOrderByClaimCode)->Unit(benchmark::kMillisecond);

void BM_ScanLookupOfAClaimCode(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        const int n = (i++ * 7919) % kOrders / 10 * 10;
        const auto found = runTask(f.db->lookupScannedCode(cleanScannedText(claimCode(n).toLower() + "\n"), kBusiness));
        if (!found.order || found.customer)
            state.SkipWithError("claim code not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ScanLookupOfAClaimCode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qv::bench::useProgramSettings();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
