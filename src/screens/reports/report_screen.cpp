/*
 * Hosts the Reports page: an app bar with date and CSV export actions, a tab bar, and a page stack
 * whose first three pages are summary views for Daily, Weekly and Monthly and whose fourth holds
 * the Detailed screen, made on its first visit. The picked date drives the summaries' periods
 * through refreshPeriods, and only the shown summary is set active. An export takes the current
 * tab's period, writes a CSV, opens the share dialog and reports failures in a snack bar, while
 * the export button shows a spinner.
 */
#include "screens/reports/report_screen.h"

#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_text.h"
#include "providers/report_export.h"
#include "screens/common/share_file.h"
#include "screens/reports/detailed_reports_screen.h"
#include "screens/reports/report_summary.h"
#include "widgets/app_bar.h"
#include "widgets/date_time_pickers.h"
#include "widgets/fonts.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qv::ui {

using reports::ReportTab;

namespace {

// Index of the Detailed tab and page; tab indexes are clamped to 0..kDetailedTab.
constexpr int kDetailedTab = 3;
// The earliest date the picker offers.
const QDate kFirstPickable(2020, 1, 1);

} // namespace

ReportScreen::ReportScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _selectedDate(Clock::now())
{
    setObjectName(QStringLiteral("reportScreen"));
    useScreenStyle(this, ScreenStyle::reports);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Reports"), asPage);
    QToolButton *dateButton = bar->addAction(QStringLiteral("calendar_today"), QStringLiteral("Select Date"),
                                             [this] { pickDate(); });
    dateButton->setObjectName(QStringLiteral("selectDateButton"));
    _exportButton = bar->addAction(QStringLiteral("file_download"), QStringLiteral("Export to CSV"),
                                   [this] { exportToCsv(); });
    _exportButton->setObjectName(QStringLiteral("exportButton"));
    // The spinner is a child of the export button, placed over it while an export runs and hidden
    // otherwise.
    _exportSpinner = new Spinner(_exportButton, 18, 2, Qt::white);
    _exportSpinner->setObjectName(QStringLiteral("exportSpinner"));
    _exportSpinner->hide();

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("reportTabStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabBar(strip);
    _tabs->setObjectName(QStringLiteral("reportTabs"));
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->setUsesScrollButtons(true);
    for (const char *title : {"Daily", "Weekly", "Monthly", "Detailed"})
        _tabs->addTab(QString::fromLatin1(title));
    stripLayout->addWidget(_tabs);
    layout->addWidget(strip);

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("reportPages"));
    layout->addWidget(_pages, 1);

    // Pages 0 to 2 hold the summaries in ReportTab order, so a tab index is both the page index
    // and the ReportTab value.
    for (int i = 0; i < 3; ++i) {
        _summaries[std::size_t(i)] = new ReportSummaryView(_container, ReportTab(i), _pages);
        _pages->addWidget(_summaries[std::size_t(i)]);
    }
    // The Detailed page starts as an empty slot; showTab fills it the first time that tab opens.
    _detailedSlot = new QWidget(_pages);
    _detailedSlot->setObjectName(QStringLiteral("detailedSlot"));
    auto *slotLayout = new QVBoxLayout(_detailedSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _pages->addWidget(_detailedSlot);
    // Periods are set before the tab signal is connected and before the first showTab, so the
    // Daily summary already has its period when it becomes active.
    refreshPeriods();
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    showTab(0);
}

ReportPeriod ReportScreen::periodOf(int index) const
{
    // An out-of-range index such as -1 is clamped: below 0 gives Daily, above 3 gives Detailed.
    return reports::periodOf(ReportTab(std::clamp(index, 0, kDetailedTab)), _selectedDate);
}

QString ReportScreen::periodLabel(int index) const
{
    return reports::periodLabel(ReportTab(std::clamp(index, 0, kDetailedTab)), _selectedDate);
}

void ReportScreen::setSelectedDate(const QDateTime &date)
{
    _selectedDate = date;
    refreshPeriods();
}

void ReportScreen::refreshPeriods()
{
    // Only the three summaries take the new period; the Detailed screen keeps the whole range it
    // was made with.
    for (int i = 0; i < 3; ++i)
        _summaries[std::size_t(i)]->setPeriod(periodOf(i), periodLabel(i));
}

void ReportScreen::showTab(int index)
{
    // An empty slot layout means the Detailed screen was never made; it is made once and then
    // kept.
    if (index == kDetailedTab && _detailedSlot->layout()->isEmpty()) {
        // The Detailed tab covers every date, whatever date is picked.
        const ReportPeriod whole = periodOf(kDetailedTab);
        auto *detailed = new DetailedReportsScreen(_container, whole.start, whole.end, _detailedSlot);
        _detailedSlot->layout()->addWidget(detailed);
    }
    for (int i = 0; i < 3; ++i)
        _summaries[std::size_t(i)]->setActive(i == index);
    _pages->setCurrentIndex(std::clamp(index, 0, kDetailedTab));
}

QCoro::Task<> ReportScreen::pickDate()
{
    // The dialog is awaited; if the screen is destroyed meanwhile the guard turns null and nothing
    // is touched.
    QPointer<ReportScreen> self(this);
    const QDate today = Clock::now().date();
    // A date outside 2020-01-01..today opens the picker at the nearer end.
    const QDate initial = std::clamp(_selectedDate.date(), kFirstPickable, today);
    auto picking = ui::pickDate(this, kFirstPickable, today, initial);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // The picked day is kept at midnight.
    setSelectedDate(QDateTime(*picked, QTime(0, 0)));
}

void ReportScreen::setExporting(bool exporting)
{
    _isExporting = exporting;
    _exportButton->setEnabled(!exporting);
    // The icon is cleared while exporting, so the spinner shows alone on the button.
    _exportButton->setIcon(exporting ? QIcon() : materialIcon(QStringLiteral("file_download"), Qt::white, 24));
    const QSize size = _exportSpinner->sizeHint();
    // Centred from the button's current size each time, as the button may have been resized since
    // the last export.
    _exportSpinner->move((_exportButton->width() - size.width()) / 2, (_exportButton->height() - size.height()) / 2);
    _exportSpinner->setVisible(exporting);
}

QCoro::Task<> ReportScreen::exportToCsv()
{
    // A second click while an export runs does nothing.
    if (_isExporting)
        co_return;
    QPointer<ReportScreen> self(this);
    // After the awaits the container is reached through this copied pointer rather than through
    // the member reference of a screen that may be gone.
    state::ProviderContainer *container = &_container;
    // The period is taken now: a later change of tab or date leaves it.
    const ReportPeriod period = periodOf(_tabs->currentIndex());
    setExporting(true);
    try {
        auto writing = writeReportCsv(*container, period);
        const QString path = co_await std::move(writing);
        if (!self)
            co_return;
        // The share text names the period start, not the selected date.
        const QString text = QStringLiteral("Here is the report for ") + DateUtils::formatShort(period.start)
            + QStringLiteral(".");
        auto sharing = shareFile(this, *container, requireFileShare(*container), path, text);
        co_await std::move(sharing);
    } catch (...) {
        // An exception from writing or sharing ends up here; its message is shown only if the
        // screen still exists.
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Export failed: ") + reason);
    }
    // The button is reset after success or failure, and skipped when the screen is gone.
    if (self)
        setExporting(false);
}

} // namespace qv::ui
