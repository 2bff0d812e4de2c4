/*
 * Shows a paged list of orders and a separate search page for them. OrderListScreen listens to
 * orderListPageProvider for the current query (tab, sort, page); each change to the query calls
 * follow() again, and each value that arrives goes through render(). render() matches the new
 * cards against the ones already shown, reuses unchanged ones, builds only about a screen and a
 * half of new ones, and leaves the rest to buildRest() in later turns. A long press starts
 * selection mode, which swaps the app bar for a selection bar with bulk delete; a swipe opens an
 * action sheet whose choice leads to complete, cancel, delete or print. OrderSearchDelegate
 * listens to orderSearchProvider for the typed text and to the customer list, shows the results in
 * a LazyList, and raises its row limit as the list is scrolled to the end.
 */
#include "screens/orders/order_list_screen.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "providers/print_dialog_provider.h"
#include "screens/frame/nav_entries.h"
#include "screens/orders/order_cards.h"
#include "screens/orders/order_navigation.h"
#include "screens/orders/order_scan.h"
#include "widgets/bottom_sheet.h"
#include "widgets/floating_button.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/popup_menu.h"
#include "widgets/print_support.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/turns.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

// Number of search rows asked for at a time: the limit starts at 50 and becomes 100, 150 and so on
// each time the results are scrolled to the end of the rows already read.
constexpr int kSearchChunk = 50;

// Indexes the customers by id for lookups while cards are built. A duplicate id keeps the later
// customer, because QHash::insert replaces the value; an empty list gives an empty map.
QHash<QString, db::Customer> customerMapOf(const std::vector<db::Customer> &list)
{
    QHash<QString, db::Customer> map;
    for (const db::Customer &c : list)
        map.insert(c.id, c);
    return map;
}

// Returns a copy of the customer, or nullopt when the id is not in the map, so a card can be drawn
// without its customer.
std::optional<db::Customer> customerOf(const QHash<QString, db::Customer> &map, const QString &id)
{
    const auto it = map.constFind(id);
    return it == map.constEnd() ? std::nullopt : std::optional<db::Customer>(*it);
}

// A row of the actions sheet.
QPushButton *sheetEntry(QWidget *sheet, const QString &icon, const QColor &iconColor, const QString &title,
                        const QString &subtitle, const char *tone)
{
    // The tone property and the object names are what the style sheet keys on; the title's colour
    // and the row height come from there, not from this code.
    auto *button = new QPushButton(sheet);
    button->setObjectName(QStringLiteral("orderActionEntry"));
    button->setProperty("tone", QString::fromLatin1(tone));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(space::regular, space::compact, space::regular, space::compact);
    row->setSpacing(space::regular);
    auto *mark = new QLabel(button);
    mark->setPixmap(materialIconPixmap(icon, iconColor, iconSize::regular, button->devicePixelRatioF()));
    // The icon and the text labels let clicks through, so a press anywhere on the row reaches the
    // button itself.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A destructive entry's title takes its red from the style sheet.
    auto *titleLabel = textLabel(title, TextRole::bodyStrong,
                                 qstrcmp(tone, "primary") == 0 ? TextTone::primary : TextTone::normal, button);
    titleLabel->setObjectName(QStringLiteral("orderActionTitle"));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = textLabel(subtitle, TextRole::small, TextTone::hint, button);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // Its height comes from the style sheet (two lines with a subtitle).
    button->setProperty("twoLines", !subtitle.isEmpty());
    return button;
}

} // namespace

// ---- OrderListScreen ----

