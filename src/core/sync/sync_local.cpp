#include "core/sync/sync_local.h"

#include "core/constants/codes.h"
#include "core/constants/queue_keys.h"
#include "core/database/analytics_tallies.h"
#include "core/database/order_search.h"
#include "core/database/order_writes.h"
#include "core/database/stock_book.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <map>
#include <optional>

Q_LOGGING_CATEGORY(lcSyncLocal, "qv.sync", QtInfoMsg)

namespace qv::sync {

namespace {

// What a batch of orders keeps for its end instead of running triggers row
// by row: the search index's entries and the analytics tallies.
struct OrderBatch {
    db::OrderSearchBatch search;
    db::AnalyticsTallyBatch tallies;

    OrderBatch(db::Connection &connection, std::size_t rows)
        : search(connection, rows)
        , tallies(connection, rows)
    {
    }
    void finish()
    {
        search.finish();
        tallies.finish();
    }
};

// A row as the file held it before a batch: its rowid and every column of
// its table, in column order.
struct StoredRow {
    qint64 rowid = 0;
    std::vector<db::SqlValue> values;
};

// An inbound row's columns, every one in column order, checked as an insert.
using ColumnsReader = db::ColumnMap (*)(const Json &map);

// Stores one inbound row's columns in the open transaction. `stored` is the
// row as the file held it before the batch, when known; `mayBeStored` is
// false when no row of its id is in the file. `batch` is the orders' batch
// (orders only).
using UpsertWriter = void (*)(db::Transaction &tx, db::ColumnMap columns, const StoredRow *stored, bool mayBeStored,
                              OrderBatch *batch);

template <typename Row>
db::ColumnMap columnsOf(const Json &map)
{
    db::ColumnMap columns = db::rowColumnsFromJson<Row>(map);
    db::checkIntegrity(Row::shape(), columns, [&] { return Row::fromJson(map).toString(); }, true);
    return columns;
}

// Insert, or replace every column of the row with the same id (nulls too).
template <typename Row>
void upsertOf(db::Transaction &tx, db::ColumnMap columns, const StoredRow *, bool, OrderBatch *)
{
    tx.run(db::insertStatement(Row::shape(), columns, db::InsertMode::OnConflictUpdate));
}

int orderNumberColumn()
{
    static const int column = db::Order::shape().indexOfSql(QStringLiteral("order_number"));
    return column;
}

// An order keeps the number it was first stored under here. Order numbers
// are unique in this file but made on each computer alone, so an order from
// another computer whose number is taken here is stored under that number
// with a suffix (its printed number still finds it); a later change of it
// must not write the other computer's number back.
void upsertOrder(db::Transaction &tx, db::ColumnMap columns, const StoredRow *stored, bool mayBeStored,
                 OrderBatch *batch)
{
    static const int idColumn = db::Order::shape().indexOfSql(QStringLiteral("id"));
    static const int claimColumn = db::Order::shape().indexOfSql(QStringLiteral("claim_number"));
    const int numberColumn = orderNumberColumn();
    // Every column is in the map, in column order.
    const QString id = db::readText(columns.at(size_t(idColumn)).second);
    std::optional<StoredRow> found;
    if (stored) {
        found = *stored;
    } else if (mayBeStored) {
        const db::QueryResult held = tx.connection().run(
            QStringLiteral("SELECT rowid, \"order_number\", \"claim_number\" FROM \"orders\" WHERE \"id\" = ? LIMIT 1"),
            {id});
        if (!held.rows.empty()) {
            const auto &old = held.rows.front();
            found = StoredRow{db::readInteger(old.at(0)), {}};
            found->values.resize(db::Order::shape().columns.size());
            found->values[size_t(numberColumn)] = old.at(1);
            found->values[size_t(claimColumn)] = old.at(2);
        }
    }
    if (found) {
        db::ColumnMap changes;
        for (auto &entry : columns) {
            if (entry.first != idColumn && entry.first != numberColumn)
                changes.push_back(std::move(entry));
        }
        if (batch) {
            batch->search.changing(found->rowid, db::readText(found->values.at(size_t(numberColumn))),
                                   db::readText(found->values.at(size_t(claimColumn))));
            batch->tallies.changing(found->rowid);
        }
        const db::Expr sameId{QStringLiteral("\"id\" = ?"), {id}};
        if (auto update = db::updateStatement(db::Order::shape(), changes, sameId))
            tx.run(*update);
        return;
    }
    db::SqlValue &numberValue = columns.at(size_t(numberColumn)).second;
    const QString number = db::readText(numberValue);
    const QString free = db::freeOrderNumberFor(tx, number);
    if (free != number) {
        qCInfo(lcSyncLocal).noquote() << "Order" << id << "came numbered" << number
                                      << "which an order here holds; stored as" << free;
        numberValue = free;
    }
    const db::QueryResult inserted = tx.run(db::insertStatement(db::Order::shape(), columns, db::InsertMode::Plain));
    if (batch) {
        batch->search.inserted(inserted.lastInsertId);
        batch->tallies.inserted(inserted.lastInsertId);
    }
}

// How the rows of one inbound table are read and stored.
struct InboundTable {
    const db::TableDescription &(*shape)();
    ColumnsReader columns;
    UpsertWriter write;
    // A column the write never sets on a stored row (-1: none).
    int kept = -1;
};

template <typename Row>
InboundTable inboundTable()
{
    return InboundTable{&Row::shape, &columnsOf<Row>, &upsertOf<Row>};
}

const std::map<QString, InboundTable> &builders()
{
    static const std::map<QString, InboundTable> map{
        {QStringLiteral("orders"),
         InboundTable{&db::Order::shape, &columnsOf<db::Order>, &upsertOrder, orderNumberColumn()}},
        {QStringLiteral("order_items"), inboundTable<db::OrderItem>()},
        {QStringLiteral("order_services"), inboundTable<db::OrderService>()},
        {QStringLiteral("order_add_ons"), inboundTable<db::OrderAddOn>()},
        {QStringLiteral("payments"), inboundTable<db::Payment>()},
        {QStringLiteral("customers"), inboundTable<db::Customer>()},
        {QStringLiteral("expenses"), inboundTable<db::Expense>()},
        {QStringLiteral("inventory_items"), inboundTable<db::InventoryItem>()},
        {QStringLiteral("inventory_movements"), inboundTable<db::InventoryMovement>()},
        {QStringLiteral("shop_services"), inboundTable<db::ShopService>()},
        {QStringLiteral("shop_settings"), inboundTable<db::ShopSetting>()},
        {QStringLiteral("branches"), inboundTable<db::Branch>()},
    };
    return map;
}

QString textOf(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QString idOf(const Json &map)
{
    return textOf(map, "id");
}

// What this computer still has to push of one row, oldest first.
struct QueuedWork {
    bool deletion = false; // a deletion made here wins until it is pushed
    std::vector<Json> changes; // the columns of its updates, in the local form
};

// The queued work of one table by record id. The item being sent right now
// is left out: the cloud may have taken it before the incoming row was
// written, and what it changed comes back with its own echo.
QHash<QString, QueuedWork> queuedWork(db::Connection &connection, const QString &table, qint64 inFlightItem)
{
    QHash<QString, QueuedWork> work;
    const db::QueryResult result = connection.run(
        QStringLiteral("SELECT \"id\", \"record_id\", \"operation\", \"payload\" FROM \"sync_queue\" "
                       "WHERE \"target_table\" = ? ORDER BY \"id\""),
        {table});
    for (const auto &row : result.rows) {
        if (db::readInteger(row.at(0)) == inFlightItem)
            continue;
        QueuedWork &queued = work[db::readText(row.at(1))];
        const QString operation = db::readText(row.at(2));
        if (operation == codes::syncOperation::remove) {
            queued.deletion = true;
        } else if (operation == codes::syncOperation::update) {
            // A creation still queued adds nothing: a row coming in means
            // the cloud has it already, and the creation is then ignored.
            const Json payload = Json::parse(db::readText(row.at(3)).toStdString(), nullptr, false);
            if (!payload.is_object())
                continue;
            try {
                queued.changes.push_back(convertSupabaseToLocal(sanitizeForSupabase(payload), InboundDates::EpochMillis));
            } catch (const std::exception &) {
            }
        }
    }
    return work;
}

// The incoming row with this computer's queued changes of it laid over: the
// row as the cloud will hold it once they are pushed.
Json withQueuedChanges(Json map, const QueuedWork &queued)
{
    for (const Json &changes : queued.changes) {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.key() != "id" && it.key() != "syncStatus")
                map[it.key()] = it.value();
        }
    }
    if (!queued.changes.empty())
        map["syncStatus"] = codes::syncStatus::pending.latin1();
    return map;
}

bool hasQueueItem(db::Connection &connection, const QString &table, const QString &id)
{
    const db::QueryResult result = connection.run(
        QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"target_table\" = ? AND \"record_id\" = ? LIMIT 1"),
        {table, id});
    return !result.rows.empty();
}

