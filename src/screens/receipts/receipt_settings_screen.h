#pragma once

#include "core/state/container.h"

#include <QAbstractButton>
#include <QMap>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace qv::ui {

// An on/off switch: a rounded track with a round thumb.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The fourteen receipt section switches of the shop, saved in its shop
// settings row as soon as one changes, and a Preview Receipt button that
// shows the newest order of the business as a receipt.
class ReceiptSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptSettingsScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~ReceiptSettingsScreen() override;

    // Key -> switch value as the settings row has it: every key true without
    // a row.
    QMap<QString, std::optional<bool>> _getToggles() const;

    // For tests.
    ToggleSwitch *switchFor(const QString &key) const;

private:
    void refreshSwitches();
    QCoro::Task<> toggle(QString key, bool value);
    QCoro::Task<> _previewReceipt();

    state::ProviderContainer &_container;
    QMap<QString, ToggleSwitch *> _switches;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
