// The report screen: its tabs and periods, the cards drawn from the period's
// figures, the charts, cash drawer and expense list over the period's rows,
// the export's failure and the branch change that drops cached figures.
#include "reports/report_screen_fixture.h"

#include "core/utils/data_paths.h"
#include "core/utils/money_utils.h"
#include "screens/reports/report_charts.h"
#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using ui::reports::ReportTab;

namespace {

// Fixture for the screen's behaviour tests. It starts in the light theme so colour checks begin
// from a known state, and it reads fill fractions and tone properties off named widgets.
class ReportScreenTabsTest : public ReportScreenTest {
protected:
    void SetUp() override
    {
        ReportScreenTest::SetUp();
        Theme::apply(false);
    }

    // Returns -1 when no FillBar has that name, so a missing bar fails every fraction comparison
    // instead of crashing the test.
    double fractionOf(const QString &name) const
    {
        auto *bar = driver().find<FillBar>(name);
        return bar ? bar->fraction() : -1;
    }

    QString toneOf(const QString &name) const
    {
        QWidget *w = driver().find(name);
        return w ? w->property("reportTone").toString() : QStringLiteral("<none>");
    }
};

TEST_F(ReportScreenTabsTest, TabsShowTheDayWeekAndMonthOfTheDateAndTheDetailedTable)
{
    signInWith(QStringLiteral("owner"));
    // By the captions below this is Sunday 8 March 2026, so a Weekly period that starts on Monday
    // 2 March shows that weeks begin on Monday.
    const QDateTime sunday = at(8, 20);
    ScopedClock clock(sunday);
    fixAllFigures(sunday, {});
    ReportScreen *screen = showReports();

    QStringList titles;
    for (int i = 0; i < screen->tabBar()->count(); ++i)
        titles << screen->tabBar()->tabText(i);
    EXPECT_EQ(titles, QStringList({"Daily", "Weekly", "Monthly", "Detailed"}));
    EXPECT_EQ(textOf("netProfitCaption"), "NET PROFIT · 03/08/2026");

    screen->tabBar()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(textOf("netProfitCaption"), "NET PROFIT · WEEK OF 03/02/2026");
    EXPECT_EQ(screen->periodOf(1).start, at(2, 0));

    screen->tabBar()->setCurrentIndex(2);
    settle();
    EXPECT_EQ(textOf("netProfitCaption"), "NET PROFIT · MONTH OF MARCH 2026");

    screen->tabBar()->setCurrentIndex(3);
    settle();
    EXPECT_TRUE(driver().shows("detailedReportsScreen"));
    EXPECT_FALSE(driver().shows("netProfitCaption"));
    // Detailed covers a fixed span from 2000-01-01 to 2100-01-01, whatever date is selected.
    EXPECT_EQ(screen->periodOf(3).start, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

    // A picked date moves the three period tabs, never the Detailed one.
    const QDateTime december(QDate(2025, 12, 10), QTime(0, 0));
    // Figures are fixed for the new date before it is selected, so the reload finds them.
    fixAllFigures(december, {});
    screen->setSelectedDate(december);
    // December's period ends on the first of the next month, which crosses the year: 2026-01-01.
    EXPECT_EQ(screen->periodOf(2).end, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(screen->periodOf(3).end, QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
    screen->tabBar()->setCurrentIndex(2);
    // Waits, because the new month's caption may arrive after the tab switch.
    ASSERT_TRUE(waitUntil([&] { return textOf("netProfitCaption") == "NET PROFIT · MONTH OF DECEMBER 2025"; }));
}

TEST_F(ReportScreenTabsTest, ThePickerOffersTwentyTwentyToTodayAndACancelKeepsTheDate)
{
    signInWith(QStringLiteral("owner"));
    // The clock puts today at 4 March 2026, which becomes the calendar's maximum date.
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    const QDateTime february(QDate(2026, 2, 10), QTime(0, 0));
    // February's figures are fixed beforehand so the date picked later has data to show.
    fixAllFigures(february, {});
    ReportScreen *screen = showReports();

    ASSERT_TRUE(driver().click("selectDateButton"));
    auto *calendar = driver().inDialog<QCalendarWidget>("datePickerCalendar");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 4));
    ASSERT_TRUE(driver().click("pickerCancel"));
    // Cancel leaves the selected date at the clock's time.
    EXPECT_EQ(screen->selectedDate(), at(4, 18));

    ASSERT_TRUE(driver().click("selectDateButton"));
    calendar = driver().inDialog<QCalendarWidget>("datePickerCalendar");
    ASSERT_TRUE(calendar);
    calendar->setSelectedDate(february.date());
    ASSERT_TRUE(driver().click("pickerOk"));
    ASSERT_TRUE(waitUntil([&] { return textOf("netProfitCaption") == "NET PROFIT · 02/10/2026"; }));
    EXPECT_EQ(screen->selectedDate().date(), february.date());
}

// Amounts are in centavos: 30000 is ₱300.00.
TEST_F(ReportScreenTabsTest, BoxesAndBarsFollowTheFigures)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    DailyReportData data;
    data.grossSales = 30000;
    data.orderCount = 4;
    data.cashCollected = 10050;
    data.gcashCollected = 5000;
    data.mayaCollected = 2500;
    data.otherCollected = 1000;
    data.totalCollected = 18550;
    data.totalExpenses = 45000;
    // Net profit is given, not worked out, and it is negative; the text shows the minus sign after
    // the peso sign.
    data.netProfit = -15000;
    data.receivables = 12000;
    data.pendingCount = 1;
    data.completedCount = 2;
    data.cancelledCount = 1;
    fixAllFigures(at(4, 18), data);
    showReports();

    // Worked from the data: cash 10050 of 30000 sales is 33.5%, shown as 34%. The average is 30000
    // / 4 orders = 7500, shown as ₱75.00. Receivables of 12000 give ₱120.00 still to collect.
    const struct {
        const char *name;
        const char *text;
    } texts[] = {
        {"netProfitAmount", "₱-150.00"},
        {"netProfitLine", "₱300.00 sales − ₱450.00 expenses"},
        {"grossSalesValue", "₱300.00"},
        {"grossSalesNote", "4 orders"},
        {"cashCollectedNote", "34% of sales"},
        {"receivablesNote", "still to collect"},
        {"ordersValue", "4"},
        {"avgOrderValue", "₱75.00"},
        {"collectedText", "Collected ₱185.50"},
        {"collectedOfText", "of ₱300.00"},
        {"collectionNote", "₱120.00 still to collect"},
        {"pendingCount", "1"},
        {"completedCount", "2"},
        {"totalCollectedRow", "₱185.50"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(textOf(QString::fromLatin1(t.name)), QString::fromUtf8(t.text)) << t.name;
    // Receivables still owed turn the value red; the no-sales test shows green when nothing is
    // owed.
    EXPECT_EQ(toneOf("receivablesValue"), "red");
    // 0.61833… is 18550 collected over 30000 sales.
    EXPECT_DOUBLE_EQ(fractionOf("collectionBar"), 0.6183333333333333);
    // The count bars read 2/2 and 1/2, that is, the completed and pending counts over the largest
    // count, 2.
    EXPECT_DOUBLE_EQ(fractionOf("completedBar"), 1.0);
    EXPECT_DOUBLE_EQ(fractionOf("pendingBar"), 0.5);
}

// With zero sales nothing is owed. The collection bar is full instead of 0/0, the percentage and
// the average read zero, and the trend footer says there were no sales.
TEST_F(ReportScreenTabsTest, NoSalesFillTheCollectionBarAndAverageNothing)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    showReports();

    EXPECT_DOUBLE_EQ(fractionOf("collectionBar"), 1.0);
    EXPECT_EQ(textOf("collectedText"), "Collected ₱0.00");
    EXPECT_EQ(textOf("collectedOfText"), "of ₱0.00");
    EXPECT_EQ(textOf("collectionNote"), "Everything collected ✓");
    EXPECT_EQ(textOf("cashCollectedNote"), "0% of sales");
    EXPECT_EQ(textOf("avgOrderValue"), "₱0.00");
    EXPECT_EQ(textOf("receivablesNote"), "all settled");
    EXPECT_EQ(toneOf("receivablesValue"), "green");
    EXPECT_DOUBLE_EQ(fractionOf("pendingBar"), 0.0);
    EXPECT_EQ(textOf("trendFooter"), "No sales in range");
}

TEST_F(ReportScreenTabsTest, DrawerCountsOpenShiftsOpeningAndOnlyCashExpenses)
{
    // Two branches with the first one active. Rows on the other branch, on another day, voided or
    // paid by a non-cash method must stay out of the drawer figures.
    signInWith(QStringLiteral("owner"), 2);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    ScopedClock clock(at(4, 18));
    DailyReportData data;
    data.cashCollected = 20000;
    fixAllFigures(at(4, 18), data);
    addCountedShift(at(4, 7), 100000, at(4, 12), 125000);
    addCountedShift(at(4, 13), 50000, std::nullopt, 99900); // still open: its count is not in yet
    addCountedShift(at(3, 13), 70000, at(3, 20), 70000);    // the day before
    addExpense(5000, enumName(PaymentMethod::cash), at(4, 9), QStringLiteral("Detergent"));
    addExpense(3000, enumName(PaymentMethod::gcash), at(4, 10), QStringLiteral("Water refill"));
    addExpense(1000, enumName(PaymentMethod::cash), at(4, 11), QString());
    addExpense(9000, enumName(PaymentMethod::cash), at(4, 11), QStringLiteral("Voided"), {}, true);
    // This row belongs to the second branch, so the first branch's drawer leaves it out.
    addExpense(7000, enumName(PaymentMethod::cash), at(4, 11), QStringLiteral("Other branch"), branchIds[1]);
    showReports();
    ASSERT_TRUE(waitUntil([&] { return driver().shows("drawerDifference"); }));

    // Opening adds the day's two shifts: 100000 + 50000 = ₱1,500.00. The 70000 shift of the day
    // before is left out.
    EXPECT_EQ(rowsNamed("drawerOpening"), QStringList({"Opening Cash: ₱1,500.00"}));
    EXPECT_EQ(textOf("drawerCollected"), "₱200.00");
    EXPECT_EQ(textOf("drawerExpenses"), "₱60.00") << "GCash is not taken from the drawer";
    // Expected is opening plus cash collected, less cash expenses: 150000 + 20000 − 6000 = 164000,
    // shown as ₱1,640.00.
    EXPECT_EQ(textOf("drawerExpected"), "₱1,640.00");
    // Actual takes only the closed shift's count, 125000; the open shift's 99900 is left out.
    EXPECT_EQ(textOf("drawerActual"), "₱1,250.00");
    // The difference is 164000 − 125000 = 39000, shown without a sign. A nonzero difference takes
    // the red accent, and zero turns green below.
    EXPECT_EQ(textOf("drawerDifference"), "₱390.00");
    EXPECT_EQ(toneOf("drawerDifference"), "redAccent");
    // The voided 9000 and the other branch's 7000 are absent, the non-cash 3000 is still listed,
    // and the empty description shows as "Expense".
    EXPECT_EQ(expenseRows(),
              QStringList({"Detergent: ₱50.00", "Water refill: ₱30.00", "Expense: ₱10.00"}));
    EXPECT_EQ(textOf("expensesNote"), "3 entries");

    // The drawer follows a shift closed while the page is shown, in the
    // rows it has.
    QWidget *difference = driver().find("drawerDifference");
    // A closed shift with no opening cash and a count of 39000 raises actual to 164000. That
    // matches expected, so the difference drops to ₱0.00.
    addCountedShift(at(4, 15), 0, at(4, 17), 39000);
    ASSERT_TRUE(waitUntil([&] { return textOf("drawerDifference") == "₱0.00"; }));
    EXPECT_EQ(toneOf("drawerDifference"), "green");
    // The pointer is the same, so the drawer updates its rows in place and is not rebuilt.
    EXPECT_EQ(driver().find("drawerDifference"), difference);
}

// A month of expenses: every row in the order read, a long description
// wrapped whole, all of them reached through the page's own scroll.
TEST_F(ReportScreenTabsTest, ExpenseListHoldsEveryRowWholeInThePageScroll)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    const QString longText = QStringLiteral("Meralco bill for February, the main branch, the back room and the "
                                            "dryer annex, paid at the counter after the second notice came");
    QStringList expected;
    // Adds 150 cash expenses a minute apart, with amounts of 1000 + i and the long text on row 75.
    // The expected order is therefore the order of their times.
    for (int i = 0; i < 150; ++i) {
        const QString text = i == 75 ? longText : QStringLiteral("Receipt %1").arg(i);
        addExpense(1000 + i, enumName(PaymentMethod::cash), at(4, 8).addSecs(i * 60), text);
        expected << text + QStringLiteral(": ") + MoneyUtils::format(1000 + i);
    }
    // At 360 px wide the long description cannot fit on one line.
    showReports(360);
    ASSERT_TRUE(waitUntil([&] { return expenseRows().size() == 150; }));
    EXPECT_EQ(expenseRows(), expected);
    EXPECT_EQ(textOf("expensesNote"), "150 entries");
    EXPECT_FALSE(driver().shows("noExpenses"));

    auto *list = driver().find<PaintedRows>("expenseList");
    ASSERT_TRUE(list);
    settle();
    // labelLines counts wrapped lines: the long row wraps, its neighbour stays on one line, and
    // the long row is taller.
    EXPECT_GT(list->labelLines(75), 1);
    EXPECT_EQ(list->labelLines(74), 1);
    EXPECT_GT(list->rowRect(75).height(), list->rowRect(74).height());
    // No box of its own: the list is as tall as its rows, in the page.
    EXPECT_EQ(list->height(), list->heightForWidth(list->width()));
    // QRect::bottom is inclusive, so the last row ending at height − 1 means the rows fill the
    // list exactly.
    EXPECT_EQ(list->rowRect(149).bottom(), list->height() - 1);
    QAbstractScrollArea *scroll = nullptr;
    // Walks up to the nearest scroll area, which must be the page's reportContent.
    for (QWidget *w = list->parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QAbstractScrollArea *>(w);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->objectName(), "reportContent");
    // Scrolled to the end, the 150th row lies wholly inside the viewport.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    const QRect last(list->mapTo(scroll->viewport(), list->rowRect(149).topLeft()), list->rowRect(149).size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(last)) << last.y() << " " << scroll->viewport()->height();

    // A new expense joins the same list.
    addExpense(99900, enumName(PaymentMethod::gcash), at(4, 17), QStringLiteral("Late delivery fuel"));
    ASSERT_TRUE(waitUntil([&] { return expenseRows().size() == 151; }));
    EXPECT_EQ(expenseRows().back(), "Late delivery fuel: ₱999.00");
    // The pointer is the same, so the new row joins the existing list.
    EXPECT_EQ(driver().find<PaintedRows>("expenseList"), list);
}

TEST_F(ReportScreenTabsTest, APeriodWithoutExpensesSaysSo)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    // Dated the day before, outside the Daily period, so the day has no expenses.
    addExpense(5000, enumName(PaymentMethod::cash), at(3, 9), QStringLiteral("The day before"));
    showReports();
    ASSERT_TRUE(waitUntil([&] { return driver().shows("noExpenses"); }));
    // The placeholder is a row with a dash for its value, in the hint tone.
    EXPECT_EQ(rowsNamed("noExpenses"), QStringList({"No expenses recorded: -"}));
    EXPECT_EQ(toneOf("noExpenses"), "hint");
    EXPECT_FALSE(driver().shows("expenseList"));
    EXPECT_EQ(textOf("expensesNote"), "0 entries");
}

