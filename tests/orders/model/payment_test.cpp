// Later payments against an order.
#include "orders_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

class PaymentTest : public OrdersTest {
protected:
    // Creates an order with a first payment and clears the queue, so a test sees only the entries
    // its own payment adds. It then moves `now` a minute on, so the payment's updatedAt differs
    // from the creation time.
    QString orderOf(qint64 total, qint64 paid)
    {
        CreateOrderArgs args = basicOrder();
        args.totalAmount = total;
        args.paidAmount = paid;
        const QString id = create(args);
        clearQueue();
        now = now.addSecs(60);
        return id;
    }
    qint64 pay(const QString &orderId, qint64 amount)
    {
        // Pays with the method "maya" at the fixed paidAt, which differs from `now`, and returns
        // the amount actually recorded.
        return await(payments().recordPayment(amount, biz, QStringLiteral("maya"), orderId, paidAt));
    }

    const QString biz = QString::fromLatin1(business);
    const QDateTime paidAt = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
};

} // namespace

TEST_F(PaymentTest, AmountIsCappedAndFiguresFollowThePayments)
{
    // In the first case, a total of 20000 with 5000 paid leaves 15000, so an offer of 99999
    // records 15000 and brings amountPaid to 20000.
    const struct {
        const char *what;
        qint64 total, firstPaid, offered;
        qint64 recorded, amountPaid, balance;
        const char *status;
    } cases[] = {
        {"more than the balance records the balance", 20000, 5000, 99999, 15000, 20000, 0, "paid"},
        {"the rest of a partial order", 20000, 5000, 15000, 15000, 20000, 0, "paid"},
        {"a first payment below the total", 20000, 0, 7550, 7550, 7550, 12450, "partial"},
        {"nothing left to pay", 20000, 20000, 500, 0, 20000, 0, "paid"},
        {"an amount of 0", 20000, 0, 0, 0, 0, 20000, "unpaid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = orderOf(c.total, c.firstPaid);
        const qint64 logsBefore = scalar("SELECT COUNT(*) FROM activity_logs");
        // The caller learns what was recorded.
        EXPECT_EQ(pay(id, c.offered), c.recorded);
        EXPECT_TRUE(payments().state().isData());
        const db::Order o = order(id);
        EXPECT_EQ(o.amountPaid, c.amountPaid);
        EXPECT_EQ(o.balance, c.balance);
        EXPECT_EQ(o.paymentStatus, QString::fromLatin1(c.status));
        const auto queued = queueRows();
        // When nothing is recorded, nothing is queued and no log line is added.
        if (c.recorded == 0) {
            EXPECT_TRUE(queued.empty());
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM activity_logs"), logsBefore);
            continue;
        }
        // updatedAt follows the clock, while the payment's own date is the paidAt passed in.
        EXPECT_EQ(o.updatedAt, now);
        const auto payment = sql("SELECT amount, method, payment_date, recorded_by, business_id FROM payments "
                                 "ORDER BY rowid DESC LIMIT 1")
                                 .rows.front();
        EXPECT_EQ(db::readInteger(payment[0]), c.recorded);
        EXPECT_EQ(db::readText(payment[1]), QStringLiteral("maya"));
        // The payment date is stored as seconds since the epoch.
        EXPECT_EQ(db::readInteger(payment[2]), paidAt.toSecsSinceEpoch());
        // The recorder is the signed-in owner, not a value passed to recordPayment.
        EXPECT_EQ(db::readText(payment[3]), QStringLiteral("owner-1"));
        // The amount recorded, not the amount offered, and the order's id.
        EXPECT_EQ(logLines().last(), QStringLiteral("Recorded payment of %1 for order #%2")
                                         .arg(db::pesosText(c.recorded), id));
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].operation + queued[0].targetTable, QStringLiteral("CREATEpayments"));
        EXPECT_EQ(queued[1].operation + queued[1].targetTable, QStringLiteral("UPDATEorders"));
        // Only the paid figures: a status set elsewhere meanwhile stands.
        Json figures = Json::object();
        // The expected update payload holds only these six keys, taken from the stored order's
        // JSON.
        for (const char *key : {"id", "businessId", "amountPaid", "balance", "paymentStatus", "updatedAt"})
            figures[key] = o.toJson()[key];
        EXPECT_EQ(Json::parse(queued[1].payload.toStdString()), figures);
    }
}

