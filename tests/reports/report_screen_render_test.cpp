// Draws the report screen's Daily and Monthly summaries, whole, in both
// themes at 1280, 500 and 360 wide. The pictures go to QUORVANE_SHOTS_DIR
// when it is set.
#include "reports/report_screen_fixture.h"

#include "support/screen_looks.h"
#include "widgets/fitted_label.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QTabBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Adds three helpers to the screen fixture: a busy day to seed, a shot of one tab in every look,
// and a check that the figure boxes fit. Each test fixes the clock before it seeds rows, so the
// periods and the picker's limits line up with those rows.
class ReportScreenRenderTest : public ReportScreenTest {
protected:
    // Puts the light theme back before the base teardown, because the looks also draw the dark
    // theme and a theme left dark would carry into the next test.
    void TearDown() override
    {
        Theme::apply(false);
        ReportScreenTest::TearDown();
    }

    // Seeds a day large enough to strain every box. It fixes the figures at 18:00 and adds eleven
    // orders across the day's hours for the hourly chart and seven on other days of the month for
    // the monthly chart. It also adds a counted shift and an open shift for the drawer, and
    // expenses with a long, a short and an empty description.
    void seedDay()
    {
        signInWith(QStringLiteral("owner"));
        DailyReportData data;
        data.grossSales = 123456775; // a seven-figure month
        data.orderCount = 48;
        data.cashCollected = 8012050;
        data.gcashCollected = 2150000;
        data.mayaCollected = 310000;
        data.otherCollected = 45000;
        data.totalCollected = 10517050;
        data.totalExpenses = 1287500;
        // Net profit is worked out here, not typed in: 123456775 − 1287500 = 122169275, and the
        // boxes must show that figure whole.
        data.netProfit = data.grossSales - data.totalExpenses;
        data.receivables = 91828625;
        data.pendingCount = 17;
        data.completedCount = 28;
        data.cancelledCount = 3;
        fixAllFigures(at(4, 18), data);
        // Hours that divide by three (the two at 9) become delivery orders and the other nine are
        // walk-in, so both order types appear.
        const int hours[] = {8, 9, 9, 10, 11, 13, 14, 14, 14, 16, 17};
        for (int hour : hours)
            addOrder({.orderType = hour % 3 == 0 ? QStringLiteral("delivery") : QStringLiteral("walkin"),
                      .createdAt = at(4, hour, 10)});
        for (int day : {2, 3, 3, 5, 12, 18, 27})
            addOrder({.createdAt = at(day, 11)});
        addCountedShift(at(4, 7), 200000, at(4, 12), 845000);
        // Has no clock-out and no count, so an open shift stands beside the closed one.
        addCountedShift(at(4, 13), 150000, std::nullopt, std::nullopt);
        addExpense(125000, enumName(PaymentMethod::cash), at(4, 9), QStringLiteral("Detergent and fabric softener"));
        addExpense(1150000, enumName(PaymentMethod::gcash), at(4, 10),
                   QStringLiteral("Meralco bill for February, main branch and the back room"));
        // The empty description tests the row's fallback label.
        addExpense(12500, enumName(PaymentMethod::cash), at(4, 11), QString());
    }

    // Renders one tab in every look. The first lambda builds a fresh screen at the look's width
    // and 2300 px tall so the whole page fits. The second waits until the drawer difference and
    // the trend footer are drawn, then checks the boxes, and returns false when they never appear.
    void shoot(const QString &name, int tab)
    {
        renderScreenLooks(
            navigator, name,
            [&](const Look &look) {
                auto *screen = host(new ReportScreen(*container), look.width, 2300);
                // Tab 0 is Daily and tab 2 is Monthly, as the test below picks them.
                screen->tabBar()->setCurrentIndex(tab);
                settle();
            },
            [&] {
                if (!waitUntil([&] { return driver().shows("drawerDifference") && driver().shows("trendFooter"); }))
                    return false;
                expectKpiFiguresWhole();
                return true;
            });
    }