OrderListScreen::OrderListScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _bar(new AppBar(QStringLiteral("Orders"), this))
    , _selectionBar(new AppBar(QString(), this))
    , _tabs(new QTabBar(this))
    , _body(new QStackedLayout)
    , _loading(new QWidget(this))
    , _error(new QLabel(this))
    , _empty(new EmptyState(QStringLiteral("No orders found"), QStringLiteral("receipt_long"), this))
    , _scroll(nullptr)
    , _footer(new QWidget(this))
    , _total(new QLabel(this))
    , _pageLabel(new QLabel(this))
    , _previous(new QToolButton(this))
    , _next(new QToolButton(this))
    , _fab(new QPushButton(QStringLiteral("New Order"), this))
    , _inFrame(!asPage)
{
    setObjectName(QStringLiteral("orderListScreen"));
    useScreenStyle(this, ScreenStyle::orders);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Only the pushed page gets a back arrow; the same flag, inverted, becomes _inFrame, which
    // placeFab uses to leave room for the frame's corner button.
    _bar->setShowBack(asPage);
    _bar->addAction(QStringLiteral("search"), QStringLiteral("Search Orders"), [this] { openSearch(); });
    _bar->addAction(QStringLiteral("qr_code_scanner"), QStringLiteral("Scan Order/Customer QR"),
                    [this] { scanOrderQr(this, _container); });
    _newOrderAction = _bar->addAction(QStringLiteral("add"), QStringLiteral("New Order"), [this] { openNewOrder(); });
    _newOrderAction->setObjectName(QStringLiteral("orderListNewOrderAction"));
    _newOrderAction->setText(QStringLiteral("New Order"));
    _newOrderAction->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The sort button has no click action of its own; the connection below opens its menu.
    QToolButton *sort = _bar->addAction(QStringLiteral("sort"), QStringLiteral("Sort"), {});
    sort->setObjectName(QStringLiteral("orderSortButton"));
    auto *menu = new QMenu(sort);
    menu->setObjectName(QStringLiteral("orderSortMenu"));
    const std::pair<const char *, db::OrderSort> sorts[] = {{"Newest First", db::OrderSort::dateDesc},
                                                            {"Oldest First", db::OrderSort::dateAsc},
                                                            {"Highest Amount", db::OrderSort::amountDesc},
                                                            {"Lowest Amount", db::OrderSort::amountAsc}};
    for (const auto &[label, key] : sorts) {
        // Each menu entry captures its own sort key by value, so every entry sets a different
        // sort.
        const db::OrderSort chosen = key;
        menu->addAction(QString::fromLatin1(label), this, [this, chosen] { setSort(chosen); });
    }
    // Inside the window, not where a button's own menu opens: past the
    // edge of a narrow window.
    connect(sort, &QToolButton::clicked, menu, [menu, sort] { popupInWindow(menu, sort); });
    column->addWidget(_bar);

    _selectionBar->setObjectName(QStringLiteral("orderSelectionBar"));
    _selectionBar->setProperty("selectionMode", true);
    _selectionBar->setTone(AppBar::Tone::primary);
    _deleteAction = _selectionBar->addAction(QStringLiteral("delete"), QStringLiteral("Delete Selected"), [this] {
        deleteSelectedOrders();
    });
    _deleteAction->setObjectName(QStringLiteral("orderBulkDelete"));
    _selectionBar->addAction(QStringLiteral("close"), QStringLiteral("Clear Selection"), [this] { clearSelection(); });
    // Hidden at the start; renderBar shows either this bar or the normal bar and tabs, according
    // to _selectionMode.
    _selectionBar->hide();
    column->addWidget(_selectionBar);

    _tabs->setObjectName(QStringLiteral("orderTabs"));
    _tabs->setExpanding(false);
    _tabs->setDrawBase(false);
    _tabs->setUsesScrollButtons(true);
    // Tab index i is read as db::OrderTab(i), so there must be exactly four tabs, in the enum's
    // order; renderBar fills in their texts with counts once a page arrives.
    for (int i = 0; i < 4; ++i)
        _tabs->addTab(QString());
    // Also fires when setTab moves the bar itself, and that second call is the one that changes
    // the query.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { setTab(index); });
    column->addWidget(_tabs);

    auto *spinnerBox = new QVBoxLayout(_loading);
    spinnerBox->addWidget(new Spinner(_loading), 0, Qt::AlignCenter);
    _error->setObjectName(QStringLiteral("orderListError"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _empty->setObjectName(QStringLiteral("orderListEmpty"));
    auto *listPage = new QWidget(this);
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("orderCards"));
    _list = new QVBoxLayout(cards);
    // The bottom margin keeps the last card clear of the floating button.
    _list->setContentsMargins(space::regular, space::medium, space::regular, 88);
    _list->setSpacing(space::compact);
    // The scroll area wraps the card column; buildCard later creates cards with the column's
    // parent widget as their parent.
    _scroll = pageScroll(cards);
    _scroll->setObjectName(QStringLiteral("orderListScroll"));
    listColumn->addWidget(_scroll, 1);

    _footer->setObjectName(QStringLiteral("orderListFooter"));
    auto *footer = new QHBoxLayout(_footer);
    footer->setContentsMargins(space::regular, space::xsmall, space::regular, space::xsmall);
    _total->setObjectName(QStringLiteral("orderListTotal"));
    footer->addWidget(_total);
    footer->addStretch(1);
    _previous->setObjectName(QStringLiteral("orderPreviousPage"));
    _previous->setToolTip(QStringLiteral("Previous page"));
    _previous->setIcon(materialIcon(QStringLiteral("chevron_left"), palette().color(QPalette::WindowText), iconSize::regular));
    connect(_previous, &QToolButton::clicked, this, [this] { previousPage(); });
    footer->addWidget(_previous);
    _pageLabel->setObjectName(QStringLiteral("orderPageLabel"));
    footer->addWidget(_pageLabel);
    _next->setObjectName(QStringLiteral("orderNextPage"));
    _next->setToolTip(QStringLiteral("Next page"));
    _next->setIcon(materialIcon(QStringLiteral("chevron_right"), palette().color(QPalette::WindowText), iconSize::regular));
    connect(_next, &QToolButton::clicked, this, [this] { nextPage(); });
    footer->addWidget(_next);
    listColumn->addWidget(_footer);
    // The floating button is placed relative to the footer's top, so it has to move whenever the
    // footer moves, resizes or appears.
    _footer->installEventFilter(this);

    // The order of insertion fixes the indexes: 0 loading, 1 error, 2 empty, 3 the list. render(),
    // renderFooter() and placeFab() test for index 3 to mean the list is shown.
    _body->addWidget(_loading);
    _body->addWidget(_error);
    _body->addWidget(_empty);
    _body->addWidget(listPage);
    column->addLayout(_body, 1);

    _fab->setObjectName(QStringLiteral("orderListFab"));
    _fab->setIcon(materialIcon(QStringLiteral("add"), QColor::fromRgba(colors::white), iconSize::medium));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { openNewOrder(); });

    // A change in login or role shows up at the next render, through renderBar's delete action and
    // through the user id that later actions read.
    _subscriptions.push_back(_container.listen(authProvider, [this](const AuthState &) { render(); }));
    // Starts the first subscription with the default query; render() shows the spinner until a
    // page arrives.
    follow();
}

OrderListScreen::~OrderListScreen()
{
    _pageSubscription.close();
    _subscriptions.clear();
}

void OrderListScreen::follow()
{
    // Assigning a new subscription replaces the one for the previous query, so only the latest
    // query's values reach render().
    _pageSubscription = _container.listen(
        orderListPageProvider(_query),
        [this](const state::AsyncValue<db::OrderListPage> &value) {
            // A refresh that brings the page already shown still updates _page but skips render(),
            // so the cards are left as they are. A refresh that brings different data, or the
            // first value for a new query, does render.
            const bool unchanged = value.isRefreshing() && _shown && value.value() == *_shown;
            _page = value;
            if (!unchanged)
                render();
        },
        true);
}

void OrderListScreen::setTab(int tab)
{
    // Only the four tabs exist; any other index is ignored.
    if (tab < 0 || tab > 3)
        return;
    // When the call does not come from the tab bar, the bar is moved first. Its currentChanged
    // signal then calls setTab again with a matching index, and that call is the one that updates
    // the query.
    if (_tabs->currentIndex() != tab) {
        _tabs->setCurrentIndex(tab); // comes back here
        return;
    }
    // Re-selecting the current tab keeps both the page number and the subscription.
    if (_query.tab == db::OrderTab(tab))
        return;
    _query.tab = db::OrderTab(tab);
    // Each tab has its own page count, so a tab change starts again at page 1.
    _query.page = 1;
    follow();
}

