// The stand-in's store under the loads that once blocked it for everyone:
// an in.() filter listing every id of a large table (it cost rows x list),
// and one tenant's one-row insert beside another tenant's large table (it
// copied and re-indexed the whole table). Both should grow with the rows
// once, not with their product, and the insert should not grow at all.
#include "devbackend/dev_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using json = nlohmann::ordered_json;
using qv::devbackend::Actor;
using qv::devbackend::DevStore;
using qv::devbackend::Query;

namespace {

const QString kOwnerA = QStringLiteral("owner-a");
const QString kOwnerB = QStringLiteral("owner-b");

// A store with two businesses; business A holds `rows` orders.
std::unique_ptr<DevStore> storeWith(int rows)
{
    auto store = std::make_unique<DevStore>();  // with the hosted cap of 1000 rows an answer
    Actor service;
    service.service = true;
    store->insert(*store->table(QStringLiteral("businesses")),
                  json::array({{{"id", kOwnerA.toStdString()}}, {{"id", kOwnerB.toStdString()}}}), Query{}, service,
                  false, false);
    json orders = json::array();
    for (int i = 0; i < rows; ++i)
        orders.push_back({{"id", "order-" + std::to_string(i)}, {"business_id", kOwnerA.toStdString()}, {"total_amount", i}});
    store->insert(*store->table(QStringLiteral("orders")), orders, Query{}, service, false, false);
    return store;
}

Actor owner(const QString &id)
{
    Actor actor;
    actor.userId = id;
    return actor;
}

void BM_InFilterListingEveryRow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const auto store = storeWith(rows);
    const auto &orders = *store->table(QStringLiteral("orders"));
    QString list = QStringLiteral("in.(");
    for (int i = 0; i < rows; ++i)
        list += (i ? QStringLiteral(",order-") : QStringLiteral("order-")) + QString::number(i);
    list += QLatin1Char(')');
    const Actor actor = owner(kOwnerA);
    for (auto _ : state) {
        const Query query = store->parseQuery(orders, {{QStringLiteral("id"), list}}, false);
        const auto found = store->select(orders, query, actor);
        if (int(found.size()) != std::min(rows, store->maxRows()))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(found.data());
    }
    state.SetComplexityN(rows);
}

void BM_OneRowInsertBesideALargeTable(benchmark::State &state)
{
    const auto store = storeWith(int(state.range(0)));
    const auto &orders = *store->table(QStringLiteral("orders"));
    const Actor actor = owner(kOwnerB);
    qint64 n = 0;
    for (auto _ : state) {
        const json row{{"id", "b-" + std::to_string(n++)}, {"business_id", kOwnerB.toStdString()}, {"total_amount", 1}};
        benchmark::DoNotOptimize(store->insert(orders, row, Query{}, actor, false, false));
    }
    state.SetComplexityN(state.range(0));
}

void BM_OneRowUpdateBesideALargeTable(benchmark::State &state)
{
    const auto store = storeWith(int(state.range(0)));
    const auto &orders = *store->table(QStringLiteral("orders"));
    Actor service;
    service.service = true;
    store->insert(orders, json{{"id", "b-1"}, {"business_id", kOwnerB.toStdString()}}, Query{}, service, false, false);
    const Actor actor = owner(kOwnerB);
    const Query query = store->parseQuery(orders, {{QStringLiteral("id"), QStringLiteral("eq.b-1")}}, true);
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store->update(orders, json{{"total_amount", ++total}}, query, actor));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_InFilterListingEveryRow)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OneRowInsertBesideALargeTable)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_OneRowUpdateBesideALargeTable)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
