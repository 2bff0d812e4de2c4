/*
 * Holds the database object's non-template parts: logging which tables a write touched, opening
 * the connection on the worker, building sync-queue payloads, and fanning change notices out to
 * watches. Each statement runs on the worker through onWorker, with noteWrite adding TableUpdate
 * entries to the job's list. Back on the UI thread, completeJob passes that list to notifyUpdates,
 * which expands it by the deletedWith rules and signals every watch whose tables intersect.
 * close() sets _closed first, so later jobs fail at once, then ends every watch and waits for the
 * worker to close the connection.
 */
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"

#include "core/database/backup_file.h"
#include "core/utils/data_paths.h"

#include <QFile>
#include <QFileInfo>

namespace qv::db {

void noteWrite(const Statement &statement, const QueryResult &result, QList<TableUpdate> &updates)
{
    // The entry starts as an Insert, so an insert is noted even when `changes` is 0. An update or
    // delete that matched no row notes nothing. Entries compare whole, so two inserts into one
    // table leave a single entry.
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
    // This lambda runs on the database thread, not here, so every file step below happens on that
    // thread.
    return std::make_unique<DatabaseWorker>([migration = std::move(migration)]() {
        // The path is resolved at the first statement, not when the object is made.
        const QString path = qv::databasePath();
        // What a restore stopped half-way left is of no use now.
        removeRestoreLeftovers(path);
        // The shop's customers and the users' PIN hashes: readable by this
        // user only. SQLite gives its journal the mode of the database.
        makeOwnerOnlyFile(path);
        // The journal exists only after an interrupted write, so its permissions are set only when
        // it is there.
        if (QFileInfo::exists(journalPath(path)))
            QFile::setPermissions(journalPath(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto connection = std::make_unique<Connection>(path);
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

// One accessor per QV_TABLES entry; lazyTable builds the descriptor in the matching `_accessor`
// member on the first call.
#define QV_TABLE_ACCESSOR(Row, Table, accessor)                                                                        \
    const Table &AppDatabase::accessor() { return detail::lazyTable(_##accessor, this); }
QV_TABLES(QV_TABLE_ACCESSOR)
#undef QV_TABLE_ACCESSOR

SelectOptions Transaction::byId(const TableDescription &shape, const QString &id)
{
    SelectOptions options;
    options.where = Expr{shape.column(QStringLiteral("id")).quoted() + QStringLiteral(" = ?"), {id}};
    return options;
}

void Transaction::queueSync(QLatin1String operation, const Json &payload, const QString &recordId,
                            const QString &targetTable)
{
    // The throw happens inside the transaction body, so AppDatabase::transaction rolls back every
    // write the body made so far.
    const TableDescription *table = findTable(targetTable);
    if (!table || !table->sync.synced)
        throw std::logic_error("the table " + targetTable.toStdString() + " is not synced");
    insert(syncQueueItem(QString(operation), payload, recordId, targetTable));
}

Json changedColumnsPayload(const TableDescription &shape, const Json &row, const ColumnMap &changed)
{
    Json payload = Json::object();
    // Skips a column the shape lacks or the row's JSON lacks. So a column that is null or absent
    // in the row is never sent.
    const auto copy = [&](const QString &sqlName) {
        const int index = shape.indexOfSql(sqlName);
        if (index < 0)
            return;
        const std::string &key = shape.columns[size_t(index)].key;
        if (row.contains(key))
            payload[key] = row.at(key);
    };
    copy(QStringLiteral("id"));
    copy(QStringLiteral("business_id"));
    // Only the indexes in `changed` matter; their values are ignored and the row read back
    // supplies the data. For example, changes to name and sync_status give {id, business_id,
    // name}.
    for (const auto &[index, value] : changed) {
        Q_UNUSED(value);
        const QString &sqlName = shape.columns[size_t(index)].sqlName;
        if (sqlName != QLatin1String("sync_status"))
            copy(sqlName);
    }
    return payload;
}

SyncQueueCompanion syncQueueItem(QString operation, const Json &payload, QString recordId, QString targetTable)
{
    // The payload is stored as JSON text, as the queue row's column expects.
    return SyncQueueCompanion::insert(std::move(operation), QString::fromStdString(payload.dump()),
                                      std::move(recordId), std::move(targetTable));
}

QCoro::Task<QueryResult> AppDatabase::run(Statement statement)
{
    // The updates are noted on the worker but announced only when the job completes on the UI
    // thread.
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

QCoro::Task<Watched<QueryResult>> AppDatabase::customSelectWatched(QString sql, std::vector<SqlValue> params)
{
    return onWorker<Watched<QueryResult>>(
        [statement = Statement{std::move(sql), std::move(params), {}, WriteKind::None}](Connection &c, QList<TableUpdate> &) {
            // The table set is taken from the compiled SQL before the statement steps.
            QSet<QString> tables = c.tablesRead(statement.sql);
            return Watched<QueryResult>{c.run(statement), std::move(tables)};
        });
}

std::unique_ptr<TableWatch> AppDatabase::watchTables(QSet<QString> tables)
{
    auto watch = std::make_unique<TableWatch>(std::move(tables));
    if (_closed) {
        // Queued so the caller can connect to closed() before it fires.
        QMetaObject::invokeMethod(watch.get(), &TableWatch::closed, Qt::QueuedConnection);
        return watch;
    }
    // Entries whose watch was destroyed are null QPointers and are dropped here.
    _watches.removeAll(nullptr);
    _watches.append(watch.get());
    return watch;
}

QList<TableUpdate> AppDatabase::expandUpdates(const QList<TableUpdate> &updates)
{
    QList<TableUpdate> expanded = updates;
    // A delete (or unstated write) on a table counts as a delete on the tables
    // whose rows go with it; repeat until no rule adds anything new.
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const TableUpdate u = expanded.at(i);
        if (u.kind != TableUpdate::Kind::Delete && u.kind != TableUpdate::Kind::Unstated)
            continue;
        for (const TableDescription *table : registeredTables()) {
            if (table->deletedWith.isEmpty() || table->deletedWith != u.table)
                continue;
            const TableUpdate added{table->sqlName, TableUpdate::Kind::Delete};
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
    // Iterates over a copy because a slot reacting to triggered() may create or destroy watches
    // and change _watches.
    const auto watches = _watches;
    for (const auto &watch : watches) {
        if (watch && watch->tables().intersects(tables))
            Q_EMIT watch->triggered();
    }
}

void AppDatabase::noteFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnusableFileException &e) {
        _fileProblem = e.file();
        Q_EMIT fileProblemFound();
    } catch (...) {
    }
}

QCoro::Task<> AppDatabase::close()
{
    if (_closed)
        co_return;
    _closed = true;
    // Emptying the list means a notifyUpdates arriving after this finds no watch.
    const auto watches = std::exchange(_watches, {});
    for (const auto &watch : watches) {
        if (watch)
            Q_EMIT watch->closed();
    }
    auto state = std::make_shared<JobState<void>>();
    AppDatabase *self = this;
    // The worker's callback posts completion to this object's thread, where completeJob resumes
    // the awaiting coroutine.
    _worker->closeConnection([self, state]() {
        QMetaObject::invokeMethod(self, [self, state]() { self->completeJob<void>(state, {}); }, Qt::QueuedConnection);
    });
    co_await awaitJob<void>(state);
}


} // namespace qv::db