void OrderListScreen::setSort(db::OrderSort sort)
{
    // There is no check for an unchanged sort: choosing the same sort again still resets to page 1
    // and subscribes again.
    _query.sort = sort;
    _query.page = 1;
    follow();
}

void OrderListScreen::nextPage()
{
    // Bounded by the page count of the page on screen; before any page is shown there is nothing
    // to step to.
    if (_shown && _query.page < _shown->pageCount) {
        ++_query.page;
        follow();
    }
}

void OrderListScreen::previousPage()
{
    // Stops at page 1; the button is also disabled there by renderFooter.
    if (_query.page > 1) {
        --_query.page;
        follow();
    }
}

void OrderListScreen::render()
{
    // A reload keeps the page shown until its successor arrives.
    if (_page.hasValue()) {
        const db::OrderListPage &page = _page.value();
        // For example, asking for page 5 of a tab that now has 3 pages gives back page 3.
        // _query.page becomes 3, follow() subscribes again, and the matching value is rendered,
        // while this pass returns without touching _shown.
        if (page.page != _query.page) {
            // Fewer pages than the one shown: the last page is shown instead.
            _query.page = page.page;
            follow();
            return;
        }
        // The customer map is rebuilt only when the page brings a different customer list, so a
        // page change with the same customers costs no re-indexing.
        if (!_shown || _shown->customers != page.customers)
            _customers = customerMapOf(page.customers);
        _shown = page;
        _shownTab = _query.tab;
    }
    renderBar();
    // An error replaces the list only when there is no value; otherwise the last page stays on
    // screen.
    if (_page.hasError() && !_page.hasValue()) {
        _error->setText(QStringLiteral("Error: ") + errorText(_page.error()));
        _body->setCurrentWidget(_error);
        placeFab();
        return;
    }
    // Nothing has been shown yet and no error has come: the spinner stays.
    if (!_shown) {
        _body->setCurrentWidget(_loading);
        placeFab();
        return;
    }
    const db::OrderListPage &page = *_shown;
    if (page.entries.empty()) {
        _body->setCurrentWidget(_empty);
        placeFab();
        return;
    }

    // Each card's source holds everything it is drawn from: the entry, selection mode, the known
    // customer and one selected flag per order in the entry. Equal sources can therefore reuse the
    // same widget.
    std::vector<CardSource> sources;
    sources.reserve(page.entries.size());
    for (const db::OrderListEntry &entry : page.entries) {
        CardSource source{.entry = entry, .selectionMode = _selectionMode};
        const auto customer = _customers.constFind(entry.order().customerId);
        if (customer != _customers.constEnd()) {
            source.customerKnown = true;
            source.customerName = customer->name;
            source.customerPhone = customer->phone.value_or(QString());
        }
        for (const db::Order &order : entry.orders)
            source.selected.push_back(_selectedIds.contains(order.id));
        sources.push_back(std::move(source));
    }
    // Takes the short path when the list is already showing, every slot has a live card, and every
    // source is equal. Here only the footer is refreshed. A slot still waiting for buildRest makes
    // this false.
    const bool same = _body->currentIndex() == 3 && sources.size() == _cards.size()
                      && std::equal(sources.begin(), sources.end(), _cards.begin(),
                                    [](const CardSource &s, const ShownCard &c) { return s == c.source && c.card; });
    if (same) {
        renderFooter(page);
        return;
    }

    // Cards whose source is unchanged move to their new place, shown or
    // spare; the rest are built.
    std::vector<ShownCard> previous = std::move(_cards);
    _cards.clear();
    // Hands out the first live card with an equal source and leaves null in its place, so one
    // widget is never placed twice. Two equal sources get two different cards.
    const auto takeFrom = [](std::vector<ShownCard> &cards, const CardSource &source) -> QPointer<QWidget> {
        for (ShownCard &old : cards) {
            if (old.card && old.source == source)
                return std::exchange(old.card, nullptr);
        }
        return nullptr;
    };
    // What the page shows first is built now; the cards below it once that
    // is drawn.
    // (Before the window is laid out, a screenful of a small one.)
    const int fold = std::max({_scroll->viewport()->height(), window()->height(), 720}) * 3 / 2;
    int reach = 0;
    bool rest = false;
    for (CardSource &source : sources) {
        QPointer<QWidget> card = takeFrom(previous, source);
        if (!card)
            card = takeFrom(_spareCards, source);
        // Only new cards wait until reach passes the fold; cards that are reused, whether from the
        // page or the spares, are placed at any depth. The room passed is what is left above the
        // fold.
        if (!card && reach < fold)
            card = buildCard(source, fold - reach);
        if (card)
            reach += card->sizeHint().height() + _list->spacing();
        auto *group = qobject_cast<GroupedOrderCard *>(card.data());
        // A slot with no card yet, or a group that built only part of its orders, leaves work for
        // buildRest.
        if (!card || (group && !group->isComplete()))
            rest = true;
        _cards.push_back(ShownCard{std::move(source), card});
    }
    // The cards left over are kept for a while, the newest first.
    std::erase_if(_spareCards, [](const ShownCard &spare) { return !spare.card; });
    std::vector<ShownCard> spare;
    for (ShownCard &old : previous) {
        // Cards from the previous page that were not reused are hidden and go in front of the
        // older spares. Trimming from the back therefore deletes the oldest first, keeping at most
        // twice a page's size.
        if (old.card) {
            old.card->hide();
            spare.push_back(std::move(old));
        }
    }
    spare.insert(spare.end(), std::make_move_iterator(_spareCards.begin()), std::make_move_iterator(_spareCards.end()));
    constexpr std::size_t kSpareCards = 2 * db::kOrderListPageSize;
    while (spare.size() > kSpareCards) {
        spare.back().card->deleteLater();
        spare.pop_back();
    }
    _spareCards = std::move(spare);
    // Deleting a taken item deletes only its layout wrapper, not the widget; this also removes the
    // old trailing stretch.
    while (QLayoutItem *item = _list->takeAt(0))
        delete item;
    // The page is laid out once, with all its cards: a card shown into a
    // live list has every card above it laid out again.
    _list->setEnabled(false);
    // Raised in turn, the cards keep their children's order that of the list.
    for (const ShownCard &shown : _cards) {
        if (!shown.card)
            continue;
        _list->addWidget(shown.card);
        shown.card->raise();
        // A new card is shown now rather than a turn later; a spare one was
        // hidden when it left the page.
        shown.card->show();
    }
    // The stretch holds the cards at the top when they are fewer than the viewport's height.
    _list->addStretch(1);
    _list->setEnabled(true);
    // The layout was disabled during the adds, so it is laid out here, once, for the whole page.
    _list->activate();
    renderFooter(page);
    if (rest)
        queueRest();
}

