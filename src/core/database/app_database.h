#pragma once

#include "core/constants/codes.h"
#include "core/database/connection.h"
#include "core/database/migration.h"
#include "core/database/queries_orders.h"
#include "core/database/queries_shop.h"
#include "core/database/schema.h"
#include "core/database/statement.h"
#include "core/database/tables/registry.h"
#include "core/database/worker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <coroutine>
#include <memory>
#include <optional>

namespace qv::db {

template <typename Rec>
using RowOf = std::conditional_t<Rec::isCompanion, typename Rec::RowType, Rec>;

// Notes a write for the watched queries: an insert always, an update or a
// delete only when it changed a row.
void noteWrite(const Statement &statement, const QueryResult &result, QList<TableUpdate> &updates);

// The queue row of one change, as the push reads it.
SyncQueueCompanion syncQueueItem(QString operation, const Json &payload, QString recordId, QString targetTable);

// What an update sends of a row (its JSON form): the id, the business and
// the columns the update wrote (`changed`, as a companion's column map;
// the update time among them when it was written). The sync mark never
// travels.
Json changedColumnsPayload(const TableDescription &shape, const Json &row, const ColumnMap &changed);

// Several statements in one transaction on the worker. The body runs on the
// database thread and must touch nothing of the UI; its change notices go out
// once it commits, and none when it fails.

class Transaction {
public:
    explicit Transaction(Connection &connection)
        : _connection(connection)
    {}

    QueryResult run(const Statement &statement)
    {
        QueryResult result = _connection.run(statement);
        noteWrite(statement, result, _updates);
        return result;
    }

    template <typename Rec>
    qint64 insert(const Rec &rec)
    {
        return run(buildInsert(rec, InsertMode::Plain)).lastInsertId;
    }
    template <typename Rec>
    RowOf<Rec> insertReturning(const Rec &rec)
    {
        return readRows<RowOf<Rec>>(run(buildInsert(rec, InsertMode::Returning))).front();
    }
    template <typename Rec>
    void insertOnConflictUpdate(const Rec &rec)
    {
        run(buildInsert(rec, InsertMode::OnConflictUpdate));
    }
    template <CompanionRecord C>
    qint64 update(const C &rec, const Expr &where)
    {
        auto st = buildUpdate(rec, where);
        return st ? run(*st).changes : 0;
    }
    template <RowRecord Row>
    bool replace(const Row &row)
    {
        return run(buildReplace(row)).changes > 0;
    }
    template <RowRecord Row>
    std::vector<Row> select(const SelectOptions &options = {})
    {
        return selectRows<Row>(_connection, selectStatement(Row::shape(), options));
    }
    // The first matching row; reads one row at most (LIMIT 1).
    template <RowRecord Row>
    std::optional<Row> selectFirst(SelectOptions options = {})
    {
        options.limit = 1;
        auto rows = select<Row>(options);
        return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    }
    template <RowRecord Row>
    qint64 deleteWhere(const Expr &where)
    {
        return run(deleteStatement(Row::shape(), where)).changes;
    }