    // Each box's figure inside the box, whole in the font it was given room
    // for (smaller in a narrow box): never cut at the box's edge.
    void expectKpiFiguresWhole()
    {
        // Lets layout finish so the font fitting has run before any size is read.
        settle();
        QList<QFrame *> boxes;
        for (QFrame *box : navigator->findChildren<QFrame *>(QStringLiteral("kpiBox")))
            if (box->isVisibleTo(navigator.get()))
                boxes << box;
        // Only the shown tab's six boxes count, because the visibility check above drops the boxes
        // of hidden tabs.
        ASSERT_EQ(boxes.size(), 6) << "the shown tab's";
        for (QFrame *box : boxes) {
            auto *value = box->findChild<FittedLabel *>();
            ASSERT_TRUE(value);
            SCOPED_TRACE(value->objectName().toStdString());
            // Three checks per figure: the label's rectangle, mapped into the box, lies inside the
            // box's contents; the text's advance fits the label's width; and the fitted font has
            // not shrunk below fontSize::small.
            EXPECT_TRUE(box->contentsRect().contains(QRect(value->mapTo(box, QPoint(0, 0)), value->size())));
            EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width())
                << value->text().toStdString() << " at " << value->font().pixelSize() << " px";
            EXPECT_GE(value->font().pixelSize(), fontSize::small);
        }
    }
};

// Both shots come from one seeded day. shoot builds a new screen for each look, so changing the
// tab between the calls needs no reset.
TEST_F(ReportScreenRenderTest, DailyAndMonthlySummaries)
{
    ScopedClock clock(at(4, 18));
    seedDay();
    shoot(QStringLiteral("report_daily"), 0);
    shoot(QStringLiteral("report_monthly"), 2);
}

// The Detailed tab as the screen shows it, its rules taken from the screen.
TEST_F(ReportScreenRenderTest, TheDetailedTab)
{
    ScopedClock clock(at(4, 18));
    seedDay();
    renderScreenLooks(
        navigator, QStringLiteral("report_detailed"),
        [&](const Look &look) {
            auto *screen = host(new ReportScreen(*container), look.width, 800);
            // Index 3 is the Detailed tab, the last of the four tab titles.
            screen->tabBar()->setCurrentIndex(3);
            settle();
        },
        [&] { return waitUntil([&] { return driver().shows("detailedTotals"); }); });
}

// The date picker whole in each look: at 360 the card was narrower than the
// calendar, which lost its Saturday column and its next-month arrow.
TEST_F(ReportScreenRenderTest, TheDatePickerFitsTheWindow)
{
    ScopedClock clock(at(4, 18));
    signInWith(QStringLiteral("owner"));
    // Empty figures are enough here, since only the picker's geometry is checked.
    fixAllFigures(at(4, 18), {});
    renderScreenLooks(
        navigator, QStringLiteral("report_date_picker"),
        [&](const Look &look) {
            host(new ReportScreen(*container), look.width, 700);
            settle();
        },
        [&] {
            if (!driver().click(QStringLiteral("selectDateButton")))
                return false;
            QCalendarWidget *calendar = nullptr;
            if (!waitUntil([&] { return (calendar = driver().find<QCalendarWidget>("datePickerCalendar")) != nullptr; }))
                return false;
            // Lets the dialog's animations end before any geometry is read, so the card is
            // measured at its final place.
            settleAnimations(navigator.get());
            QWidget *card = calendar->parentWidget();
            const QRect window = navigator->rect();
            // The card must lie inside the window, the calendar inside the card, and the calendar
            // must be no narrower than its own minimum size hint.
            EXPECT_TRUE(window.contains(QRect(card->mapTo(navigator.get(), QPoint(0, 0)), card->size())));
            EXPECT_TRUE(card->rect().contains(QRect(calendar->mapTo(card, QPoint(0, 0)), calendar->size())));
            EXPECT_GE(calendar->width(), calendar->minimumSizeHint().width());
            // qt_calendar_nextmonth is the object name QCalendarWidget gives its next-month
            // button; the button must be visible and lie within the calendar.
            auto *next = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_nextmonth"));
            EXPECT_TRUE(next && next->isVisible());
            if (next) {
                EXPECT_TRUE(calendar->rect().contains(QRect(next->mapTo(calendar, QPoint(0, 0)), next->size())));
            }
            return true;
        });
}

// A day with zero figures and no rows. shoot still waits for the drawer difference and the trend
// footer, so both must appear even when the day is empty.
TEST_F(ReportScreenRenderTest, ADayWithNothing)
{
    ScopedClock clock(at(4, 18));
    signInWith(QStringLiteral("owner"));
    fixAllFigures(at(4, 18), {});
    shoot(QStringLiteral("report_empty"), 0);
}

} // namespace
