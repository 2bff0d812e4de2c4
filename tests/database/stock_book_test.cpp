// Stock counted from its movements: the opening movement that items get,
// the quantity that incoming rows leave, and what the cloud is sent.
#include "db_fixture.h"

#include "core/database/inventory_writes.h"
#include "core/database/stock_book.h"
#include "core/sync/sync_local.h"
#include "support/test_clock.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;
using Json = nlohmann::ordered_json;

namespace {

// Every seeded item is created at this moment. The opening movement is expected to carry the same
// date.
const QDateTime created(QDate(2026, 3, 1), QTime(9, 0));

// Fixture for stock that is derived from movement rows. Items and movements are seeded directly,
// then the database is reopened so its start-up work runs over them.
class StockBookTest : public test::DbTest {
protected:
    // Seeds an item named "Bar soap" in "biz" with the given current_qty and the fixed creation
    // time.
    QString addItem(double qty) { return seeds.item({.name = QStringLiteral("Bar soap"), .qty = qty, .at = created, .business = "biz"}); }

    // Inserts a "sold" movement row directly. Only change_qty carries the figure; the previous and
    // new quantities are 0, and the sums checked by the tests use change_qty alone.
    void addMovement(const QString &itemId, double change, const QString &id = Ids::uuidV4())
    {
        auto movement = InventoryMovementsCompanion::insert("biz", itemId, 0, change, 0, "sold", "u1");
        movement.id = id;
        await(db->insert(movement));
    }

    // A movement as another computer pushed it and the cloud sends it back.
    static Json incomingMovement(const QString &itemId, double change, const QString &id = Ids::uuidV4())
    {
        return Json{{"id", id.toStdString()},         {"businessId", "biz"},      {"inventoryId", itemId.toStdString()},
                    {"previousQty", 0},               {"changeQty", change},      {"newQty", 0},
                    {"reason", "Order QV-biz-1"},     {"employeeId", "u2"},       {"date", 1772000000000LL},
                    {"syncStatus", "synced"}};
    }
    // Reads the stored item back through its own toJson, then overrides currentQty and name as
    // another computer's copy would. All other fields stay equal to the local row.
    Json incomingItem(const QString &itemId, double qty)
    {
        SelectOptions query;
        query.where = db->inventoryItems().id.eq(itemId);
        const auto row = await(db->select<InventoryItem>(query));
        // Going through dump and parse converts the row's JSON into this file's Json type.
        Json map = Json::parse(row.front().toJson().dump());
        map["currentQty"] = qty;
        map["name"] = "Bar soap (renamed)";
        map["syncStatus"] = "synced";
        return map;
    }

    double qtyOf(const QString &itemId) { return db::readReal(sql("SELECT current_qty FROM inventory_items WHERE id = ?", {itemId}).rows.front().front()); }
    // Returns each queued item as "OPERATION payload" in queue order. A later test strips the 7
    // characters of "UPDATE " to parse the payload.
    QStringList queued(const QString &table)
    {
        QStringList payloads;
        for (const auto &row : sql("SELECT operation, payload FROM sync_queue WHERE target_table = ? ORDER BY id", {table}).rows)
            payloads << db::readText(row[0]) + QLatin1Char(' ') + db::readText(row[1]);
        return payloads;
    }
    // Opens the same file again, as the program does at its next start.
    void reopen()
    {
        db.reset();
        db = std::make_unique<AppDatabase>(openConnection());
    }
    void clearQueue() { sql("DELETE FROM sync_queue"); }
    double scalarReal(const QString &text, const QString &param) { return readReal(sql(text, {param}).rows.front().front()); }
};

} // namespace

// The id depends only on the item's id, so every computer derives the same opening movement for an
// item. It is 36 lower-case characters, the length of a uuid.
TEST(OpeningMovement, ItsIdIsMadeFromTheItemsId)
{
    const QString one = openingMovementId(QStringLiteral("a3f0c2d4-0000-4000-8000-000000000001"));
    EXPECT_EQ(one, openingMovementId(QStringLiteral("a3f0c2d4-0000-4000-8000-000000000001")));
    EXPECT_NE(one, openingMovementId(QStringLiteral("a3f0c2d4-0000-4000-8000-000000000002")));
    EXPECT_EQ(one.size(), 36);
    EXPECT_EQ(one, one.toLower());
}

