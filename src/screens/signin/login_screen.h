#pragma once

#include "core/state/container.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The cloud sign-in: an owner tab (e-mail, password) and an employee tab
// (business ID, e-mail, password), and below the card the ways to a new
// cloud business account and to an offline shop. It never navigates after a
// sign-in: the root view follows the sign-in state. A failure in the sign-in
// state is shown once as a red snack bar and then cleared, also when it
// happened while this screen was not shown. It opens empty on the Business
// tab; only the screen built after an attempt gets that attempt's texts
// (not its passwords) back.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // Two columns (branding beside the card) when wider than 700.
    bool isTwoColumn() const { return _twoColumn; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyWidth(int width);
    void _refresh();
    void _reportError();
    void _restoreDraft();
    void _keepDraft(int tab);
    bool _cloudConfigured();
    void _loginBusiness();
    void _loginEmployee();
    QCoro::Task<> _scanQrCode();
    QCoro::Task<> _openOfflineSetup();
    QWidget *_buildBranding();
    QWidget *_buildGlassCard();
    QWidget *_buildBusinessTab();
    QWidget *_buildEmployeeTab();
    QWidget *_buildEntries();
    AppInput *_passwordField(const QString &objectName, bool &hidden);

    state::ProviderContainer &_container;
    state::Subscription _subscription;
    state::Subscription _shopWatch;
    bool _isLoading = false;
    bool _twoColumn = false;
    bool _businessHidden = true;
    bool _employeeHidden = true;

    QScrollArea *_scroll;
    QWidget *_content;
    QBoxLayout *_row;
    QWidget *_branding;
    QLabel *_badge;
    QLabel *_brandTitle;
    QLabel *_brandSubtitle;
    QWidget *_right;
    QWidget *_entries;
    QTabWidget *_tabs;
    AppInput *_businessEmail;
    AppInput *_businessPassword;
    AppInput *_employeeBusinessId;
    AppInput *_employeeEmail;
    AppInput *_employeePassword;
    PrimaryButton *_businessLogin;
    PrimaryButton *_employeeLogin;
    QPushButton *_createAccount;
    QPushButton *_offlineSetup;
};

} // namespace qv::ui
