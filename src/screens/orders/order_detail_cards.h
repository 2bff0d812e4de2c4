#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/state/async_value.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace qv::ui {

// The blocks of the order detail page. Each build function returns a new
// widget, or nullptr when the block shows nothing. "Final" orders
// (completed or cancelled) draw their texts struck through in the hint
// colour where the page says so.

// Completed with something left to pay.
bool isCompletedUnpaid(const db::Order &order);
// The colour an order shows in: its status colour, orange when completed unpaid.
QColor orderDisplayColor(const db::Order &order);

// A weight in its shortest exact form with at least one decimal: 3 -> "3.0".
QString weightText(double kilograms);
// The quantity line under a service: "1 Load", "3 Loads", "Qty: 2", or
// empty for any other pricing type.
QString serviceQuantityText(const QString &pricingType, qint64 quantity);

// A frame filled with a colour at one opacity and bordered with it at
// another, with rounded corners.
class TintFrame : public QFrame {
    Q_OBJECT
public:
    TintFrame(const QColor &color, qreal fillAlpha, qreal borderAlpha, int radius, QWidget *parent = nullptr);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    qreal _fillAlpha;
    qreal _borderAlpha;
    int _radius;
};

// The seven dots and bars of the workflow with the current step filled.
class StatusTimelineBar : public QWidget {
    Q_OBJECT
public:
    StatusTimelineBar(int current, const QColor &color, QWidget *parent = nullptr);
    int current() const { return _current; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _current;
    QColor _color;
};

QWidget *buildCompletedBanner(const db::Order &order);
// `customer` is the lookup's state: "Walk-in Customer" while it runs, on a
// failure and when there is none.
QWidget *buildCustomerCard(const state::AsyncValue<std::optional<db::Customer>> &customer, bool final);
QWidget *buildLinearTimeline(const db::Order &order);
// `onReleaseDate` runs on a tap on the release date row; managers only.
QWidget *buildOrderHeaderCard(const db::Order &order, bool final, bool manager, std::function<void()> onReleaseDate);
QWidget *buildLaundryItemsCard(const state::AsyncValue<std::vector<db::OrderItem>> &items, bool final);
QWidget *buildServicesCard(const state::AsyncValue<std::vector<db::OrderService>> &services, bool final);
QWidget *buildAddOnsCard(const state::AsyncValue<std::vector<db::OrderAddOn>> &addOns, bool final);
QWidget *buildPaymentHistoryCard(const state::AsyncValue<std::vector<db::Payment>> &payments);
// The customer's open orders other than `orderId`; `onOpen` gets the
// chosen order's id.
QWidget *buildCustomerOtherOrders(const state::AsyncValue<std::vector<db::Order>> &orders, const QString &orderId,
                                  std::function<void(const QString &)> onOpen);

} // namespace qv::ui