// The opening is set so that all movements sum to the item's quantity. counted: 10 − (5 − 2) = 7.
// bare: 4. negative: −1. fractional: 2.5 − 0.1 = 2.4.
TEST_F(StockBookTest, ItemsStoredBeforeGetOneOpeningMovementThatMakesTheirMovementsAddUp)
{
    const QString counted = addItem(10);
    addMovement(counted, 5);
    addMovement(counted, -2);
    const QString bare = addItem(4);
    const QString negative = addItem(-1);
    const QString fractional = addItem(2.5);
    addMovement(fractional, 0.1);
    reopen();

    const struct {
        QString item;
        double opening;
    } cases[] = {{counted, 7}, {bare, 4}, {negative, -1}, {fractional, 2.4}};
    for (const auto &c : cases) {
        const auto rows = sql("SELECT previous_qty, change_qty, new_qty, reason, date, business_id FROM inventory_movements WHERE id = ?",
                              {openingMovementId(c.item)});
        ASSERT_EQ(rows.rows.size(), 1u) << c.item.toStdString();
        const auto &row = rows.rows.front();
        // The opening starts from 0, so previous_qty is 0 and new_qty equals the change.
        EXPECT_DOUBLE_EQ(readReal(row[0]), 0);
        EXPECT_DOUBLE_EQ(readReal(row[1]), c.opening);
        EXPECT_DOUBLE_EQ(readReal(row[2]), c.opening);
        EXPECT_EQ(readText(row[3]), kOpeningStockReason);
        EXPECT_EQ(readDateTime(row[4]), created) << "dated at the item's creation, the same on every computer";
        EXPECT_EQ(readText(row[5]), "biz");
        // TOTAL sums change_qty over the item's movements, giving 0.0 when there are none. It must
        // equal current_qty.
        EXPECT_DOUBLE_EQ(scalarReal("SELECT TOTAL(change_qty) FROM inventory_movements WHERE inventory_id = ?", c.item),
                         qtyOf(c.item));
    }
    // One queued CREATE for each of the four openings. No item quantity changed, so no
    // inventory_items update is queued.
    EXPECT_EQ(queued("inventory_movements").size(), 4);
    EXPECT_TRUE(queued("inventory_items").isEmpty()) << "no quantity changed";

    // The next start finds every item counted and writes nothing.
    clearQueue();
    reopen();
    // Seven rows: four openings plus the three movements added by addMovement.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements"), 7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), 0);
}

// A stale item row from another computer keeps the local quantity, because the movements decide.
// Each incoming movement recomputes the quantity and queues one UPDATE for the item.
TEST_F(StockBookTest, IncomingRowsLeaveTheQuantityAtItsMovementsSum)
{
    const QString item = addItem(10);
    reopen(); // its opening movement: 10
    clearQueue();
    // Seeded after the reopen, so this item has no opening movement yet.
    const QString unopened = seeds.item({.name = QStringLiteral("Arrived bare"), .qty = 3, .at = created, .business = "biz"});

    const struct {
        const char *what;
        QString table;
        std::vector<Json> rows;
        QString itemId;
        double qty;
        bool queuesQuantity;
    } cases[] = {
        // Another computer's copy carries the absolute figure it counted; the
        // movements here decide.
        {"a stale item row", "inventory_items", {incomingItem(item, 99)}, item, 10, false},
        {"a sale made elsewhere", "inventory_movements", {incomingMovement(item, -4)}, item, 6, true},
        {"two sales at once", "inventory_movements", {incomingMovement(item, -1), incomingMovement(item, -1)}, item, 4, true},
        {"a restock against the sales", "inventory_movements", {incomingMovement(item, 6)}, item, 10, true},
        {"sales that went below zero at once", "inventory_movements", {incomingMovement(item, -12)}, item, -2, true},
        {"the same sale again", "inventory_items", {incomingItem(item, 5)}, item, -2, false},
        // Without its opening movement here yet, the row is all there is.
        {"an item whose opening has not come", "inventory_items", {incomingItem(unopened, 7)}, unopened, 7, false},
    };
    // Within the cases, the quantity runs 10, 6, 4, 10, then −2. The stock may go below zero, and
    // the item row with 5 cannot move it from −2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearQueue();
        await(sync::applyInboundRows(*db, c.table, c.rows));
        EXPECT_DOUBLE_EQ(qtyOf(c.itemId), c.qty);
        const QStringList pushes = queued("inventory_items");
        if (!c.queuesQuantity) {
            EXPECT_TRUE(pushes.isEmpty()) << pushes.join('\n').toStdString();
            continue;
        }
        // Exactly one UPDATE for the item. Its payload carries only the key, the business and the
        // new quantity, in that order.
        ASSERT_EQ(pushes.size(), 1);
        ASSERT_TRUE(pushes.front().startsWith("UPDATE "));
        const Json payload = Json::parse(pushes.front().mid(7).toStdString());
        QStringList keys;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            keys << QString::fromStdString(it.key());
        EXPECT_EQ(keys, (QStringList{"id", "businessId", "currentQty"}));
        EXPECT_DOUBLE_EQ(payload["currentQty"].get<double>(), c.qty);
    }
    // Only the quantity is recomputed. The renamed name from the stale row of the first case is
    // kept.
    EXPECT_EQ(sql("SELECT name FROM inventory_items WHERE id = ?", {item}).rows.front().front(),
              SqlValue(QStringLiteral("Bar soap (renamed)")))
        << "the other columns are stored as they came";
}

