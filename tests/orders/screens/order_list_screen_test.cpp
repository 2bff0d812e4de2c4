// The order list screen over a real database: tabs and their counts,
// selection and bulk delete, the actions sheet by role and status, and
// failures shown as red snack bars.
#include "orders/model/orders_fixture.h"

#include "providers/customer_provider.h"
#include "screens/orders/order_cards.h"
#include "screens/orders/order_list_screen.h"
#include "widgets/elided_label.h"
#include "widgets/lazy_list.h"
#include "widgets/style/theme.h"
#include "widgets/style/palette.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "support/screen_harness.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>

namespace qv::test {
namespace {

using ui::GroupedOrderCard;
using ui::OrderCard;
using ui::OrderListScreen;

// The fixture runs on OrdersTest's real database. SetUp picks branchA, so the list reads that
// branch's orders.
class OrderListScreenTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        chooseBranch(branchA);
    }
    void TearDown() override
    {
        // An open sheet or dialog is dismissed before the navigator that shows it is destroyed.
        if (auto *overlay = ui::ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        navigator.reset();
        OrdersTest::TearDown();
    }

    // Each call makes a new navigator, and replacing it destroys the previous navigator together
    // with its screens. The window is 1000 by 800.
    OrderListScreen *open()
    {
        navigator = std::make_unique<ui::Navigator>();
        auto *screen = new OrderListScreen(*container);
        navigator->setHome(screen);
        navigator->resize(1000, 800);
        navigator->show();
        return screen;
    }
    // Hidden cards, such as a tab's cards kept for later, are skipped, and so are cards whose
    // orderId property is empty.
    QStringList cardIds(OrderListScreen *screen)
    {
        QStringList ids;
        for (auto *card : screen->findChildren<OrderCard *>()) {
            if (card->isVisible() && !card->property("orderId").toString().isEmpty())
                ids << card->orderId();
        }
        return ids;
    }
    // The card on show (new cards show once the event loop turns).
    OrderCard *cardOf(OrderListScreen *screen, const QString &id)
    {
        // Keeps the last visible match. If the wait times out, it returns null.
        OrderCard *found = nullptr;
        waitUntil([&] {
            for (auto *card : screen->findChildren<OrderCard *>()) {
                if (card->orderId() == id && card->isVisible())
                    found = card;
            }
            return found != nullptr;
        });
        return found;
    }
    // Waits until the current snack bar has both this text and this background colour, so a bar
    // that is right in only one of the two never passes.
    bool snackIs(const QString &text, QRgb colour)
    {
        return waitUntil([&] {
            auto *bar = ui::SnackBar::current(navigator.get());
            return bar && bar->text() == text && bar->background() == QColor::fromRgba(colour);
        });
    }
    // Reads the accessible names of the entry buttons in the current overlay. With no overlay the
    // list is empty, which the tests use to wait for a sheet to close.
    QStringList sheetEntries()
    {
        QStringList titles;
        if (auto *overlay = ui::ModalOverlay::current(navigator.get())) {
            for (auto *button : overlay->findChildren<QAbstractButton *>(QStringLiteral("orderActionEntry")))
                titles << button->accessibleName();
        }
        return titles;
    }

    std::unique_ptr<ui::Navigator> navigator;
};

TEST_F(OrderListScreenTest, TabsCountEveryOrderAndListTheirOwn)
{
    // The orders are made a minute apart, so newest first reads c, b, a. Then b is completed and c
    // is cancelled.
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    now = now.addSecs(60);
    const QString b = create(basicOrder(QStringLiteral("Ben")));
    now = now.addSecs(60);
    const QString c = create(basicOrder(QStringLiteral("Cy")));
    await(orders().updateStatus(b, QStringLiteral("completed"), QString::fromLatin1(business), "owner-1"));
    await(orders().cancelOrder(c, QString::fromLatin1(business), "owner-1", QStringLiteral("Changed mind")));

    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen).size() == 3; }));
    EXPECT_EQ(cardIds(screen), (QStringList{c, b, a}));
    const QStringList tabs{screen->tabBar()->tabText(0), screen->tabBar()->tabText(1), screen->tabBar()->tabText(2),
                           screen->tabBar()->tabText(3)};
    // All counts three. Active counts only a, since cancelled c is neither active nor completed.
    // Completed counts only b.
    EXPECT_EQ(tabs, (QStringList{"All (3)", "Active (1)", "Ready (0)", "Completed (1)"}));

    // Tab 3 lists only the completed order. Tab 2, Ready, has none, so its empty view shows.
    screen->setTab(3);
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == QStringList{b}; }));
    screen->setTab(2);
    auto *empty = screen->findChild<QWidget *>(QStringLiteral("orderListEmpty"));
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));
    EXPECT_TRUE(cardIds(screen).isEmpty());
}

