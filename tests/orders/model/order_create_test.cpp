// Creating orders: the rows written, the queue, the customer, the numbers
// and codes.
#include "orders_fixture.h"

#include "core/orders/order_rules.h"

#include <set>

using namespace qv;
using namespace qv::test;

namespace {

// Adds nothing to the fixture; it only groups the order-creation tests under one name.
class CreateOrderTest : public OrdersTest {};

} // namespace

TEST_F(CreateOrderTest, WritesTheOrderItsLinesStockPaymentAndQueueInOrder)
{
    // Branch B is chosen so the stored branch shows the active branch was used, not the fallback
    // to the business's first branch.
    chooseBranch(branchB);
    // The softener starts with 1 in stock while the order takes 3, which drives the stock to -2
    // below and shows a shortfall does not block the sale.
    const QString softener = addStock(QStringLiteral("Softener"), 1);
    CreateOrderArgs args = basicOrder();
    // A second line with weight, price and subtotal all zero; it must still be written, which is
    // why two order_items rows are queued.
    args.items.append(QVariantMap{{"category", "other"}, {"weight", 0.0}, {"pricePerKg", 0}, {"subtotal", 0}});
    // Three add-ons: one linked to stock (3 × 1500 = 4500), one with quantity 0 that must write no
    // row, and one with no inventory id that moves no stock.
    args.addOns = {
        QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 3}, {"inventoryItemId", softener}},
        QVariantMap{{"name", "Skipped"}, {"price", 900}, {"qty", 0}},
        QVariantMap{{"name", "Custom bag"}, {"price", 500}, {"qty", 2}},
    };
    args.orderType = QStringLiteral("delivery");
    args.deliveryAddress = QStringLiteral("12 Rizal St");
    args.deliveryFee = 5000;
    args.specialInstructions = QStringLiteral("No bleach");
    // 35500 total less 10000 paid gives the 25500 balance, and a payment that is neither nothing
    // nor the whole gives the partial status checked below.
    args.totalAmount = 35500;
    args.paidAmount = 10000;
    args.paymentMethod = QStringLiteral("gcash");
    args.estimatedCompletionDate = QDateTime(QDate(2026, 3, 16), QTime(17, 45, 59));

    const QString id = create(args);
    const db::Order o = order(id);
    EXPECT_EQ(o.businessId, QString::fromLatin1(business));
    EXPECT_EQ(o.branchId, branchB);
    // The order number carries the fixture's clock time to the second; the same-second test below
    // shows it moving on when that number is taken.
    EXPECT_EQ(o.orderNumber, QStringLiteral("QV-biz--20260314-093015"));
    // Only the length of the claim code is checked here because it is drawn at random; the
    // claim-code test scripts the draws to check its content.
    EXPECT_EQ(o.claimNumber.size(), 8);
    EXPECT_EQ(o.status, QStringLiteral("received"));
    EXPECT_EQ(o.orderType, QStringLiteral("delivery"));
    EXPECT_EQ(o.totalAmount, 35500);
    EXPECT_EQ(o.amountPaid, 10000);
    EXPECT_EQ(o.balance, 25500);
    EXPECT_EQ(o.paymentStatus, QStringLiteral("partial"));
    EXPECT_EQ(o.deliveryAddress, QStringLiteral("12 Rizal St"));
    EXPECT_EQ(o.deliveryFee, 5000);
    EXPECT_EQ(o.estimatedCompletionDate, args.estimatedCompletionDate);
    // Creation stamps the fixture's current time, which the tests move forward by hand.
    EXPECT_EQ(o.createdAt, now);
    EXPECT_EQ(o.createdBy, QStringLiteral("owner-1"));
    EXPECT_FALSE(o.releaseDate.has_value());
    EXPECT_EQ(o.specialInstructions, QStringLiteral("No bleach"));
    EXPECT_FALSE(o.conditionNotes.has_value());
    EXPECT_FALSE(o.isDeleted);

    // The zero line is kept as it is; the quantity-0 add-on writes nothing;
    // the custom add-on touches no stock; stock may go below zero.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ? AND weight = 0 AND subtotal = 0", {id}), 1);
    // Rows are read in insertion order, so index 0 is the softener and index 1 the custom bag; the
    // quantity-0 add-on must be absent, hence exactly two.
    const auto addOns = sql("SELECT product_name, quantity, total_price, inventory_linked, inventory_item_id "
                            "FROM order_add_ons ORDER BY rowid")
                            .rows;
    ASSERT_EQ(addOns.size(), 2u);
    EXPECT_EQ(db::readText(addOns[0][0]), QStringLiteral("Softener"));
    EXPECT_EQ(db::readInteger(addOns[0][2]), 4500);
    EXPECT_EQ(db::readInteger(addOns[0][3]), 1);
    EXPECT_EQ(db::readInteger(addOns[1][3]), 0);
    // A monostate cell is an SQL NULL: the custom add-on stores no inventory item id.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(addOns[1][4]));
    EXPECT_EQ(stockOf(softener), -2.0);
    // One movement only, for the single stock-linked add-on; its previous, change and new
    // quantities trace 1 - 3 = -2.
    const auto movement = sql("SELECT previous_qty, change_qty, new_qty, reason, employee_id FROM inventory_movements").rows;
    ASSERT_EQ(movement.size(), 1u);
    EXPECT_EQ(db::readReal(movement[0][0]), 1.0);
    EXPECT_EQ(db::readReal(movement[0][1]), -3.0);
    EXPECT_EQ(db::readReal(movement[0][2]), -2.0);
    EXPECT_EQ(db::readText(movement[0][3]), QStringLiteral("Order ") + o.orderNumber);
    const auto payment = sql("SELECT amount, method, recorded_by, payment_date FROM payments").rows;
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(db::readInteger(payment[0][0]), 10000);
    EXPECT_EQ(db::readText(payment[0][1]), QStringLiteral("gcash"));
    EXPECT_EQ(db::readText(payment[0][2]), QStringLiteral("owner-1"));
    // The log holds exactly one line, so creation logs the order once and nothing for its lines,
    // add-ons or payment.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Created order ") + o.orderNumber});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM activity_logs WHERE related_id = ? AND related_record = 'order' "
                     "AND business_id = ? AND employee_id = 'owner-1'",
                     {id, QString::fromLatin1(business)}),
              1);

    // Items, services, each add-on with its stock change, the payment, the
    // customer as a new record, the order last.
    const auto rows = queueRows();
    // Only operation, table and record id are kept, to compare the queue's order and targets
    // without the payloads.
    std::vector<Queued> got;
    for (const auto &r : rows)
        got.push_back({r.operation, r.targetTable, r.recordId});
    std::vector<QString> tables;
    for (const auto &q : got)
        tables.push_back(q.operation + QLatin1Char(' ') + q.table);
    // The custom add-on comes after the softener's stock update and movement, so each add-on is
    // queued with its own stock change right after it, not with all stock changes gathered at the
    // end.
    EXPECT_EQ(tables, (std::vector<QString>{"CREATE order_items", "CREATE order_items", "CREATE order_services",
                                            "CREATE order_add_ons", "UPDATE inventory_items",
                                            "CREATE inventory_movements", "CREATE order_add_ons", "CREATE payments",
                                            "CREATE customers", "CREATE orders"}));
    EXPECT_EQ(got.back().recordId, id);
    // Index 4 is the UPDATE inventory_items entry, which must name the softener's item.
    EXPECT_EQ(got[4].recordId, softener);
    // Each payload is the row as stored, defaults included.
    EXPECT_EQ(Json::parse(rows.back().payload.toStdString()), o.toJson());
    // rows[4] is the stock update; its currentQty must be the same -2 that was stored.
    const Json stock = Json::parse(rows[4].payload.toStdString());
    EXPECT_EQ(stock["currentQty"], -2.0);
    EXPECT_FALSE(stock.contains("syncStatus")) << "an update sends what it wrote, never the sync mark";
    // rows[8] is the CREATE customers entry; "Maria" is the customer name basicOrder() uses when
    // none is passed.
    EXPECT_EQ(Json::parse(rows[8].payload.toStdString())["name"], "Maria");
}

