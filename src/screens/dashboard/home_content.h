#pragma once

#include "core/state/container.h"
#include "screens/frame/dashboard_screen.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class ClampedLabel;
class ElidedLabel;
class Spinner;
class TileGrid;

// What the home page asks of the frame around it.
struct FrameActions {
    std::function<void(int)> changeTab;
    std::function<void()> logout;
};

// The home page of the frame's first tab: the greeting, the branch chip and
// the bell; for owners and managers today's finance card and the low-stock
// banner; the stage tiles and the quick actions. It shows the figures the
// frame hands over (setFigures) and follows the role, the active branch and
// the branch list itself.
class HomeContent : public QWidget {
    Q_OBJECT
public:
    explicit HomeContent(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~HomeContent() override;

    void setFigures(const HomeFigures &figures);
    void setFrameActions(FrameActions actions);
    const HomeFigures &figures() const { return _figures; }

    // Stage tiles and quick actions per row.
    static int summaryColumns(bool wide) { return wide ? 4 : 2; }
    static int quickColumns(bool wide) { return wide ? 6 : 3; }

private:
    void showHeader();
    void showFigures();
    void applyWidth();
    void openNotifications();
    void openLowStock();
    void openPage(QWidget *page);

    state::ProviderContainer &_container;
    HomeFigures _figures;
    FrameActions _actions;
    bool _admin = false;

    ElidedLabel *_greeting;
    QPushButton *_branchChip;
    ElidedLabel *_branchName;
    QToolButton *_bell;
    QLabel *_bellBadge;
    QToolButton *_settings;
    QToolButton *_logout;
    Spinner *_spinner;
    QLabel *_error;
    QWidget *_finance;
    std::vector<ElidedLabel *> _financeValues; // sales, collected, cash, GCash, Maya
    std::vector<ElidedLabel *> _financeLines;  // orders created, payments received
    TileGrid *_summary;
    std::vector<ElidedLabel *> _tileValues;    // Pending, Active, Ready, Unpaid
    QPushButton *_lowStock;
    ClampedLabel *_lowStockText;
    TileGrid *_quick;
    std::vector<QLabel *> _quickBadges;        // Delivery, Unpaid
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
