// The unpaid and delivery lists and the detail holders.
#include "orders_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// One order to insert directly. Branch "A" means branchA and any other text means branchB.
struct Row {
    const char *name;
    const char *branch; // "A", "B"
    const char *type;
    const char *status;
    qint64 balance;
    bool deleted;
    const char *businessId;
};

class ReadTest : public OrdersTest {
protected:
    // Orders written straight into the table, one minute apart, each named
    // by its order number.
    void seed(std::initializer_list<Row> rows)
    {
        // Each row's creation time is one minute after the previous row's, so a newest-first list
        // returns the rows in reverse seed order.
        for (const Row &r : rows) {
            now = now.addSecs(60);
            db::OrdersCompanion o;
            // The id, order number and claim number all equal the name, so namesOf, which reads
            // the id, returns the seed names.
            o.id = QString::fromLatin1(r.name);
            o.businessId = QString::fromLatin1(r.businessId);
            o.branchId = std::optional<QString>(QLatin1String(r.branch) == QLatin1String("A") ? branchA : branchB);
            o.orderNumber = QString::fromLatin1(r.name);
            o.claimNumber = QString::fromLatin1(r.name);
            o.customerId = QStringLiteral("c");
            o.orderType = QString::fromLatin1(r.type);
            o.status = QString::fromLatin1(r.status);
            o.totalAmount = r.balance;
            o.balance = r.balance;
            o.createdAt = now;
            o.updatedAt = now;
            o.createdBy = QStringLiteral("owner-1");
            o.isDeleted = r.deleted;
            // Written with the database's insert rather than orders().createOrder, so only the
            // orders table gets a row.
            await(database().insert(o));
        }
    }
    template <typename P>
    QStringList namesOf(const P &provider)
    {
        QStringList out;
        // If no data arrives, the marker "(no data)" is returned, so a check for an empty list
        // cannot pass by accident.
        if (!waitUntil([&] { return container->read(provider).isData(); }))
            return {QStringLiteral("(no data)")};
        // Read again after the wait, because the value read inside the lambda is not kept.
        const auto value = container->read(provider);
        for (const auto &o : value.value())
            out << o.id;
        return out;
    }
};

} // namespace

TEST_F(ReadTest, UnpaidKeepsCompletedLeavesOutCancelledAndDeleted)
{
    seed({
        {"open", "A", "walkin", "received", 500, false, business},
        {"completed", "A", "walkin", "completed", 500, false, business},
        {"cancelled", "A", "walkin", "cancelled", 500, false, business},
        {"deleted", "A", "walkin", "received", 500, true, business},
        {"settled", "A", "walkin", "ready", 0, false, business},
        {"other-branch", "B", "walkin", "received", 500, false, business},
        {"other-business", "A", "walkin", "received", 500, false, "biz-9999"},
        {"newest", "A", "delivery", "washing", 1, false, business},
    });
    // Listening with empty callbacks keeps the holders alive so they follow the table; the
    // subscriptions last until the test ends.
    auto watching = container->listen(unpaidOrdersProvider, [](const auto &) {});
    auto watchingSummary = container->listen(unpaidSummaryProvider, [](const auto &) {});
    // Yields nullopt until the holder has data with a value, so comparing against UnpaidSummary{}
    // waits for a real result.
    const auto summary = [&] {
        const auto v = container->read(unpaidSummaryProvider);
        return v.isData() && v.hasValue() ? std::optional<UnpaidSummary>(v.value()) : std::nullopt;
    };
    // No branch is active yet (signIn leaves none with two branches), so the list is empty and the
    // summary equals its default.
    EXPECT_EQ(namesOf(unpaidOrdersProvider), QStringList{});
    EXPECT_TRUE(waitUntil([&] { return summary() == UnpaidSummary{}; }));
    chooseBranch(branchA);
    // In branch A, "cancelled", "deleted", "settled" (balance 0), "other-branch" and
    // "other-business" drop out, leaving three rows, newest first; 500 + 500 + 1 gives the 1001
    // below.
    EXPECT_EQ(namesOf(unpaidOrdersProvider), (QStringList{"newest", "completed", "open"}));
    // The badge's count and sum are those of the list.
    EXPECT_TRUE(waitUntil([&] { return summary() == UnpaidSummary{3, 1001}; }));

    // It follows the table: a payment that settles an order takes it out.
    await(payments().recordPayment(1, QString::fromLatin1(business), QStringLiteral("cash"), QStringLiteral("newest"), now));
    // The list falls to two rows and the summary to 2 orders owing 500 + 500 = 1000.
    EXPECT_TRUE(waitUntil([&] {
        const auto v = container->read(unpaidOrdersProvider);
        return v.isData() && v.value().size() == 2;
    }));
    EXPECT_TRUE(waitUntil([&] { return summary() == UnpaidSummary{2, 1000}; }));
}

