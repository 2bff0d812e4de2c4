// Orders saved while the order list is hidden under another page (New
// Order, an order's details): shown again, every card keeps its own height
// and the list scrolls, rather than the cards being pressed into the window.
#include "order_list_checks.h"
#include "order_screens_fixture.h"

#include "providers/order_provider.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/orders/new_order_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "support/test_clock.h"
#include "widgets/style/theme.h"

#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class OrderListHiddenTest : public OrderScreensTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        keepList.close();
        OrderScreensTest::TearDown();
    }

    // The frame on its Orders tab, `width` by 860, in a fresh shop.
    OrderListScreen *showOrders(int width)
    {
        keepList.close();
        signInWith(QStringLiteral("owner"));
        keepList = container->listen(orderListProvider, [](const auto &) {});
        DashboardScreenOptions quiet;
        quiet.backgroundSync = [](state::ProviderContainer &) {};
        auto *frame = host(new DashboardScreen(*container, quiet), width, 860);
        frame->changeTab(1);
        settle();
        auto *list = frame->findChild<OrderListScreen *>();
        EXPECT_TRUE(list && waitUntil([&] { return list->findChild<QWidget *>("orderListEmpty")->isVisible(); }));
        return list;
    }

    // An order of one service for `customer`, as New Order saves it.
    QString save(const QString &customer)
    {
        clock.set(at = at.addSecs(60));
        CreateOrderArgs args;
        args.businessId = business;
        args.customerName = customer;
        args.employeeId = userId;
        args.estimatedCompletionDate = at.addDays(2);
        args.orderType = QStringLiteral("walkin");
        args.priority = QStringLiteral("normal");
        args.paymentMethod = QStringLiteral("cash");
        args.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 15000}, {"pricingType", "per_load"},
                                     {"quantity", 1}, {"subtotal", 15000}}};
        args.totalAmount = 15000;
        auto create = container->notifier(orderListProvider)->createOrder(args);
        return await(std::move(create));
    }

    // Saves an order of each customer while `cover` hides the list, waits
    // until the hidden list holds it, then shows the list again.
    void saveHidden(OrderListScreen *list, const QStringList &customers, const std::function<QWidget *()> &cover)
    {
        for (const QString &customer : customers) {
            SCOPED_TRACE(customer.toStdString());
            navigator->push(cover());
            settle();
            ASSERT_FALSE(list->isVisible());
            const QString id = save(customer);
            ASSERT_TRUE(waitUntil([&] { return listHolds(list, id); }));
            navigator->pop();
            settle();
            ASSERT_TRUE(list->isVisible());
            EXPECT_TRUE(cardsKeepTheirHeight(list, navigator.get()));
        }
    }

    state::Subscription keepList;
    // Claim codes that never come round again: the seeds' walk repeats
    // after a few codes, and a new order would look for a free one for ever.
    ScopedDraws draws{[state = std::make_shared<quint64>(7)](int bound) {
        *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((*state >> 33) % quint64(bound));
    }};
    QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    ScopedClock clock{at};
};

TEST_F(OrderListHiddenTest, OrdersSavedUnderAnotherPageKeepTheirCardsWhole)
{
    for (const int width : {1280, 500, 360}) {
        SCOPED_TRACE(width);
        OrderListScreen *list = showOrders(width);
        ASSERT_TRUE(list);
        QStringList names;
        for (int i = 1; i <= 12; ++i)
            names << QStringLiteral("Customer Number %1 Dela Cruz").arg(i);
        saveHidden(list, names.mid(0, 6), [&] { return new NewOrderScreen(*container); });
        const QString first = save(names.front());
        saveHidden(list, names.mid(6), [&] { return new OrderDetailScreen(*container, first); });
        // More than a window of cards: the page scrolls instead.
        auto *scroll = list->findChild<QScrollArea *>(QStringLiteral("orderListScroll"));
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

        // The grouped view: the first customer's orders form one group card,
        // which grows as more of them are saved.
        saveHidden(list, {names.front(), names.front()}, [&] { return new NewOrderScreen(*container); });
        EXPECT_TRUE(list->findChild<GroupedOrderCard *>());

        // Another tab, with the same page scroll.
        list->setTab(1);
        ASSERT_TRUE(waitUntil([&] { return list->shownTab() == db::OrderTab::active; }));
        saveHidden(list, {names.at(1), QStringLiteral("Another Customer"), names.at(2)},
                   [&] { return new OrderDetailScreen(*container, first); });

        // As it looks then, in both themes.
        for (const bool dark : {false, true}) {
            Theme::apply(dark);
            render(navigator.get(), QStringLiteral("order_list_after_hidden_%1_%2").arg(width).arg(dark ? "dark" : "light"));
        }
        Theme::apply(false);
    }
}

} // namespace