void OrderListScreen::queueRest()
{
    // At most one buildRest is pending; a render during the wait does not queue a second one.
    if (_restQueued)
        return;
    _restQueued = true;
    // The picture and input queued meanwhile go first.
    inTurnOfItsOwn(this, [this] { buildRest(); });
}

// Works in a time budget of about 12 ms. It builds missing cards where they belong and grows group
// cards four orders at a time, then queues itself again if anything remains. Once the budget is
// spent, the loop keeps going only to learn whether work is left.
void OrderListScreen::buildRest()
{
    _restQueued = false;
    // A part of a frame's time; the rest at the next turn.
    constexpr int kBudgetMs = 12;
    constexpr int kGroupStep = 4;
    QElapsedTimer spent;
    spent.start();
    // at counts the cards already in the layout before this slot, which is the insert position.
    // With slots A built, B missing, C built, B goes in at 1.
    int at = 0;
    bool left = false;
    _list->setEnabled(false);
    for (ShownCard &shown : _cards) {
        if (left || spent.elapsed() >= kBudgetMs) {
            // A slot with no card, or a group that is not complete, found after the budget ran
            // out, means another turn is needed.
            left = left || !shown.card;
            if (auto *group = qobject_cast<GroupedOrderCard *>(shown.card.data()))
                left = left || !group->isComplete();
            if (shown.card)
                ++at;
            continue;
        }
        if (!shown.card) {
            // Built with room 0: a group card starts with a single order, and the budget loop
            // below adds the rest.
            shown.card = buildCard(shown.source, 0);
            _list->insertWidget(at, shown.card);
            shown.card->show();
            shown.card->raise();
        }
        if (auto *group = qobject_cast<GroupedOrderCard *>(shown.card.data())) {
            while (!group->isComplete() && spent.elapsed() < kBudgetMs)
                group->buildMore(kGroupStep);
            left = left || !group->isComplete();
        }
        ++at;
    }
    _list->setEnabled(true);
    _list->activate();
    if (left)
        queueRest();
}

QWidget *OrderListScreen::buildCard(const CardSource &source, int room)
{
    if (source.entry.isGroup()) {
        // About a group's head and each compact order's height: what fills
        // the room is built now.
        constexpr int kGroupHead = 72;
        constexpr int kCompactOrder = 64;
        // For example, room 400 gives (400 - 72) / 64 + 1 = 6 orders built now. Room 0 gives (-72)
        // / 64 + 1 = 0, raised to 1. A negative room passes -1 on unchanged.
        const int eager = room < 0 ? -1 : std::max(1, (room - kGroupHead) / kCompactOrder + 1);
        QSet<QString> selected;
        // The selected flags follow the entry's orders by position, and are turned into a set of
        // order ids for the group card.
        for (std::size_t i = 0; i < source.entry.orders.size(); ++i) {
            if (source.selected[i])
                selected.insert(source.entry.orders[i].id);
        }
        // Made in the list (see pageScroll): the size asked for below would
        // style a card made apart, and the list style it again.
        auto *card = new GroupedOrderCard(source.entry.orders, _customers, source.selectionMode, selected,
                                          _list->parentWidget(), eager);
        connect(card, &GroupedOrderCard::tapped, this, [this](const QString &id) { tapOrder(id); });
        connect(card, &GroupedOrderCard::longPressed, this, [this](const QString &id) { longPressOrder(id); });
        return card;
    }
    const db::Order &order = source.entry.order();
    auto *card = new OrderCard(order, customerOf(_customers, order.customerId), source.selectionMode,
                               source.selected.front(), false, _list->parentWidget());
    card->setSwipeEnabled(true);
    const QString id = order.id;
    connect(card, &OrderCard::tapped, this, [this, id] { tapOrder(id); });
    connect(card, &OrderCard::longPressed, this, [this, id] { longPressOrder(id); });
    connect(card, &OrderCard::swiped, this, [this, id] { openActions(id); });
    return card;
}

void OrderListScreen::renderFooter(const db::OrderListPage &page)
{
    // The total counts the page's entries, so a group counts as one.
    _total->setText(QStringLiteral("Total: ") + QString::number(page.entryCount));
    _pageLabel->setText(QString::number(page.page) + QStringLiteral(" / ") + QString::number(page.pageCount));
    _previous->setEnabled(page.page > 1);
    _next->setEnabled(page.page < page.pageCount);
    // In selection mode the pager is hidden, and placeFab then measures from the bottom of the
    // screen.
    _footer->setVisible(!_selectionMode);
    // Always switches to the list page; render() calls this only when it has cards to show.
    _body->setCurrentIndex(3);
    placeFab();
}

void OrderListScreen::renderBar()
{
    _bar->setVisible(!_selectionMode);
    _tabs->setVisible(!_selectionMode);
    _selectionBar->setVisible(_selectionMode);
    // Set even when the bar is hidden, so it is already right when selection mode begins.
    _selectionBar->setTitle(QString::number(_selectedIds.size()) + QStringLiteral(" Selected"));
    _deleteAction->setVisible(isAdministrator());
    // The New Order action is in the app bar only on a wide window; on a narrow one placeFab shows
    // the floating button instead.
    _newOrderAction->setVisible(wideWindow());
    // Before the first page all counts read zero, for example "Active (0)".
    const db::OrderTabCounts counts = _shown ? _shown->counts : db::OrderTabCounts{};
    const QString names[] = {QStringLiteral("All ("), QStringLiteral("Active ("), QStringLiteral("Ready ("),
                             QStringLiteral("Completed (")};
    const qint64 numbers[] = {counts.all, counts.active, counts.ready, counts.completed};
    for (int i = 0; i < 4; ++i)
        _tabs->setTabText(i, names[i] + QString::number(numbers[i]) + QLatin1Char(')'));
}

