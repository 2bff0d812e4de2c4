/*
 * Serves the signed-in business's inventory to screens and writes changes to it. Four providers
 * build queries from the watched database, business and active branch, and tie themselves to the
 * tables they read. The notifier turns each change into a transaction body that it hands to the
 * inherited write, capturing the business and recorder fixed when it was built. Photos are handled
 * in two steps: storePhoto writes a new JPEG before the sheet is saved, and updateItem removes the
 * replaced file only after its write has committed. The notifier provider builds from the watched
 * auth, database and sync engine and is kept alive with no watcher.
 */
#include "providers/inventory_provider.h"

#include "core/constants/codes.h"
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"
#include "core/inventory/stock_rules.h"
#include "core/state/watched_query.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"
#include "core/utils/picture_file.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/payment_provider.h"
#include "providers/sync_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace qv {

const state::FutureProvider<std::vector<db::InventoryItem>> inventoryListProvider{
    "inventoryListProvider", [](state::Ref ref) -> QCoro::Task<std::vector<db::InventoryItem>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const ActiveBranchState active = ref.watch(activeBranchProvider);
        const auto &t = database->inventoryItems();
        db::Expr where = t.isDeleted.eq(false) && t.businessId.eq(businessId);
        // An empty active id adds no branch term, so every branch of the business is listed.
        if (!active.activeBranchId.isEmpty())
            where = where && t.branchId.eq(active.activeBranchId);
        db::SelectOptions query;
        query.where = where;
        // The awaited rows come from watchSelect, which ties this provider to the queried table.
        auto read = state::watchSelect<db::InventoryItem>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProviderFamily<std::vector<db::InventoryMovement>, QString> inventoryMovementsProvider{
    "inventoryMovementsProvider",
    [](state::Ref ref, QString itemId) -> QCoro::Task<std::vector<db::InventoryMovement>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const auto &t = database->inventoryMovements();
        db::SelectOptions query;
        query.where = t.inventoryId.eq(itemId);
        query.orderBy.push_back(t.date.desc());
        // Two movements of the same moment keep the order they were written in.
        query.orderBy.push_back(db::OrderTerm{QStringLiteral("rowid DESC")});
        auto read = state::watchSelect<db::InventoryMovement>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    }};

const state::FutureProviderFamily<std::optional<db::InventoryItem>, QString> inventoryDetailProvider{
    "inventoryDetailProvider",
    [](state::Ref ref, QString itemId) -> QCoro::Task<std::optional<db::InventoryItem>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const auto &t = database->inventoryItems();
        db::SelectOptions query;
        query.where = t.id.eq(itemId);
        auto read = state::watchSelectFirst<db::InventoryItem>(ref, database, query);
        const auto row = co_await read;
        co_return row;
    }};

const state::FutureProvider<std::optional<QString>> mostSoldInventoryProvider{
    "mostSoldInventoryProvider", [](state::Ref ref) -> QCoro::Task<std::optional<QString>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        // With no business the SQL never runs, so this returns none and only a change of business
        // id re-runs it.
        if (businessId.isEmpty())
            co_return std::nullopt;
        // The inner query sums add-on quantities per linked item of the business and keeps the top
        // total, and the join turns that id into a name. Example: add-ons of item A with
        // quantities 2 and 3 and of item B with 4 give A 5 and B 4, so A's name is returned.
        const QString sql = QStringLiteral(
            "SELECT i.name FROM (SELECT inventory_item_id, SUM(quantity) AS total FROM order_add_ons "
            "WHERE business_id = ?1 AND inventory_item_id IS NOT NULL GROUP BY inventory_item_id "
            "ORDER BY total DESC LIMIT 1) AS best JOIN inventory_items AS i ON i.id = best.inventory_item_id");
        auto read = state::watchCustomSelect(ref, database, sql, {businessId});
        const db::QueryResult result = co_await read;
        // The result is also empty when the top id has no inventory_items row, because the join is
        // an inner one.
        if (result.rows.empty())
            co_return std::nullopt;
        // Column 0 is i.name, the only selected column.
        co_return std::optional<QString>(db::readText(result.rows.front().at(0)));
    }};

using Idle = state::AsyncValue<std::monostate>;

InventoryNotifier::InventoryNotifier(db::AppDatabase *database, SyncEngine *syncEngine, db::StockActor actor)
    : SyncedWriteNotifier(database)
    , _syncEngine(syncEngine)
    , _actor(std::move(actor))
{
}