// The rows that the file holds of these incoming ones, every column: one
// statement for the batch instead of a look-up per row.
QHash<QString, StoredRow> storedRows(db::Connection &connection, const db::TableDescription &shape,
                                     const std::vector<Json> &rows)
{
    Json ids = Json::array();
    for (const Json &map : rows) {
        const auto it = map.find("id");
        if (it != map.end() && it->is_string())
            ids.push_back(*it);
    }
    QHash<QString, StoredRow> stored;
    if (ids.empty())
        return stored;
    QStringList columns;
    for (const db::ColumnSpec &column : shape.columns)
        columns << column.quoted();
    const int id = 1 + shape.indexOfSql(QStringLiteral("id"));
    db::QueryResult result = connection.run(
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE \"id\" IN (SELECT value FROM json_each(?))")
            .arg(columns.join(QLatin1Char(',')), shape.quoted()),
        {QString::fromStdString(ids.dump())});
    stored.reserve(qsizetype(result.rows.size()));
    for (auto &row : result.rows) {
        const QString key = db::readText(row.at(size_t(id)));
        StoredRow held{db::readInteger(row.front()), {}};
        held.values.assign(std::make_move_iterator(row.begin() + 1), std::make_move_iterator(row.end()));
        stored.insert(key, std::move(held));
    }
    return stored;
}

