#pragma once

#include "core/staff/employee_rules.h"
#include "core/state/container.h"

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QCoro/QCoroTask>

#include <vector>

class QComboBox;
class QStackedWidget;
class QTabBar;

namespace qv {
struct EmployeeHoursKey;
}

namespace qv::ui {

class AppInput;
class PrimaryButton;

// Holds a sheet at most `maxWidth` wide in the middle of the bottom
// overlay, whose room around it stays see-through.
QWidget *narrowSheet(QFrame *sheet, int maxWidth, bool tall = false);

// "Add New Employee": offline a name, a role and a 4-digit PIN; in the cloud
// a name, role, e-mail, temporary password, optional branch and the owner's
// own password. Closes after a successful creation.
class EmployeeAddSheet : public QFrame {
    Q_OBJECT
public:
    EmployeeAddSheet(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~EmployeeAddSheet() override;

    // Shows the sheet over the window of `context` until it closes.
    static QCoro::Task<> open(QWidget *context, state::ProviderContainer &container);

    QSize sizeHint() const override;

    // For tests.
    bool isOffline() const { return _offline; }

private:
    QCoro::Task<> submit();
    void finish();

    state::ProviderContainer &_container;
    bool _offline = false;
    QWidget *_form = nullptr;
    AppInput *_name = nullptr;
    QComboBox *_role = nullptr;
    AppInput *_pin = nullptr;
    AppInput *_email = nullptr;
    AppInput *_temporaryPassword = nullptr;
    QComboBox *_branch = nullptr;
    AppInput *_ownPassword = nullptr;
    PrimaryButton *_create = nullptr;
    bool _submitting = false;
    std::vector<state::Subscription> _subscriptions;
};

// One person's shifts and hours: "Daily", "Weekly", "Bi-Weekly" and
// "Monthly" tabs, each with its total and a card per shift.
class EmployeeHoursSheet : public QFrame {
    Q_OBJECT
public:
    EmployeeHoursSheet(state::ProviderContainer &container, QString userId, QString employeeName,
                       QWidget *parent = nullptr);
    ~EmployeeHoursSheet() override;

    static QCoro::Task<> open(QWidget *context, state::ProviderContainer &container, QString userId,
                              QString employeeName);

    QTabBar *tabs() const { return _tabs; }
    // The total shown on a tab, or empty while it has none.
    QString totalText(DurationFilter filter) const;

private:
    void renderPage(DurationFilter filter);
    QWidget *shiftCard(const db::Shift &shift, QWidget *parent);
    EmployeeHoursKey hoursKey(DurationFilter filter) const;

    state::ProviderContainer &_container;
    QString _userId;
    // Each period counts from its start as of the sheet's opening.
    QDateTime _openedAt;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_pages = nullptr;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
