#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace qv::ui {

template <typename Row>
class ListPage;

// One customer's sheet over the customer list: contacts with a menu to edit
// or delete, the figures over the whole history, the QR code and the order
// history, each order opened or repeated from its card.
class CustomerDetailsSheet : public QFrame {
    Q_OBJECT
public:
    // `anchor` is the page the history's orders are opened from.
    CustomerDetailsSheet(state::ProviderContainer &container, QString customerId, QWidget *anchor,
                         QWidget *parent = nullptr);
    ~CustomerDetailsSheet() override;

    // Shows the sheet at 85 % of the window's height over `anchor`'s window
    // until it is closed.
    static QCoro::Task<> open(QWidget *anchor, state::ProviderContainer &container, QString customerId);

    // The ids of the orders in the history, newest first (their cards are
    // built as they come into view).
    QStringList shownOrderIds() const;
    // Whether the customer and the history are shown.
    bool isLoaded() const { return _customer.has_value() && _orders.has_value(); }

    QCoro::Task<> editCustomer();
    QCoro::Task<> confirmDelete();
    QCoro::Task<> repeatOrder(db::Order order);

private:
    void render();
    QWidget *buildTop(QWidget *parent);
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildStats(QWidget *parent);
    QWidget *buildHistoryCard(const db::Order &order, QWidget *parent);
    QWidget *buildNoOrders(QWidget *parent);
    void openOrder(const QString &orderId);
    void close();

    state::ProviderContainer &_container;
    QString _customerId;
    QPointer<QWidget> _anchor;
    ListPage<db::Order> *_page = nullptr;
    std::optional<std::optional<db::Customer>> _customer;
    std::optional<std::vector<db::Order>> _orders;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
