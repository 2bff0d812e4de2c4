#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qv::ui {

class AsyncBody;
class ElidedLabel;

// The delivery board: the open delivery orders as cards under three tabs
// (all, out for delivery, ready for pickup), with a call button, a map
// search and the button that moves an order out for delivery, then to
// delivered. The delivery role's second tab, and a page from the menus.
class DeliveryScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~DeliveryScreen() override;

    // None while the list loads or after a failure.
    QTabBar *tabBar() const;
    // The ids of the orders on one tab (0 all, 1 out for delivery, 2 ready), in order.
    QStringList shownOrderIds(int tab) const;

    // The status a press of an order's button gives it.
    static QString nextStatus(const QString &status);
    // Whether a signed-in role may move orders along the board.
    static bool mayChangeStatus(const QString &role);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    QStackedWidget *currentPages() const;
    QWidget *buildError(const QString &message);
    QWidget *buildEmpty();
    QWidget *buildPages(const std::vector<db::Order> &orders);
    QWidget *buildOrderList(const std::vector<db::Order> &orders, QWidget *parent);
    QWidget *buildDeliveryCard(const db::Order &order, QWidget *parent);
    void updateTabIcons();
    void followCustomers(const std::vector<db::Order> &orders);
    QString customerName(const QString &customerId) const;
    void showCustomerNames();
    QCoro::Task<> updateDeliveryStatus(db::Order order, QPointer<QWidget> button);
    QCoro::Task<> callCustomer(QString customerId);
    void openMaps(const std::optional<QString> &address);

    state::ProviderContainer &_container;
    QWidget *_tabStrip = nullptr;
    QTabBar *_tabs = nullptr;
    AsyncBody *_body = nullptr;
    std::vector<db::Order> _orders;
    bool _hasReady = false;
    std::optional<QHash<QString, db::Customer>> _customers;
    QStringList _customerIds;
    state::Subscription _customerSubscription;
    // The name label of each card, by the card's customer id.
    std::vector<std::pair<QString, QPointer<ElidedLabel>>> _nameLabels;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