    // --- Synced writes (see AppDatabase::syncedWrite) ---
    // Queues one change for the push in this transaction: `operation` is one
    // of codes::syncOperation, the payload goes as given. A table that is not
    // synced is refused (std::logic_error), which rolls the whole write back.
    void queueSync(QLatin1String operation, const Json &payload, const QString &recordId, const QString &targetTable);
    // Reads the row with this id back and queues its JSON form. Returns the
    // row, or nothing (and queues nothing) when no row has that id.
    template <RowRecord Row>
    std::optional<Row> queueRow(QLatin1String operation, const QString &id)
    {
        std::optional<Row> row = selectFirst<Row>(byId(Row::shape(), id));
        if (row)
            queueSync(operation, row->toJson(), id, Row::shape().sqlName);
        return row;
    }
    // Inserts the record and queues the row as stored ("CREATE" unless told).
    template <typename Rec>
    RowOf<Rec> insertSynced(const Rec &rec, QLatin1String operation = codes::syncOperation::create)
    {
        RowOf<Rec> row = insertReturning(rec);
        queueSync(operation, row.toJson(), row.id, RowOf<Rec>::shape().sqlName);
        return row;
    }
    // Reads the row with this id back and queues the columns `changes`
    // wrote, with the row's id and business ("UPDATE" unless told): another
    // computer's change of other columns of the row stands. Returns the
    // row, or nothing (and queues nothing) when no row has that id.
    template <CompanionRecord C>
    std::optional<RowOf<C>> queueChanges(const C &changes, const QString &id,
                                         QLatin1String operation = codes::syncOperation::update)
    {
        std::optional<RowOf<C>> row = selectFirst<RowOf<C>>(byId(C::shape(), id));
        if (row)
            queueSync(operation, changedColumnsPayload(C::shape(), row->toJson(), changes.toColumns()), id,
                      C::shape().sqlName);
        return row;
    }
    // Updates the row with this id and queues what the update wrote
    // (queueChanges). Nothing is queued when no row has that id.
    template <CompanionRecord C>
    std::optional<RowOf<C>> updateSynced(const C &changes, const QString &id,
                                         QLatin1String operation = codes::syncOperation::update)
    {
        update(changes, byId(C::shape(), id).where.value());
        return queueChanges(changes, id, operation);
    }

    Connection &connection() { return _connection; }
    const QList<TableUpdate> &updates() const { return _updates; }

private:
    static SelectOptions byId(const TableDescription &shape, const QString &id);

    Connection &_connection;
    QList<TableUpdate> _updates;
};

// The value of a read and the tables the read depends on.
template <typename T>
struct Watched {
    T value;
    QSet<QString> tables;
};

// Fires when a table it reads is written; ends when the database closes.
class TableWatch : public QObject {
    Q_OBJECT
public:
    explicit TableWatch(QSet<QString> tables, QObject *parent = nullptr)
        : QObject(parent)
        , _tables(std::move(tables))
    {}
    const QSet<QString> &tables() const { return _tables; }

Q_SIGNALS:
    void triggered();
    void closed();

private:
    QSet<QString> _tables;
};

// Returns the lazy connection to "quorvane.sqlite" in the data folder: making
// it touches nothing; the file is opened, created or upgraded on the database
// thread when the first statement arrives.
std::unique_ptr<DatabaseWorker> openConnection(Migration migration = Migration::standard());

// The one database object. Statements run one at a time, in arrival order, on
// the database thread; results and failures come back on the UI thread.
// Table accessors come from the table list (tables/registry.h); named
// queries from the query file of their domain (queries_<domain>.h).
class AppDatabase : public QObject, public ShopQueries, public OrderQueries {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    explicit AppDatabase(std::unique_ptr<DatabaseWorker> connection, QObject *parent = nullptr);
    ~AppDatabase() override;

    // Table descriptors, built at first use: users(), orders(), ...
#define QV_TABLE_ACCESSOR(Row, Table, accessor) const Table &accessor();
    QV_TABLES(QV_TABLE_ACCESSOR)
#undef QV_TABLE_ACCESSOR

    // --- Statements ---
    QCoro::Task<QueryResult> run(Statement statement);
    QCoro::Task<QueryResult> customSelect(QString sql, std::vector<SqlValue> params = {});

