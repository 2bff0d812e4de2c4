#pragma once

#include "core/database/tables/expenses.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shifts.h"
#include "core/state/container.h"
#include "providers/report_provider.h"
#include "screens/reports/report_figures.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace qv::ui {

// The summary of one period tab (Daily, Weekly or Monthly): the period's
// figures in cards, the sales trend and pickup-versus-delivery over the
// period's orders, and, while the tab is shown, the cash drawer and the
// expense list following the shifts and expenses live.
class ReportSummaryView : public QWidget {
public:
    ReportSummaryView(state::ProviderContainer &container, reports::ReportTab tab, QWidget *parent = nullptr);
    ~ReportSummaryView() override;

    // Follows the figures of `period`; the label heads the net profit card.
    void setPeriod(const ReportPeriod &period, const QString &label);
    const ReportPeriod &period() const { return _period; }
    // The shown tab follows its shifts and expenses; a hidden one lets them go.
    void setActive(bool active);

    struct Cards;

private:
    void renderFigures();
    // Makes the next part of the column.
    void buildCards();
    void fillFigures();
    void fetchChart();
    void fillTrend();
    void fillPickup();
    void fillDrawer();
    void fillExpenses();
    void fillExpenseCount();

    state::ProviderContainer &_container;
    reports::ReportTab _tab;
    ReportPeriod _period;
    QString _label;
    bool _active = false;
    quint64 _chartRequest = 0;

    std::optional<DailyReportData> _figures;
    std::vector<db::Order> _chart;
    std::optional<std::vector<db::Shift>> _shifts;
    std::optional<std::vector<db::Expense>> _expenses;

    QStackedWidget *_stack = nullptr;
    QWidget *_loading = nullptr;
    QLabel *_error = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_column = nullptr;
    std::unique_ptr<Cards> _cards;

    state::Subscription _figureSubscription;
    state::Subscription _shiftSubscription;
    state::Subscription _expenseSubscription;
};

} // namespace qv::ui
