// A failure at any step of an order write leaves every table as it was and
// announces no change.
#include "orders_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// One write to refuse: the table, the statement kind and an optional SQL condition.
struct Step {
    const char *what;
    const char *table;
    const char *event;     // INSERT or UPDATE
    const char *condition; // when the write is refused, "" for always
};

class WriteFailureTest : public OrdersTest {
protected:
    void refuse(const Step &step)
    {
        // A non-empty condition becomes a WHEN clause, for example " WHEN NEW.target_table =
        // 'orders'".
        const QString when = QString::fromLatin1(step.condition).isEmpty()
            ? QString()
            : QStringLiteral(" WHEN ") + QString::fromLatin1(step.condition);
        // A BEFORE trigger that aborts the statement makes that single write fail partway through
        // the operation under test.
        sql(QStringLiteral("CREATE TRIGGER refuse_step BEFORE %1 ON %2%3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(step.event), QLatin1String(step.table), when)
                .toUtf8()
                .constData());
    }
    // IF EXISTS lets this run even when no trigger is present.
    void allow() { sql("DROP TRIGGER IF EXISTS refuse_step"); }

    // Runs the write with the step refused; expects a failure that changed
    // nothing and told no one.
    template <typename Run>
    void expectNothingWritten(const Step &step, Run run)
    {
        SCOPED_TRACE(step.what);
        // The trigger is created before the snapshot is taken. Only table rows are compared, so
        // the trigger itself never shows up as a difference.
        refuse(step);
        const auto before = snapshot();
        // Counts tablesUpdated emissions during the run; a refused write must announce no change.
        QSignalSpy notices(&database(), &db::AppDatabase::tablesUpdated);
        EXPECT_ANY_THROW(run());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(notices.count(), 0);
        // Reached in every case, because EXPECT_ANY_THROW catches the exception, so the next step
        // starts with no trigger.
        allow();
    }
};

} // namespace

TEST_F(WriteFailureTest, CreateOrderAtEachStep)
{
    chooseBranch(branchA);
    const QString stock = addStock(QStringLiteral("Softener"), 4);
    addCustomer(QStringLiteral("Regular"));
    CreateOrderArgs args = basicOrder();
    // Two services and three items, so steps can be refused on later lines rather than only on the
    // first.
    args.services.append(args.services.front());
    args.items.append(args.items.front());
    args.items.append(args.items.front());
    // The add-on draws one unit from the seeded stock item, which adds the stock change, movement
    // and their queue entries to the steps.
    args.addOns = {QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 1}, {"inventoryItemId", stock}}};
    args.paidAmount = 5000;
    // "Newcomer" matches no customer, so creating the order inserts a customer row.
    args.customerName = QStringLiteral("Newcomer");
    CreateOrderArgs regular = args;
    // Differs from the seeded "Regular" only in case. Its run is expected to update customers
    // rather than insert a new row.
    regular.customerName = QStringLiteral("regular");
    // The order already there holds one item, so the "third item" trigger counts 1 and 2 at the
    // new order's first two items and refuses at the third.
    create(basicOrder()); // an order already there
    // Moves the clock one second, so the new order's time differs from the existing one.
    now = now.addSecs(1);

    const Step steps[] = {
        {"new customer", "customers", "INSERT", ""},
        {"order row", "orders", "INSERT", ""},
        {"third item", "order_items", "INSERT", "(SELECT COUNT(*) FROM order_items) >= 3"},
        {"service", "order_services", "INSERT", ""},
        {"add-on", "order_add_ons", "INSERT", ""},
        {"stock change", "inventory_items", "UPDATE", ""},
        {"movement", "inventory_movements", "INSERT", ""},
        {"first payment", "payments", "INSERT", ""},
        {"audit line", "activity_logs", "INSERT", ""},
        {"queueing an item", "sync_queue", "INSERT", "NEW.target_table = 'order_items'"},
        {"queueing the stock change", "sync_queue", "INSERT", "NEW.target_table = 'inventory_items'"},
        {"queueing the payment", "sync_queue", "INSERT", "NEW.target_table = 'payments'"},
        {"queueing the customer", "sync_queue", "INSERT", "NEW.target_table = 'customers'"},
        {"queueing the order", "sync_queue", "INSERT", "NEW.target_table = 'orders'"},
    };
    for (const Step &step : steps)
        expectNothingWritten(step, [&] { create(args); });
    const Step existingCustomer{"existing customer's last order date", "customers", "UPDATE", ""};
    expectNothingWritten(existingCustomer, [&] { create(regular); });

    // A stock item that is gone fails the order as a whole.
    sql("DELETE FROM inventory_items");
    const auto before = snapshot();
    EXPECT_THROW(create(args), db::OrderError);
    EXPECT_EQ(snapshot(), before);

    // With nothing refused the same order goes through.
    sql("INSERT INTO inventory_items (id, business_id, name) VALUES (?, ?, 'Softener')", {stock, QString::fromLatin1(business)});
    EXPECT_NO_THROW(create(args));
}

