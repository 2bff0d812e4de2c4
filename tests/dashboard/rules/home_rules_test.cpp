// The reminders, their relative times, the greeting and the low-stock
// line: plain functions of the figures and the clock.
#include "core/dashboard/greeting.h"
#include "core/dashboard/notifications.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A fixed day in local time. Only the hour and minute vary across the cases.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::LocalTime);
}

// Default stats whose low-stock list holds `items` named items. Only the count and the names
// matter to the reminders.
DashboardStats lowOn(int items)
{
    DashboardStats stats;
    for (int i = 0; i < items; ++i) {
        db::InventoryItem item;
        item.name = QStringLiteral("Item %1").arg(i);
        stats.lowStockItems.push_back(item);
    }
    return stats;
}

QStringList titles(const std::vector<AppNotification> &list)
{
    QStringList out;
    for (const AppNotification &n : list)
        out << n.title;
    return out;
}

} // namespace

TEST(Notifications, WhichRemindersShowAndInWhatOrder)
{
    // The evening reminders come after the others, in this order, from 21:00 until the day ends.
    // At 20:59 and at 00:00 none show.
    const QStringList evening{"End of Day Reports", "Daily Expense Report", "Final Unpaid Reminder"};
    struct Case {
        const char *name;
        std::optional<DashboardStats> stats;
        int unpaid;
        int deliveries;
        QDateTime now;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"nothing to say", DashboardStats{}, 0, 0, at(20, 59), {}},
        {"no figures, no low-stock card", std::nullopt, 0, 0, at(9, 0), {}},
        {"20:59", lowOn(2), 1, 3, at(20, 59), {"Low Stock Alert", "Unpaid Orders Reminder", "Active Deliveries"}},
        {"21:00", lowOn(2), 1, 3, at(21, 0),
         QStringList{"Low Stock Alert", "Unpaid Orders Reminder", "Active Deliveries"} + evening},
        {"evening only", DashboardStats{}, 0, 0, at(23, 59), evening},
        {"after midnight", DashboardStats{}, 0, 0, at(0, 0), {}},
        {"deliveries only", std::nullopt, 0, 1, at(12, 0), {"Active Deliveries"}},
    };
    for (const Case &c : cases) {
        // generateNotifications takes the stats, the unpaid count, the delivery count and the
        // time, in that order.
        const auto list = generateNotifications(c.stats, c.unpaid, c.deliveries, c.now);
        EXPECT_EQ(titles(list), c.expected) << c.name;
        // The bell counts the same reminders.
        const bool low = c.stats && !c.stats->lowStockItems.empty();
        // notificationCount gets the same inputs reduced to a flag and the hour, and must match
        // the list's size in every case.
        EXPECT_EQ(notificationCount(low, c.deliveries, c.unpaid, c.now.time().hour()), int(list.size())) << c.name;
    }
}

TEST(Notifications, TextsTimesAndWhereTheyLead)
{
    // At 21:30 every reminder applies: two low items, one unpaid order, three deliveries and the
    // evening three.
    const QDateTime now = at(21, 30);
    const auto list = generateNotifications(lowOn(2), 1, 3, now);
    // ASSERT rather than EXPECT, so the loop never indexes past the six expected entries.
    ASSERT_EQ(list.size(), 6u);
    struct Expected {
        QString message;
        qint64 secondsBefore;
        QString screen;
    };
    const std::vector<Expected> expected{
        {"You have 2 items running low on stock. Restock soon to avoid disruptions.", 300, "InventoryListScreen"},
        {"You have 1 unpaid orders. Please follow up with customers for payment.", 3600, "OrderListScreen"},
        {"There are 3 orders out for delivery today.", 7200, "OrderListScreen"},
        {"Your daily, weekly, and monthly reports are ready for review.", 0, "ReportScreen"},
        {"Don't forget to review your expenses for today before closing the register.", 0, "ReportScreen"},
        {"Send SMS reminders to customers with unpaid balances before closing.", 0, "OrderListScreen"},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].message, expected[i].message);
        // Each reminder is dated before `now`: low stock 300 s, unpaid 3600 s, deliveries 7200 s.
        // The evening ones are dated at `now`.
        EXPECT_EQ(list[i].time.secsTo(now), expected[i].secondsBefore) << list[i].title.toStdString();
        EXPECT_EQ(notificationScreen(list[i].type), expected[i].screen) << list[i].title.toStdString();
    }
}