// A tab shown again shows the cards it had, not new ones; a card of two
// tabs goes with the list from one to the other.
TEST_F(OrderListScreenTest, ATabShownAgainShowsItsCardsAgain)
{
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    now = now.addSecs(60);
    const QString b = create(basicOrder(QStringLiteral("Ben")));
    await(orders().updateStatus(b, QStringLiteral("completed"), QString::fromLatin1(business), "owner-1"));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == (QStringList{b, a}); }));
    // QPointer becomes null if the card is deleted, so the checks below can tell reuse apart from
    // a rebuild.
    QPointer<OrderCard> cardA = cardOf(screen, a);
    QPointer<OrderCard> cardB = cardOf(screen, b);

    screen->setTab(3);
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == QStringList{b}; }));
    EXPECT_EQ(cardOf(screen, b), cardB.data());
    // While tab 3 is shown, A's card still exists but is hidden, kept for when tab 0 comes back.
    EXPECT_TRUE(cardA && !cardA->isVisible());

    screen->setTab(0);
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == (QStringList{b, a}); }));
    // The same card objects come back, in the same order b, a.
    EXPECT_EQ(cardOf(screen, a), cardA.data());
    EXPECT_EQ(cardOf(screen, b), cardB.data());
}

TEST_F(OrderListScreenTest, AWriteThatChangesNothingShownKeepsTheCards)
{
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == QStringList{a}; }));
    QPointer<OrderCard> card = cardOf(screen, a);

    // A customer no card shows: the customer list is read again, the page stays.
    // The list keeps no customer list of its own; one is held here to see the write.
    const state::Subscription everyone = container->listen(customerListProvider, [](const auto &) {});
    addCustomer(QStringLiteral("Zed"));
    ASSERT_TRUE(waitUntil([&] {
        const auto customers = container->read(customerListProvider);
        // Two customers: Ann, made with her order, and Zed.
        return customers.hasValue() && customers.value().size() == 2;
    }));
    settle();
    // The same card object is still shown, so the write did not rebuild the list.
    EXPECT_TRUE(card && card->isVisible());
    EXPECT_EQ(cardIds(screen), QStringList{a});
}

// A write rebuilds only the cards whose texts it changes: a sale adds its
// card above the others; a customer's new last order date keeps the card; a
// new name rebuilds it.
TEST_F(OrderListScreenTest, AWriteRebuildsOnlyTheCardsItChanges)
{
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    now = now.addSecs(60);
    const QString b = create(basicOrder(QStringLiteral("Ben")));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == (QStringList{b, a}); }));
    QPointer<OrderCard> cardA = cardOf(screen, a);
    QPointer<OrderCard> cardB = cardOf(screen, b);
    // Reads Ann's customer id from her order's row, so the updates below change only her.
    const QString annId = db::readText(sql("SELECT customer_id FROM orders WHERE id = ?", {a}).rows.front().front());
    auto updateAnn = [&](db::CustomersCompanion change) {
        await(database().transaction([annId, change](db::Transaction &tx) {
            tx.update(change, db::Col(QStringLiteral("id")).eq(annId));
            // The transaction needs a value to return, and 0 is ignored.
            return 0;
        }));
    };

    now = now.addSecs(60);
    const QString c = create(basicOrder(QStringLiteral("Cy")));
    // The new sale is placed on top, while the existing cards of A and B stay the same objects.
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == (QStringList{c, b, a}); }));
    settle();
    EXPECT_TRUE(cardA && cardA->isVisible());
    EXPECT_TRUE(cardB && cardB->isVisible());

    db::CustomersCompanion seen;
    // No card shows the last order date, so writing it must keep A's card.
    seen.lastOrderDate = std::optional<QDateTime>(now);
    updateAnn(seen);
    settle();
    EXPECT_TRUE(cardA && cardA->isVisible());

    db::CustomersCompanion renamed;
    renamed.name = QStringLiteral("Anna");
    updateAnn(renamed);
    // A new name changes a text on the card, so A's old card is deleted or hidden and a new one
    // shows "Anna". B's card stays, and the order stays c, b, a.
    ASSERT_TRUE(waitUntil([&] { return !cardA || !cardA->isVisible(); }));
    auto *nameOfA = cardOf(screen, a)->findChild<ui::ElidedLabel *>(QStringLiteral("orderCustomerName"));
    ASSERT_NE(nameOfA, nullptr);
    EXPECT_EQ(nameOfA->fullText(), QStringLiteral("Anna"));
    EXPECT_TRUE(cardB && cardB->isVisible());
    EXPECT_EQ(cardIds(screen), (QStringList{c, b, a}));
}

