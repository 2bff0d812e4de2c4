#pragma once

#include "core/state/container.h"

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The checks made before a password or PIN is changed, in order, on the
// texts as typed. The message to show, or nothing when they pass.
std::optional<QString> accountChangeProblem(bool offline, const QString &current, const QString &next,
                                            const QString &confirmation);

// The failure text shown after a change failed: every "Exception: " and
// "UnimplementedError: " taken out.
QString accountFailureText(const QString &text);

// Who is signed in, and the form to change their own password (cloud) or
// PIN (offline).
class MyAccountScreen : public QWidget {
    Q_OBJECT
public:
    explicit MyAccountScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~MyAccountScreen() override;

    static constexpr int twoColumnsFrom = 900;

    bool isTwoColumns() const { return _twoColumns; }
    AppInput *currentField() const { return _current; }
    AppInput *newField() const { return _new; }
    AppInput *confirmField() const { return _confirm; }
    PrimaryButton *submitButton() const { return _button; }

    // What the button does.
    void submit();

    // For tests.
    bool isSubmitting() const { return _submitting; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeCards();
    QCoro::Task<> runChange(bool offline, QString current, QString next);

    state::ProviderContainer &_container;
    QStackedLayout *_pages;
    QWidget *_notLoggedIn;
    QWidget *_accountPage;
    QWidget *_profileCard;
    QWidget *_changeCard;
    QGridLayout *_cards;
    QLabel *_avatar;
    QLabel *_displayName;
    QLabel *_handle;
    QLabel *_roleTag;
    QLabel *_changeIcon;
    QLabel *_changeTitle;
    QLabel *_hint;
    QWidget *_fields;
    QVBoxLayout *_fieldsLayout;
    AppInput *_current = nullptr;
    AppInput *_new = nullptr;
    AppInput *_confirm = nullptr;
    PrimaryButton *_button;
    std::optional<bool> _formOffline;
    bool _twoColumns = false;
    bool _submitting = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