bool OrderListScreen::wideWindow() const
{
    // The window decides, not the list: beside the frame's sidebar the list is
    // narrow while the frame's own round button stands in the corner.
    return window()->width() >= wideFrom;
}

void OrderListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Window width can cross the wide threshold on any resize, so both the app-bar action and the
    // floating button are placed again.
    _newOrderAction->setVisible(wideWindow());
    placeFab();
}

void OrderListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _newOrderAction->setVisible(wideWindow());
    placeFab();
}

bool OrderListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only the footer's move, resize and show events matter here; everything else goes on to the
    // normal filtering.
    if (watched == _footer
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFab();
    return QWidget::eventFilter(watched, event);
}

void OrderListScreen::placeFab()
{
    // As the frame's tab on a wide window, the frame's round button stands in
    // the bottom-right corner: the pager ends short of it.
    const int right = _inFrame && wideWindow() ? roundButton::cornerReach + space::small : space::regular;
    // The footer's margins change only when the value differs. A margin change can resize the
    // footer, and that comes back here through the event filter.
    if (_footer->layout()->contentsMargins().right() != right)
        _footer->layout()->setContentsMargins(space::regular, space::xsmall, right, space::xsmall);

    // The floating button is for narrow windows outside selection mode; in every other case it is
    // hidden and not placed.
    const bool show = !wideWindow() && !_selectionMode;
    _fab->setVisible(show);
    if (!show)
        return;
    _fab->adjustSize();
    // Above the pager, so the page number stays in sight.
    int floor = height();
    // When the list and its pager are showing, the button sits above the footer's top edge;
    // otherwise the screen's bottom is the floor.
    if (_body->currentIndex() == 3 && !_footer->isHidden())
        floor = _footer->mapTo(this, QPoint(0, 0)).y();
    placeFloatingButton(_fab, floor);
}

// Searches inside grouped entries too. The pointer points into _shown, so it is valid only until
// the next page replaces _shown.
const db::Order *OrderListScreen::orderOnPage(const QString &orderId) const
{
    if (!_shown)
        return nullptr;
    for (const auto &entry : _shown->entries) {
        for (const auto &order : entry.orders) {
            if (order.id == orderId)
                return &order;
        }
    }
    return nullptr;
}

void OrderListScreen::tapOrder(const QString &orderId)
{
    // In selection mode a tap selects or deselects instead of opening the order.
    if (_selectionMode)
        toggleSelection(orderId);
    else
        openDetail(orderId);
}

void OrderListScreen::longPressOrder(const QString &orderId)
{
    if (_selectionMode) {
        toggleSelection(orderId);
        return;
    }
    // A long press outside selection mode starts it, with that order as the only one selected.
    _selectionMode = true;
    _selectedIds = QStringList{orderId};
    render();
}

void OrderListScreen::toggleSelection(const QString &orderId)
{
    // Deselecting the last order leaves selection mode.
    if (_selectedIds.removeOne(orderId)) {
        if (_selectedIds.isEmpty())
            _selectionMode = false;
    } else {
        _selectedIds.append(orderId);
    }
    render();
}

void OrderListScreen::clearSelection()
{
    _selectedIds.clear();
    _selectionMode = false;
    render();
}

// The page follows the orders written there by itself.
void OrderListScreen::openDetail(const QString &orderId)
{
    openOrderDetail(this, _container, orderId);
}

void OrderListScreen::openNewOrder()
{
    pushScreen(this, QStringLiteral("NewOrderScreen"), _container);
}

void OrderListScreen::openSearch()
{
    // Without a navigator there is nowhere to push the search page, so nothing happens.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The search page is used through the navigator and can outlive this screen, so its callback
    // checks the pointer before opening the order.
    QPointer<OrderListScreen> self(this);
    auto *search = new OrderSearchDelegate(_container, [self](const QString &orderId) {
        if (self)
            self->openDetail(orderId);
    });
    navigator->push(search);
}

QString OrderListScreen::actingUserId() const
{
    const AuthState auth = _container.read(authProvider);
    // A signed-in user's id comes first, then the local user's id; an empty result makes the
    // actions below stop.
    return auth.currentUser ? auth.currentUser->id : auth.localUserId;
}

QString OrderListScreen::businessId() const { return _container.read(authProvider).businessId; }

bool OrderListScreen::isAdministrator() const { return qv::isAdministrator(_container.read(authProvider).role); }

