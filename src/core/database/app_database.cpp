#include "core/database/app_database.h"
#include "core/database/query_helpers.h"

#include "core/utils/data_paths.h"

namespace qv::db {

void noteWrite(const Statement &statement, const QueryResult &result, QList<TableUpdate> &updates)
{
    TableUpdate update{statement.table, TableUpdate::Kind::Insert};
    switch (statement.write) {
    case WriteKind::None:
        return;
    case WriteKind::Insert:
        break;
    case WriteKind::Update:
        if (result.changes < 1)
            return;
        update.kind = TableUpdate::Kind::Update;
        break;
    case WriteKind::Delete:
        if (result.changes < 1)
            return;
        update.kind = TableUpdate::Kind::Delete;
        break;
    }
    if (!updates.contains(update))
        updates.append(update);
}

std::unique_ptr<DatabaseWorker> openConnection(Migration migration)
{
    return std::make_unique<DatabaseWorker>([migration = std::move(migration)]() {
        // The path is resolved at the first statement, not when the object is made.
        auto connection = std::make_unique<Connection>(qv::databasePath());
        runMigration(*connection, migration);
        return connection;
    });
}

AppDatabase::AppDatabase(std::unique_ptr<DatabaseWorker> connection, QObject *parent)
    : QObject(parent)
    , _worker(std::move(connection))
{}

AppDatabase::~AppDatabase()
{
    // Finish the queued statements before anything they post back to goes away.
    _worker.reset();
}

const UsersTable &AppDatabase::users() { return detail::lazyTable(_users, this); }

QCoro::Task<QueryResult> AppDatabase::run(Statement statement)
{
    return onWorker<QueryResult>([statement = std::move(statement)](Connection &c, QList<TableUpdate> &updates) {
        QueryResult result = c.run(statement);
        noteWrite(statement, result, updates);
        return result;
    });
}

QCoro::Task<QueryResult> AppDatabase::customSelect(QString sql, std::vector<SqlValue> params)
{
    return run(Statement{std::move(sql), std::move(params), {}, WriteKind::None});
}

std::unique_ptr<TableWatch> AppDatabase::watchTables(QSet<QString> tables)
{
    auto watch = std::make_unique<TableWatch>(std::move(tables));
    if (_closed) {
        QMetaObject::invokeMethod(watch.get(), &TableWatch::closed, Qt::QueuedConnection);
        return watch;
    }
    _watches.removeAll(nullptr);
    _watches.append(watch.get());
    return watch;
}

QList<TableUpdate> AppDatabase::expandUpdates(const QList<TableUpdate> &updates)
{
    QList<TableUpdate> expanded = updates;
    // Repeat until no rule adds anything new.
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const TableUpdate u = expanded.at(i);
        if (u.table != QLatin1String("orders"))
            continue;
        if (u.kind != TableUpdate::Kind::Delete && u.kind != TableUpdate::Kind::Unstated)
            continue;
        for (const char *child : {"order_items", "order_services", "order_add_ons"}) {
            const TableUpdate added{QString::fromLatin1(child), TableUpdate::Kind::Delete};
            if (!expanded.contains(added))
                expanded.append(added);
        }
    }
    return expanded;
}

void AppDatabase::notifyUpdates(const QList<TableUpdate> &updates)
{
    if (_closed || updates.isEmpty())
        return;
    QSet<QString> tables;
    for (const auto &u : expandUpdates(updates))
        tables.insert(u.table);
    Q_EMIT tablesUpdated(tables);
    const auto watches = _watches;
    for (const auto &watch : watches) {
        if (watch && watch->tables().intersects(tables))
            Q_EMIT watch->triggered();
    }
}

QCoro::Task<> AppDatabase::close()
{
    if (_closed)
        co_return;
    _closed = true;
    const auto watches = std::exchange(_watches, {});
    for (const auto &watch : watches) {
        if (watch)
            Q_EMIT watch->closed();
    }
    auto state = std::make_shared<JobState<void>>();
    AppDatabase *self = this;
    _worker->closeConnection([self, state]() {
        QMetaObject::invokeMethod(self, [self, state]() { self->completeJob<void>(state, {}); }, Qt::QueuedConnection);
    });
    co_await awaitJob<void>(state);
}


} // namespace qv::db
