// Orders taken at one counter arrive by sync at the other while its order
// list is hidden under an order's details: shown again, every card keeps its
// own height and the list scrolls, as for orders that arrive while it shows.
#include "sync/two_counters.h"

#include "orders/screens/order_list_checks.h"
#include "screens/orders/order_detail_screen.h"
#include "widgets/navigator.h"

#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::test::counters;

namespace {

class OrderListArrivals : public TwoCounters {
protected:
    void TearDown() override
    {
        if (window)
            window->popToHome();
        qv::test::settle();
        window.reset();
        TwoCounters::TearDown();
    }

    // An order rung up at A for `customer`, once B's list (shown or not)
    // holds it.
    ::testing::AssertionResult arrives(ui::OrderListScreen *list, const QString &customer)
    {
        const QString id = lastArrived = a->ringUp(customer, 15000, 0);
        if (!a->pushEverything())
            return ::testing::AssertionFailure() << "A could not push " << customer.toStdString();
        if (!waitUntil([&] { return listHolds(list, id); }, 15000))
            return ::testing::AssertionFailure() << customer.toStdString() << " never reached B's list";
        return ::testing::AssertionSuccess();
    }

    // Each order arrives while B looks at the details of `covering`; B then
    // goes back to the list.
    void arriveHidden(ui::OrderListScreen *list, const QStringList &customers, const QString &covering)
    {
        for (const QString &customer : customers) {
            SCOPED_TRACE(customer.toStdString());
            window->push(new ui::OrderDetailScreen(*b->container, covering));
            qv::test::settle();
            ASSERT_FALSE(list->isVisible());
            ASSERT_TRUE(arrives(list, customer));
            window->pop();
            qv::test::settle();
            ASSERT_TRUE(list->isVisible());
            EXPECT_TRUE(cardsKeepTheirHeight(list, window.get()));
        }
    }

    std::unique_ptr<ui::Navigator> window;
    QString lastArrived;
};

TEST_F(OrderListArrivals, OrdersThatArriveUnderAnotherPageKeepTheirCardsWhole)
{
    // B's employee works at the shop's one branch.
    const json branch = server->rows(QStringLiteral("branches")).front();
    server->seedRows(QStringLiteral("business_members"),
                     json{{"id", membershipId.toStdString()}, {"branch_id", branch["id"]}});
    startBoth();
    window = std::make_unique<ui::Navigator>();
    auto *list = new ui::OrderListScreen(*b->container);
    window->setHome(list);
    window->resize(500, 860);
    window->show();

    // The first arrives while the list shows; its details cover the rest.
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("Customer Number %1 Dela Cruz").arg(i);
    ASSERT_TRUE(arrives(list, names.front()));
    const QString first = lastArrived;
    arriveHidden(list, names.mid(1, 8), first);
    auto *scroll = list->findChild<QScrollArea *>(QStringLiteral("orderListScroll"));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "more than a window of cards scrolls";

    // Wide, in the grouped view: the first customer's orders gather in one
    // card, which grows as more of them arrive.
    window->resize(1280, 860);
    qv::test::settle();
    arriveHidden(list, names.mid(9), first);
    arriveHidden(list, {names.front(), names.front()}, first);
    EXPECT_TRUE(list->findChild<ui::GroupedOrderCard *>());

    // Another tab.
    list->setTab(1);
    ASSERT_TRUE(waitUntil([&] { return list->shownTab() == db::OrderTab::active; }));
    arriveHidden(list, {names.at(1), names.at(2)}, first);
}

} // namespace