// Whether the file holds a row just as `columns` would write it, types
// too: storing it again would change nothing, so it is not written (no
// trigger runs and no watcher hears of it). `kept` is a column the write
// leaves as it is.
bool holdsAlready(const StoredRow &stored, const db::ColumnMap &columns, int kept)
{
    for (const auto &[index, value] : columns) {
        if (index == kept)
            continue;
        if (size_t(index) >= stored.values.size() || !(stored.values[size_t(index)] == value))
            return false;
    }
    return true;
}

// A stored row of a soft-delete table whose deletion made here is still pending.
bool deletedHerePending(const db::TableDescription &shape, const StoredRow &stored)
{
    const int deleted = shape.indexOfSql(QStringLiteral("is_deleted"));
    const int status = shape.indexOfSql(QStringLiteral("sync_status"));
    if (deleted < 0 || status < 0)
        return false;
    const db::SqlValue &isDeleted = stored.values.at(size_t(deleted));
    return !db::isNull(isDeleted) && db::readInteger(isDeleted) == 1
        && db::readText(stored.values.at(size_t(status))) == codes::syncStatus::pending;
}

// Of these orders, those stored with less paid than their payments that the
// cloud holds add up to (a payment still queued, or refused, is not in the
// cloud's figures and never will be by a raise here): one statement for the
// whole batch, since a pull checks every order it brings and nearly none
// needs a change.
QStringList paidBelowPayments(db::Connection &connection, const QSet<QString> &orderIds)
{
    Json ids = Json::array();
    for (const QString &id : orderIds) {
        if (!id.isEmpty())
            ids.push_back(id.toStdString());
    }
    if (ids.empty())
        return {};
    const db::QueryResult result = connection.run(
        QStringLiteral("SELECT o.\"id\" FROM \"orders\" o WHERE o.\"id\" IN (SELECT value FROM json_each(?)) "
                       "AND (SELECT COALESCE(SUM(p.\"amount\"), 0) FROM \"payments\" p WHERE p.\"order_id\" = o.\"id\" "
                       "AND p.\"sync_status\" = ?) > o.\"amount_paid\""),
        {QString::fromStdString(ids.dump()), QString(codes::syncStatus::synced)});
    QStringList below;
    for (const auto &row : result.rows)
        below << db::readText(row.at(0));
    return below;
}

