#pragma once

#include "core/database/tables/orders.h"
#include "core/state/container.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class AppBar;

// The SMS the Notify action writes.
QString orderAnnouncementText(const QString &customerName, const QString &status, qint64 balance,
                              const QString &claimCode);

// A round tinted badge with an icon and a label under it.
class CircleAction : public QAbstractButton {
    Q_OBJECT
public:
    CircleAction(const QString &iconName, const QString &label, const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _iconName;
    QColor _color;
};

// The page of one order: its progress, customer, lines and payments, and
// the counter's actions on it (advance the status, complete, notify by SMS,
// record a payment, cancel, change the release date, print, claim QR).
// Everything shown follows the order's holders; the rights are worked out
// again at every rebuild.
class OrderDetailScreen : public QWidget {
    Q_OBJECT
public:
    // Wider than this: the order cards in two columns.
    static constexpr int kTwoColumnWidth = 600;

    OrderDetailScreen(state::ProviderContainer &container, QString orderId, QWidget *parent = nullptr);
    ~OrderDetailScreen() override;

    const QString &orderId() const { return _orderId; }
    bool isTwoColumn() const { return _twoColumn; }
    // The order as the page was last built with, if any.
    const std::optional<db::Order> &order() const { return _order; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *buildDetail(const db::Order &order);
    void watchOrderLines(const db::Order &order);
    QString userId() const;

    QCoro::Task<> _updateStatus();
    QCoro::Task<> _completeOrder();
    // Writes the status, then says so (or why not) on the page.
    QCoro::Task<> _setStatus(QString status, QString failure, QString success);
    QCoro::Task<> _notifyCustomer();
    QCoro::Task<> _showCancelDialog();
    QCoro::Task<> _selectReleaseDate();
    QCoro::Task<> _showRecordPaymentDialog();
    void openOther(const QString &orderId);

    state::ProviderContainer &_container;
    QString _orderId;
    std::optional<db::Order> _order;
    QString _linesCustomerId;
    bool _linesWatched = false;
    bool _twoColumn = false;
    bool _rebuildQueued = false;
    AppBar *_appBar;
    QToolButton *_printAction;
    QToolButton *_qrAction;
    QVBoxLayout *_layout;
    QWidget *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    std::vector<state::Subscription> _subscriptions;
    std::vector<state::Subscription> _lineSubscriptions;
};

} // namespace qv::ui
