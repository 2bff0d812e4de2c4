#pragma once

#include "core/dashboard/notifications.h"
#include "core/state/container.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

namespace qv::ui {

// The colour of a reminder's accent name.
QColor notificationColor(const QString &accent);

// The reminders worked out from the figures handed over when the bell was
// tapped; they do not follow later changes while the page is open. A card
// opens its detail page.
class NotificationPopupScreen : public QWidget {
    Q_OBJECT
public:
    NotificationPopupScreen(state::ProviderContainer &container, int unpaidCount, int deliveryCount,
                            std::optional<DashboardStats> dashboardStats, QWidget *parent = nullptr);

    const std::vector<AppNotification> &notifications() const { return _notifications; }

private:
    state::ProviderContainer &_container;
    std::vector<AppNotification> _notifications;
};

// One reminder in full, with its relative time; View Details replaces this
// page by the screen where the matter is handled.
class NotificationDetailScreen : public QWidget {
    Q_OBJECT
public:
    NotificationDetailScreen(state::ProviderContainer &container, AppNotification notification,
                             QWidget *parent = nullptr);

private:
    void viewDetails();

    state::ProviderContainer &_container;
    AppNotification _notification;
};

} // namespace qv::ui