// The ₱400.00 for two orders below means each order carries ₱200.00 here.
TEST_F(ReportScreenTabsTest, ChartsCountEveryOrderOfThePeriodCancelledIncluded)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    // Within the day: a cancelled walk-in at 14:05, a pickup at 9:00 and a delivery at 14:50. The
    // deleted order and the next day's order are out, which leaves 3.
    addOrder({.status = QStringLiteral("cancelled"), .orderType = QStringLiteral("walkin"), .createdAt = at(4, 14, 5)});
    addOrder({.orderType = QStringLiteral("pickup"), .createdAt = at(4, 9)});
    addOrder({.orderType = QStringLiteral("delivery"), .createdAt = at(4, 14, 50)});
    addOrder({.orderType = QStringLiteral("delivery"), .createdAt = at(4, 10), .deleted = true});
    addOrder({.orderType = QStringLiteral("walkin"), .createdAt = at(5, 0)}); // the next day
    showReports();
    ASSERT_TRUE(waitUntil([&] { return textOf("trendOrders") == "3 orders"; }));

    EXPECT_EQ(textOf("trendCaption"), "SALES TREND · HOURLY");
    EXPECT_EQ(textOf("trendFooter"), "Best: 14:00 · ₱400.00");
    // Walk-ins count with pickups: the walk-in and the pickup make 2 orders worth ₱400.00, and the
    // delivery makes 1.
    EXPECT_EQ(textOf("pickupCount"), "2");
    EXPECT_EQ(textOf("pickupAmount"), "₱400.00");
    EXPECT_EQ(textOf("deliveryCount"), "1");
    auto *chart = driver().find<TrendChart>("salesTrendChart");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->best(), 14);
    const std::vector<QRectF> bars = chart->barRects();
    ASSERT_EQ(bars.size(), 24u);
    // Bar heights scale to the best hour: 120 for two orders, 60 for one, and an empty hour still
    // draws a 2 px stub.
    EXPECT_DOUBLE_EQ(bars[14].height(), 120);
    EXPECT_DOUBLE_EQ(bars[9].height(), 60);
    EXPECT_DOUBLE_EQ(bars[3].height(), 2);

    // On the Weekly tab the next day's order joins, giving 4 orders. Day 3 is Wednesday 4 March,
    // whose three orders make ₱600.00.
    find<QTabBar>("reportTabs")->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return textOf("trendCaption") == "SALES TREND · DAILY"; }));
    ASSERT_TRUE(waitUntil([&] { return textOf("trendOrders") == "4 orders"; }));
    EXPECT_EQ(textOf("trendFooter"), "Best: Day 3 · ₱600.00");
}

