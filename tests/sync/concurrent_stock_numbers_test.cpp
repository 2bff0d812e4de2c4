// Two counters selling the same stock and numbering orders in the same
// second: every movement counts on every computer, in the cloud and on a
// computer that signs in afterwards, and a printed number finds its order.
#include "sync/two_counters.h"

#include "core/database/inventory_writes.h"
#include "core/database/stock_book.h"
#include "providers/inventory_provider.h"
#include "providers/order_lookup.h"

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

namespace {

const QString kSoap = QStringLiteral("Bar soap");

class ConcurrentCounters : public TwoCounters {
protected:
    // The stock book's operations, as the item screens call them.
    static void adjust(ProgramContext &at, const QString &itemId, double change)
    {
        auto write = at.container->notifier(inventoryNotifierProvider)->adjustStock(itemId, QStringLiteral("count"), change);
        await(std::move(write));
    }
    static QString addItem(ProgramContext &at, double qty)
    {
        db::InventoryFields fields{.name = kSoap, .unit = QStringLiteral("piece"), .currentQty = qty};
        auto write = at.container->notifier(inventoryNotifierProvider)->addItem(std::nullopt, fields);
        return await(std::move(write)).id;
    }
    // An order that sells `qty` of the item as an add-on.
    static QString sell(ProgramContext &at, const QString &itemId, int qty)
    {
        state::Subscription keepList = at.container->listen(orderListProvider, [](const auto &) {});
        CreateOrderArgs args;
        args.businessId = at.state().businessId;
        args.customerName = QStringLiteral("Walk-in");
        args.employeeId = at.state().localUserId;
        args.estimatedCompletionDate = Clock::now().addDays(1);
        args.orderType = QStringLiteral("walkin");
        args.priority = QStringLiteral("normal");
        args.paymentMethod = QStringLiteral("cash");
        args.addOns = {QVariantMap{{"name", kSoap}, {"price", 2500}, {"qty", qty}, {"inventoryItemId", itemId}}};
        args.totalAmount = 2500 * qty;
        args.paidAmount = 0;
        auto create = at.container->notifier(orderListProvider)->createOrder(args);
        return await(std::move(create));
    }

    static double localQty(ProgramContext &at, const QString &itemId)
    {
        const auto r = await(at.database().customSelect(QStringLiteral("SELECT current_qty FROM inventory_items WHERE id = ?"), {itemId}));
        return r.rows.empty() ? -1e9 : db::readReal(r.rows.front().front());
    }
    static double localMovements(ProgramContext &at, const QString &itemId)
    {
        const auto r = await(at.database().customSelect(
            QStringLiteral("SELECT TOTAL(change_qty) FROM inventory_movements WHERE inventory_id = ?"), {itemId}));
        return db::readReal(r.rows.front().front());
    }
    double cloudQty(const QString &itemId)
    {
        const auto row = backendRow(QStringLiteral("inventory_items"), itemId);
        return row ? (*row)["current_qty"].get<double>() : -1e9;
    }
    static QStringList movementIds(ProgramContext &at, const QString &itemId)
    {
        const auto r = await(at.database().customSelect(
            QStringLiteral("SELECT id FROM inventory_movements WHERE inventory_id = ? ORDER BY id"), {itemId}));
        QStringList ids;
        for (const auto &row : r.rows)
            ids << db::readText(row.front());
        return ids;
    }
    qsizetype cloudMovementCount(const QString &itemId)
    {
        qsizetype count = 0;
        for (const json &row : server->rows(QStringLiteral("inventory_movements")))
            count += row["inventory_id"] == itemId.toStdString() ? 1 : 0;
        return count;
    }
    double cloudMovements(const QString &itemId)
    {
        double sum = 0;
        for (const json &row : server->rows(QStringLiteral("inventory_movements"))) {
            if (row["inventory_id"] == itemId.toStdString())
                sum += row["change_qty"].get<double>();
        }
        return sum;
    }

