#pragma once

// The in-app reminders: worked out from a few live figures and the clock,
// never stored.
#include "core/dashboard/dashboard_figures.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// What a reminder is about; decides the screen its View Details opens.
enum class NotificationType { report, inventory, delivery, unpaid, expense };

struct AppNotification {
    QString title;
    QString message;
    QDateTime time;        // drives the relative time of the detail page
    NotificationType type = NotificationType::report;
    QString icon;          // Material icon name
    QString accent;        // colour name: red, orange, deepOrange, blue, teal, redAccent

    bool operator==(const AppNotification &) const = default;
};

// The evening reminders start at this local hour.
inline constexpr int kEveningHour = 21;

// The reminders at `now` (local time), in their fixed order: low stock,
// unpaid orders, active deliveries, then the three evening ones. No
// low-stock reminder without figures.
std::vector<AppNotification> generateNotifications(const std::optional<DashboardStats> &stats, int unpaidCount,
                                                   int deliveryCount, const QDateTime &now);

// How many reminders those figures give: the bell's badge.
int notificationCount(bool hasLowStock, int activeDeliveries, int unpaidCount, int localHour);

// "Just now", "Nm ago", "Nh ago" or "Nd ago" for `time` seen at `now`, in
// whole units rounded toward zero; a time in the future is "Just now".
QString relativeTimeText(const QDateTime &time, const QDateTime &now);

// The screen View Details opens for a kind.
QString notificationScreen(NotificationType type);

} // namespace qv