void OrderListScreen::openActions(const QString &orderId)
{
    const db::Order *found = orderOnPage(orderId);
    if (!found)
        return;
    // Copied, because the page behind the pointer can be replaced while the sheet is open.
    const db::Order order = *found;
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("orderActionSheet"));
    useScreenStyle(sheet, ScreenStyle::orders);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, space::regular, 0, space::regular);
    column->setSpacing(0);
    auto *title = textLabel(QStringLiteral("Order ") + order.orderNumber, TextRole::cardTitle, sheet);
    title->setObjectName(QStringLiteral("orderActionSheetTitle"));
    title->setContentsMargins(space::regular, 0, space::regular, space::small);
    column->addWidget(title);

    // Finished orders are offered neither completion nor cancellation; deletion stays open to
    // administrators.
    const bool finished = OrderCard::isFinished(order);
    const auto add = [&](QPushButton *entry, const QString &action) {
        finishSheetOn(entry, action);
        column->addWidget(entry);
    };
    if (!finished)
        add(sheetEntry(sheet, QStringLiteral("check_circle"), QColor::fromRgba(colors::green),
                       QStringLiteral("Mark as Completed"), {}, "body"),
            QStringLiteral("complete"));
    if (isAdministrator()) {
        if (!finished)
            add(sheetEntry(sheet, QStringLiteral("cancel"), QColor::fromRgba(colors::orange), QStringLiteral("Cancel Order"),
                           QStringLiteral("Marks as cancelled and restores inventory"), "body"),
                QStringLiteral("cancel"));
        add(sheetEntry(sheet, QStringLiteral("delete_forever"), QColor::fromRgba(colors::redAccent),
                       QStringLiteral("Delete Permanently"), QStringLiteral("Removes record completely (restores inventory)"),
                       "danger"),
            QStringLiteral("delete"));
    }
    auto *divider = new QFrame(sheet);
    divider->setObjectName(QStringLiteral("orderSheetDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    const QColor primary = palette().color(QPalette::Highlight);
    // The print actions carry their mode as a suffix: "print2" becomes mode 2 through mid(5).
    add(sheetEntry(sheet, QStringLiteral("print"), primary, QStringLiteral("Print Full Receipt"), {}, "primary"),
        QStringLiteral("print0"));
    add(sheetEntry(sheet, QStringLiteral("receipt"), primary, QStringLiteral("Print Receipt Only"), {}, "primary"),
        QStringLiteral("print1"));
    add(sheetEntry(sheet, QStringLiteral("confirmation_number"), primary, QStringLiteral("Print Claim Stub Only"), {},
                   "primary"),
        QStringLiteral("print2"));

    QPointer<OrderListScreen> self(this);
    // A coroutine lambda that takes its values as parameters, not captures: parameters are copied
    // into the coroutine frame, while captures would live in the temporary lambda, which is gone
    // after the first suspension.
    [](QCoro::Task<std::optional<QVariant>> shown, QPointer<OrderListScreen> self, QString orderId) -> QCoro::Task<> {
        const std::optional<QVariant> chosen = co_await std::move(shown);
        // A sheet dismissed without a choice gives nullopt; a screen closed meanwhile ends the
        // coroutine too.
        if (!self || !chosen)
            co_return;
        const QString action = chosen->toString();
        if (action == QLatin1String("complete"))
            self->markAsCompleted(orderId);
        else if (action == QLatin1String("cancel"))
            self->confirmCancel(orderId);
        else if (action == QLatin1String("delete"))
            self->confirmDelete(orderId);
        else if (action.startsWith(QLatin1String("print")))
            self->handlePrint(orderId, action.mid(5).toInt());
    }(showSheet(this, sheet), self, orderId);
}

QCoro::Task<> OrderListScreen::deleteSelectedOrders()
{
    QPointer<OrderListScreen> self(this);
    const QString userId = actingUserId();
    if (userId.isEmpty()) {
        SnackBar::show(this, QStringLiteral("User not found. Please log in again."), QColor::fromRgba(colors::redAccent));
        co_return;
    }
    const QString business = businessId();
    // The ids are copied before any await, so selection changes during the deletes don't alter the
    // list being worked through.
    const QStringList ids = _selectedIds;
    OrderListNotifier *orders = _container.notifier(orderListProvider);
    QPointer<OrderListNotifier> notifier(orders);
    try {
        // Deletes one at a time, in selection order. A failure stops the rest, keeps the
        // selection, and leaves the earlier deletions done.
        for (const QString &id : ids) {
            // If the notifier is gone between two deletions, the loop ends with no message.
            if (!notifier)
                co_return;
            auto removed = notifier->deleteOrder(id, business, userId);
            co_await std::move(removed);
        }
    } catch (...) {
        // errorText is given the exception being handled, so it must be called inside the catch
        // block.
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::show(self, QStringLiteral("Failed: ") + reason, QColor::fromRgba(colors::redAccent));
        co_return;
    }
    if (!self)
        co_return;
    self->clearSelection();
    SnackBar::show(self, QStringLiteral("Selected orders deleted"), QColor::fromRgba(colors::redAccent));
}

QCoro::Task<> OrderListScreen::markAsCompleted(QString orderId)
{
    QPointer<OrderListScreen> self(this);
    const QString userId = actingUserId();
    // Unlike the bulk delete, a missing user ends this without a message.
    if (userId.isEmpty())
        co_return;
    const QString business = businessId();
    try {
        // The status is written as the enum's name string.
        auto done = _container.notifier(orderListProvider)
                        ->updateStatus(orderId, enumName(OrderStatus::completed), business, userId);
        co_await std::move(done);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to mark as completed: ") + reason);
        co_return;
    }
    if (self)
        SnackBar::showSuccess(self, QStringLiteral("Order marked as completed"));
}

namespace {

// The order dialogs' card: a title in the tone of the action, a body and
// No / the action (the style sheet colours them by object name).
const DialogLook orderDialogLook{
    .radius = radius::large,
    .minimumWidth = 300,
    .maximumWidth = 420,
    .margins = {space::xlarge, space::large, space::xlarge, space::regular},
    .spacing = space::mediumLarge,
    .standardStyle = false,
};

// Asks for the reason of a cancellation; an empty one is refused in red.
TextDialogOptions cancelReasonDialog()
{
    // The dialog's result is the typed reason, or nullopt when it is dismissed; an empty reason is
    // refused in a snack bar.
    return {.title = QStringLiteral("Cancel Order?"),
            .fieldLabel = QStringLiteral("Reason for cancellation"),
            .confirmText = QStringLiteral("Confirm Cancel"),
            .cancelText = QStringLiteral("No"),
            .emptyError = QStringLiteral("Please enter a reason"),
            .empty = EmptyText::refusedInSnack,
            .objectName = QStringLiteral("orderDialog"),
            .look = orderDialogLook,
            .fieldName = QStringLiteral("cancelReasonField"),
            .cancelName = QStringLiteral("orderDialogNo"),
            .confirmName = QStringLiteral("orderDialogConfirm"),
            .spacedActions = false,
            .dress = [](const TextDialogParts &parts) {
                // The dress callback restyles the built dialog: title font and name, no title
                // wrapping, and the warning tone on the confirm button.
                useScreenStyle(parts.card, ScreenStyle::orders);
                parts.title->setFont(Fonts::head(fontSize::titleLarge));
                parts.title->setObjectName(QStringLiteral("orderDialogTitle"));
                parts.title->setWordWrap(false);
                parts.confirm->setProperty("tone", QStringLiteral("warning"));
            }};
}

} // namespace

QCoro::Task<> OrderListScreen::confirmCancel(QString orderId)
{
    QPointer<OrderListScreen> self(this);
    auto asking = textDialog(this, cancelReasonDialog());
    const std::optional<QString> result = co_await std::move(asking);
    // After the await, this screen may be gone, so self is checked and used from here on.
    if (!self || !result)
        co_return;
    const QString why = *result;
    const QString userId = self->actingUserId();
    if (userId.isEmpty())
        co_return;
    const QString business = self->businessId();
    try {
        auto cancelled = self->_container.notifier(orderListProvider)->cancelOrder(orderId, business, userId, why);
        co_await std::move(cancelled);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to cancel order: ") + text);
    }
}

QCoro::Task<> OrderListScreen::confirmDelete(QString orderId)
{
    QPointer<OrderListScreen> self(this);
    const db::Order *order = orderOnPage(orderId);
    // An order not on the current page is named by its id in the message.
    const QString number = order ? order->orderNumber : orderId;
    auto *card = new DialogCard(QStringLiteral("orderDialog"), orderDialogLook);
    useScreenStyle(card, ScreenStyle::orders);
    QLabel *title =
        card->addTitle(QStringLiteral("Delete Order?"), Fonts::head(fontSize::titleLarge), DialogAction::destructive);
    title->setObjectName(QStringLiteral("orderDialogTitle"));
    title->setWordWrap(false);
    card->addMessage(QStringLiteral("Are you sure you want to permanently delete ") + number
                         + QStringLiteral("? This cannot be undone."),
                     textFont(TextRole::body));
    // No ends the dialog with false and Delete Forever with true; only a true result goes on to
    // delete.
    card->finishOn(card->addAction(QStringLiteral("No"), QStringLiteral("orderDialogNo"), DialogAction::cancel), false);
    QPushButton *confirm = card->addAction(QStringLiteral("Delete Forever"), QStringLiteral("orderDialogConfirm"),
                                           DialogAction::destructive);
    confirm->setProperty("tone", QStringLiteral("danger"));
    card->finishOn(confirm, true);
    card->open(this);
    auto shown = card->exec();
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dismissed dialog, a false choice or a screen closed meanwhile ends here.
    if (!self || !result || !result->toBool())
        co_return;
    const QString userId = self->actingUserId();
    if (userId.isEmpty())
        co_return;
    const QString business = self->businessId();
    try {
        auto removed = self->_container.notifier(orderListProvider)->deleteOrder(orderId, business, userId);
        co_await std::move(removed);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to delete order: ") + text);
    }
}

QCoro::Task<> OrderListScreen::handlePrint(QString orderId, int mode)
{
    QPointer<OrderListScreen> self(this);
    PrinterService printer = printerServiceFor(_container);
    try {
        // mode is 0, 1 or 2 from the action sheet and is cast to PrintMode as it is.
        auto printed = printer.printReceipt(orderId, PrintMode(mode));
        const PrintOutcome outcome = co_await std::move(printed);
        // The outcome text is reported in an info snack bar, with "Sent to printer..." passed as
        // its fallback.
        if (self)
            SnackBar::showInfo(self, printOutcomeText(outcome, QStringLiteral("Sent to printer...")));
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self)
            SnackBar::show(self, QStringLiteral("Print failed: ") + text, QColor::fromRgba(colors::redAccent));
    }
}

