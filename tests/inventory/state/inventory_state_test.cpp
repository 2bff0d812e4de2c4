// The stock book's writes and holders: what an adjustment, an edit and a
// bulk delete store and queue, what they refuse, and which items the
// holders give.
#include "inventory/inventory_fixture.h"

#include "core/database/stock_book.h"
#include "core/utils/clock.h"

using namespace qv;
using namespace qv::test;
using Json = nlohmann::ordered_json;

namespace {

// Every soap item is created at `created`. `adjusted` is set on the clock to show which writes
// change updatedAt.
const QDateTime created(QDate(2026, 3, 1), QTime(9, 0));
const QDateTime adjusted(QDate(2026, 3, 5), QTime(14, 30));
// The message expected when a deduction would take more than the stored quantity.
const QString refusal = QStringLiteral("Cannot deduct more than available quantity.");

class InventoryStateTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Two branches, so the branch tests can tell them apart.
        signInWith(QStringLiteral("owner"), 2);
    }

    // Adds a "Bar soap" item with the given quantity, stamped at `created`.
    QString soap(double qty) { return addItem({.name = QStringLiteral("Bar soap"), .qty = qty, .at = created, .business = business}); }
};

TEST_F(InventoryStateTest, AdjustmentsStoreTheSumOrAreRefusedWhole)
{
    struct Case {
        const char *name;
        double start;
        std::vector<double> changes;
        double expected;
        bool lastRefused;
    };
    // The changes apply in order, and lastRefused marks the final one as the one to refuse. Plain
    // double subtraction of 0.3 − 0.1 − 0.2 is not exactly 0, so that case passes only if the
    // stored figure carries no such residue.
    const std::vector<Case> cases{
        {"the exact deduction leaves nothing", 4, {-4}, 0, false},
        {"a hundredth more is refused", 4, {-4.01}, 4, true},
        {"decimal steps that sum to zero leave exactly 0", 0.3, {-0.1, -0.2}, 0, false},
        {"a fractional restock", 1, {2.5}, 3.5, false},
        {"a restock onto a stock below zero is taken", -2, {1}, -1, false},
        {"a deduction from a stock below zero is refused", -2, {-1}, -2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the queue per case makes the queue count below reflect only this case's writes.
        await(database().customSelect(QStringLiteral("DELETE FROM sync_queue")));
        const QString item = soap(c.start);
        for (std::size_t i = 0; i < c.changes.size(); ++i) {
            const bool last = i + 1 == c.changes.size();
            if (last && c.lastRefused) {
                EXPECT_EQ(failureText(inventory().adjustStock(item, QStringLiteral("Used"), c.changes[i])), refusal);
                // A refusal also leaves the inventory notifier in its error state.
                EXPECT_TRUE(container->read(inventoryNotifierProvider).hasError());
            } else {
                await(inventory().adjustStock(item, QStringLiteral("Used"), c.changes[i]));
            }
        }
        EXPECT_EQ(qtyOf(item), c.expected) << "stored exactly, no rounding residue";
        const std::size_t written = c.changes.size() - (c.lastRefused ? 1 : 0);
        const auto moves = movementsOf(item);
        ASSERT_EQ(moves.size(), written) << "a refusal writes no movement";
        // Each accepted adjustment queues two entries: the item update and the movement create.
        EXPECT_EQ(queue().size(), written * 2) << "a refusal queues nothing";
        if (!moves.empty()) {
            EXPECT_EQ(moves.back().newQty, c.expected);
        }
    }
}

TEST_F(InventoryStateTest, AnAdjustmentRecordsAMovementAndQueuesTheItemFirst)
{
    const QString item = soap(1);
    ScopedClock clock(adjusted);
    await(inventory().adjustStock(item, QStringLiteral("New stock arrival"), 2.5));

    const auto stored = storedItem(item);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currentQty, 3.5);
    EXPECT_EQ(stored->updatedAt, adjusted);
    EXPECT_EQ(stored->syncStatus, "pending");

    const auto moves = movementsOf(item);
    ASSERT_EQ(moves.size(), 1u);
    const db::InventoryMovement &move = moves[0];
    EXPECT_EQ(move.previousQty, 1);
    EXPECT_EQ(move.changeQty, 2.5);
    EXPECT_EQ(move.newQty, 3.5);
    EXPECT_EQ(move.reason, "New stock arrival");
    EXPECT_EQ(move.businessId, business);
    EXPECT_EQ(move.employeeId, userId) << "an offline session names its local user";

    const auto items = queue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    EXPECT_EQ(items[0].table, "inventory_items");
    EXPECT_EQ(items[0].recordId, item);
    // updatedAt is taken from the item's own JSON, so the expected payload uses the same
    // serialised form.
    const Json row = Json::parse(stored->toJson().dump());
    EXPECT_EQ(items[0].payload, (Json{{"id", item.toStdString()}, {"businessId", business.toStdString()}, {"currentQty", 3.5},
                                      {"updatedAt", row["updatedAt"]}}))
        << "only the figure: a rename or a deletion made elsewhere stands";
    EXPECT_EQ(items[1].operation, "CREATE");
    EXPECT_EQ(items[1].table, "inventory_movements");
    EXPECT_EQ(items[1].recordId, move.id);
    EXPECT_EQ(items[1].payload, Json::parse(move.toJson().dump()));
    // After a successful adjustment, the notifier holds data again.
    EXPECT_TRUE(container->read(inventoryNotifierProvider).isData());
}