TEST_F(ReportScreenTabsTest, PaintedBarsFollowAThemeChange)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    showReports();
    auto *bar = driver().find<FillBar>("collectionBar");
    auto *chart = driver().find<TrendChart>("salesTrendChart");
    ASSERT_TRUE(bar && chart);
    const QColor lightTrack = bar->trackColor();
    const QColor lightLabels = chart->labelColor();
    // In light the fill is teal; the track and label colours are kept so the dark theme can be
    // compared against them.
    EXPECT_EQ(bar->fillColor(), QColor::fromRgba(colors::teal));

    Theme::apply(true);
    settle();
    EXPECT_NE(bar->trackColor(), lightTrack);
    // After the switch to dark, the labels take the dark palette's hint colour.
    EXPECT_EQ(chart->labelColor(), Theme::colors(true).hint);
    EXPECT_NE(chart->labelColor(), lightLabels);
    Theme::apply(false);
}

TEST_F(ReportScreenTabsTest, FiguresThatFailShowTheError)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    // Replaces only the Daily provider for this day's period, with a future that throws. The
    // co_return after the throw is what makes the inner lambda a coroutine.
    container->overrideWith(dailyReportProvider(reports::periodOf(ReportTab::daily, at(4, 18))),
                            state::FutureProvider<DailyReportData>("failingFigures", [](state::Ref) {
                                return []() -> QCoro::Task<DailyReportData> {
                                    throw std::runtime_error("database is locked");
                                    co_return DailyReportData{};
                                }();
                            }));
    showReports();
    ASSERT_TRUE(waitUntil([&] { return driver().shows("reportError"); }));
    // The exception's message follows "Error: ".
    EXPECT_EQ(textOf("reportError"), "Error: database is locked");
}

