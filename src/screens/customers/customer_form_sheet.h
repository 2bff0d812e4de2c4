#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The values of the customer form, trimmed (a blank field is the empty text).
struct CustomerFields {
    QString name;
    QString phone;
    QString address;
};

// What the form sheet says and starts from.
struct CustomerFormOptions {
    QString title;
    QString iconName;
    QString saveText;
    CustomerFields initial = {};
};

// Saves the fields; true closes the sheet. A failure is the saver's to show
// (the sheet stays open with what was typed).
// `form` is the sheet, for the failure's snack bar.
using CustomerSave = std::function<QCoro::Task<bool>(CustomerFields fields, QPointer<QWidget> form)>;

// The bottom sheet that adds or edits a customer: "Full Name *" (required),
// "Phone" and "Address", checked only when saving.
class CustomerFormSheet : public QFrame {
    Q_OBJECT
public:
    CustomerFormSheet(CustomerFormOptions options, CustomerSave save, QWidget *parent = nullptr);

    // Shows the sheet over the window of `context` until saved or dismissed;
    // true when saved.
    static QCoro::Task<bool> open(QWidget *context, CustomerFormOptions options, CustomerSave save);

    CustomerFields fields() const;

private:
    QCoro::Task<> submit();

    CustomerSave _save;
    AppInput *_name = nullptr;
    AppInput *_phone = nullptr;
    AppInput *_address = nullptr;
    PrimaryButton *_button = nullptr;
    bool _saving = false;
};

} // namespace qv::ui