// Both adjustments start before either is awaited, yet 10 − 3 − 4 = 3 is stored. The second
// movement starts from 7, not from 10.
TEST_F(InventoryStateTest, TwoAdjustmentsStartedTogetherAreBothCounted)
{
    const QString item = soap(10);
    auto first = inventory().adjustStock(item, QStringLiteral("Sold"), -3);
    auto second = inventory().adjustStock(item, QStringLiteral("Sold"), -4);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(qtyOf(item), 3);
    const auto moves = movementsOf(item);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].previousQty, 10);
    EXPECT_EQ(moves[0].newQty, 7);
    EXPECT_EQ(moves[1].previousQty, 7) << "the second starts from the first's result";
    EXPECT_EQ(moves[1].newQty, 3);
}

TEST_F(InventoryStateTest, AnAdjustmentOfAMissingItemFailsAndWritesNothing)
{
    EXPECT_EQ(failureText(inventory().adjustStock(QStringLiteral("nothing"), QString(), 1)),
              "Inventory item not found.");
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(movementsOf(QStringLiteral("nothing")).empty());
}

TEST_F(InventoryStateTest, AnEditWritesAndSendsOnlyWhatTheSheetChanged)
{
    const QString item = soap(10);
    setItem(item, [](auto &c) { c.syncStatus = QStringLiteral("synced"); });
    // `opened` holds what the sheet showed. updateItem compares the new fields against it and
    // writes only the differences.
    const db::InventoryFields opened{.name = QStringLiteral("Bar soap"), .unit = QStringLiteral("piece"),
                                     .currentQty = 10};
    db::InventoryFields fields = opened;
    fields.name = QStringLiteral("Soap bar");
    fields.sellingPrice = 1999;
    // An order takes 3 while the sheet still shows 10.
    setItem(item, [](auto &c) { c.currentQty = 7.0; });
    ScopedClock clock(adjusted);
    await(inventory().updateItem(item, fields, opened));

    auto stored = storedItem(item);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currentQty, 7) << "the order's deduction stays";
    EXPECT_EQ(stored->name, "Soap bar");
    EXPECT_EQ(stored->unit, "piece");
    EXPECT_EQ(stored->sellingPrice, 1999);
    EXPECT_EQ(stored->updatedAt, adjusted);
    EXPECT_EQ(stored->syncStatus, "synced") << "an edit keeps the sync status";
    EXPECT_TRUE(movementsOf(item).empty());
    auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    const Json row = Json::parse(stored->toJson().dump());
    EXPECT_EQ(items[0].payload, (Json{{"id", item.toStdString()}, {"businessId", business.toStdString()}, {"name", "Soap bar"},
                                      {"sellingPrice", 1999}, {"updatedAt", row["updatedAt"]}}))
        << "only the changed columns: another computer's stock, unit or deletion stands";

    // Second round: the first save's fields become the baseline and only the quantity changes. The
    // movement is measured from the stored 7: 4 − 7 = −3.
    await(database().customSelect(QStringLiteral("DELETE FROM sync_queue")));
    const db::InventoryFields reopened = fields;
    fields.currentQty = 4;
    await(inventory().updateItem(item, fields, reopened));
    stored = storedItem(item);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currentQty, 4);
    const auto moves = movementsOf(item);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].reason, "Stock edited");
    EXPECT_EQ(moves[0].previousQty, 7) << "from the stored quantity, not the one the sheet opened with";
    EXPECT_EQ(moves[0].changeQty, -3);
    EXPECT_EQ(moves[0].newQty, 4);
    EXPECT_EQ(moves[0].employeeId, userId);
    items = queue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    EXPECT_EQ(items[0].table, "inventory_items");
    // The clock is still at `adjusted`, so the earlier row's updatedAt matches.
    EXPECT_EQ(items[0].payload, (Json{{"id", item.toStdString()}, {"businessId", business.toStdString()}, {"currentQty", 4.0},
                                      {"updatedAt", row["updatedAt"]}}));
    EXPECT_EQ(items[1].operation, "CREATE");
    EXPECT_EQ(items[1].table, "inventory_movements");
}

