// Status changes, cancel, delete, release date and the quick repeat.
#include "orders_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Adds helpers that build an order with a stock-linked add-on, read the queue and capture a task's
// failure message, plus the business and staff ids the lifecycle calls take.
class LifecycleTest : public OrdersTest {
protected:
    // An order with one stock-linked add-on of 2 from an item holding 10.
    QString orderWithStock()
    {
        // The stock field is overwritten on each call, so it names the item of the latest order
        // made here.
        stock = addStock(QStringLiteral("Softener"), 10);
        CreateOrderArgs args = basicOrder();
        args.addOns = {QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 2}, {"inventoryItemId", stock}},
                       QVariantMap{{"name", "Bag"}, {"price", 500}, {"qty", 1}}};
        const QString id = create(args);
        // Clearing the queue after creation leaves only what the operation under test queues.
        clearQueue();
        return id;
    }
    // Each entry reads as "OPERATION table", matching the expected lists in the tests.
    std::vector<QString> queuedKinds()
    {
        std::vector<QString> out;
        for (const auto &q : queue())
            out.push_back(q.operation + QLatin1Char(' ') + q.table);
        return out;
    }
    // Runs the task to completion and returns the exception's message, or "(no failure)" if it
    // finished.
    QString failure(QCoro::Task<> task)
    {
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no failure)");
    }

    QString stock;
    const QString biz = QString::fromLatin1(business);
    const QString staff = QStringLiteral("owner-1");
};

} // namespace

TEST_F(LifecycleTest, ReleaseDateIsStampedAtTheFirstCompletionOnly)
{
    const QString id = create(basicOrder());
    clearQueue();
    const QDateTime created = now;
    // The third step is the first completion; completing again and moving to ready keep the date
    // it stamped.
    const struct {
        const char *status;
        std::optional<QDateTime> releaseDate;
    } steps[] = {
        {"washing", std::nullopt},
        {"delivered", std::nullopt},
        {"completed", created.addSecs(180)},
        {"completed", created.addSecs(180)},
        {"ready", created.addSecs(180)},
    };
    int minute = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.status);
        // Step n runs at created + 60·n seconds, so the completion at step 3 stamps created + 180.
        now = created.addSecs(60 * ++minute);
        await(orders().updateStatus(id, QString::fromLatin1(s.status), biz, staff));
        const db::Order o = order(id);
        EXPECT_EQ(o.status, QString::fromLatin1(s.status));
        EXPECT_EQ(o.releaseDate, s.releaseDate);
        EXPECT_EQ(o.updatedAt, now);
        EXPECT_EQ(o.syncStatus, QStringLiteral("pending"));
    }
    // The status line names the order by its id.
    EXPECT_EQ(logLines().last(), QStringLiteral("Updated order #%1 to ready").arg(id));
    // One item per change, and the first completion's release date apart.
    const auto queued = queueRows();
    // Five status changes queue five items, and the first completion one more for its release
    // date: 6.
    ASSERT_EQ(queued.size(), 6u);
    const auto last = queued.back();
    EXPECT_EQ(last.operation, QStringLiteral("UPDATE"));
    // The key, the business and what the change wrote, and the status it
    // replaced, which the cloud must still hold for the change to apply.
    Json written = Json::object();
    // The last update must carry only the key, business, status and updatedAt, plus the status it
    // came from.
    for (const char *key : {"id", "businessId", "status", "updatedAt"})
        written[key] = order(id).toJson()[key];
    written["fromStatus"] = "completed";
    EXPECT_EQ(Json::parse(last.payload.toStdString()), written);

    // A completion hands the order over: the cloud takes it over any status
    // but completed and cancelled, without the release date, which goes
    // apart and only where the cloud's order is completed and has none.
    const Json completion = Json::parse(queued[2].payload.toStdString());
    // queued[2] is the first completion (after washing and delivered); it carries neither a
    // fromStatus guard nor the release date.
    EXPECT_EQ(completion["status"], "completed");
    EXPECT_FALSE(completion.contains("releaseDate"));
    EXPECT_FALSE(completion.contains("fromStatus"));
    EXPECT_EQ(completion["unlessStatus"], Json::array({"completed", "cancelled"}));
    EXPECT_EQ(completion["unlessDeleted"], true);
    // queued[3] is the release date sent on its own, guarded by fromStatus, unlessReleased and
    // unlessDeleted.
    Json release = Json::object();
    for (const char *key : {"id", "businessId", "releaseDate"})
        release[key] = order(id).toJson()[key];
    release["fromStatus"] = "completed";
    release["unlessReleased"] = true;
    release["unlessDeleted"] = true;
    EXPECT_EQ(Json::parse(queued[3].payload.toStdString()), release);
    // queued[4] is the second completion, sent like the first.
    EXPECT_EQ(Json::parse(queued[4].payload.toStdString())["unlessStatus"], completion["unlessStatus"])
        << "completing again sends no release date";
    EXPECT_FALSE(Json::parse(queued[4].payload.toStdString()).contains("releaseDate"));

    // A date set by hand replaces it, any date.
    const QDateTime handSet(QDate(2025, 12, 31), QTime(18, 0));
    // The hand-set date is earlier than the stamped one and still replaces it; this log line names
    // the order by its number, not its id.
    await(orders().updateReleaseDate(id, handSet, biz, staff));
    EXPECT_EQ(order(id).releaseDate, handSet);
    EXPECT_EQ(logLines().last(), QStringLiteral("Manually updated release date for order #") + order(id).orderNumber);
}