QCoro::Task<> InventoryNotifier::adjustStock(QString itemId, QString reason, double change)
{
    // The body captures a copy of _actor rather than this, so the transaction holds no pointer to
    // the notifier.
    auto body = [=, actor = _actor](db::Transaction &tx) {
        return db::writeStockAdjustment(tx, itemId, reason, change, actor);
    };
    // The adjustment result is not used here; awaiting it lets a failure, such as a deduction
    // below zero, reach the caller.
    auto written = write<db::StockAdjustment>(std::move(body));
    co_await written;
}

QCoro::Task<db::InventoryItem> InventoryNotifier::addItem(std::optional<QString> branchId, db::InventoryFields fields)
{
    // Only the business id of the actor is needed to create an item.
    auto body = [=, businessId = _actor.businessId](db::Transaction &tx) {
        return db::writeNewInventoryItem(tx, businessId, branchId, fields);
    };
    auto written = write<db::InventoryItem>(std::move(body));
    db::InventoryItem row = co_await written;
    co_return row;
}

QCoro::Task<db::InventoryItem> InventoryNotifier::updateItem(QString itemId, db::InventoryFields fields,
                                                             db::InventoryFields opened)
{
    // The QPointer becomes null if the notifier is destroyed during the await, and the photo
    // cleanup is then skipped.
    QPointer<InventoryNotifier> self(this);
    // The path the sheet opened with is kept before the write, because that is the file that may
    // have to be removed afterwards.
    const std::optional<QString> previousImage = opened.imagePath;
    auto body = [=, actor = _actor](db::Transaction &tx) {
        return db::writeEditedInventoryItem(tx, itemId, fields, opened, actor);
    };
    auto written = write<db::StockAdjustment>(std::move(body));
    const db::StockAdjustment result = co_await written;
    // Cleanup runs only when there was a photo and the saved path differs from it, including a
    // saved sheet with no photo; an unchanged path keeps its file.
    if (self && previousImage && previousImage != fields.imagePath) {
        auto dropping = self->dropOldPhoto(*previousImage);
        co_await dropping;
    }
    // The adjustment result carries the updated item row, which the caller receives.
    co_return result.item;
}

QCoro::Task<> InventoryNotifier::deleteItems(QStringList ids)
{
    auto body = [=](db::Transaction &tx) {
        db::writeInventorySoftDeletes(tx, ids);
        // The soft deletes return nothing, so the body returns true only to give write a value
        // type.
        return true;
    };
    auto written = write<bool>(std::move(body));
    co_await written;
}

QCoro::Task<> InventoryNotifier::dropOldPhoto(QString path)
{
    // Any path that isOwnPhoto rejects for the data folder is left on disk.
    if (!inventory::isOwnPhoto(path, dataDir()))
        co_return;
    // A pending push still uploads the file it names; it stays until then.
    const QString sql = QStringLiteral("SELECT 1 FROM sync_queue WHERE status = ?1 AND instr(payload, ?2) > 0 LIMIT 1");
    const QString name = QFileInfo(path).fileName();
    auto reading = _database->customSelect(sql, {QString(codes::syncStatus::pending), name});
    try {
        const db::QueryResult named = co_await reading;
        if (named.rows.empty())
            QFile::remove(path);
    } catch (...) {
        // The save is done; a photo left behind costs only its space.
    }
}

QString InventoryNotifier::storePhoto(const QString &source) const
{
    const QString folder = dataDir();
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(inventory::photoFileName(Clock::now().toMSecsSinceEpoch()));
    // Drawn over white: a transparent part would turn black in the JPEG.
    switch (saveAsJpeg(source, path, 80)) {
    case JpegCopy::unreadable:
        throw std::runtime_error("The photo could not be read.");
    case JpegCopy::unwritable:
        throw std::runtime_error("The photo could not be saved.");
    case JpegCopy::saved:
        break;
    }
    return path;
}

const state::NotifierProvider<InventoryNotifier> inventoryNotifierProvider{
    "inventoryNotifierProvider",
    [](state::Ref ref) {
        const AuthState auth = ref.watch(authProvider);
        db::AppDatabase *database = ref.watch(databaseProvider);
        SyncEngine *engine = ref.watch(syncEngineProvider);
        // The actor is fixed when the notifier is built, from the auth state read at that moment.
        return std::make_unique<InventoryNotifier>(database, engine,
                                                   db::StockActor{auth.businessId, recorderIdOf(auth)});
    },
    state::Lifetime::KeepAlive};

} // namespace qv