// Stock items whose quantity a batch of incoming rows can move, and what
// they held before it: an item's row is stored as it came, then its
// quantity is counted again from the movements here.
struct StockWatch {
    QStringList items;
    std::map<QString, double> before;
};

StockWatch watchStock(db::Transaction &tx, const QString &table, const std::vector<Json> &rows)
{
    StockWatch watch;
    const bool movements = table == QLatin1String("inventory_movements");
    if (!movements && table != QLatin1String("inventory_items"))
        return watch;
    QStringList movementIds;
    for (const Json &map : rows) {
        const QString item = movements ? textOf(map, "inventoryId") : idOf(map);
        if (!item.isEmpty() && !watch.items.contains(item))
            watch.items << item;
        if (movements)
            movementIds << idOf(map);
    }
    db::yieldQueuedMovements(tx, movementIds);
    watch.before = db::stockLevels(tx, watch.items);
    return watch;
}

// Table names reach SQL only from the fixed lists above.
QString quoted(const QString &table)
{
    return QLatin1Char('"') + table + QLatin1Char('"');
}

} // namespace

const QStringList &softDeleteTableNames()
{
    static const QStringList names{QStringLiteral("orders"),          QStringLiteral("customers"),
                                   QStringLiteral("expenses"),        QStringLiteral("inventory_items"),
                                   QStringLiteral("branches"),        QStringLiteral("shop_settings")};
    return names;
}

const QStringList &inboundTableNames()
{
    static const QStringList names{
        QStringLiteral("orders"),          QStringLiteral("order_items"),         QStringLiteral("order_services"),
        QStringLiteral("order_add_ons"),   QStringLiteral("payments"),            QStringLiteral("customers"),
        QStringLiteral("expenses"),        QStringLiteral("inventory_items"),     QStringLiteral("inventory_movements"),
        QStringLiteral("shop_services"),   QStringLiteral("shop_settings"),       QStringLiteral("branches")};
    return names;
}

const QStringList &pullTableNames()
{
    static const QStringList names{
        QStringLiteral("branches"),        QStringLiteral("customers"),      QStringLiteral("expenses"),
        QStringLiteral("inventory_items"), QStringLiteral("shop_services"),  QStringLiteral("orders"),
        QStringLiteral("order_items"),     QStringLiteral("order_services"), QStringLiteral("order_add_ons"),
        QStringLiteral("payments"),        QStringLiteral("inventory_movements")};
    return names;
}

bool isSoftDeleteTable(const QString &table)
{
    const db::TableDescription *described = db::findTable(table);
    return described && described->sync.synced && described->sync.softDelete;
}

bool isInboundTable(const QString &table)
{
    return builders().count(table) > 0;
}