TEST_F(WriteFailureTest, RecordPaymentAtEachStep)
{
    CreateOrderArgs args = basicOrder();
    args.paidAmount = 1000;
    // The order starts with 1000 paid, so the final 2000 payment brings amountPaid to 3000.
    const QString id = create(args);
    const auto pay = [&] {
        await(payments().recordPayment(2000, QString::fromLatin1(business), QStringLiteral("cash"), id, now));
    };
    const Step steps[] = {
        {"payment row", "payments", "INSERT", ""},
        {"order figures", "orders", "UPDATE", ""},
        {"audit line", "activity_logs", "INSERT", ""},
        {"queueing the payment", "sync_queue", "INSERT", "NEW.target_table = 'payments'"},
        {"queueing the order", "sync_queue", "INSERT", "NEW.target_table = 'orders'"},
    };
    for (const Step &step : steps) {
        expectNothingWritten(step, pay);
        // Each refused step leaves the payment notifier in an error state; the successful payment
        // below puts it back to data.
        EXPECT_TRUE(payments().state().hasError());
    }
    pay();
    EXPECT_EQ(order(id).amountPaid, 3000);
    EXPECT_TRUE(payments().state().isData());
}

TEST_F(WriteFailureTest, LifecycleOperationsAtTheirQueueStep)
{
    const QString stock = addStock(QStringLiteral("Softener"), 4);
    CreateOrderArgs args = basicOrder();
    args.addOns = {QVariantMap{{"name", "Softener"}, {"price", 1500}, {"qty", 1}, {"inventoryItemId", stock}}};
    const QString id = create(args);
    const QString biz = QString::fromLatin1(business);
    const QString staff = QStringLiteral("owner-1");
    const Step queueOrder{"queueing the order", "sync_queue", "INSERT", "NEW.target_table = 'orders'"};
    const Step queueStock{"queueing the stock", "sync_queue", "INSERT", "NEW.target_table = 'inventory_items'"};

    expectNothingWritten(queueOrder, [&] { await(orders().updateStatus(id, QStringLiteral("ready"), biz, staff)); });
    expectNothingWritten(queueOrder, [&] { await(orders().updateReleaseDate(id, now, biz, staff)); });
    expectNothingWritten(queueOrder, [&] { await(orders().cancelOrder(id, biz, staff, {})); });
    // Cancelling also fails when the stock change is refused.
    expectNothingWritten(queueStock, [&] { await(orders().cancelOrder(id, biz, staff, {})); });
    expectNothingWritten(queueOrder, [&] { await(orders().deleteOrder(id, biz, staff)); });
    expectNothingWritten(queueOrder, [&] { await(orders().createQuickRepeatOrder(order(id), biz, staff)); });
    // 4 units minus 1 for the add-on: no refused cancel put the unit back.
    EXPECT_EQ(stockOf(stock), 3.0);
}