TEST_F(StockBookTest, TheCloudsOpeningMovementReplacesTheOneQueuedHere)
{
    // Both computers gave the item its opening at their start, from what each
    // held then; the cloud kept the other's.
    const QString item = addItem(10);
    // After reopen the local opening is 13, since 13 − 3 = 10.
    addMovement(item, -3);
    reopen();
    ASSERT_EQ(queued("inventory_movements").size(), 1);
    EXPECT_DOUBLE_EQ(readReal(sql("SELECT change_qty FROM inventory_movements WHERE id = ?", {openingMovementId(item)})
                                  .rows.front().front()),
                     13);

    // The cloud sends a movement with the same opening id but a change of 12. It replaces the
    // local row and the local queued CREATE.
    await(sync::applyInboundRows(*db, "inventory_movements", {incomingMovement(item, 12, openingMovementId(item))}));
    EXPECT_DOUBLE_EQ(readReal(sql("SELECT change_qty FROM inventory_movements WHERE id = ?", {openingMovementId(item)})
                                  .rows.front().front()),
                     12);
    EXPECT_TRUE(queued("inventory_movements").isEmpty()) << "this computer's copy is not sent after the cloud's";
    // The quantity is recomputed from the cloud's opening: 12 − 3 = 9.
    EXPECT_DOUBLE_EQ(qtyOf(item), 9);
    EXPECT_EQ(queued("inventory_items").size(), 1) << "the cloud's figure follows";
}

// writeNewInventoryItem queues the item first and then its opening movement, as a CREATE keyed by
// openingMovementId. A push in queue order therefore sends the item before the movement that
// refers to it.
TEST_F(StockBookTest, ANewItemRecordsItsOpeningStockAfterItself)
{
    const InventoryItem made = await(db->syncedWrite([](Transaction &tx) {
        return writeNewInventoryItem(tx, "biz", std::nullopt, InventoryFields{.name = "Fabcon", .unit = "piece", .currentQty = 6});
    }));
    const auto rows = sql("SELECT target_table, record_id, operation FROM sync_queue ORDER BY id").rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(readText(rows[0][0]), "inventory_items");
    EXPECT_EQ(readText(rows[1][0]), "inventory_movements");
    EXPECT_EQ(readText(rows[1][1]), openingMovementId(made.id));
    EXPECT_EQ(readText(rows[1][2]), "CREATE");
    EXPECT_DOUBLE_EQ(scalarReal("SELECT change_qty FROM inventory_movements WHERE id = ?", openingMovementId(made.id)), 6);

    // A sale made elsewhere counts against it at once.
    await(sync::applyInboundRows(*db, "inventory_movements", {incomingMovement(made.id, -2)}));
    EXPECT_DOUBLE_EQ(qtyOf(made.id), 4);
}