TEST(Notifications, RelativeTimes)
{
    const QDateTime now = at(12, 0);
    // Units are floored: 90 min gives "1h ago" and 25 h gives "1d ago". Under 60 s, and any future
    // time, gives "Just now".
    const std::vector<std::pair<QDateTime, QString>> cases{
        {now, "Just now"},
        {now.addSecs(-59), "Just now"},
        {now.addSecs(3600), "Just now"}, // in the future
        {now.addSecs(-60), "1m ago"},
        {now.addSecs(-300), "5m ago"},
        {now.addSecs(-3599), "59m ago"},
        {now.addSecs(-90 * 60), "1h ago"},
        {now.addSecs(-(23 * 3600 + 3599)), "23h ago"},
        {now.addSecs(-24 * 3600), "1d ago"},
        {now.addSecs(-25 * 3600), "1d ago"},
        {now.addDays(-3), "3d ago"},
    };
    for (const auto &[time, text] : cases)
        EXPECT_EQ(relativeTimeText(time, now), text) << time.secsTo(now) << " s before";
}

TEST(Greeting, FirstWordOfTheNameElseTheMailElseUser)
{
    // The full name is set only when given, so a nullptr case has no full_name key and falls back
    // to the mail.
    auto user = [](const char *fullName, const char *email) {
        backend::User u;
        u.email = QString::fromLatin1(email);
        if (fullName)
            u.userMetadata["full_name"] = fullName;
        return std::optional<backend::User>(u);
    };
    struct Case {
        std::optional<backend::User> user;
        bool offline;
        QString expected;
    };
    // First word of full_name, else the mail's part before '@', else "User". An offline sign-in
    // always gives "User", whatever the name.
    const std::vector<Case> cases{
        {user("Ana Maria Cruz", "ana@example.com"), false, "Ana"},
        {user("Ana", "ana@example.com"), false, "Ana"},
        {user(nullptr, "jun.reyes@example.com"), false, "jun.reyes"},
        {user(nullptr, ""), false, "User"},
        {std::nullopt, false, "User"},
        {user("Ana Cruz", "ana@example.com"), true, "User"}, // an offline sign-in
    };
    for (const Case &c : cases)
        EXPECT_EQ(greetingName(c.user, c.offline), c.expected);
}

TEST(LowStockLine, NameQuantityAndUnit)
{
    auto item = [](const char *name, double qty, const char *unit) {
        db::InventoryItem i;
        i.name = QString::fromLatin1(name);
        i.currentQty = qty;
        i.unit = QString::fromLatin1(unit);
        return i;
    };
    // Whole quantities are written without decimals. Fractions take two: 2.5 gives "2.50" and
    // 0.125 gives "0.13". Items are joined with ", ".
    EXPECT_EQ(lowStockListText({item("Bleach", 3, "bottle")}), "Bleach (3 bottle)");
    EXPECT_EQ(lowStockListText({item("Soap", 2.5, "kg"), item("Bags", 0, "piece"), item("Starch", -1, "can")}),
              "Soap (2.50 kg), Bags (0 piece), Starch (-1 can)");
    EXPECT_EQ(lowStockListText({item("Softener", 0.125, "l")}), "Softener (0.13 l)");
    // 1e20 is whole but past the 64-bit integer range, so it takes the two-decimal form, written
    // out in full digits.
    EXPECT_EQ(lowStockListText({item("Soap", 1e20, "piece")}), "Soap (100000000000000000000.00 piece)")
        << "a quantity past the integer range is written, not cast";
}