// Names beyond ASCII: white space and letter case fold as QString folds
// them, whichever index finds the candidates, and the first stored match wins.
TEST_F(CreateOrderTest, TypedNameMatchesAsQStringComparesIt)
{
    // Tab and newline around the stored name must be trimmed away for the typed forms to match.
    const QString maria = addCustomer(QStringLiteral("\tMaría Peña\n"), {});
    // Stored before "kelvin", so when both fold to the same name this one is the first stored
    // match and must win.
    const QString kelvinSign = addCustomer(QStringLiteral("\u212Aelvin"), {}); // KELVIN SIGN folds to k
    const QString kelvin = addCustomer(QStringLiteral("kelvin"), {});
    const QString zoe = addCustomer(QStringLiteral("\u00A0Zoe\u00A0"), {});
    // A second Zoe in capitals, stored after the one padded with no-break spaces; typing "zoe"
    // must find the earlier one.
    addCustomer(QStringLiteral("ZOE"), {});
    const QString nono = addCustomer(QStringLiteral("Ñoño"), {});
    // Two spaces inside the name; only the same spacing matches, so inner white space is compared
    // as it stands.
    const QString plain = addCustomer(QStringLiteral("Dan  Cruz"), {});

    // Each case pairs a typed name with the customer it must pick; "maria pena" shows accents are
    // not stripped, and "dan cruz" with one space shows inner spaces must match.
    const struct {
        QString typed;
        QString expected; // empty: a new customer
    } cases[] = {
        {QStringLiteral("maría peña"), maria},
        {QStringLiteral(" MARÍA PEÑA "), maria},
        {QStringLiteral("maria pena"), {}},
        {QStringLiteral("KELVIN"), kelvinSign},
        {QStringLiteral("\u212Aelvin"), kelvinSign},
        {QStringLiteral("zoe"), zoe},
        {QStringLiteral("ñOÑO"), nono},
        {QStringLiteral("dan  cruz"), plain},
        {QStringLiteral("dan cruz"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Counting customers before each create is how a case with no expected id checks that a
        // new customer was made.
        const qint64 before = scalar("SELECT COUNT(*) FROM customers");
        const db::Order o = order(create(basicOrder(c.typed)));
        if (c.expected.isEmpty())
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers"), before + 1);
        else
            EXPECT_EQ(o.customerId, c.expected);
        // A minute per case gives each order a later creation time than the one before.
        now = now.addSecs(60);
    }
    // kelvin exists only to be passed over by the first-stored-match rule.
    Q_UNUSED(kelvin);
}

// With two branches and none chosen, the order goes to branch A as the first live branch; choosing
// branch B then takes precedence.
TEST_F(CreateOrderTest, BranchFallsBackFromActiveToAssignedToFirst)
{
    // No branch active (two branches): the business's first live branch.
    EXPECT_EQ(order(create(basicOrder())).branchId, branchA);
    chooseBranch(branchB);
    EXPECT_EQ(order(create(basicOrder())).branchId, branchB);
}

// With no branch to go to (none active or assigned, none live), a new order
// and a quick repeat are refused before anything is written: such an order
// would show in no list. A balance owed on an order of a deleted branch is
// still taken.
TEST_F(CreateOrderTest, NoSaleIsTakenWithoutALiveBranchButAnOldBalanceIsCollected)
{
    const QString biz = QString::fromLatin1(business);
    const QString staff = QStringLiteral("owner-1");
    // Made while branch A is still live, so the old order belongs to a branch that is deleted
    // next.
    const QString old = create(basicOrder());
    EXPECT_EQ(order(old).branchId, branchA);
    // A companion with only isDeleted set, applied to every branch of the business, leaves no live
    // branch to fall back to.
    db::BranchesCompanion gone;
    gone.isDeleted = true;
    await(database().update(gone, database().branches().businessId.eq(biz)));
    // Taken after the deletion so the later comparison covers only the two refused calls.
    const auto before = snapshot();

    // Turns a thrown exception into its message so both refusals can be compared with
    // kNoOrderBranch; "(taken)" marks a call that went through.
    const auto failureOf = [](auto run) {
        try {
            run();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(taken)");
    };
    EXPECT_EQ(failureOf([&] { create(basicOrder(QStringLiteral("Newcomer"))); }), orders::kNoOrderBranch);
    EXPECT_EQ(failureOf([&] { await(orders().createQuickRepeatOrder(order(old), biz, staff)); }), orders::kNoOrderBranch);
    EXPECT_EQ(snapshot(), before) << "nothing written, nothing queued";

    // The order of the deleted branch still takes its balance.
    await(payments().recordPayment(5000, biz, QStringLiteral("cash"), old, now));
    // The old order totals 20000 with nothing paid, so paying 5000 leaves 15000 and a partial
    // status.
    const db::Order paid = order(old);
    EXPECT_EQ(paid.amountPaid, 5000);
    EXPECT_EQ(paid.balance, 15000);
    EXPECT_EQ(paid.paymentStatus, QStringLiteral("partial"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE order_id = ?", {old}), 1);
}

TEST_F(CreateOrderTest, CustomerIsThePickedOneOrTheSameNameElseNew)
{
    const QString joanne = addCustomer(QStringLiteral("Joanne"), QStringLiteral("0917 000 1111"));
    const QString ann = addCustomer(QStringLiteral(" ANN "), QStringLiteral("0917 222 3333"));
    // The third argument marks Bea as deleted; Carlo is stored under another business id.
    const QString gone = addCustomer(QStringLiteral("Bea"), {}, true);
    addCustomer(QStringLiteral("Carlo"), {}, false, QStringLiteral("other-biz"));

    const struct {
        const char *what;
        const char *typed;
        std::optional<QString> picked;
        QString expected; // empty: a new customer
    } cases[] = {
        {"a part of a name is another person", "Jo", std::nullopt, {}},
        {"trimmed, any case", "ann", std::nullopt, ann},
        {"the picked suggestion wins over the name", "Ann", joanne, joanne},
        {"a picked customer that is gone falls back to the name", "Joanne", gone, joanne},
        {"a deleted customer is never matched", "Bea", std::nullopt, {}},
        {"another business's customer is never matched", "Carlo", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = scalar("SELECT COUNT(*) FROM customers");
        CreateOrderArgs args = basicOrder(QString::fromUtf8(c.typed));
        // The picked id goes in alongside the typed name; when it names a live customer it wins,
        // otherwise the typed name is matched.
        args.customerId = c.picked;
        // Every case types a new address, so Ann's kept address later shows a found customer's
        // address is not overwritten.
        args.address = QStringLiteral("New address");
        const db::Order o = order(create(args));
        // A new customer takes the typed name unchanged, the phone and address from the args, and
        // the order's time as its last order date.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers"), before + 1);
            const auto made = await(database().getCustomerById(o.customerId));
            ASSERT_TRUE(made);
            EXPECT_EQ(made->name, QString::fromUtf8(c.typed));
            EXPECT_EQ(made->phone, args.phone);
            EXPECT_EQ(made->address, QStringLiteral("New address"));
            EXPECT_EQ(made->lastOrderDate, now);
        } else {
            EXPECT_EQ(o.customerId, c.expected);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers"), before);
        }
        now = now.addSecs(60);
    }

    // An existing customer only gets its last order date.
    const auto kept = await(database().getCustomerById(ann));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->phone, QStringLiteral("0917 222 3333"));
    EXPECT_EQ(kept->address, QStringLiteral("Old address"));
    // updatedAt still equal to createdAt shows the match changed nothing but the last order date.
    EXPECT_EQ(kept->updatedAt, kept->createdAt);
    // Ann is matched in the second case, after one 60-second step, so her last order date is the
    // fixture's start time plus a minute; no later case matches her.
    EXPECT_EQ(kept->lastOrderDate, QDateTime(QDate(2026, 3, 14), QTime(9, 31, 15)));
    // ... and sends only that; a customer the order made goes whole, so a
    // deletion of a found customer made elsewhere stands.
    int created = 0;
    int changed = 0;
    // Each queued customer create must carry the whole record; each update must carry only the
    // key, the business and lastOrderDate.
    for (const auto &q : queueRows()) {
        if (q.targetTable != QLatin1String("customers"))
            continue;
        const Json payload = Json::parse(q.payload.toStdString());
        if (q.operation == QLatin1String("CREATE")) {
            EXPECT_TRUE(payload["name"].is_string());
            ++created;
        } else {
            EXPECT_EQ(q.operation, QStringLiteral("UPDATE"));
            std::set<std::string> keys;
            for (auto it = payload.begin(); it != payload.end(); ++it)
                keys.insert(it.key());
            // The key set is compared exactly, so any extra field in a found customer's update
            // fails here.
            EXPECT_EQ(keys, (std::set<std::string>{"id", "businessId", "lastOrderDate"}));
            ++changed;
        }
    }
    EXPECT_EQ(created, 3) << "Jo, Bea and Carlo were made";
    EXPECT_EQ(changed, 3) << "Ann, Joanne and Joanne were found";
}

// Three orders at one clock reading get numbers one second apart (093015, 093016, 093017), while
// createdAt keeps the real time.
TEST_F(CreateOrderTest, OrdersInTheSameSecondTakeTheNextFreeNumber)
{
    const QString first = create(basicOrder());
    const QString second = create(basicOrder());
    const QString third = create(basicOrder());
    EXPECT_EQ(order(first).orderNumber, QStringLiteral("QV-biz--20260314-093015"));
    EXPECT_EQ(order(second).orderNumber, QStringLiteral("QV-biz--20260314-093016"));
    EXPECT_EQ(order(third).orderNumber, QStringLiteral("QV-biz--20260314-093017"));
    // The order keeps the time it was made.
    EXPECT_EQ(order(third).createdAt, now);
}

TEST_F(CreateOrderTest, ClaimCodeIsRedrawnOnAnyCaseClash)
{
    // A script of only 0 yields eight draws of "A" for the first code.
    RandomSource::setSource(scriptedDraws({0}));
    const QString first = create(basicOrder());
    EXPECT_EQ(order(first).claimNumber, QStringLiteral("AAAAAAAA"));

    // Index 0 is "A", 1 is "a", 2 is "B": the exact clash and the case-only
    // clash are both drawn again.
    std::vector<int> draws(8, 0);
    // Draws 0 to 7 give "AAAAAAAA" (exact clash), 8 to 15 "aaaaaaaa" (clash ignoring case), 16 to
    // 23 "BBBBBBBB", which is free and taken.
    draws.insert(draws.end(), 8, 1);
    draws.insert(draws.end(), 8, 2);
    RandomSource::setSource(scriptedDraws(draws));
    EXPECT_EQ(order(create(basicOrder())).claimNumber, QStringLiteral("BBBBBBBB"));

    // "bbbbbbbb" clashes with "BBBBBBBB" ignoring case.
    std::vector<int> more(8, 3);
    // Called directly: the 3s give "bbbbbbbb", which clashes with the stored "BBBBBBBB", so the
    // 4s' "CCCCCCCC" is returned.
    more.insert(more.end(), 8, 4);
    RandomSource::setSource(scriptedDraws(more));
    EXPECT_EQ(await(orders().generateUniqueClaimCode()), QStringLiteral("CCCCCCCC"));
}

TEST_F(CreateOrderTest, ShortBusinessIdIsRefusedBeforeAnythingIsWritten)
{
    CreateOrderArgs args = basicOrder();
    // A three-letter business id must be refused with OrderError, with the snapshot showing that
    // no row or queue item was written.
    args.businessId = QStringLiteral("biz");
    const auto before = snapshot();
    EXPECT_THROW(create(args), db::OrderError);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CreateOrderTest, ListFollowsTheActiveBranchAndReloadsAfterCreation)
{
    // The list's first page; every order here is its customer's only open
    // order or one of a group, so the page's orders are read flat.
    const auto listed = [&] {
        std::vector<db::Order> rows;
        // The page is read as an async value; until it holds data the lambda returns an empty
        // list.
        const auto page = container->read(orderListPageProvider(OrderListQuery{}));
        if (!page.hasValue())
            return rows;
        // Each entry's orders are appended back to front.
        for (const auto &entry : page.value().entries)
            rows.insert(rows.end(), entry.orders.rbegin(), entry.orders.rend());
        return rows;
    };
    // No branch active: an empty list without a query.
    ASSERT_TRUE(waitUntil([&] { return container->read(orderListPageProvider(OrderListQuery{})).isData(); }));
    EXPECT_TRUE(listed().empty());
    // The listener is held in watching until the test ends; its callback ignores the values.
    auto watching = container->listen(orderListPageProvider(OrderListQuery{}), [](const auto &) {});

    chooseBranch(branchA);
    const QString older = create(basicOrder());
    // An hour between the two branch-A orders separates their creation times, so the newer one can
    // be told apart at the top.
    now = now.addSecs(3600);
    const QString newer = create(basicOrder());
    chooseBranch(branchB);
    // Branch B's order must not appear once branch A is active again, so the list holds two.
    create(basicOrder());
    chooseBranch(branchA);
    // Polls until the reload for the branch switch has both branch-A orders.
    ASSERT_TRUE(waitUntil([&] {
        const auto v = container->read(orderListPageProvider(OrderListQuery{}));
        return v.isData() && listed().size() == 2;
    }));
    const auto list = listed();
    EXPECT_EQ(list[0].id, newer);
    EXPECT_EQ(list[1].id, older);

    // A creation reloads the list by itself.
    now = now.addSecs(60);
    // No branch change here; the list must reload from the creation alone and show the new order
    // first.
    const QString third = create(basicOrder());
    ASSERT_TRUE(waitUntil([&] {
        const auto v = container->read(orderListPageProvider(OrderListQuery{}));
        return v.isData() && listed().size() == 3;
    }));
    EXPECT_EQ(listed().front().id, third);
}
