/*
 * Ties a holder's rebuilds to table writes: rebuildOnTables hands ref.rebuildWhen a setup that
 * opens a TableWatch, connects its triggered signal to the rebuild and returns a cleanup that
 * disposes of the watch. watchCustomSelect awaits a watched select and registers the tables it
 * read before returning the rows.
 */
#include "core/state/watched_query.h"

#include <QPointer>

namespace qv::state {

void rebuildOnTables(const Ref &ref, db::AppDatabase *database, QSet<QString> tables)
{
    if (!database || tables.isEmpty())
        return;
    ref.rebuildWhen([database, tables = std::move(tables)](std::function<void()> rebuild) -> std::function<void()> {
        // The QPointer turns null if the released watch is destroyed first, so the cleanup then
        // skips it.
        QPointer<db::TableWatch> watch = database->watchTables(tables).release();
        QObject::connect(watch.data(), &db::TableWatch::triggered, watch.data(), std::move(rebuild));
        // Later, not now: the end of a build can come from the watch's own signal.
        return [watch] {
            if (watch)
                watch->deleteLater();
        };
    });
}

QCoro::Task<db::QueryResult> watchCustomSelect(Ref ref, db::AppDatabase *database, QString sql,
                                               std::vector<db::SqlValue> params)
{
    auto read = database->customSelectWatched(std::move(sql), std::move(params));
    db::Watched<db::QueryResult> result = co_await read;
    rebuildOnTables(ref, database, std::move(result.tables));
    co_return std::move(result.value);
}

} // namespace qv::state
