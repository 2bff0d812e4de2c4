#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>


namespace qv::ui {

template <typename Row>
class ListPage;

// The active branch's orders that still have a balance, newest first: tap
// one to open it, or send its customer a payment reminder by SMS.
class UnpaidScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnpaidScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~UnpaidScreen() override;

    // The ids of the orders listed, in order (their cards are built as they
    // come into view).
    QStringList shownOrderIds() const;
    // Whether the customers have been read (the names shown are final).
    bool customersLoaded() const { return _customersLoaded; }

private:
    void followCustomers(const std::vector<db::Order> &orders);
    void customersChanged(const state::AsyncValue<std::vector<db::Customer>> &value);
    void render();
    QWidget *buildEmpty();
    QWidget *buildEntry(const db::Order &order, QWidget *parent);
    void sendSms(const std::optional<QString> &phone, const QString &name, const QString &orderNumber,
                 qint64 balance);

    state::ProviderContainer &_container;
    // Only the orders drive the page: a failed customer read leaves every
    // card a walk-in customer.
    ListPage<db::Order> *_page = nullptr;
    QHash<QString, db::Customer> _customers;
    bool _customersLoaded = false;
    // The customers read: those of the orders listed.
    QStringList _customerIds;
    state::Subscription _customerSubscription;
    bool _following = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
