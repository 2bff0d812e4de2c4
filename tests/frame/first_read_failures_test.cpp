// Each screen whose first read fails shows what its page says for a failed
// read, and never the figures or lists of a read that did not happen.
#include "frame_fixture.h"

#include "providers/detailed_report_provider.h"
#include "providers/shift_provider.h"
#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/branch_analytics_screen.h"
#include "screens/branches/branch_management_screen.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "screens/employees/employee_list_screen.h"
#include "screens/reports/detailed_reports_screen.h"
#include "screens/services/services_screen.h"
#include "screens/shifts/shift_screen.h"
#include "widgets/spinner.h"

#include <QLabel>

#include <algorithm>
#include <functional>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class FirstReadFailuresTest : public FrameTest {
protected:
    // The shown labels of the page whose text starts with `prefix`.
    QStringList shownTexts(const QString &prefix) const
    {
        QStringList out;
        for (const QLabel *label : navigator->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().startsWith(prefix))
                out << label->text();
        }
        return out;
    }
    bool showsText(const QString &prefix) const { return !shownTexts(prefix).isEmpty(); }
};

TEST_F(FirstReadFailuresTest, EachScreenShowsItsFailedRead)
{
    struct Case {
        const char *screen;
        // The table whose read fails: taken away before the screen opens.
        const char *table;
        std::function<QWidget *()> make;
        // What the page shows once the read failed (a label starting so,
        // naming the table), and texts that must be shown with it.
        QString failure;
        QStringList alsoShown{};
        // A failure that shows no text: the condition that the read failed.
        std::function<bool()> failedSilently{};
    };
    const QString branchName = QStringLiteral("Branch A");
    const QDateTime reportStart(QDate(2026, 3, 1), QTime(0, 0));
    const Case cases[] = {
        {"services", "shop_services", [this] { return new ServicesScreen(*container); },
         QStringLiteral("no such table"), {QStringLiteral("Failed to load services")}},
        {"customers", "customers", [this] { return new CustomerListScreen(*container, true); },
         QStringLiteral("Error: ")},
        {"employees", "users", [this] { return new EmployeeListScreen(*container, true); },
         QStringLiteral("Error: ")},
        {"branch list", "branches", [this] { return new BranchManagementScreen(*container, true); },
         QStringLiteral("Error loading branches: ")},
        {"branch stats", "orders", [this] { return new BranchManagementScreen(*container, true); },
         QStringLiteral("Error loading stats")},
        // The home figures come through the frame.
        {"home", "orders",
         [this] {
             DashboardScreenOptions quiet;
             quiet.backgroundSync = [](state::ProviderContainer &) {};
             return new DashboardScreen(*container, quiet);
         },
         QStringLiteral("Error: ")},
        {"analytics", "orders", [this] { return new AnalyticsScreen(*container, true); },
         QStringLiteral("Error: "), {QStringLiteral("Analytics")}},
        {"branch analytics", "orders",
         [this, branchName] { return new BranchAnalyticsScreen(*container, branchIds[0], branchName); },
         QStringLiteral("Error: "), {branchName + QStringLiteral(" Analytics")}},
        // The worked-time row is left out; nothing is said.
        {"shift figures", "shifts", [this] { return new ShiftScreen(*container, true); }, QString(), {},
         [this] {
             return container->read(shiftStatsProvider).hasError()
                 && !find<QWidget>(QStringLiteral("workedRow"))->isVisible()
                 && !find<QWidget>(QStringLiteral("workedLoading"))->isVisible();
         }},
        // The table's progress indicator stays until a later read succeeds.
        {"detailed report", "orders",
         [this, reportStart] { return new DetailedReportsScreen(*container, reportStart, reportStart.addDays(1)); },
         QString(), {}, [this, reportStart] {
             if (!container->read(detailedReportProvider(DetailedReportQuery{reportStart, reportStart.addDays(1), false}))
                      .hasError())
                 return false;
             const auto spinners = navigator->findChildren<Spinner *>();
             return std::any_of(spinners.begin(), spinners.end(), [](const Spinner *s) { return s->isVisible(); });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        signInLocal(QStringLiteral("owner"), 1);
        const QString table = QString::fromLatin1(c.table);
        await(database().customSelect(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table)));
        host(c.make(), 1280, 800);
        if (c.failedSilently) {
            EXPECT_TRUE(waitUntil([&] { return c.failedSilently(); }));
            // It stays so: no text of a failure comes after it.
            settle();
            EXPECT_TRUE(c.failedSilently());
            EXPECT_FALSE(showsText(QStringLiteral("Error"))) << shownTexts(QStringLiteral("Error")).join('\n').toStdString();
        } else {
            ASSERT_TRUE(waitUntil([&] { return showsText(c.failure); }))
                << "shows " << c.failure.toStdString();
            const QStringList failures = shownTexts(c.failure);
            if (c.failure.endsWith(QStringLiteral(": ")) || c.failure == QStringLiteral("no such table"))
                EXPECT_TRUE(failures.front().contains(table)) << failures.front().toStdString();
            for (const QString &also : c.alsoShown)
                EXPECT_TRUE(driver().findByText<QLabel>(also)) << also.toStdString();
        }
        if (!c.failedSilently) {
            // The page's other reads fail too and end their spinners.
            EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); })) << "no spinner left over the failure";
        }
        await(database().customSelect(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table)));
    }
}

} // namespace
