#pragma once

#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QLabel;

namespace qv::ui {

class AppBar;

// An order's claim code drawn as a QR code, so the customer can photograph
// it or another device can scan it. The order is read once: later changes
// to it are not followed.
class QrDisplayScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQrSize = 200;
    static constexpr int kQrMargin = 10;

    QrDisplayScreen(state::ProviderContainer &container, QString orderId, QWidget *parent = nullptr);

    const QString &orderId() const { return _orderId; }
    bool isLoading() const { return _isLoading; }
    const std::optional<db::Order> &order() const { return _order; }

private:
    void loaded(const state::AsyncValue<std::optional<db::Order>> &value);
    QWidget *buildCode(const db::Order &order);

    state::ProviderContainer &_container;
    QString _orderId;
    std::optional<db::Order> _order;
    bool _isLoading = true;
    AppBar *_appBar;
    QStackedWidget *_body;
    state::Subscription _subscription;
};

// The QR symbol of a text, black on its own white square in both themes,
// kQrSize square with a quiet margin of kQrMargin inside it.
class ClaimQrCode : public QWidget {
    Q_OBJECT
public:
    explicit ClaimQrCode(QString payload, QWidget *parent = nullptr);
    const QString &payload() const { return _payload; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _payload;
};

} // namespace qv::ui
