#pragma once

#include "core/state/container.h"
#include "providers/report_provider.h"
#include "screens/reports/report_figures.h"

#include <QDateTime>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <array>

class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qv::ui {

class ReportSummaryView;
class Spinner;

// "Reports": the figures of the day, the week (from Monday) and the month of
// a chosen date, each with its charts and cash drawer, and the detailed
// table; the current tab's period exports to CSV and goes to the share
// dialog.
class ReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return _tabs; }
    QDateTime selectedDate() const { return _selectedDate; }
    void setSelectedDate(const QDateTime &date);
    // The period of tab `index` (0 Daily, 1 Weekly, 2 Monthly, 3 Detailed) and
    // its label.
    ReportPeriod periodOf(int index) const;
    QString periodLabel(int index) const;

    // The date picker: 2020-01-01 to today; a cancel changes nothing.
    QCoro::Task<> pickDate();
    // Writes the current tab's period to CSV and shares it; a failure shows
    // "Export failed: …" in red.
    QCoro::Task<> exportToCsv();

    // For tests.
    bool isExporting() const { return _isExporting; }

private:
    void showTab(int index);
    void refreshPeriods();
    void setExporting(bool exporting);

    state::ProviderContainer &_container;
    QDateTime _selectedDate;
    bool _isExporting = false;

    QTabBar *_tabs = nullptr;
    QStackedWidget *_pages = nullptr;
    std::array<ReportSummaryView *, 3> _summaries{};
    QWidget *_detailedSlot = nullptr;
    QToolButton *_exportButton = nullptr;
    Spinner *_exportSpinner = nullptr;
};

} // namespace qv::ui