    // The item's figure on A, B, the cloud and a computer that signs in now,
    // each equal to its movements and to `expected`.
    void expectStockEverywhere(const QString &itemId, double expected)
    {
        // Both queues empty, the same movements on both computers and in the
        // cloud, and the cloud's figure the last one pushed.
        waitUntil(
            [&] {
                return a->queueSize() == 0 && b->queueSize() == 0
                    && movementIds(*a, itemId) == movementIds(*b, itemId)
                    && movementIds(*a, itemId).size() == cloudMovementCount(itemId) && localQty(*a, itemId) == expected
                    && localQty(*b, itemId) == expected && cloudQty(itemId) == expected;
            },
            20000);
        EXPECT_EQ(movementIds(*a, itemId), movementIds(*b, itemId));
        EXPECT_EQ(movementIds(*a, itemId).size(), cloudMovementCount(itemId));
        for (ProgramContext *at : {a.get(), b.get()}) {
            EXPECT_DOUBLE_EQ(localQty(*at, itemId), expected) << (at == a.get() ? "A" : "B");
            EXPECT_DOUBLE_EQ(localMovements(*at, itemId), expected) << (at == a.get() ? "A" : "B");
        }
        EXPECT_DOUBLE_EQ(cloudMovements(itemId), expected) << "the cloud's movements";
        EXPECT_DOUBLE_EQ(cloudQty(itemId), expected) << "the cloud's item";

        ProgramContext third(config());
        await(third.auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        ASSERT_TRUE(third.signedIn());
        EXPECT_DOUBLE_EQ(localQty(third, itemId), expected) << "a computer that signs in afterwards";
        settle(third);
    }
};

} // namespace

TEST_F(ConcurrentCounters, StockChangedOnBothComputersAtOnceIsOpeningPlusEveryMovement)
{
    startBoth();
    const QString soap = addItem(*a, 100);
    ASSERT_TRUE(waitUntil([&] { return localQty(*b, soap) == 100; }, 15000));

    // Answers held back, so each computer's change goes out before the
    // other's arrives.
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/inventory")}, 200);
    const struct {
        const char *what;
        std::function<void()> onA, onB;
        double change; // both computers' changes together
    } conflicts[] = {
        {"two deductions", [&] { adjust(*a, soap, -1); }, [&] { adjust(*b, soap, -1); }, -2},
        {"two add-on sales", [&] { sell(*a, soap, 2); }, [&] { sell(*b, soap, 3); }, -5},
        {"an add-on against a restock", [&] { sell(*a, soap, 4); }, [&] { adjust(*b, soap, 10); }, 6},
        {"a deduction against an add-on", [&] { adjust(*a, soap, -1); }, [&] { sell(*b, soap, 1); }, -2},
    };
    double expected = 100;
    for (const auto &conflict : conflicts) {
        SCOPED_TRACE(conflict.what);
        for (int round = 0; round < 3; ++round) {
            conflict.onA();
            conflict.onB();
            expected += conflict.change;
        }
        expectStockEverywhere(soap, expected);
    }
}

TEST_F(ConcurrentCounters, SalesMadeAtOnceCanTakeStockBelowZeroAndItIsShown)
{
    startBoth();
    const QString soap = addItem(*a, 3);
    ASSERT_TRUE(waitUntil([&] { return localQty(*b, soap) == 3; }, 15000));
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/inventory")}, 300);
    adjust(*a, soap, -3);
    sell(*b, soap, 2);
    expectStockEverywhere(soap, -2);
    // A deduction made here is still refused below zero.
    EXPECT_THROW(adjust(*a, soap, -1), std::exception);
}

TEST_F(ConcurrentCounters, AnItemCreatedOnOneComputerAndSoldAtOnceOnTheOther)
{
    startBoth();
    // The item's row reaches the cloud, its opening movement is refused for
    // now: B sells from the row before the opening arrives.
    server->failNext(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/inventory_movements")}, 1, 503);
    const QString soap = addItem(*a, 20);
    ASSERT_TRUE(waitUntil([&] { return localQty(*b, soap) == 20; }, 15000));
    ASSERT_TRUE(movementIds(*b, soap).isEmpty());
    sell(*b, soap, 3);
    EXPECT_DOUBLE_EQ(localQty(*b, soap), 17);
    adjust(*a, soap, -1);
    expectStockEverywhere(soap, 16);
}

TEST_F(ConcurrentCounters, ItemsStoredBeforeGetTheSameOpeningMovementOnEveryComputer)
{
    // The cloud holds an item with no movements, as items made before stock
    // was counted from them.
    const QString soap = Ids::uuidV4();
    server->seedRows(QStringLiteral("inventory_items"),
                     json::array({json{{"id", soap.toStdString()}, {"business_id", businessId.toStdString()},
                                       {"name", kSoap.toStdString()}, {"current_qty", 50}, {"unit", "piece"},
                                       {"min_stock_level", 0}, {"selling_price", 2500}, {"purchase_cost", 0},
                                       {"created_at", 1767600000000}, {"updated_at", 1767600000000},
                                       {"is_deleted", false}}}));
    QTemporaryDir computerA;
    QTemporaryDir computerB;
    a = std::make_unique<ProgramContext>(config(), computerA.path());
    b = std::make_unique<ProgramContext>(config(), computerB.path());
    const auto signInBoth = [&] {
        await(a->auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
        ASSERT_TRUE(a->signedIn());
        await(b->auth().loginEmployeeAccount(QStringLiteral("SHOP01"), kEmployeeEmail, QString::fromLatin1(password)));
        ASSERT_TRUE(b->signedIn());
    };
    signInBoth();
    ASSERT_DOUBLE_EQ(localQty(*b, soap), 50);
    // B's copy drifted (a deduction lost before this change).
    await(b->database().customSelect(QStringLiteral("UPDATE inventory_items SET current_qty = 47 WHERE id = ?"), {soap}));

    // Both programs start again over their files: each gives the item its
    // opening movement, under the same id.
    for (auto *at : {&a, &b}) {
        settle(**at);
        at->reset();
    }
    a = std::make_unique<ProgramContext>(config(), computerA.path());
    b = std::make_unique<ProgramContext>(config(), computerB.path());
    signInBoth();

    const QString opening = db::openingMovementId(soap);
    if (!agree())
        explainDisagreement();
    const json movements = server->rows(QStringLiteral("inventory_movements"));
    ASSERT_EQ(movements.size(), 1u) << movements.dump();
    EXPECT_EQ(movements[0]["id"], opening.toStdString());
    const double kept = movements[0]["change_qty"].get<double>();
    EXPECT_TRUE(kept == 50 || kept == 47) << kept;
    for (ProgramContext *at : {a.get(), b.get()}) {
        EXPECT_EQ(at->scalar("SELECT COUNT(*) FROM inventory_movements"), 1);
        EXPECT_EQ(at->text("SELECT id FROM inventory_movements"), opening);
    }
    expectStockEverywhere(soap, kept);
}

// ---- Order numbers of the same second -----------------------------------

TEST_F(ConcurrentCounters, ANumberPrintedOnOneComputerFindsItsOrderOnEveryComputer)
{
    // The shop's one branch (the fixture's), whose orders the search lists.
    startBoth();
    ScopedClock clock(pinnedSecond());
    // Neither order reaches the cloud before both computers have numbered theirs.
    server->delayReplies(DevMatch{QStringLiteral("POST"), QStringLiteral("/rest/v1/orders")}, 300, 2);
    const QString onA = a->ringUp(QStringLiteral("Ana at A"), 20000, 5000);
    const QString onB = b->ringUp(QStringLiteral("Ben at B"), 30000, 0);
    const QString printed = db::orderNumberAt(businessId.left(4), Clock::now());
    ASSERT_EQ(numberOn(*a, onA), printed);
    ASSERT_EQ(numberOn(*b, onB), printed);
    if (!agree())
        explainDisagreement();
    EXPECT_EQ(numberOn(*a, onB), printed + "-2");
    EXPECT_EQ(numberOn(*b, onA), printed + "-2");

    ProgramContext third(config());
    await(third.auth().loginBusinessAccount(QString::fromLatin1(ownerEmail), QString::fromLatin1(password)));
    ASSERT_TRUE(third.signedIn());
    EXPECT_EQ(QSet<QString>({numberOn(third, onA), numberOn(third, onB)}), QSet<QString>({printed, printed + "-2"}));

    // The number printed on either stub: a search lists both orders, a scan
    // lists both instead of opening the other customer's.
    for (ProgramContext *at : {a.get(), b.get(), &third}) {
        SCOPED_TRACE(at == a.get() ? "A" : at == b.get() ? "B" : "third");
        const auto branch = at->text(QStringLiteral("SELECT branch_id FROM orders WHERE id = ?"), {onA});
        ASSERT_FALSE(branch.isEmpty());
        auto search = at->database().searchBranchOrders(businessId, branch, printed.toLower(), 50);
        QSet<QString> listed;
        for (const db::Order &order : await(std::move(search)).value)
            listed << order.id;
        EXPECT_EQ(listed, QSet<QString>({onA, onB}));

        auto scan = lookupScannedOrder(*at->container, printed + "\n");
        const OrderScan found = await(std::move(scan));
        EXPECT_FALSE(found.order);
        QSet<QString> scanned;
        for (const db::Order &order : found.sameNumber)
            scanned << order.id;
        EXPECT_EQ(scanned, QSet<QString>({onA, onB}));

        // The claim code on the stub still opens its order alone.
        const QString claim = at->text(QStringLiteral("SELECT claim_number FROM orders WHERE id = ?"), {onB});
        auto byClaim = lookupScannedOrder(*at->container, claim);
        const OrderScan claimed = await(std::move(byClaim));
        ASSERT_TRUE(claimed.order);
        EXPECT_EQ(claimed.order->id, onB);
    }
    EXPECT_EQ(cloudNumber(onA), printed);
    EXPECT_EQ(cloudNumber(onB), printed);

    // Every number shown anywhere (a suffix is given on arrival, so the same
    // order may show another one elsewhere), scanned on each other
    // computer, opens that order or lists it with the others that share
    // its base; it never opens another customer's order alone.
    const struct {
        const char *name;
        ProgramContext *at;
    } computers[] = {{"A", a.get()}, {"B", b.get()}, {"third", &third}};
    for (const auto &shownOn : computers) {
        for (const QString &order : {onA, onB}) {
            const QString shown = numberOn(*shownOn.at, order);
            for (const auto &scannedOn : computers) {
                if (scannedOn.at == shownOn.at)
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 shown on %2 as %3, scanned on %4")
                                 .arg(order == onA ? "Ana's order" : "Ben's order", shownOn.name, shown, scannedOn.name)
                                 .toStdString());
                // Typed into the search of the order's branch, the number lists
                // that order, with the others of its family.
                const auto orderBranch =
                    scannedOn.at->text(QStringLiteral("SELECT branch_id FROM orders WHERE id = ?"), {order});
                auto typed = scannedOn.at->database().searchBranchOrders(businessId, orderBranch, shown.toLower(), 50);
                QSet<QString> typedListed;
                for (const db::Order &row : await(std::move(typed)).value)
                    typedListed << row.id;
                EXPECT_EQ(typedListed, QSet<QString>({onA, onB})) << "typed";

                auto scan = lookupScannedOrder(*scannedOn.at->container, shown);
                const OrderScan found = await(std::move(scan));
                if (found.order) {
                    EXPECT_EQ(found.order->id.toStdString(), order.toStdString()) << "opened another order";
                    continue;
                }
                QSet<QString> listed;
                for (const db::Order &holder : found.sameNumber)
                    listed << holder.id;
                EXPECT_TRUE(listed.contains(order));
                // The list the scan opens: the search by the shared base.
                const auto branch = scannedOn.at->text(QStringLiteral("SELECT branch_id FROM orders WHERE id = ?"), {order});
                auto search = scannedOn.at->database().searchBranchOrders(businessId, branch,
                                                                           found.sameNumberBase.toLower(), 50);
                QSet<QString> searched;
                for (const db::Order &row : await(std::move(search)).value)
                    searched << row.id;
                EXPECT_EQ(searched, QSet<QString>({onA, onB}));
            }
        }
    }
    settle(third);
}
