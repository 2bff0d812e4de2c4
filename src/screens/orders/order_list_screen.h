#pragma once

#include "core/database/queries_orders.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"
#include "providers/order_provider.h"
#include "widgets/window_widths.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class AppBar;
class LazyList;

// The counter's list of the active branch's orders: four status tabs with
// their counts, a customer's open orders gathered in one card, a sort key,
// pages of 15 entries, selection with bulk delete, and the actions sheet
// (complete, cancel, delete, print). The page and its counts are read from
// the database a page at a time (orderListPageProvider).
class OrderListScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrderListScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~OrderListScreen() override;

    // The window's width from which the app bar holds "New Order" instead of
    // the floating button: the frame's own threshold.
    static constexpr int wideFrom = windowWidth::wideAbove + 1;

    // What is shown, for tests.
    const OrderListQuery &query() const { return _query; }
    // The tab whose page is shown: after a switch, the page before stays
    // until the new one is read.
    db::OrderTab shownTab() const { return _shownTab; }
    bool isSelectionMode() const { return _selectionMode; }
    const QStringList &selectedIds() const { return _selectedIds; }
    QTabBar *tabBar() const { return _tabs; }

    void setTab(int tab);
    void setSort(db::OrderSort sort);
    void nextPage();
    void previousPage();
    void toggleSelection(const QString &orderId);
    void clearSelection();
    void openActions(const QString &orderId);
    QCoro::Task<> deleteSelectedOrders();
    QCoro::Task<> markAsCompleted(QString orderId);
    QCoro::Task<> confirmCancel(QString orderId);
    QCoro::Task<> confirmDelete(QString orderId);
    QCoro::Task<> handlePrint(QString orderId, int mode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void render();
    void renderBar();
    void renderFooter(const db::OrderListPage &page);
    void tapOrder(const QString &orderId);
    void longPressOrder(const QString &orderId);
    void openDetail(const QString &orderId);
    void openNewOrder();
    void openSearch();
    const db::Order *orderOnPage(const QString &orderId) const;
    QString actingUserId() const;
    QString businessId() const;
    bool isAdministrator() const;
    bool wideWindow() const;
    void placeFab();

    state::ProviderContainer &_container;
    OrderListQuery _query;
    bool _selectionMode = false;
    QStringList _selectedIds;
    std::optional<db::OrderListPage> _shown;
    db::OrderTab _shownTab = db::OrderTab::all;
    // What one card shows. A render keeps every card whose source is
    // unchanged (a sale adds one card to the page and leaves the others), and
    // a write elsewhere (a customer's last order date) changes no source.
    struct CardSource {
        db::OrderListEntry entry;
        bool customerKnown = false;
        QString customerName;
        QString customerPhone;
        bool selectionMode = false;
        std::vector<bool> selected;
        friend bool operator==(const CardSource &, const CardSource &) = default;
    };
    struct ShownCard {
        CardSource source;
        QPointer<QWidget> card;
    };
    std::vector<ShownCard> _cards;
    // Cards of pages shown before (another tab, the page before), hidden and
    // newest first: a switch back to them shows them again, not built anew.
    std::vector<ShownCard> _spareCards;
    // `room`: the height the card may fill now (-1: all of it); a group
    // card builds the orders that fill it and leaves the rest for later.
    QWidget *buildCard(const CardSource &source, int room = -1);
    // Builds the cards of the page left for after its first picture, a
    // part of a frame's time at each turn of the event loop.
    void buildRest();
    void queueRest();
    bool _restQueued = false;
    // The customers of the page shown.
    QHash<QString, db::Customer> _customers;
    state::AsyncValue<db::OrderListPage> _page;
    state::Subscription _pageSubscription;
    std::vector<state::Subscription> _subscriptions;

    AppBar *_bar;
    QToolButton *_newOrderAction = nullptr;
    AppBar *_selectionBar;
    QToolButton *_deleteAction = nullptr;
    QTabBar *_tabs;
    QStackedLayout *_body;
    QWidget *_loading;
    QLabel *_error;
    QWidget *_empty;
    QScrollArea *_scroll;
    QVBoxLayout *_list = nullptr;
    QWidget *_footer;
    QLabel *_total;
    QLabel *_pageLabel;
    QToolButton *_previous;
    QToolButton *_next;
    QPushButton *_fab;
    // The frame's Orders tab rather than a page of its own.
    bool _inFrame;
};

// The order search: every keystroke lists the active branch's orders whose
// number, claim code, customer name or phone holds the query (lower-cased,
// not trimmed), with the number family of a suffixed number, newest first;
// more are read as the list is scrolled to its end. Choosing one closes the
// search and opens the order. A scan shows what it found here too.
class OrderSearchDelegate : public QWidget {
    Q_OBJECT
public:
    OrderSearchDelegate(state::ProviderContainer &container, std::function<void(const QString &orderId)> onSelect,
                        QWidget *parent = nullptr);
    ~OrderSearchDelegate() override;

    QLineEdit *field() const { return _field; }
    // Lists `orders` (of any branch: those a scan found) under `text`, newest
    // first, in place of a search; the next keystroke searches again.
    void showFound(const QString &text, std::vector<db::Order> orders);

    // For tests.
    // The results of the last search shown, in their order, built or not.
    QStringList shownIds() const;
    // How many of them have their card built.
    int builtCards() const;

private:
    void follow();
    void showRows(std::vector<db::Order> rows, const QString &lowerQuery);
    void render();
    void rebuild(std::vector<db::Order> rows, bool keepPlace);
    LazyList *newResults();
    QWidget *buildCard(const db::Order &order, QWidget *parent);

    state::ProviderContainer &_container;
    std::function<void(const QString &)> _onSelect;
    OrderSearchQuery _query;
    state::Subscription _subscription;
    state::Subscription _customerSubscription;
    QHash<QString, db::Customer> _customers;
    QLineEdit *_field;
    QToolButton *_clear;
    QStackedLayout *_body;
    QLabel *_none;
    LazyList *_results = nullptr;
    // The rows of the results list; its cards are built from them as they
    // come into view.
    std::shared_ptr<std::vector<db::Order>> _rows;
    QString _shownQuery;
    // The list shows what a scan found rather than a search.
    bool _found = false;
};

} // namespace qv::ui
