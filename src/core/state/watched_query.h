#pragma once

// The one way a holder reads rows and stays current: it re-runs when a table
// its query reads is written. The tables come from the compiled query (joins
// and subqueries included), never from a list typed next to it.
//
//   const state::FutureProvider<std::vector<db::Branch>> branchListProvider{
//       "branchListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::Branch>> {
//           db::AppDatabase *database = ref.watch(databaseProvider);
//           const db::SelectOptions query = db::liveBranchesOf(database->branches(), businessId);
//           auto rows = co_await state::watchSelect<db::Branch>(ref, database, query);
//           co_return rows;
//       }};

#include "core/database/app_database.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

namespace qv::state {

// Re-runs the holder of `ref` when one of `tables` is written (through a
// TableWatch that lives as long as this build).
void rebuildOnTables(const Ref &ref, db::AppDatabase *database, QSet<QString> tables);

// The rows of a typed select; the holder re-runs when a table it reads is written.
template <db::RowRecord Row>
QCoro::Task<std::vector<Row>> watchSelect(Ref ref, db::AppDatabase *database, db::SelectOptions options = {})
{
    auto read = database->selectWatched<Row>(std::move(options));
    db::Watched<std::vector<Row>> result = co_await read;
    // Registered as the read completes, before any later write's notice is
    // delivered, so no change between the two is missed.
    rebuildOnTables(ref, database, std::move(result.tables));
    co_return std::move(result.value);
}

// The first matching row (LIMIT 1), or none; watched as above.
template <db::RowRecord Row>
QCoro::Task<std::optional<Row>> watchSelectFirst(Ref ref, db::AppDatabase *database, db::SelectOptions options = {})
{
    options.limit = 1;
    auto read = database->selectWatched<Row>(std::move(options));
    db::Watched<std::vector<Row>> result = co_await read;
    rebuildOnTables(ref, database, std::move(result.tables));
    if (result.value.empty())
        co_return std::nullopt;
    co_return std::optional<Row>(std::move(result.value.front()));
}

// Any select in SQL (joins, aggregates); watched as above.
QCoro::Task<db::QueryResult> watchCustomSelect(Ref ref, db::AppDatabase *database, QString sql,
                                               std::vector<db::SqlValue> params = {});

} // namespace qv::state