TEST_F(PaymentTest, CapIsWhatThePaymentsLeaveNotTheStoredBalance)
{
    const QString id = orderOf(10000, 3000);
    // A stale balance (as after a payment that arrived from another computer).
    sql("UPDATE orders SET balance = 10000, amount_paid = 0 WHERE id = ?", {id});
    pay(id, 10000);
    // Only 7000 of the 10000 offered is recorded: the cap is 10000 minus the 3000 in payment rows,
    // not the stored balance of 10000.
    EXPECT_EQ(scalar("SELECT SUM(amount) FROM payments WHERE order_id = ?", {id}), 10000);
    const db::Order o = order(id);
    EXPECT_EQ(o.amountPaid, 10000);
    EXPECT_EQ(o.balance, 0);
    EXPECT_EQ(o.paymentStatus, QStringLiteral("paid"));
}

TEST_F(PaymentTest, TwoQuickPaymentsNeverExceedTheTotal)
{
    const QString id = orderOf(10000, 0);
    // Both payments start before either is awaited.
    auto first = payments().recordPayment(8000, biz, QStringLiteral("cash"), id, paidAt);
    auto second = payments().recordPayment(8000, biz, QStringLiteral("cash"), id, paidAt);
    EXPECT_EQ(await(std::move(first)), 8000);
    // The second payment sees the first's 8000 and records only the remaining 2000.
    EXPECT_EQ(await(std::move(second)), 2000);
    EXPECT_EQ(scalar("SELECT SUM(amount) FROM payments WHERE order_id = ?", {id}), 10000);
    EXPECT_EQ(order(id).balance, 0);
}

TEST_F(PaymentTest, CancelledAndDeletedOrdersStillTakePayments)
{
    const QString id = orderOf(10000, 0);
    await(orders().cancelOrder(id, biz, QStringLiteral("owner-1"), {}));
    // The order is both cancelled and deleted before the payment.
    await(orders().deleteOrder(id, biz, QStringLiteral("owner-1")));
    pay(id, 2500);
    EXPECT_EQ(order(id).amountPaid, 2500);
}

TEST_F(PaymentTest, MissingOrderFailsIntoTheStateAndToTheCaller)
{
    const auto before = snapshot();
    // The missing order both throws to the caller and leaves an error in the notifier's state.
    EXPECT_THROW(pay(QStringLiteral("missing"), 100), db::OrderError);
    EXPECT_TRUE(payments().state().hasError());
    EXPECT_EQ(payments().state().errorMessage(), QStringLiteral("Order not found."));
    // The failed payment left every table as it was.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PaymentTest, DetailHoldersFollowAPayment)
{
    const QString id = orderOf(10000, 0);
    auto detail = container->listen(orderDetailProvider(id), [](const auto &) {});
    auto paid = container->listen(orderPaymentsProvider(id), [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return container->read(orderPaymentsProvider(id)).isData(); }));
    // Holds data with no rows before any payment.
    EXPECT_TRUE(container->read(orderPaymentsProvider(id)).value().empty());
    pay(id, 4000);
    // Both holders catch up after the payment without being invalidated.
    EXPECT_TRUE(waitUntil([&] {
        const auto rows = container->read(orderPaymentsProvider(id));
        const auto o = container->read(orderDetailProvider(id));
        return rows.isData() && rows.value().size() == 1 && o.isData() && o.value() && o.value()->amountPaid == 4000;
    }));
}