TEST_F(LifecycleTest, CancelRestoresStockOnceAndKeepsTheReason)
{
    const QString id = orderWithStock();
    // 10 in stock less the add-on's 2 leaves 8; the bag has no stock link.
    ASSERT_EQ(stockOf(stock), 8.0);
    await(orders().cancelOrder(id, biz, staff, QStringLiteral("Customer changed mind")));
    const db::Order o = order(id);
    EXPECT_EQ(o.status, QStringLiteral("cancelled"));
    EXPECT_EQ(o.amountPaid, 0);
    // The cancel puts the 2 back, up to 10.
    EXPECT_EQ(stockOf(stock), 10.0);
    // The order first: the stock goes back only after the cloud took the
    // cancel, which it does only while its order is neither completed,
    // cancelled nor deleted.
    EXPECT_EQ(queuedKinds(), (std::vector<QString>{"UPDATE orders", "UPDATE inventory_items", "CREATE inventory_movements"}));
    const auto queued = queueRows();
    const Json cancel = Json::parse(queued.front().payload.toStdString());
    EXPECT_EQ(cancel["status"], "cancelled");
    EXPECT_EQ(cancel["unlessStatus"], Json::array({"completed", "cancelled"}));
    EXPECT_EQ(cancel["unlessDeleted"], true);
    // The cancel carries a stockBack value that each following stock item must name as its
    // afterChange, tying the stock return to the cancel being taken.
    ASSERT_TRUE(cancel["stockBack"].is_string());
    for (const auto &item : std::vector<db::SyncQueueData>(queued.begin() + 1, queued.end()))
        EXPECT_EQ(Json::parse(item.payload.toStdString())["afterChange"], cancel["stockBack"]) << item.targetTable.toStdString();
    // The newest activity line; its reason column holds the text given to cancelOrder.
    const auto line = sql("SELECT action, reason FROM activity_logs ORDER BY rowid DESC LIMIT 1").rows.front();
    EXPECT_EQ(db::readText(line[0]), QStringLiteral("Cancelled order #") + o.orderNumber);
    EXPECT_EQ(db::readText(line[1]), QStringLiteral("Customer changed mind"));
    // The restoring movement: +2, back to 10.
    const auto movement = sql("SELECT change_qty, new_qty, reason FROM inventory_movements ORDER BY rowid DESC LIMIT 1").rows.front();
    EXPECT_EQ(db::readReal(movement[0]), 2.0);
    EXPECT_EQ(db::readReal(movement[1]), 10.0);
    EXPECT_EQ(db::readText(movement[2]), QStringLiteral("Restored from cancelled order ") + o.orderNumber);

    // A second cancel is refused and puts nothing back again.
    const auto before = snapshot();
    // The refusal message is checked word for word, and the snapshot must be unchanged after it.
    EXPECT_EQ(failure(orders().cancelOrder(id, biz, staff, {})), QStringLiteral("This order is already cancelled."));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LifecycleTest, RefusalsWriteNothing)
{
    const QString id = orderWithStock();
    // The order is completed first; the snapshot taken after that must survive three refusals:
    // cancelling a completed order and two calls on a missing id.
    await(orders().updateStatus(id, QStringLiteral("completed"), biz, staff));
    const auto before = snapshot();
    EXPECT_EQ(failure(orders().cancelOrder(id, biz, staff, QStringLiteral("late"))),
              QStringLiteral("Cannot cancel a completed order."));
    EXPECT_EQ(failure(orders().updateStatus(QStringLiteral("missing"), QStringLiteral("ready"), biz, staff)),
              QStringLiteral("Order not found."));
    EXPECT_EQ(failure(orders().deleteOrder(QStringLiteral("missing"), biz, staff)), QStringLiteral("Order not found."));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LifecycleTest, DeleteRestoresStockUnlessCancelled)
{
    // Each case starts from a fresh stock-linked order; only the one cancelled first leaves
    // nothing for the delete to restore.
    const struct {
        const char *what;
        const char *statusBefore;
        double stockAfter;
        std::vector<QString> queued;
    } cases[] = {
        {"received", "received", 10.0, {"DELETE orders", "UPDATE inventory_items", "CREATE inventory_movements"}},
        {"completed", "completed", 10.0, {"DELETE orders", "UPDATE inventory_items", "CREATE inventory_movements"}},
        {"cancelled: its stock went back then", "cancelled", 10.0, {"DELETE orders"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new stock item of 10 is made each pass, so stockAfter of 10 checks only this pass's
        // item.
        const QString id = orderWithStock();
        if (QLatin1String(c.statusBefore) == QLatin1String("cancelled"))
            await(orders().cancelOrder(id, biz, staff, {}));
        else if (QLatin1String(c.statusBefore) == QLatin1String("completed"))
            await(orders().updateStatus(id, QStringLiteral("completed"), biz, staff));
        // Cleared after the cancel or completion so only the delete's items are compared.
        clearQueue();
        // The order row stays readable with isDeleted set and its lines are kept, so the line
        // count must not change.
        const qint64 lines = scalar("SELECT COUNT(*) FROM order_items");
        await(orders().deleteOrder(id, biz, staff));
        const db::Order o = order(id);
        EXPECT_TRUE(o.isDeleted);
        EXPECT_EQ(o.status, QString::fromLatin1(c.statusBefore));
        EXPECT_EQ(stockOf(stock), c.stockAfter);
        EXPECT_EQ(queuedKinds(), c.queued);
        const Json deletion = Json::parse(queueRows().front().payload.toStdString());
        EXPECT_EQ(deletion["isDeleted"], true);
        EXPECT_EQ(deletion["unlessDeleted"], true);
        // Stock put back here must not go back again over a cancel made elsewhere.
        EXPECT_EQ(deletion["unlessStatus"],
                  c.queued.size() > 1 ? Json::array({"cancelled"}) : Json::array());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items"), lines);
        EXPECT_EQ(logLines().last(), QStringLiteral("Deleted order #") + o.orderNumber);
        if (c.queued.size() > 1) {
            EXPECT_EQ(db::readText(sql("SELECT reason FROM inventory_movements ORDER BY rowid DESC LIMIT 1").rows[0][0]),
                      QStringLiteral("Restored from deleted order ") + o.orderNumber);
        }
        // Each case runs a minute later than the one before.
        now = now.addSecs(60);
    }
}

TEST_F(LifecycleTest, RepeatMakesAnUnpaidCopyInThisComputersBranch)
{
    chooseBranch(branchB);
    // 5 in stock less 1 for the original's add-on leaves 4; the repeat must not move it.
    const QString stockId = addStock(QStringLiteral("Softener"), 5);
    CreateOrderArgs args = basicOrder();
    args.orderType = QStringLiteral("delivery");
    args.deliveryAddress = QStringLiteral("12 Rizal St");
    args.deliveryFee = 5000;
    args.priority = QStringLiteral("express");
    args.conditionNotes = QStringLiteral("Torn sleeve");
    args.addOns = {QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 1}, {"inventoryItemId", stockId}}};
    args.totalAmount = 26500;
    // A fully paid original; the copy must still start unpaid.
    args.paidAmount = 26500;
    const db::Order old = order(create(args));
    clearQueue();

    // The repeat is made after switching to branch A, and the copy must land there rather than in
    // the original's branch B.
    chooseBranch(branchA);
    now = now.addDays(1);
    await(orders().createQuickRepeatOrder(old, biz, QStringLiteral("cashier-2")));
    // Only two orders exist, so the one that isn't the original is the copy.
    const auto rows = sql("SELECT id FROM orders WHERE id <> ?", {old.id}).rows;
    ASSERT_EQ(rows.size(), 1u);
    const db::Order o = order(db::readText(rows[0][0]));
    EXPECT_EQ(o.branchId, branchA);
    EXPECT_EQ(o.customerId, old.customerId);
    EXPECT_EQ(o.orderType, QStringLiteral("delivery"));
    EXPECT_EQ(o.priority, QStringLiteral("express"));
    EXPECT_EQ(o.totalAmount, 26500);
    EXPECT_EQ(o.amountPaid, 0);
    EXPECT_EQ(o.balance, 26500);
    EXPECT_EQ(o.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(o.status, QStringLiteral("received"));
    EXPECT_FALSE(o.deliveryAddress.has_value());
    EXPECT_EQ(o.deliveryFee, 0);
    EXPECT_FALSE(o.conditionNotes.has_value());
    // 172800 seconds is 48 hours after the repeat's time.
    EXPECT_EQ(o.estimatedCompletionDate, now.addSecs(172800));
    EXPECT_EQ(o.createdBy, QStringLiteral("cashier-2"));
    EXPECT_NE(o.orderNumber, old.orderNumber);
    EXPECT_NE(o.claimNumber, old.claimNumber);
    // Items and services copied; no add-ons, no stock moved, old order untouched.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {o.id}), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_services WHERE order_id = ?", {o.id}), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_add_ons WHERE order_id = ?", {o.id}), 0);
    EXPECT_EQ(stockOf(stockId), 4.0);
    // The original compares equal as a whole, so the repeat wrote nothing to it.
    EXPECT_EQ(order(old.id), old);
    // The repeat changes nothing of the customer, so nothing of her is sent.
    EXPECT_EQ(queuedKinds(), (std::vector<QString>{"CREATE order_items", "CREATE order_services", "CREATE orders"}));
    // The log line names both order numbers, the original first.
    EXPECT_EQ(logLines().last(), QStringLiteral("Repeated order %1 into %2").arg(old.orderNumber, o.orderNumber));
}

TEST_F(LifecycleTest, WritesRefreshTheDashboardFigures)
{
    chooseBranch(branchA);
    // loads counts how often the stats go into loading, to show a refused operation sets off no
    // reload.
    int loads = 0;
    auto watching = container->listen(dashboardStatsProvider, [&](const state::AsyncValue<DashboardStats> &v) {
        if (v.isLoading())
            ++loads;
    });
    // What the home tab shows once the write's notice has come round.
    auto shown = [&](auto matches) {
        const state::AsyncValue<DashboardStats> v = container->read(dashboardStatsProvider);
        return v.isData() && matches(v.value());
    };
    const QString id = create(basicOrder());
    // Each wait covers the notice of one write: the creation adds a received order today, ready
    // moves it out of received, and a 500 cash payment adds to the payments.
    ASSERT_TRUE(waitUntil([&] {
        return shown([](const DashboardStats &s) { return s.todayOrders == 1 && s.receivedOrders == 1; });
    }));
    await(orders().updateStatus(id, QStringLiteral("ready"), biz, staff));
    ASSERT_TRUE(waitUntil([&] {
        return shown([](const DashboardStats &s) { return s.readyOrders == 1 && s.receivedOrders == 0; });
    }));
    await(payments().recordPayment(500, biz, QStringLiteral("cash"), id, now));
    ASSERT_TRUE(waitUntil([&] {
        return shown([](const DashboardStats &s) { return s.cashCollected == 500 && s.paymentsCount == 1; });
    }));
    // A refused operation refreshes nothing.
    const int before = loads;
    EXPECT_ANY_THROW(await(orders().updateStatus(QStringLiteral("missing"), QStringLiteral("ready"), biz, staff)));
    // Pending events run so that any refresh the refused call set off would be counted before the
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, before);
}