    template <typename Rec>
    QCoro::Task<qint64> insert(const Rec &rec)
    {
        auto st = buildInsert(rec, InsertMode::Plain);
        const QueryResult result = co_await run(std::move(st));
        co_return result.lastInsertId;
    }
    template <typename Rec>
    QCoro::Task<RowOf<Rec>> insertReturning(const Rec &rec)
    {
        auto st = buildInsert(rec, InsertMode::Returning);
        const QueryResult result = co_await run(std::move(st));
        co_return readRows<RowOf<Rec>>(result).front();
    }
    template <typename Rec>
    QCoro::Task<> insertOnConflictUpdate(const Rec &rec)
    {
        auto st = buildInsert(rec, InsertMode::OnConflictUpdate);
        co_await run(std::move(st));
    }
    template <CompanionRecord C>
    QCoro::Task<qint64> update(const C &rec, const Expr &where)
    {
        auto st = buildUpdate(rec, where);
        if (!st)
            co_return 0;
        const QueryResult result = co_await run(std::move(*st));
        co_return result.changes;
    }
    template <RowRecord Row>
    QCoro::Task<bool> replace(const Row &row)
    {
        auto st = buildReplace(row);
        const QueryResult result = co_await run(std::move(st));
        co_return result.changes > 0;
    }
    // The rows are read into records on the database thread, as they are stepped.
    template <RowRecord Row>
    QCoro::Task<std::vector<Row>> select(SelectOptions options = {})
    {
        return onWorker<std::vector<Row>>(
            [statement = selectStatement(Row::shape(), options)](Connection &c, QList<TableUpdate> &) {
                return selectRows<Row>(c, statement);
            });
    }
    // The first matching row; reads one row at most (LIMIT 1).
    template <RowRecord Row>
    QCoro::Task<std::optional<Row>> selectFirst(SelectOptions options = {})
    {
        options.limit = 1;
        auto rows = co_await select<Row>(std::move(options));
        co_return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    }
    // A read and the tables it reads (taken from the compiled statement), for
    // a holder that re-runs when one of them is written (core/state/watched_query.h).
    template <RowRecord Row>
    QCoro::Task<Watched<std::vector<Row>>> selectWatched(SelectOptions options = {})
    {
        return onWorker<Watched<std::vector<Row>>>(
            [statement = selectStatement(Row::shape(), options)](Connection &c, QList<TableUpdate> &) {
                QSet<QString> tables = c.tablesRead(statement.sql);
                return Watched<std::vector<Row>>{selectRows<Row>(c, statement), std::move(tables)};
            });
    }
    QCoro::Task<Watched<QueryResult>> customSelectWatched(QString sql, std::vector<SqlValue> params = {});

    template <RowRecord Row>
    QCoro::Task<qint64> deleteWhere(const Expr &where)
    {
        const QueryResult result = co_await run(deleteStatement(Row::shape(), where));
        co_return result.changes;
    }

    // Runs `body(Transaction&)` in one transaction on the database thread and
    // returns its result. A throw rolls everything back.
    template <typename F>
    auto transaction(F body) -> QCoro::Task<std::invoke_result_t<F, Transaction &>>
    {
        using R = std::invoke_result_t<F, Transaction &>;
        return onWorker<R>([body = std::move(body)](Connection &c, QList<TableUpdate> &updates) mutable -> R {
            Transaction tx(c);
            c.begin();
            try {
                if constexpr (std::is_void_v<R>) {
                    body(tx);
                    c.commit();
                    updates = tx.updates();
                } else {
                    R value = body(tx);
                    c.commit();
                    updates = tx.updates();
                    return value;
                }
            } catch (...) {
                c.rollback();
                throw;
            }
        });
    }

    // A synced write: rows and their sync-queue items in one transaction on
    // the database thread. Change notices go out once it commits; when the
    // body throws, nothing is written and nothing is queued. Every write of a
    // synced table goes through here, never through SyncEngine::addToSyncQueue
    // after a separate write. Inside the body (a Transaction):
    //   tx.updateSynced(changes, id)           update, queue the row read back
    //   tx.insertSynced(rec)                   insert, queue the row as stored
    //   tx.queueRow<Row>(operation, id)        queue a row read back as JSON
    //   tx.queueSync(operation, map, id, table) queue a hand-built payload
    // Items are queued in call order; the operation is given with the codes of
    // codes::syncOperation and need not match the write. For example:
    //
    //   auto body = [order, lines, customerId](db::Transaction &tx) {
    //       const db::Order row = tx.insertSynced(order);
    //       for (const auto &line : lines)
    //           tx.insertSynced(line);
    //       tx.queueRow<db::Customer>(codes::syncOperation::create, customerId); // always CREATE
    //       return row;
    //   };
    //   auto write = database->syncedWrite(std::move(body)); // a named local (GCC 12)
    //   const db::Order saved = co_await write;
    template <typename F>
    auto syncedWrite(F body) -> QCoro::Task<std::invoke_result_t<F, Transaction &>>
    {
        return transaction(std::move(body));
    }

