#pragma once

#include "core/constants/enums.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shop_settings.h"
#include "core/state/container.h"
#include "widgets/dialog_card.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv::ui {

// The amount typed into the payment field, in centavos. Thousands
// separators and the peso sign are ignored; an empty text is 0. Nothing,
// with the reason, for a text with a minus sign or with no number in it
// (two decimal points).
std::optional<qint64> paymentAmountOf(const QString &text, QString *whyNot = nullptr);
// Whether an amount's text holds a minus sign, which no payment takes, and
// what staff are told then.
bool amountTextIsNegative(const QString &text);
QString negativeAmountMessage();
// What is handed back, and what is left to pay, for an amount.
qint64 paymentChange(qint64 amount, qint64 balance);
qint64 paymentRemaining(qint64 amount, qint64 balance);
// What staff are told once a payment was taken: `recorded` of the `amount`
// typed, against the balance the dialog showed. Nothing recorded (the order
// was paid in full meanwhile) keeps the dialog open; less than the dialog
// promised names what was recorded and, for cash, the change to hand back.
struct PaymentOutcome {
    bool closes = true;
    bool shortfall = false;  // less was recorded than the dialog's figures said
    QString message;
};
PaymentOutcome paymentOutcome(qint64 amount, qint64 balanceShown, qint64 recorded, const QString &method);
// A day picked in the date row stands for its first moment, local time.
QDateTime paymentDateFromPicked(QDate day);
// The quick-amount buttons, in pesos.
const QList<int> &quickAmountPesos();

// The dialog that records a payment against an order's balance: amount
// with quick amounts, change and remaining balance, method, date up to
// today and the shop's e-wallet QR images. It offers at most the balance it
// shows, which the payment operation caps again at what remains unpaid.
class RecordPaymentDialog : public DialogCard {
    Q_OBJECT
public:
    RecordPaymentDialog(state::ProviderContainer &container, db::Order order, std::optional<db::ShopSetting> settings,
                        QWidget *page, QWidget *parent = nullptr);

    QString amountText() const;
    void addQuickAmount(int pesos);
    const QString &method() const { return _method; }
    void setMethod(const QString &method);
    const QDateTime &paymentDate() const { return _paymentDate; }
    // As if the day were picked in the date row.
    void pickDay(QDate day);
    // Today: the last day the date row offers.
    QDate lastPickableDay() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The payment is stored: the dialog may close.
    void recorded();

private:
    static DialogLook look();
    void refresh();
    QWidget *buildMethodChoice();
    QWidget *buildQrTile(const QString &name, const QString &label, const QString &path, const QString &title);
    QCoro::Task<> _record();
    QCoro::Task<> _chooseDate();
    QCoro::Task<> _showQrImage(QString path, QString title);

    state::ProviderContainer &_container;
    db::Order _order;
    std::optional<db::ShopSetting> _settings;
    QPointer<QWidget> _page;
    QString _method = enumName(PaymentMethod::cash);
    QDateTime _paymentDate;
    bool _recording = false;
    QLineEdit *_amount;
    QLabel *_prefix;
    QLabel *_amountProblem;
    QLabel *_balance;
    QWidget *_changeBox;
    QLabel *_change;
    QLabel *_remaining;
    QPushButton *_dateRow;
    QWidget *_gcashTile = nullptr;
    QWidget *_mayaTile = nullptr;
    QList<QPushButton *> _methodButtons;
    QPushButton *_recordButton;
};

// Opens the dialog over `page` with the shop settings of the moment; ends
// when it closes, true when a payment was recorded.
QCoro::Task<bool> showRecordPaymentDialog(QWidget *page, state::ProviderContainer &container, db::Order order);

} // namespace qv::ui