namespace {

// `nowValue` is taken once for a page: each reading of a local time's
// milliseconds looks the zone up again.
void fillDefaults(const QString &table, Json &map, const Json &nowValue)
{
    for (const char *key : {"createdAt", "updatedAt", "paymentDate", "expenseDate", "clockIn"}) {
        const auto it = map.find(key);
        if (it == map.end() || it->is_null())
            map[key] = nowValue;
    }
    if (table == QLatin1String("shop_settings")) {
        for (const char *key : {"address", "phone", "receiptHeader", "receiptFooter", "logoPath", "businessHours",
                                "gcashQrPath", "mayaQrPath", "gcashNumber", "mayaNumber"}) {
            const auto it = map.find(key);
            if (it == map.end() || it->is_null())
                map[key] = "";
        }
    }
}

} // namespace

void fillInboundDefaults(const QString &table, Json &map, const QDateTime &now)
{
    fillDefaults(table, map, Json(now.toMSecsSinceEpoch()));
}

namespace {

// Stores rows of one inbound table (local JSON form) in the open transaction.
ApplyResult storeInboundRows(db::Transaction &tx, const QString &table, const InboundTable &inbound, bool soft,
                             qint64 inFlightItem, const std::vector<Json> &rows)
{
    ApplyResult result;
    db::Connection &connection = tx.connection();
    const db::TableDescription &shape = inbound.shape();
    const StockWatch stock = watchStock(tx, table, rows);
    const QHash<QString, QueuedWork> queued = queuedWork(connection, table, inFlightItem);
    const bool touchesPaidAmounts = table == QLatin1String("orders") || table == QLatin1String("payments");
    QSet<QString> ordersToCheck;
    const QString pendingDeleteSql = QStringLiteral("SELECT 1 FROM ") + quoted(table)
        + QStringLiteral(" WHERE \"id\" = ? AND \"is_deleted\" = 1 AND \"sync_status\" = '%1' LIMIT 1")
              .arg(codes::syncStatus::pending);
    // What the file held before the batch; a row the batch writes already
    // (an id twice) is looked up again when it is written.
    const QHash<QString, StoredRow> stored = storedRows(connection, shape, rows);

    // First what each row comes to after the rules that keep local work,
    // so that only rows that change anything are written and the orders'
    // batch is sized for them.
    struct Planned {
        QString id;
        db::ColumnMap columns;
        const StoredRow *stored = nullptr;
        bool again = false;
        QString orderId;
    };
    std::vector<Planned> planned;
    planned.reserve(rows.size());
    QSet<QString> seen;
    for (const Json &map : rows) {
        const QString id = idOf(map);
        if (id.isEmpty()) {
            ++result.skipped;
            continue;
        }
        const auto work = queued.constFind(id);
        // A deletion made here and not yet pushed wins.
        if (work != queued.constEnd() && work->deletion) {
            ++result.kept;
            continue;
        }
        try {
            // An id that is not text was not in the batch's look-up.
            const bool again = seen.contains(id) || !map.find("id")->is_string();
            seen.insert(id);
            const auto held = again ? stored.constEnd() : stored.constFind(id);
            const StoredRow *before = held != stored.constEnd() ? &*held : nullptr;
            if (soft && before && deletedHerePending(shape, *before)) {
                ++result.kept;
                continue;
            }
            // The row is stored, so the other computer's change stands;
            // what this one changed and has not pushed yet stands too.
            db::ColumnMap columns =
                inbound.columns(work != queued.constEnd() ? withQueuedChanges(map, *work) : map);
            if (before && holdsAlready(*before, columns, inbound.kept)) {
                ++result.unchanged;
                continue;
            }
            Planned row{id, std::move(columns), before, again, {}};
            if (touchesPaidAmounts)
                row.orderId = table == QLatin1String("payments") ? textOf(map, "orderId") : id;
            planned.push_back(std::move(row));
        } catch (const std::exception &e) {
            ++result.failed;
            result.failedIds << id;
            qCWarning(lcSyncLocal).noquote() << "Skipped an incoming row of" << table << id << "-" << e.what();
        }
    }

    std::optional<OrderBatch> batch;
    if (table == QLatin1String("orders") && !planned.empty())
        batch.emplace(connection, planned.size());
    OrderBatch *orderBatch = batch ? &*batch : nullptr;
    for (Planned &row : planned) {
        try {
            if (row.again && soft && !connection.run(pendingDeleteSql, {row.id}).rows.empty()) {
                ++result.kept;
                continue;
            }
            const bool mayBeStored = row.again || row.stored;
            inbound.write(tx, std::move(row.columns), row.stored, mayBeStored, orderBatch);
            ++result.stored;
            if (touchesPaidAmounts)
                ordersToCheck.insert(row.orderId);
        } catch (const std::exception &e) {
            ++result.failed;
            result.failedIds << row.id;
            qCWarning(lcSyncLocal).noquote() << "Skipped an incoming row of" << table << row.id << "-" << e.what();
        }
    }
    if (batch)
        batch->finish();
    // Two computers that take payments of one order at once each send
    // the figures they know of, and the later one can carry an older paid
    // amount; the payments themselves are never lost, so the figures
    // follow them.
    for (const QString &orderId : paidBelowPayments(connection, ordersToCheck)) {
        if (db::raisePaidToPayments(tx, orderId))
            qCInfo(lcSyncLocal).noquote() << "Order" << orderId << "came with less paid than its payments; raised";
    }
    db::settleInboundStock(tx, stock.before, stock.items);
    return result;
}

} // namespace