TEST_F(InventoryStateTest, AnEditSavedUnchangedWritesAndQueuesNothing)
{
    const QString item = soap(10);
    const db::InventoryItem before = *storedItem(item);
    const db::InventoryFields opened{.name = before.name, .unit = before.unit, .currentQty = 10,
                                     .minStockLevel = before.minStockLevel, .sellingPrice = before.sellingPrice,
                                     .imagePath = before.imagePath};
    // Another computer's rename arrived while the sheet was open.
    setItem(item, [](auto &c) { c.name = QStringLiteral("Soap XL"); });
    await(database().customSelect(QStringLiteral("DELETE FROM sync_queue")));
    ScopedClock clock(adjusted);
    // New fields identical to the opened ones write nothing, leave updatedAt alone and queue
    // nothing, even though the stored name now differs.
    await(inventory().updateItem(item, opened, opened));
    const auto stored = storedItem(item);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Soap XL") << "the other computer's change stands";
    EXPECT_EQ(stored->updatedAt, before.updatedAt);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(movementsOf(item).empty());
}

TEST_F(InventoryStateTest, ANewItemBelongsToTheActiveBranchOrToNone)
{
    db::InventoryFields fields{.name = QStringLiteral("Fabcon"), .unit = QStringLiteral("piece")};
    // nullopt makes the item belong to no branch, and a branch id binds it to that branch.
    const db::InventoryItem everywhere = await(inventory().addItem(std::nullopt, fields));
    const db::InventoryItem branchOnly = await(inventory().addItem(branchIds[0], fields));
    EXPECT_EQ(everywhere.branchId, std::nullopt);
    EXPECT_EQ(branchOnly.branchId, std::optional<QString>(branchIds[0]));
    EXPECT_EQ(everywhere.businessId, business);
    // A new item's purchase cost is 0 when none is given.
    EXPECT_EQ(everywhere.purchaseCost, 0);
    // Each item, then its opening movement.
    const auto items = queue();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].payload, Json::parse(everywhere.toJson().dump()));
    EXPECT_EQ(items[1].operation, "CREATE");
    EXPECT_EQ(items[1].table, "inventory_movements");
    // The opening movement's id is derived from the item's id, so it can be computed without
    // reading the movement.
    EXPECT_EQ(items[1].recordId, db::openingMovementId(everywhere.id));
    EXPECT_EQ(items[3].recordId, db::openingMovementId(branchOnly.id));
}

TEST_F(InventoryStateTest, ABulkDeleteQueuesOnlyTheIdAndTheMarkInSelectionOrder)
{
    const QString a = soap(1);
    const QString b = soap(2);
    const QString c = soap(3);
    ScopedClock clock(adjusted);
    // The ids are passed in the order c, a, and the queue keeps that order.
    await(inventory().deleteItems({c, a}));

    for (const QString &id : {c, a}) {
        const auto row = storedItem(id);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isDeleted);
        EXPECT_EQ(row->updatedAt, created) << "a delete keeps the update time";
        EXPECT_TRUE(movementsOf(id).empty());
    }
    EXPECT_FALSE(storedItem(b)->isDeleted);
    const auto items = queue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].recordId, c);
    EXPECT_EQ(items[1].recordId, a);
    for (const Queued &item : items) {
        EXPECT_EQ(item.operation, "DELETE");
        EXPECT_EQ(item.payload, (Json{{"id", item.recordId.toStdString()}, {"isDeleted", true}}));
    }

    // b exists but "gone" does not, so the whole call fails and b is not marked deleted. The
    // delete is all or nothing.
    EXPECT_EQ(failureText(inventory().deleteItems({b, QStringLiteral("gone")})), "Inventory item not found.");
    EXPECT_FALSE(storedItem(b)->isDeleted) << "a failing delete keeps nothing of itself";
    EXPECT_EQ(queue().size(), 2u);
}