    // --- Watching ---
    // A watch over the given tables; the caller owns it.
    std::unique_ptr<TableWatch> watchTables(QSet<QString> tables);
    // Reports writes made outside the typed statements (expanded by the rules on orders).
    void notifyUpdates(const QList<TableUpdate> &updates);
    // The propagation rules: a delete (or unstated write) on orders also
    // counts for the three tables of an order's lines.
    static QList<TableUpdate> expandUpdates(const QList<TableUpdate> &updates);

    // Ends every watch, then closes the connection; later statements fail.
    QCoro::Task<> close();
    bool isClosed() const { return _closed; }

    // Why the file cannot be used, once a statement found out: its opening
    // refused another program's file, or a statement met a damaged one.
    const std::optional<UnusableFile> &fileProblem() const { return _fileProblem; }

Q_SIGNALS:
    // Every table named by a write, after the propagation rules.
    void tablesUpdated(const QSet<QString> &tables);
    // The file turned out unusable (once per run; see fileProblem()).
    void fileProblemFound();

private:
    template <typename R>
    struct JobState {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

    template <typename R>
    struct JobAwaiter {
        std::shared_ptr<JobState<R>> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        R await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*state->value);
        }
    };

    // Queues `fn` on the database thread; resumes the caller on the UI thread
    // after the job's change notices went out. Submitting happens here, at the
    // call, so statements keep the order in which they were issued.
    template <typename R>
    QCoro::Task<R> onWorker(std::function<R(Connection &, QList<TableUpdate> &)> fn)
    {
        auto state = std::make_shared<JobState<R>>();
        if (_closed) {
            state->error = std::make_exception_ptr(DatabaseClosedException());
            state->done = true;
            return awaitJob<R>(std::move(state));
        }
        AppDatabase *self = this;
        _worker->submit([self, state, fn = std::move(fn)](Connection *connection, std::exception_ptr openError) mutable {
            QList<TableUpdate> updates;
            try {
                if (openError)
                    std::rethrow_exception(openError);
                if (!connection)
                    throw DatabaseClosedException();
                if constexpr (std::is_void_v<R>) {
                    fn(*connection, updates);
                    state->value = true;
                } else {
                    state->value = fn(*connection, updates);
                }
            } catch (...) {
                state->error = std::current_exception();
                updates.clear();
            }
            QMetaObject::invokeMethod(
                self, [self, state, updates = std::move(updates)]() { self->completeJob(state, updates); },
                Qt::QueuedConnection);
        });
        return awaitJob<R>(std::move(state));
    }

    template <typename R>
    void completeJob(const std::shared_ptr<JobState<R>> &state, const QList<TableUpdate> &updates)
    {
        if (!updates.isEmpty())
            notifyUpdates(updates);
        // Before the caller hears of the failure, so what shows the problem
        // is in place first.
        if (state->error && !_fileProblem)
            noteFailure(state->error);
        state->done = true;
        if (auto waiter = std::exchange(state->waiter, nullptr))
            waiter.resume();
    }

    template <typename R>
    static QCoro::Task<R> awaitJob(std::shared_ptr<JobState<R>> state)
    {
        JobAwaiter<R> awaiter{state};
        if constexpr (std::is_void_v<R>) {
            co_await awaiter;
        } else {
            R value = co_await awaiter;
            co_return value;
        }
    }

    void noteFailure(const std::exception_ptr &error);

    std::unique_ptr<DatabaseWorker> _worker;
    bool _closed = false;
    std::optional<UnusableFile> _fileProblem;
    QList<QPointer<TableWatch>> _watches;
#define QV_TABLE_MEMBER(Row, Table, accessor) std::unique_ptr<Table> _##accessor;
    QV_TABLES(QV_TABLE_MEMBER)
#undef QV_TABLE_MEMBER
};

} // namespace qv::db
