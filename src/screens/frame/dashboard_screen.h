#pragma once

#include "providers/auth_state.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "providers/dashboard_provider.h"
#include "widgets/window_widths.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace qv::ui {

class BottomBar;

// What the home content is given, worked out afresh on every change.
struct HomeFigures {
    state::AsyncValue<DashboardStats> stats;
    std::optional<backend::User> currentUser;
    int activeDeliveries = 0;
    int unpaidCount = 0;
    qint64 unpaidTotal = 0; // centavos
    bool isWide = false;
    int badge = 0;
};

struct DashboardScreenOptions {
    // Starts one push of the sync queue; by default the sync engine's.
    std::function<void(state::ProviderContainer &)> backgroundSync;
};

// The main frame: a sidebar on windows wider than 600 px, a bottom bar
// otherwise; the body shows a tab (0 home, 1 orders or the delivery board,
// 2 customers, 4 More) or a secondary screen opened from the sidebar.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(state::ProviderContainer &container, DashboardScreenOptions options = {},
                             QWidget *parent = nullptr);
    ~DashboardScreen() override;

    static constexpr int wideAbove = windowWidth::wideAbove;

    // The bell badge: low stock, active deliveries and unpaid orders add one
    // each, and three more from 21:00 local time.
    static int notificationCount(bool hasLowStock, int activeDeliveries, int unpaidCount, int localHour);

    // -1 while a secondary screen is shown.
    int currentIndex() const { return _currentIndex; }
    QWidget *body() const { return _content; }
    QFrame *sidebar() const { return _sidebar; }
    QPushButton *newOrderButton() const { return _newOrder; }

    // Selects a tab and drops the secondary screen; tab 0 also has the home
    // figures worked out again.
    void changeTab(int index);
    // Shows a secondary screen in the body; the one already shown stays.
    void setOverlayScreen(const QString &screen);

    // Small enough for any window: the sidebar shows only on wide ones.
    QSize minimumSizeHint() const override { return QSize(320, 400); }

    // For tests.
    // The secondary screen's name, empty when none.
    QString overlayScreen() const { return _overlayName; }
    bool isWideLayout() const { return _wide; }
    const HomeFigures &homeFigures() const { return _figures; }
    QWidget *bottomBar() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refreshFigures();
    // Hands the figures to the home page when it is shown.
    void passFigures();
    void buildNavigation();
    void markSelection();
    void updateBody();
    void applyLayout();
    void placeNewOrderButton();
    void handleLogout();
    void openNewOrder();
    void openSettings();
    QString bodyKey() const;
    QWidget *makeBody(const QString &key);

    state::ProviderContainer &_container;
    DashboardScreenOptions _options;
    int _currentIndex = 0;
    QString _overlayName;
    QString _role;
    bool _wide = false;
    bool _layoutKnown = false;
    bool _synced = false;
    // The first body is made a turn after the frame: each is a good part of
    // a first open.
    enum class FirstBody { waiting, queued, made } _firstBody = FirstBody::waiting;
    HomeFigures _figures;

    QFrame *_sidebar;
    QVBoxLayout *_sideEntries;
    QFrame *_bodyFrame;
    QVBoxLayout *_bodyLayout;
    BottomBar *_bottomBar;
    QPushButton *_newOrder;
    QPointer<QWidget> _content;
    QString _contentKey;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