TEST_F(ReportScreenTabsTest, AFailedExportSaysWhyAndFreesTheButton)
{
    signInWith(QStringLiteral("owner"));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    ReportScreen *screen = showReports();
    // This container has no way to share files.
    ASSERT_TRUE(driver().click("exportButton"));
    ASSERT_TRUE(driver().waitForSnack("Export failed: Sharing is not available."));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // After the failure the export state clears: no longer exporting, button enabled, spinner
    // hidden.
    EXPECT_FALSE(screen->isExporting());
    EXPECT_TRUE(driver().find<QToolButton>("exportButton")->isEnabled());
    EXPECT_FALSE(driver().shows("exportSpinner"));
}

TEST_F(ReportScreenTabsTest, AnExportSharesTheShownTabsPeriodAndHoldsTheButtonMeanwhile)
{
    signInWith(QStringLiteral("owner"));
    // Shares into the data folder, so the exported CSV can be checked on disk.
    useFileShare(*container, std::make_shared<FolderShare>(qv::dataDir()));
    ScopedClock clock(at(4, 18));
    fixAllFigures(at(4, 18), {});
    // Weekly names the file and the message after its period start, 2 March 2026; Detailed names
    // them after its fixed start, 1 January 2000.
    const struct {
        int tab;
        const char *file;
        const char *text;
    } cases[] = {
        {1, "Quorvane_Report_20260302.csv", "Here is the report for 03/02/2026."},
        {3, "Quorvane_Report_20000101.csv", "Here is the report for 01/01/2000."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case opens a fresh screen, so every export starts idle.
        ReportScreen *screen = showReports();
        screen->tabBar()->setCurrentIndex(c.tab);
        settle();
        ASSERT_TRUE(driver().click("exportButton"));
        ASSERT_TRUE(waitUntil([&] { return driver().inDialog("shareText") != nullptr; }));
        EXPECT_EQ(ScreenDriver::textOf(driver().inDialog("shareText")), QString::fromUtf8(c.text));
        EXPECT_TRUE(QFile::exists(QDir(qv::dataDir()).filePath(QString::fromLatin1(c.file))));
        // While the share dialog is open the export is still running: the button is disabled and
        // the spinner shown.
        EXPECT_TRUE(screen->isExporting());
        EXPECT_FALSE(screen->findChild<QToolButton *>("exportButton")->isEnabled());
        EXPECT_TRUE(screen->findChild<QWidget *>("exportSpinner")->isVisible());

        // Closing the share dialog ends the export and enables the button again; a successful
        // export leaves no snack.
        ASSERT_TRUE(driver().click("shareClose"));
        ASSERT_TRUE(waitUntil([&] { return !screen->isExporting(); }));
        EXPECT_TRUE(screen->findChild<QToolButton *>("exportButton")->isEnabled());
        EXPECT_FALSE(screen->findChild<QWidget *>("exportSpinner")->isVisible());
        EXPECT_EQ(snack(), "");
    }
}

TEST_F(ReportScreenTabsTest, TheFiguresFollowTheActiveBranchWithNoRefreshByHand)
{
    signInWith(QStringLiteral("owner"), 2); // two branches: none active yet
    ScopedClock clock(at(4, 18));
    // One cash expense per branch and no sales, so net profit is the expenses with a minus sign.
    addExpense(5000, enumName(PaymentMethod::cash), at(4, 9), QStringLiteral("Detergent"), branchIds[0]);
    addExpense(7000, enumName(PaymentMethod::cash), at(4, 10), QStringLiteral("Water"), branchIds[1]);
    const auto shows = [&](const char *amount) {
        return waitUntil([&] { return textOf("netProfitAmount") == QString::fromUtf8(amount); });
    };

    ReportScreen *screen = showReports();
    // With no branch active both branches count: −(5000 + 7000) = ₱-120.00.
    EXPECT_TRUE(shows("₱-120.00")) << "the whole business while no branch is active: " << textOf("netProfitAmount").toStdString();

    // Changing the branch reloads the shown figures with no refresh call.
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    EXPECT_TRUE(shows("₱-50.00")) << textOf("netProfitAmount").toStdString();
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[1]);
    EXPECT_TRUE(shows("₱-70.00")) << textOf("netProfitAmount").toStdString();
    // The Monthly tab, first loaded after the change, also shows the second branch.
    screen->tabBar()->setCurrentIndex(2);
    EXPECT_TRUE(shows("₱-70.00")) << "a period first shown after the change: " << textOf("netProfitAmount").toStdString();

    showReports();
    // A reopened screen shows the active branch's figures, not the ones shown before.
    EXPECT_TRUE(shows("₱-70.00")) << "opened again: " << textOf("netProfitAmount").toStdString();
    addExpense(1000, enumName(PaymentMethod::cash), at(4, 11), QStringLiteral("Soap"), branchIds[1]);
    // A new expense on the active branch shows without a refresh: −(7000 + 1000) = ₱-80.00.
    EXPECT_TRUE(shows("₱-80.00")) << textOf("netProfitAmount").toStdString();
}

} // namespace