QCoro::Task<ApplyResult> applyInboundRows(db::AppDatabase &database, QString table, std::vector<Json> rows,
                                          qint64 inFlightItem)
{
    const auto found = builders().find(table);
    if (found == builders().end() || rows.empty())
        co_return ApplyResult{};
    const InboundTable inbound = found->second;
    const bool soft = isSoftDeleteTable(table);

    auto body = [table, inbound, soft, inFlightItem, rows = std::move(rows)](db::Transaction &tx) {
        return storeInboundRows(tx, table, inbound, soft, inFlightItem, rows);
    };
    auto task = database.transaction(std::move(body));
    const ApplyResult result = co_await std::move(task);
    co_return result;
}

QCoro::Task<ApplyResult> storePulledRows(db::AppDatabase &database, QString table, Json rows, QDateTime now,
                                         qint64 inFlightItem)
{
    const auto found = builders().find(table);
    if (found == builders().end() || rows.empty())
        co_return ApplyResult{};
    const InboundTable inbound = found->second;
    const bool soft = isSoftDeleteTable(table);
    const Json nowValue = now.toMSecsSinceEpoch();
    // Converted on the database thread: the caller's thread is free for the
    // next page, and the rows are made and freed on one thread.
    auto body = [table, inbound, soft, inFlightItem, nowValue, rows = std::move(rows)](db::Transaction &tx) mutable {
        std::vector<Json> converted;
        converted.reserve(rows.size());
        for (Json &row : rows) {
            try {
                Json map = convertSupabaseToLocal(std::move(row), InboundDates::EpochMillis);
                map["syncStatus"] = codes::syncStatus::synced.latin1();
                fillDefaults(table, map, nowValue);
                converted.push_back(std::move(map));
            } catch (const std::exception &e) {
                qCWarning(lcSyncLocal).noquote() << "Skipped a pulled row of" << table << idOf(row) << "-" << e.what();
            }
        }
        rows = Json();
        if (converted.empty())
            return ApplyResult{};
        return storeInboundRows(tx, table, inbound, soft, inFlightItem, converted);
    };
    auto task = database.transaction(std::move(body));
    const ApplyResult result = co_await std::move(task);
    co_return result;
}

