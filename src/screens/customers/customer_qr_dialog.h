#pragma once

#include "core/database/tables/customers.h"
#include "core/state/container.h"

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QCoro/QCoroTask>

class QPushButton;

namespace qv::ui {

class ModalOverlay;

// The customer's QR code as the counter scans it: the code holds the name
// exactly as stored, nothing else. Prints it as a QR sheet or shares the
// card as "customer_qr.png" in the temporary folder.
class CustomerQrDialog : public QFrame {
    Q_OBJECT
public:
    static constexpr int kQrSize = 250;
    static constexpr const char *kShareText =
        "Your Quorvane Customer QR Code. Show this at the shop for fast checkout!";

    CustomerQrDialog(state::ProviderContainer &container, db::Customer customer, QWidget *parent = nullptr);

    // Shows the dialog over the window of `context` until it is closed.
    static QCoro::Task<> open(QWidget *context, state::ProviderContainer &container, db::Customer customer);

    // The card as shared: the code, the name and the phone on white.
    QImage cardImage() const;
    bool isPrinting() const { return _printing; }

    QCoro::Task<> printQrCode();
    QCoro::Task<> shareQrCode();

private:
    void setPrinting(bool printing);
    void close();

    state::ProviderContainer &_container;
    db::Customer _customer;
    QFrame *_card = nullptr;
    QPushButton *_print = nullptr;
    bool _printing = false;
};

// The painted code: dark modules of the customer QR colour on white, the
// symbol filling the widget.
class CustomerQrCode : public QWidget {
public:
    CustomerQrCode(QString payload, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _payload;
};

} // namespace qv::ui