// ---- OrderSearchDelegate ----

OrderSearchDelegate::OrderSearchDelegate(state::ProviderContainer &container,
                                         std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _onSelect(std::move(onSelect))
    , _field(new QLineEdit(this))
    , _clear(new QToolButton(this))
    , _body(new QStackedLayout)
    , _none(new QLabel(QStringLiteral("No matching orders found"), this))
{
    setObjectName(QStringLiteral("orderSearch"));
    useScreenStyle(this, ScreenStyle::orders);
    setAutoFillBackground(true);
    // The first search reads one chunk of rows; the more-loader raises the limit later.
    _query.limit = kSearchChunk;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("orderSearchBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(space::small, space::xsmall, space::small, space::xsmall);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("orderSearchBack"));
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(materialIcon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText), iconSize::regular));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop(QString());
    });
    row->addWidget(back);
    _field->setObjectName(QStringLiteral("orderSearchField"));
    _field->setPlaceholderText(QStringLiteral("Search"));
    _field->setFont(Fonts::sub(fontSize::title));
    _field->setFrame(false);
    row->addWidget(_field, 1);
    _clear->setObjectName(QStringLiteral("orderSearchClear"));
    _clear->setToolTip(QStringLiteral("Clear"));
    _clear->setIcon(materialIcon(QStringLiteral("clear"), palette().color(QPalette::WindowText), iconSize::regular));
    _clear->hide();
    // Clearing the field sends textChanged, so it also resets the query and searches again.
    connect(_clear, &QToolButton::clicked, _field, &QLineEdit::clear);
    row->addWidget(_clear);
    column->addWidget(bar);

    _results = newResults();
    _none->setObjectName(QStringLiteral("orderSearchNone"));
    _none->setAlignment(Qt::AlignCenter);
    _body->addWidget(_results);
    _body->addWidget(_none);
    column->addLayout(_body, 1);

    // Every edit starts a fresh search: lowercased text, the first chunk only, and the loader
    // turned on again, since a scan result no longer stands.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _clear->setVisible(!text.isEmpty());
        _query.lowerQuery = text.toLower();
        _query.limit = kSearchChunk;
        _found = false;
        follow();
    });
    // A change in the customer list rebuilds the shown rows in place so that cards show current
    // names and phones.
    _customerSubscription = _container.listen(
        customerListProvider,
        [this](const state::AsyncValue<std::vector<db::Customer>> &value) {
            if (value.hasValue()) {
                _customers = customerMapOf(value.value());
                render();
            }
        },
        true);
    // The first search runs on the empty query straight away.
    follow();
    _field->setFocus();
}

OrderSearchDelegate::~OrderSearchDelegate()
{
    _subscription.close();
    _customerSubscription.close();
}

void OrderSearchDelegate::follow()
{
    // The query is captured so a value can be matched against the latest _query; results of an
    // older query are dropped.
    const OrderSearchQuery query = _query;
    _subscription = _container.listen(
        orderSearchProvider(query),
        [this, query](const state::AsyncValue<std::vector<db::Order>> &value) {
            // A newer keystroke's query supersedes this one: its rows are not drawn.
            if (!value.hasValue() || !(query == _query))
                return;
            // The same rows again (a reload, or a keystroke that matches the
            // same orders): the cards stay.
            if (value.value() == *_rows && _body->currentWidget() == _results) {
                // Recording the query here lets a later extension by showRows count as the same
                // search.
                _shownQuery = query.lowerQuery;
                return;
            }
            showRows(value.value(), query.lowerQuery);
        },
        true);
}

