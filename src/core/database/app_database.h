#pragma once

#include "core/database/connection.h"
#include "core/database/migration.h"
#include "core/database/schema.h"
#include "core/database/statement.h"
#include "core/database/tables/users.h"
#include "core/database/worker.h"
#include "core/database/tables/activity_logs.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/printer_devices.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/shop_services.h"
#include "core/database/tables/shop_settings.h"
#include "core/database/tables/sms_templates.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/sync_queue.h"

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
    template <RowRecord Row>
    std::optional<Row> selectFirst(const SelectOptions &options = {})
    {
        auto rows = select<Row>(options);
        return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    }
    template <RowRecord Row>
    qint64 deleteWhere(const Expr &where)
    {
        return run(deleteStatement(Row::shape(), where)).changes;
    }

    Connection &connection() { return _connection; }
    const QList<TableUpdate> &updates() const { return _updates; }

private:
    Connection &_connection;
    QList<TableUpdate> _updates;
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
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    explicit AppDatabase(std::unique_ptr<DatabaseWorker> connection, QObject *parent = nullptr);
    ~AppDatabase() override;

    // Table descriptors, built at first use.
    const UsersTable &users();

    // Catalogue, stock, shop profile, shifts and the audit trail
    const InventoryItemsTable &inventoryItems();
    const InventoryMovementsTable &inventoryMovements();
    const ShopServicesTable &shopServices();
    const ExpensesTable &expenses();
    const ShopSettingsTable &shopSettings();
    const SmsTemplatesTable &smsTemplates();
    const ShiftsTable &shifts();
    const ActivityLogsTable &activityLogs();
    const PrinterSettingsTable &printerSettings();
    const DevicesTable &devices();

    // The business's active services: those of every branch (no branch_id),
    // plus, when a branch is given, that branch's own.
    QCoro::Task<std::vector<ShopService>> getActiveServices(QString businessId, std::optional<QString> branchId);
    // The business's first profile row that is not soft-deleted.
    QCoro::Task<std::optional<ShopSetting>> getShopSettings(QString businessId);
    // Inserts a profile row with every default when the business has none.
    QCoro::Task<> ensureShopSettings(QString businessId);
    // The one writer of the audit trail; never queued for the cloud.
    QCoro::Task<> logActivity(QString action, QString businessId, QString employeeId, std::optional<QString> relatedId,
                              std::optional<QString> relatedRecord, std::optional<QString> reason = std::nullopt);
    // The user's open shift in the business (the earliest opened, if several).
    QCoro::Task<std::optional<Shift>> getActiveShift(QString businessId, QString userId);
    // Opens a shift now and returns its id. Does not look for an open one.
    QCoro::Task<QString> clockIn(QString businessId, QString userId, qint64 openingCash);
    // Closes the shift now with the caller's figures; an unknown id changes nothing.
    QCoro::Task<> clockOut(QString shiftId, qint64 actualCash, qint64 expectedCash, std::optional<QString> notes,
                           qint64 durationSeconds);
    // Closed shifts of the user that clocked in within [from, to), newest first.
    QCoro::Task<std::vector<Shift>> getShiftsForPeriod(QString businessId, QString userId, QDateTime from, QDateTime to);
    // The business's message texts, or none when it never saved any.
    QCoro::Task<std::optional<SmsTemplate>> getNotificationTemplates(QString businessId);
    // Orders, customers, branches and the sync queue
    const CustomersTable &customers();
    const OrdersTable &orders();
    const OrderItemsTable &orderItems();
    const OrderServicesTable &orderServices();
    const OrderAddOnsTable &orderAddOns();
    const PaymentsTable &payments();
    const BranchesTable &branches();
    const SyncQueueTable &syncQueue();
    // The user with exactly this e-mail (case-sensitive), of any business.
    QCoro::Task<std::optional<User>> getUserByEmail(QString email);
    // A customer that is not soft-deleted.
    QCoro::Task<std::optional<Customer>> getCustomerById(QString id);
    // Customers of the business whose name or phone holds the query, in the
    // order they were stored. "%" and "_" in the query act as wildcards.
    QCoro::Task<std::vector<Customer>> searchCustomers(QString query, QString businessId);
    // An order by id, soft-deleted or not.
    QCoro::Task<std::optional<Order>> getOrderById(QString id);
    // "QV-<prefix>-yyyyMMdd-HHmmss" from the local time now; reads no table,
    // so two calls within one second give the same text.
    static QString generateOrderNumber(const QString &prefix);
    // Every queued change, oldest first.
    QCoro::Task<std::vector<SyncQueueData>> getPendingSyncItems();
    // Removes one queued change; an id no longer queued changes nothing.
    QCoro::Task<> clearSyncItem(qint64 id);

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
    // First of all matching rows (no LIMIT in the query).
    template <RowRecord Row>
    QCoro::Task<std::optional<Row>> selectFirst(SelectOptions options = {})
    {
        auto rows = co_await select<Row>(std::move(options));
        co_return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    }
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

Q_SIGNALS:
    // Every table named by a write, after the propagation rules.
    void tablesUpdated(const QSet<QString> &tables);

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

    std::unique_ptr<DatabaseWorker> _worker;
    bool _closed = false;
    QList<QPointer<TableWatch>> _watches;
    std::unique_ptr<UsersTable> _users;
    std::unique_ptr<InventoryItemsTable> _inventoryItems;
    std::unique_ptr<InventoryMovementsTable> _inventoryMovements;
    std::unique_ptr<ShopServicesTable> _shopServices;
    std::unique_ptr<ExpensesTable> _expenses;
    std::unique_ptr<ShopSettingsTable> _shopSettings;
    std::unique_ptr<SmsTemplatesTable> _smsTemplates;
    std::unique_ptr<ShiftsTable> _shifts;
    std::unique_ptr<ActivityLogsTable> _activityLogs;
    std::unique_ptr<PrinterSettingsTable> _printerSettings;
    std::unique_ptr<DevicesTable> _devices;
    std::unique_ptr<CustomersTable> _customers;
    std::unique_ptr<OrdersTable> _orders;
    std::unique_ptr<OrderItemsTable> _orderItems;
    std::unique_ptr<OrderServicesTable> _orderServices;
    std::unique_ptr<OrderAddOnsTable> _orderAddOns;
    std::unique_ptr<PaymentsTable> _payments;
    std::unique_ptr<BranchesTable> _branches;
    std::unique_ptr<SyncQueueTable> _syncQueue;
};

} // namespace qv::db