TEST_F(ReadTest, DeliveryListIsOpenDeliveriesOfTheBranchOrOfAllBranches)
{
    seed({
        {"delivered", "A", "delivery", "delivered", 0, false, business},
        {"on-hold", "A", "delivery", "onHold", 0, false, business},
        {"overdue-b", "B", "delivery", "overdue", 0, false, business},
        {"completed", "A", "delivery", "completed", 0, false, business},
        {"cancelled", "A", "delivery", "cancelled", 0, false, business},
        {"walkin", "A", "walkin", "received", 0, false, business},
        {"pickup", "A", "pickup", "received", 0, false, business},
        {"deleted", "A", "delivery", "received", 0, true, business},
        {"other-business", "A", "delivery", "received", 0, false, "biz-9999"},
    });
    auto watching = container->listen(deliveryOrdersProvider, [](const auto &) {});
    // With no active branch, the list takes delivery orders from both branches that are not
    // completed, cancelled or deleted and belong to this business; walk-in and pickup orders are
    // left out.
    EXPECT_EQ(namesOf(deliveryOrdersProvider), (QStringList{"overdue-b", "on-hold", "delivered"}));
    chooseBranch(branchA);
    // Choosing branch A drops "overdue-b".
    EXPECT_TRUE(waitUntil([&] { return namesOf(deliveryOrdersProvider) == QStringList{"on-hold", "delivered"}; }));

    // Read once: a later write shows only after an invalidation.
    sql("UPDATE orders SET status = 'completed' WHERE id = 'delivered'");
    // Moves "on-hold" to the status "delivered", while the raw SQL above completed the order named
    // "delivered".
    await(orders().updateStatus(QStringLiteral("on-hold"), QStringLiteral("delivered"), QString::fromLatin1(business),
                                QStringLiteral("owner-1")));
    // Neither the raw write nor the notifier's status change has reached the delivery list yet.
    EXPECT_EQ(namesOf(deliveryOrdersProvider), (QStringList{"on-hold", "delivered"}));
    // After invalidation the list is read again: "delivered" is now completed and leaves, while
    // "on-hold" stays open with its new status.
    container->invalidate(deliveryOrdersProvider);
    EXPECT_TRUE(waitUntil([&] { return namesOf(deliveryOrdersProvider) == QStringList{"on-hold"}; }));
}

TEST_F(ReadTest, DetailYieldsADeletedOrderAndNothingForAnUnknownId)
{
    const QString id = create(basicOrder());
    await(orders().deleteOrder(id, QString::fromLatin1(business), QStringLiteral("owner-1")));
    auto detail = container->listen(orderDetailProvider(id), [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return container->read(orderDetailProvider(id)).isData(); }));
    // The detail of a deleted order still yields the order, flagged as deleted.
    const auto o = container->read(orderDetailProvider(id)).value();
    ASSERT_TRUE(o.has_value());
    EXPECT_TRUE(o->isDeleted);

    const QString unknown = QStringLiteral("nope");
    ASSERT_TRUE(waitUntil([&] { return container->read(orderDetailProvider(unknown)).isData(); }));
    // An unknown id gives data holding no order, not an error.
    EXPECT_FALSE(container->read(orderDetailProvider(unknown)).value().has_value());

    // The lines of the order, in the order they were stored.
    CreateOrderArgs args = basicOrder();
    // The second order has two items: basicOrder's regularClothes line first, then shoes.
    args.items.append(QVariantMap{{"category", "shoes"}, {"weight", 1.0}, {"pricePerKg", 100}, {"subtotal", 100}});
    // An add-on with no inventoryItemId, so it is tied to no stock item.
    args.addOns = {QVariantMap{{"name", "Bag"}, {"price", 300}, {"qty", 1}}};
    const QString second = create(args);
    auto items = container->listen(orderItemsProvider(second), [](const auto &) {});
    auto services = container->listen(orderServicesProvider(second), [](const auto &) {});
    auto addOns = container->listen(orderAddOnsProvider(second), [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] {
        return container->read(orderItemsProvider(second)).isData() && container->read(orderServicesProvider(second)).isData()
            && container->read(orderAddOnsProvider(second)).isData();
    }));
    const auto lines = container->read(orderItemsProvider(second)).value();
    // Items come back in insertion order, so index 0 is the basicOrder item.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, QStringLiteral("regularClothes"));
    EXPECT_EQ(lines[1].category, QStringLiteral("shoes"));
    EXPECT_EQ(container->read(orderServicesProvider(second)).value().size(), 1u);
    EXPECT_EQ(container->read(orderAddOnsProvider(second)).value().size(), 1u);
}
