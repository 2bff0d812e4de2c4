#pragma once

#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace qv::ui {

class PrimaryButton;

// One order's receipt on screen as a paper card, under the success header
// "Order Saved Successfully!", with Print Receipt (the full receipt through
// the print dialog) and Done (closes the page). Two panes from 900 wide:
// the card on the left, header and buttons on the right; one column below.
//
// The card follows the shop's receipt switches but is its own layout: it
// shows the peso sign, a delivery fee row, Paid as total minus balance, a
// Balance row only above zero and the stub texts without a QR code.
class ReceiptPreviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoPaneWidth = 900;

    ReceiptPreviewScreen(state::ProviderContainer &container, QString orderId, QWidget *parent = nullptr);
    ~ReceiptPreviewScreen() override;

    const QString &orderId() const { return _orderId; }
    bool isPrinting() const { return _isPrinting; }

    // For tests.
    bool isTwoPane() const { return _twoPane; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildBody();
    QWidget *buildReceiptCard();
    QWidget *buildSuccessHeader();
    QWidget *buildPrintButton();
    QWidget *buildDoneButton();
    QCoro::Task<> _printReceipt();
    void setPrinting(bool printing);

    state::ProviderContainer &_container;
    QString _orderId;
    bool _isPrinting = false;
    bool _twoPane = false;
    QVBoxLayout *_layout;
    QWidget *_body = nullptr;
    PrimaryButton *_printButton = nullptr;
    std::vector<state::Subscription> _subscriptions;
    state::Subscription _logoSubscription;
};

} // namespace qv::ui
