#pragma once

#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The first-run setup of a shop that works offline: shop and owner details
// and a 4-digit PIN. Saving creates the shop, its owner and a first branch
// and closes back to the root view, which then shows the PIN sign-in.
class SetupScreen : public QWidget {
    Q_OBJECT
public:
    // businessId: the ID of the offline business to create.
    SetupScreen(state::ProviderContainer &container, QString businessId, QWidget *parent = nullptr);

    QString businessId() const { return _businessId; }
    bool isSaving() const { return _saving; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _saveAndContinue();
    void _showError(const QString &message);

    state::ProviderContainer &_container;
    QString _businessId;
    bool _saving = false;
    QWidget *_form;
    AppInput *_shopNameCtrl;
    AppInput *_ownerNameCtrl;
    AppInput *_contactCtrl;
    AppInput *_addressCtrl;
    AppInput *_pinCtrl;
    AppInput *_confirmPinCtrl;
    PrimaryButton *_saveButton;
};

// The cloud business account form: business and owner details and a
// password. It checks that the e-mail address is new to the backend,
// creates the owner's account and the business row, signs the owner in and
// sets up the session, then closes back to the root view.
class RegisterBusinessScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterBusinessScreen(state::ProviderContainer &container, QWidget *parent = nullptr);

    // For tests.
    bool isBusy() const { return _busy; }

private:
    QWidget *_buildBusinessInfoForm();
    QCoro::Task<> _createAccount();
    void _setBusy(bool busy);

    state::ProviderContainer &_container;
    bool _busy = false;
    QWidget *_form;
    AppInput *_businessName;
    AppInput *_ownerName;
    AppInput *_email;
    AppInput *_mobile;
    AppInput *_password;
    AppInput *_confirmPassword;
    PrimaryButton *_submit;
};

} // namespace qv::ui