// The list names each card's customer from the page it reads: a sale with a
// new customer shows the new name, and the list of every customer of the
// business is not read for it.
TEST_F(OrderListScreenTest, ASaleShowsItsCustomerWithoutReadingEveryCustomer)
{
    // Zed is a customer with no order. If every customer were read, Zed would be fetched too.
    addCustomer(QStringLiteral("Zed"));
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == QStringList{a}; }));

    now = now.addSecs(60);
    const QString b = create(basicOrder(QStringLiteral("Nadia")));
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == (QStringList{b, a}); }));
    auto *name = cardOf(screen, b)->findChild<ui::ElidedLabel *>(QStringLiteral("orderCustomerName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fullText(), QStringLiteral("Nadia"));
    // The provider of every customer was never created by the list.
    EXPECT_FALSE(container->contains(customerListProvider));
}

// Every keystroke is searched, newest first; a search whose answer comes
// after a newer keystroke is dropped: none of its cards is ever made.
class OrderSearchTest : public OrderListScreenTest {
protected:
    // Opens the list as home, then pushes the search over it. The callback for a chosen result
    // does nothing here.
    ui::OrderSearchDelegate *openSearch()
    {
        open();
        auto *search = new ui::OrderSearchDelegate(*container, [](const QString &) {});
        navigator->push(search);
        return search;
    }
};

// Records the order of every order card polished (made ready to be drawn).
class PolishedCards : public QObject {
public:
    // Filtering the whole application catches every card's polish. Each case makes a new recorder,
    // so its set starts empty.
    PolishedCards() { qApp->installEventFilter(this); }
    ~PolishedCards() override { qApp->removeEventFilter(this); }
    QSet<QString> ids;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *card = qobject_cast<OrderCard *>(watched))
                ids.insert(card->orderId());
        }
        // Returning false lets each polish go on as usual.
        return false;
    }
};