QCoro::Task<bool> applyInboundDelete(db::AppDatabase &database, QString table, QString id)
{
    if (!isInboundTable(table) || id.isEmpty())
        co_return false;
    // Shop settings are soft on the backend, but removed here.
    const bool soft = isSoftDeleteTable(table) && table != QLatin1String("shop_settings");
    auto body = [table, id, soft](db::Transaction &tx) -> bool {
        if (hasQueueItem(tx.connection(), table, id))
            return false;
        db::Statement statement;
        statement.table = table;
        statement.params = {id};
        if (soft) {
            statement.sql = QStringLiteral("UPDATE ") + quoted(table)
                + QStringLiteral(" SET \"is_deleted\" = 1, \"sync_status\" = '%1' WHERE \"id\" = ?")
                      .arg(codes::syncStatus::synced);
            statement.write = db::WriteKind::Update;
        } else {
            statement.sql = QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE \"id\" = ?");
            statement.write = db::WriteKind::Delete;
        }
        return tx.run(statement).changes > 0;
    };
    auto task = database.transaction(std::move(body));
    const bool changed = co_await std::move(task);
    co_return changed;
}

QCoro::Task<int> storeMembers(db::AppDatabase &database, QString businessId, std::vector<MemberUser> members,
                              QDateTime now)
{
    auto body = [businessId, members = std::move(members), now](db::Transaction &tx) {
        int stored = 0;
        for (const MemberUser &member : members) {
            auto user = db::UsersCompanion::insert(member.fullName, member.email, member.role);
            user.id = member.id;
            user.businessId = businessId;
            user.isActive = true;
            user.createdAt = now;
            try {
                tx.insertOnConflictUpdate(user);
                ++stored;
            } catch (const std::exception &e) {
                qCWarning(lcSyncLocal).noquote() << "Skipped member" << member.id << "-" << e.what();
            }
        }
        return stored;
    };
    auto task = database.transaction(std::move(body));
    const int stored = co_await std::move(task);
    co_return stored;
}

QCoro::Task<int> dropRefusedChange(db::AppDatabase &database, qint64 itemId, QString stockToken)
{
    auto body = [itemId, stockToken](db::Transaction &tx) -> int {
        const auto removeItem = [&tx](qint64 id) {
            tx.run(db::Statement{QStringLiteral("DELETE FROM \"sync_queue\" WHERE \"id\" = ?"),
                                 {id},
                                 QStringLiteral("sync_queue"),
                                 db::WriteKind::Delete});
        };
        if (itemId > 0)
            removeItem(itemId);
        if (stockToken.isEmpty())
            return 0;
        const db::QueryResult waiting = tx.connection().run(
            QStringLiteral("SELECT \"id\", \"target_table\", \"record_id\" FROM \"sync_queue\" "
                           "WHERE instr(\"payload\", ?) > 0 AND CASE WHEN json_valid(\"payload\") "
                           "THEN json_extract(\"payload\", '$.%1') END = ? ORDER BY \"id\"")
                .arg(codes::queueKey::afterChange),
            {stockToken, stockToken});
        QStringList movements;
        for (const auto &row : waiting.rows) {
            removeItem(db::readInteger(row.at(0)));
            if (db::readText(row.at(1)) == db::InventoryMovement::shape().sqlName)
                movements << db::readText(row.at(2));
        }
        db::takeBackMovements(tx, movements);
        return int(movements.size());
    };
    auto task = database.transaction(std::move(body));
    const int taken = co_await std::move(task);
    co_return taken;
}

QCoro::Task<> markLocalAsSynced(db::AppDatabase &database, QString table, QString id)
{
    // Payments too: only those the cloud holds count when an arriving order
    // is raised to its payments.
    if (!isSoftDeleteTable(table) && table != QLatin1String("payments"))
        co_return;
    db::Statement statement;
    statement.sql = QStringLiteral("UPDATE ") + quoted(table)
        + QStringLiteral(" SET \"sync_status\" = '%1' WHERE \"id\" = ?").arg(codes::syncStatus::synced);
    statement.params = {id};
    statement.table = table;
    statement.write = db::WriteKind::Update;
    try {
        auto task = database.run(std::move(statement));
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace qv::sync
