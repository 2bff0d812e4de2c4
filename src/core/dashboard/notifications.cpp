/*
 * Turns a few live counts and the clock into the reminder list, the badge count, a reminder's
 * relative time and the screen it opens. generateNotifications and notificationCount apply the
 * same thresholds separately, so a changed rule must be changed in both for the badge to match the
 * list.
 */
#include "core/dashboard/notifications.h"

namespace qv {

std::vector<AppNotification> generateNotifications(const std::optional<DashboardStats> &stats, int unpaidCount,
                                                   int deliveryCount, const QDateTime &now)
{
    std::vector<AppNotification> out;
    if (stats && !stats->lowStockItems.empty()) {
        // Times are set back from now (5 minutes here, 1 hour and 2 hours below), so the detail
        // page shows "5m ago", "1h ago" and "2h ago".
        out.push_back({QStringLiteral("Low Stock Alert"),
                       QStringLiteral("You have %1 items running low on stock. Restock soon to avoid disruptions.")
                           .arg(stats->lowStockItems.size()),
                       now.addSecs(-300), NotificationType::inventory, QStringLiteral("warning"),
                       QStringLiteral("red")});
    }
    // The wording has no singular form: "You have 1 unpaid orders".
    if (unpaidCount > 0) {
        out.push_back({QStringLiteral("Unpaid Orders Reminder"),
                       QStringLiteral("You have %1 unpaid orders. Please follow up with customers for payment.")
                           .arg(unpaidCount),
                       now.addSecs(-3600), NotificationType::unpaid, QStringLiteral("money_off"),
                       QStringLiteral("orange")});
    }
    if (deliveryCount > 0) {
        out.push_back({QStringLiteral("Active Deliveries"),
                       QStringLiteral("There are %1 orders out for delivery today.").arg(deliveryCount),
                       now.addSecs(-7200), NotificationType::delivery, QStringLiteral("local_shipping"),
                       QStringLiteral("deepOrange")});
    }
    // The hour is read after converting to local time, so a UTC `now` of 13:00 in a UTC+8 zone
    // counts as 21:00 and adds the three evening reminders.
    if (now.toLocalTime().time().hour() >= kEveningHour) {
        out.push_back({QStringLiteral("End of Day Reports"),
                       QStringLiteral("Your daily, weekly, and monthly reports are ready for review."), now,
                       NotificationType::report, QStringLiteral("assessment"), QStringLiteral("blue")});
        out.push_back({QStringLiteral("Daily Expense Report"),
                       QStringLiteral("Don't forget to review your expenses for today before closing the register."),
                       now, NotificationType::expense, QStringLiteral("receipt"), QStringLiteral("teal")});
        out.push_back({QStringLiteral("Final Unpaid Reminder"),
                       QStringLiteral("Send SMS reminders to customers with unpaid balances before closing."), now,
                       NotificationType::unpaid, QStringLiteral("notifications_active"), QStringLiteral("redAccent")});
    }
    return out;
}

// Repeats generateNotifications' rules without building the list: low stock, 2 unpaid orders and
// no deliveries at hour 22 give 1 + 1 + 3 = 5.
int notificationCount(bool hasLowStock, int activeDeliveries, int unpaidCount, int localHour)
{
    int count = 0;
    if (hasLowStock)
        ++count;
    if (activeDeliveries > 0)
        ++count;
    if (unpaidCount > 0)
        ++count;
    if (localHour >= kEveningHour)
        count += 3;
    return count;
}

QString relativeTimeText(const QDateTime &time, const QDateTime &now)
{
    // Integer division truncates, so 5400 s gives 90 minutes, 1 hour and 0 days, which is "1h
    // ago". At 86400 s the days branch is checked before hours and gives "1d ago".
    const qint64 seconds = time.secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (hours < 1)
        return QStringLiteral("%1m ago").arg(minutes);
    if (days >= 1)
        return QStringLiteral("%1d ago").arg(days);
    return QStringLiteral("%1h ago").arg(hours);
}

QString notificationScreen(NotificationType type)
{
    // Report and expense break out to the return below, which also catches any value outside the
    // listed kinds.
    switch (type) {
    case NotificationType::inventory:
        return QStringLiteral("InventoryListScreen");
    case NotificationType::delivery:
    case NotificationType::unpaid:
        return QStringLiteral("OrderListScreen");
    case NotificationType::report:
    case NotificationType::expense:
        break;
    }
    return QStringLiteral("ReportScreen");
}

} // namespace qv