TEST_F(OrderSearchTest, OnlyTheLastKeystrokesResultsAreDrawn)
{
    const QString maria = create(basicOrder(QStringLiteral("Maria Santos")));
    now = now.addSecs(60);
    const QString mark = create(basicOrder(QStringLiteral("Mark Reyes")));
    now = now.addSecs(60);
    // Tom Lim is made last, so he comes first in the newest-first results.
    const QString tom = create(basicOrder(QStringLiteral("Tom Lim")));
    ui::OrderSearchDelegate *search = openSearch();
    ASSERT_TRUE(waitUntil([&] { return search->shownIds() == (QStringList{tom, mark, maria}); }));
    settle();

    struct Case {
        const char *typed;
        QStringList expected;
    };
    // The cases run in sequence on the same field. "" shows all three, "mar" matches Mark and
    // Maria, and "lim" matches Tom only.
    const Case cases[] = {{"mari", {maria}}, {"", {tom, mark, maria}}, {"mar", {mark, maria}}, {"lim", {tom}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        PolishedCards polished;
        search->field()->clear();
        // Typed in one go: every keystroke's search is asked for before the
        // first answers.
        QTest::keyClicks(search->field(), QString::fromLatin1(c.typed));
        ASSERT_TRUE(waitUntil([&] { return search->shownIds() == c.expected; }));
        settle();
        // It checks again after settling, so a stale answer that arrives late and replaces the
        // right results would fail here.
        EXPECT_EQ(search->shownIds(), c.expected);
        const QSet<QString> expected(c.expected.begin(), c.expected.end());
        // Typing "mari" asks for "m", "ma" and "mar" first, whose answers include Mark. A polished
        // Mark card would mean a dropped answer still made cards.
        EXPECT_TRUE(polished.ids.isEmpty() || polished.ids == expected) << polished.ids.values().join(u',').toStdString();
    }
}

// A large answer makes the cards in view first; scrolling to the end makes
// the rest and reads the next orders, newest first.
TEST_F(OrderSearchTest, ALargeAnswerMakesTheFirstCardsFirst)
{
    const QString maria = addCustomer(QStringLiteral("Maria Santos"));
    QStringList newestFirst;
    for (int i = 0; i < 60; ++i) {
        // Prepending keeps the newest order first. The codes are zero-padded to three digits: i =
        // 7 gives QV-007 and K007.
        newestFirst.prepend(seeds.order({.customerId = maria,
                                         .branch = branchA,
                                         .number = QStringLiteral("QV-%1").arg(i, 3, 10, QLatin1Char('0')),
                                         .claim = QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')),
                                         .createdAt = now.addSecs(60 * i)}));
    }
    ui::OrderSearchDelegate *search = openSearch();
    search->field()->setText(QStringLiteral("maria"));
    ASSERT_TRUE(waitUntil([&] { return !search->shownIds().isEmpty(); }));
    settle();
    // The first answer holds the fifty newest orders. Fewer than fifty cards are built, only those
    // in view.
    EXPECT_EQ(search->shownIds(), newestFirst.mid(0, 50));
    EXPECT_GT(search->builtCards(), 0);
    EXPECT_LT(search->builtCards(), 50);
    QStringList shown;
    for (auto *card : search->findChildren<OrderCard *>()) {
        if (card->isVisible())
            shown << card->orderId();
    }
    // Sorting the shown cards by their place among the newest must give a prefix of that list: the
    // cards were made from the top down.
    std::sort(shown.begin(), shown.end(),
              [&](const QString &x, const QString &y) { return newestFirst.indexOf(x) < newestFirst.indexOf(y); });
    EXPECT_EQ(shown, newestFirst.mid(0, shown.size())) << "the newest are made first";

    auto *scroll = search->findChild<ui::LazyList *>();
    ASSERT_NE(scroll, nullptr);
    // Each poll scrolls the lazy list to its end, which builds the remaining cards and reads the
    // next orders. The wait ends when all sixty are shown and built, or after 20 seconds.
    ASSERT_TRUE(waitUntil([&] {
        auto *list = search->findChild<ui::LazyList *>();
        if (list && list->isVisible())
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        return search->shownIds() == newestFirst && search->builtCards() == 60;
    }, 20000));
}

TEST_F(OrderListScreenTest, SelectionAndBulkDelete)
{
    const QString a = create(basicOrder(QStringLiteral("Ann")));
    now = now.addSecs(60);
    const QString b = create(basicOrder(QStringLiteral("Ben")));
    now = now.addSecs(60);
    const QString c = create(basicOrder(QStringLiteral("Cy")));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen).size() == 3; }));

    // A long press starts selection with a. Tapping a again deselects it, leaving nothing
    // selected.
    Q_EMIT cardOf(screen, a)->longPressed();
    EXPECT_TRUE(screen->isSelectionMode());
    Q_EMIT cardOf(screen, a)->tapped();
    EXPECT_FALSE(screen->isSelectionMode()) << "deselecting the only order leaves selection mode";

    Q_EMIT cardOf(screen, c)->longPressed();
    Q_EMIT cardOf(screen, a)->tapped();
    // Selected ids keep the order they were chosen in: c, then a.
    EXPECT_EQ(screen->selectedIds(), (QStringList{c, a}));
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("orderSelectionBar"))->isVisible(), true);
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("orderBulkDelete"))->isVisible());

    await(screen->deleteSelectedOrders());
    EXPECT_TRUE(snackIs(QStringLiteral("Selected orders deleted"), ui::colors::redAccent));
    EXPECT_FALSE(screen->isSelectionMode());
    // The two orders are marked is_deleted rather than removed, and only b stays on the list.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE is_deleted = 1"), 2);
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen) == QStringList{b}; }));
}