TEST_F(InventoryStateTest, TheListFollowsTheActiveBranchAndTheDetailKeepsDeletedItems)
{
    const QString shared = addItem({.name = QStringLiteral("Shared"), .business = business});
    const QString inA = addItem({.name = QStringLiteral("In A"), .branch = branchIds[0], .business = business});
    const QString inB = addItem({.name = QStringLiteral("In B"), .branch = branchIds[1], .business = business});
    const QString gone = addItem({.name = QStringLiteral("Gone"), .business = business});
    setItem(gone, [](auto &c) { c.isDeleted = true; });
    // An item of another business, never listed.
    addItem({.name = QStringLiteral("Elsewhere"), .business = QStringLiteral("other-business")});

    // The names are sorted so the comparison ignores list order.
    auto namesListed = [&] {
        QStringList names;
        for (const auto &item : settledValue(inventoryListProvider))
            names << item.name;
        names.sort();
        return names;
    };
    // The deleted item and the other business's item are both left out.
    EXPECT_EQ(namesListed(), (QStringList{"In A", "In B", "Shared"})) << "no branch: every item of the business";
    // Once a branch is active, items of no branch are left out too, not only the other branch's
    // items.
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    EXPECT_TRUE(waitUntil([&] { return namesListed() == QStringList{"In A"}; }))
        << "a branch: only its own items" << namesListed().join(',').toStdString();

    // The detail provider still returns a deleted item, and gives nullopt for an unknown id.
    const auto detail = settledValue(inventoryDetailProvider(gone));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isDeleted);
    EXPECT_EQ(settledValue(inventoryDetailProvider(QStringLiteral("nothing"))), std::nullopt);
    Q_UNUSED(shared);
    Q_UNUSED(inB);
}

TEST_F(InventoryStateTest, TheHistoryListsEveryMovementOfTheItemNewestFirst)
{
    const QString item = soap(5);
    ScopedClock clock(created);
    await(inventory().adjustStock(item, QStringLiteral("First"), 1));
    clock.set(adjusted);
    await(inventory().adjustStock(item, QStringLiteral("Second"), -2));
    // A movement stored under another business still appears, so the history is selected by item
    // id.
    await(database().insert(db::InventoryMovementsCompanion::insert(QStringLiteral("other-business"), item, 4, 1, 5,
                                                                    QStringLiteral("Third"), userId)));
    QStringList reasons;
    for (const auto &move : settledValue(inventoryMovementsProvider(item)))
        reasons << move.reason;
    EXPECT_EQ(reasons, (QStringList{"Third", "Second", "First"}));
}

TEST_F(InventoryStateTest, TheMostSoldItemCountsEveryAddOnOfTheBusiness)
{
    // With no add-ons sold, the provider gives nullopt.
    EXPECT_EQ(settledValue(mostSoldInventoryProvider), std::nullopt) << "no add-ons, no figure";

    const QString bleach = addItem({.name = QStringLiteral("Bleach"), .business = business});
    const QString wax = addItem({.name = QStringLiteral("Wax"), .business = business});
    setItem(wax, [](auto &c) { c.isDeleted = true; });
    const QString cancelled = addOrder({.branchId = branchIds[1], .status = QStringLiteral("cancelled")});
    const QString deleted = addOrder({.deleted = true});
    // Inserts one add-on row for the order, naming an item or none, owned by the given business.
    auto sell = [&](const QString &order, const std::optional<QString> &item, qint64 quantity,
                    const QString &owner) {
        db::OrderAddOnsCompanion a;
        a.businessId = owner;
        a.orderId = order;
        a.productName = QStringLiteral("Add-on");
        a.quantity = quantity;
        a.inventoryItemId = item;
        await(database().insert(a));
    };
    // Tallies for this business: bleach 3, wax 2 + 2 = 4. The row with no item and the other
    // business's 10 bleach are not counted, so Wax leads.
    sell(cancelled, bleach, 3, business);
    sell(deleted, wax, 2, business);
    sell(cancelled, wax, 2, business);
    sell(cancelled, std::nullopt, 100, business);
    sell(cancelled, bleach, 10, QStringLiteral("other-business"));
    EXPECT_TRUE(waitUntil([&] { return settledValue(mostSoldInventoryProvider) == std::optional<QString>("Wax"); }))
        << "cancelled, deleted and other branches' orders count; a deleted item keeps its name";
}

} // namespace
