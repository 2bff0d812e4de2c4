#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "widgets/swipe_card.h"

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qv::ui {

// The card of one order, in the order list, inside a group card (compact)
// and in the search results. Keeps no state: its owner passes the selection
// and reacts to tapped, longPressed and swiped. A swipe from the end edge
// towards the start (or the right button) shows a green check and emits
// swiped; the card springs back. The swipe is off unless asked for
// (setSwipeEnabled).
class OrderCard : public SwipeCard {
    Q_OBJECT
public:
    OrderCard(const db::Order &order, const std::optional<db::Customer> &customer, bool isSelectionMode,
              bool isSelected, bool isCompact, QWidget *parent = nullptr);

    const QString &orderId() const { return _orderId; }

    // "completed" or "cancelled".
    static bool isFinished(const db::Order &order);
    // Completed with something still to pay: shown "UNPAID" in orange.
    static bool isCompletedWithBalance(const db::Order &order);
    // The chip's text: "UNPAID" or the status label.
    static QString chipText(const db::Order &order);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString _orderId;
};

// The open orders of one customer (two or more, oldest first) in one card:
// the customer's name (or "Walk-in Customer") and phone over one compact
// OrderCard per order.
class GroupedOrderCard : public QFrame {
    Q_OBJECT
public:
    GroupedOrderCard(const std::vector<db::Order> &group, const QHash<QString, db::Customer> &customerMap,
                     bool isSelectionMode, const QSet<QString> &selectedIds, QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped(const QString &orderId);
    void longPressed(const QString &orderId);
};

} // namespace qv::ui