TEST_F(OrderListScreenTest, ActionsSheetFollowsRoleAndStatus)
{
    const QString open1 = create(basicOrder(QStringLiteral("Ann")));
    now = now.addSecs(60);
    const QString done = create(basicOrder(QStringLiteral("Ben")));
    await(orders().updateStatus(done, QStringLiteral("completed"), QString::fromLatin1(business), "owner-1"));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen).size() == 2; }));

    const QStringList prints{"Print Full Receipt", "Print Receipt Only", "Print Claim Stub Only"};
    Q_EMIT cardOf(screen, open1)->swiped();
    ASSERT_TRUE(waitUntil([&] { return !sheetEntries().isEmpty(); }));
    // An open order offers complete, cancel and delete, followed by the three print entries. A
    // completed order offers only delete and the prints.
    EXPECT_EQ(sheetEntries(), QStringList({"Mark as Completed", "Cancel Order", "Delete Permanently"}) + prints);
    ui::ModalOverlay::current(navigator.get())->dismiss();
    ASSERT_TRUE(waitUntil([&] { return sheetEntries().isEmpty(); }));

    Q_EMIT cardOf(screen, done)->swiped();
    ASSERT_TRUE(waitUntil([&] { return !sheetEntries().isEmpty(); }));
    EXPECT_EQ(sheetEntries(), QStringList{"Delete Permanently"} + prints);
    ui::ModalOverlay::current(navigator.get())->dismiss();
    ASSERT_TRUE(waitUntil([&] { return sheetEntries().isEmpty(); }));

    // A cashier: no cancel, no delete, no bulk delete.
    sql("UPDATE users SET role = 'cashier' WHERE id = 'owner-1'");
    // The role is changed in the database, then the same user logs in again offline so that the
    // auth state picks up the cashier role.
    ASSERT_TRUE(await(container->notifier(authProvider)->loginOffline(QStringLiteral("owner-1"), QStringLiteral("1234"))));
    ASSERT_EQ(authState().role, QStringLiteral("cashier"));
    Q_EMIT cardOf(screen, open1)->swiped();
    ASSERT_TRUE(waitUntil([&] { return !sheetEntries().isEmpty(); }));
    EXPECT_EQ(sheetEntries(), QStringList{"Mark as Completed"} + prints);
    ui::ModalOverlay::current(navigator.get())->dismiss();
    Q_EMIT cardOf(screen, open1)->longPressed();
    // The cashier can still enter selection mode, but the bulk delete button stays hidden.
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("orderBulkDelete"))->isVisible());
}

TEST_F(OrderListScreenTest, MarkCompletedReportsSuccessAndFailure)
{
    const QString id = create(basicOrder(QStringLiteral("Ann")));
    OrderListScreen *screen = open();
    ASSERT_TRUE(waitUntil([&] { return cardIds(screen).size() == 1; }));
    await(screen->markAsCompleted(id));
    // Success is reported in green, and the order's status is stored as completed.
    EXPECT_TRUE(snackIs(QStringLiteral("Order marked as completed"), ui::colors::green));
    EXPECT_EQ(order(id).status, QStringLiteral("completed"));

    await(screen->markAsCompleted(QStringLiteral("no-such-order")));
    // An unknown id fails: the snack is red, with the error after the fixed prefix.
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = ui::SnackBar::current(navigator.get());
        return bar && bar->text().startsWith(QStringLiteral("Failed to mark as completed: "))
            && bar->background() == QColor::fromRgba(ui::colors::red);
    }));
}

// A customer with more open orders than a window shows: the group card
// shows the first of them at once and gets every one, oldest first, in
// the room it held for them; the card under it does not move meanwhile.
TEST_F(OrderListScreenTest, AGroupOfManyOrdersGetsEveryOrderInItsPlace)
{
    addCustomer(QStringLiteral("Maria Santos"), QStringLiteral("0917 555 0101"));
    QStringList group;
    for (int i = 0; i < 24; ++i) {
        group << create(basicOrder(QStringLiteral("Maria Santos")));
        now = now.addSecs(60);
    }
    // After the loop, now is 24 minutes past the first order. Going back an hour makes Jose's
    // order the oldest, so his card sits below the group.
    now = now.addSecs(-3600);
    const QString single = create(basicOrder(QStringLiteral("Jose Rizal")));

    OrderListScreen *screen = open();
    GroupedOrderCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = screen->findChild<GroupedOrderCard *>();
        return card && card->isVisible();
    }));
    // The single order below the group keeps its place while the group fills.
    OrderCard *below = cardOf(screen, single);
    ASSERT_TRUE(below);
    // What the card asks for, the room of the orders still to come included.
    const int heightBefore = card->sizeHint().height();
    ASSERT_TRUE(waitUntil([&] { return card->isComplete(); }));
    settle();
    QStringList inside;
    for (auto *order : card->findChildren<OrderCard *>()) {
        if (order->isVisible())
            inside << order->orderId();
    }
    // The orders inside the group come in creation order, oldest first.
    EXPECT_EQ(inside, group);
    EXPECT_NEAR(card->sizeHint().height(), heightBefore, 2);
    EXPECT_EQ(card->height(), card->sizeHint().height());
    // Laid out top to bottom in that order.
    const auto orders = card->findChildren<OrderCard *>();
    for (int i = 1; i < orders.size(); ++i)
        EXPECT_GT(orders[i]->y(), orders[i - 1]->y());
    // The card below must start no higher than the group's bottom, allowing 1 pixel.
    EXPECT_GT(below->mapTo(screen, QPoint()).y(), card->mapTo(screen, QPoint(0, card->height())).y() - 1);
}