// Shows a scan's orders as the results. _found turns off the more-loader, and no search runs for
// the text.
void OrderSearchDelegate::showFound(const QString &text, std::vector<db::Order> orders)
{
    // What the scan found stands as it is: no search follows its text.
    _subscription.close();
    {
        // Blocks textChanged, which would otherwise start a search on the scanned text.
        const QSignalBlocker quiet(_field);
        _field->setText(text);
    }
    _clear->setVisible(!text.isEmpty());
    _query.lowerQuery = text.toLower();
    _found = true;
    // Newest first, as a search lists them; the found come in stored order.
    std::reverse(orders.begin(), orders.end());
    // A stable sort after the reversal puts orders with equal createdAt in reversed stored order:
    // stored A then B, created at the same moment, shows B then A.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const db::Order &a, const db::Order &b) { return a.createdAt > b.createdAt; });
    _shownQuery = _query.lowerQuery;
    rebuild(std::move(orders), false);
}

QStringList OrderSearchDelegate::shownIds() const
{
    QStringList ids;
    // When no matching orders are shown, no ids are reported, even if rows were read.
    if (_body->currentWidget() != _results)
        return ids;
    for (const auto &order : *_rows)
        ids << order.id;
    return ids;
}

int OrderSearchDelegate::builtCards() const
{
    return _body->currentWidget() == _results ? _results->builtCount() : 0;
}

LazyList *OrderSearchDelegate::newResults()
{
    // Each list gets a fresh rows vector. The builder captures its own pointer, so an old list
    // waiting for deletion still reads its own rows, not those of its successor.
    _rows = std::make_shared<std::vector<db::Order>>();
    const std::shared_ptr<const std::vector<db::Order>> rows = _rows;
    const ListLook look{.maxWidth = QWIDGETSIZE_MAX,
                        .margins = QMargins(space::regular, space::medium, space::regular, space::regular),
                        .spacing = space::compact};
    auto *list = new LazyList(
        0, [this, rows](int index, QWidget *parent) { return buildCard((*rows)[std::size_t(index)], parent); }, look,
        this);
    list->column()->setObjectName(QStringLiteral("orderSearchResults"));
    // More results are read as the list reaches the end of those read.
    const auto more = [this, list] {
        QScrollBar *bar = list->verticalScrollBar();
        // Asks for more only when the list shows rows, is the current list, has built every card,
        // and got a full chunk. It must also be scrolled to within 40 px of the end of a
        // scrollable range. Example: limit 50 with 50 rows read raises it to 100; 37 rows read
        // means there are no more.
        if (_found || list != _results || list->builtCount() < list->count() || qint64(_rows->size()) < _query.limit
            || bar->value() < bar->maximum() - 40 || bar->maximum() == 0)
            return;
        _query.limit += kSearchChunk;
        follow();
    };
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    return list;
}

QWidget *OrderSearchDelegate::buildCard(const db::Order &order, QWidget *parent)
{
    auto *card = new OrderCard(order, customerOf(_customers, order.customerId), false, false, false, parent);
    const QString id = order.id;
    connect(card, &OrderCard::tapped, this, [this, id] {
        // The callback is copied out before the pop, so the call after it uses no member of the
        // delegate.
        std::function<void(const QString &)> select = _onSelect;
        if (Navigator *nav = Navigator::of(this))
            nav->pop(id);
        if (select)
            select(id);
    });
    return card;
}

void OrderSearchDelegate::showRows(std::vector<db::Order> rows, const QString &lowerQuery)
{
    // The same text as the rows shown means the same search, read again or extended.
    const bool sameQuery = lowerQuery == _shownQuery;
    _shownQuery = lowerQuery;
    // More of the same search (the list was scrolled to its end): the cards
    // built stay and the new ones come as the scroll reaches them.
    const bool extends = sameQuery && _body->currentWidget() == _results && rows.size() > _rows->size()
                         && std::equal(_rows->begin(), _rows->end(), rows.begin());
    if (extends) {
        *_rows = std::move(rows);
        _results->grow(int(_rows->size()));
        return;
    }
    rebuild(std::move(rows), sameQuery);
}

void OrderSearchDelegate::render()
{
    // Rebuilds the same rows, for instance after a customer's name changes, and keeps the scroll
    // position.
    std::vector<db::Order> rows = *_rows;
    rebuild(std::move(rows), true);
}

// A new search shows its first cards at the top; the same search read again
// (a write, a customer's new name) keeps the place the list was scrolled to.
void OrderSearchDelegate::rebuild(std::vector<db::Order> rows, bool keepPlace)
{
    // No rows: the "no matching orders" label replaces the list, and the rows are cleared so
    // shownIds and extension checks see none.
    if (rows.empty()) {
        *_rows = {};
        _body->setCurrentWidget(_none);
        return;
    }
    // Position and built count are taken from the old list before it is replaced.
    const int scrolled = keepPlace ? _results->verticalScrollBar()->value() : 0;
    const int built = keepPlace ? _results->builtCount() : 0;
    LazyList *old = _results;
    _results = newResults();
    *_rows = std::move(rows);
    _results->grow(int(_rows->size()));
    _body->addWidget(_results);
    _body->setCurrentWidget(_results);
    // The old list is taken out of the stack and hidden, then deleted later by the event loop, not
    // here.
    _body->removeWidget(old);
    old->hide();
    old->deleteLater();
    if (built > 0) {
        // The new list is asked for the entry at the last index the old one had built, capped by
        // its count: 30 built with 20 rows asks for entry 19.
        _results->entry(std::min(built, _results->count()) - 1);
        QPointer<LazyList> list(_results);
        // The scroll position is set back in a queued call, after the events already posted. The
        // QPointer skips this if that list was replaced and deleted meanwhile.
        QMetaObject::invokeMethod(
            this, [list, scrolled] {
                if (list)
                    list->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
}

} // namespace qv::ui
