#pragma once

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// What the add sheet hands to its saver: the amount in centavos, the codes
// chosen, the description trimmed and the day picked (or the moment the
// sheet opened).
struct ExpenseFields {
    qint64 amount = 0;
    QString category{};
    QString paymentMethod{};
    QString description{};
    QDateTime expenseDate{};
};

// Saves the fields; true closes the sheet. A failure is the saver's to show
// on `form` (the sheet stays open with what was typed).
using ExpenseSave = std::function<QCoro::Task<bool>(ExpenseFields fields, QPointer<QWidget> form)>;

// The bottom sheet that records an expense: "Amount (₱) *", the expense
// date, the category ("Other" at first), the payment method ("Cash" at
// first) and an optional description. An empty amount saves nothing; an
// amount that is no number or not above zero is refused in red.
class ExpenseSheet : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 600;

    ExpenseSheet(ExpenseSave save, QWidget *parent = nullptr);

    // Shows the sheet over the window of `context` until saved or dismissed;
    // true when saved.
    static QCoro::Task<bool> open(QWidget *context, ExpenseSave save);

    QDateTime expenseDate() const { return _date; }
    void setExpenseDate(const QDateTime &date);
    QCoro::Task<> submit();
    QCoro::Task<> pickDay();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ExpenseSave _save;
    AppInput *_amount = nullptr;
    QPushButton *_dateBox = nullptr;
    QComboBox *_category = nullptr;
    QComboBox *_method = nullptr;
    AppInput *_description = nullptr;
    PrimaryButton *_button = nullptr;
    QFrame *_busy = nullptr;
    QDateTime _date;
    bool _saving = false;
};

} // namespace qv::ui
