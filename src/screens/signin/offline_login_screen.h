#pragma once

#include "core/database/tables/users.h"
#include "core/state/container.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace qv::ui {

// The PIN sign-in of a shop that works offline: a chooser of the local
// profiles that have a PIN, then a 4-digit pad for the chosen one. The
// owner can leave offline mode for the cloud sign-in after a data-loss
// warning confirmed with the owner's PIN.
//
// While a PIN is checked the root view shows its spinner in place of this
// screen, so a failed check is reported by the screen built after it: it
// shows "Invalid PIN. Please try again." and selects the same profile again.
class OfflineLoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit OfflineLoginScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~OfflineLoginScreen() override;

    const std::vector<db::User> &profiles() const { return _users; }
    std::optional<db::User> selected() const { return _selected; }
    // Whether the profiles have been read.
    bool isLoaded() const { return _loaded; }

    // The owner's PIN from the data-loss warning; nothing when cancelled.
    static QCoro::Task<std::optional<QString>> _showSwitchWarningDialog(QWidget *context, QString ownerName);

    // For tests.
    QString typedPin() const { return _pin; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _loadUsers();
    void _onKeyPressed(int digit);
    void _onDeletePressed();
    QCoro::Task<> _verifyPin();
    QCoro::Task<> _confirmSwitchToCloud();
    void _select(const std::optional<db::User> &user);
    void _rebuild();
    QWidget *_buildUserSelection();
    QWidget *_buildUserCard(const db::User &user);
    QWidget *_buildPinPad();
    QWidget *_buildKey(const QString &label, std::function<void()> onPressed, bool danger = false);

    state::ProviderContainer &_container;
    state::Subscription _profilesWatch;
    std::vector<db::User> _users;
    std::optional<db::User> _selected;
    QString _pin;
    bool _verifying = false;
    bool _loaded = false;
    // The card shown (chooser or PIN pad) and the row that centres it.
    QWidget *_body = nullptr;
    QWidget *_row = nullptr;
    QVBoxLayout *_layout;
};

} // namespace qv::ui