// Draws the list (a group, an owing completed order, a cancelled one), its
// selection mode and its actions sheet in both themes, wide, narrow and 360 px; the
// pictures go to QUORVANE_SHOTS_DIR when it is set.
TEST_F(OrderListScreenTest, Renders)
{
    addCustomer(QStringLiteral("Maria Santos"), QStringLiteral("0917 555 0101"));
    // Maria's two orders form a group. Then come a completed order for Jose, a cancelled one for
    // Andres and a ready one for Gabriela, ten minutes apart.
    create(basicOrder(QStringLiteral("Maria Santos")));
    now = now.addSecs(600);
    create(basicOrder(QStringLiteral("Maria Santos")));
    now = now.addSecs(600);
    const QString owing = create(basicOrder(QStringLiteral("Jose Rizal")));
    await(orders().updateStatus(owing, QStringLiteral("completed"), QString::fromLatin1(business), "owner-1"));
    now = now.addSecs(600);
    const QString cancelled = create(basicOrder(QStringLiteral("Andres B")));
    await(orders().cancelOrder(cancelled, QString::fromLatin1(business), "owner-1", QStringLiteral("Changed")));
    now = now.addSecs(600);
    const QString ready = create(basicOrder(QStringLiteral("Gabriela S")));
    await(orders().updateStatus(ready, QStringLiteral("ready"), QString::fromLatin1(business), "owner-1"));

    for (const bool dark : {false, true}) {
        for (const int width : {1280, 500, 360}) {
            ui::Theme::apply(dark);
            // Each pass opens a new navigator, because the one before was destroyed at the end of
            // the last pass.
            OrderListScreen *screen = open();
            navigator->resize(width, width == 360 ? 640 : 800);
            // Five visible order cards: the two inside Maria's group count as well.
            ASSERT_TRUE(waitUntil([&] { return cardIds(screen).size() == 5; }));
            // The suffix names the size ("wide", "narrow" or "360") and the theme, e.g.
            // "_narrow_dark".
            const QString size = width == 1280 ? QStringLiteral("wide")
                                               : (width == 500 ? QStringLiteral("narrow") : QString::number(width));
            const QString suffix = QStringLiteral("_%1_%2").arg(size, dark ? "dark" : "light");
            const auto shoot = [&](const QString &name) {
                const QImage image = render(navigator.get(), name + suffix);
                // A failing ASSERT returns only from this lambda, so the pass continues with the
                // next picture.
                ASSERT_FALSE(image.isNull());
            };
            shoot(QStringLiteral("orders_list"));
            Q_EMIT cardOf(screen, ready)->swiped();
            ASSERT_TRUE(waitUntil([&] { return !sheetEntries().isEmpty(); }));
            shoot(QStringLiteral("orders_sheet"));
            ui::ModalOverlay::current(navigator.get())->dismiss();
            ASSERT_TRUE(waitUntil([&] { return sheetEntries().isEmpty(); }));
            Q_EMIT cardOf(screen, ready)->longPressed();
            // The ready and owing orders are selected before the selection picture is taken.
            Q_EMIT cardOf(screen, owing)->tapped();
            shoot(QStringLiteral("orders_selection"));
            screen->clearSelection();
            auto *search = new ui::OrderSearchDelegate(*container, [](const QString &) {});
            navigator->push(search);
            search->field()->setText(QStringLiteral("maria"));
            // "maria" finds both orders of her group.
            ASSERT_TRUE(waitUntil([&] { return search->shownIds().size() == 2; }));
            shoot(QStringLiteral("orders_search"));
            search->field()->setText(QStringLiteral("no such order"));
            ASSERT_TRUE(waitUntil([&] { return search->shownIds().isEmpty(); }));
            // Destroying the navigator also destroys the list and the search before the next theme
            // or width.
            navigator.reset();
        }
    }
    // Restores the light theme so later tests do not start in the dark one.
    ui::Theme::apply(false);
}

} // namespace
} // namespace qv::test
