#include "screens/reports/report_summary.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/report_cards_provider.h"
#include "screens/reports/report_charts.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/page_scroll.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace qv::ui {

using reports::ReportTab;

namespace {

constexpr int kColumnWidth = 900;
constexpr int kCollectionBarHeight = 12;
constexpr int kMixBarHeight = 8;
constexpr int kMixLabelWidth = 84;
constexpr int kKpiMaxHeight = 124;

// A value's colour beside the text tones: the reports style rules colour
// labels by their "reportTone".
void setReportTone(QWidget *label, const char *tone)
{
    label->setProperty("reportTone", QString::fromLatin1(tone));
}

QFrame *newCard(QWidget *parent, const QString &name, int spacing = space::medium)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("reportCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    layout->setSpacing(spacing);
    return card;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = textLabel(text.toUpper(), TextRole::overline, TextTone::hint, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = textLabel(text.toUpper(), TextRole::overline, TextTone::muted, parent);
    label->setObjectName(QStringLiteral("reportSectionTitle"));
    label->setContentsMargins(space::tiny, space::small, 0, 0);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("reportDivider"));
    line->setFixedHeight(1);
    return line;
}

// The label on the left, the value on the right: 14 semi-bold, or 16 bold.
QWidget *rowItem(const QString &label, const QString &value, QWidget *parent, const QString &valueName = {},
                 bool bold = false, const char *tone = "")
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("reportRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space::small, 0, space::small);
    layout->setSpacing(space::medium);
    // Wrapped, so a long expense description is read whole.
    auto *name = textLabel(label, TextRole::body, row);
    name->setWordWrap(true);
    layout->addWidget(name, 1);
    auto *shown = textLabel(value, bold ? TextRole::subtitle : TextRole::label, row);
    if (!valueName.isEmpty())
        shown->setObjectName(valueName);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReportTone(shown, tone);
    layout->addWidget(shown);
    return row;
}

void addRows(QVBoxLayout *box, const std::vector<QWidget *> &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            box->addWidget(divider(rows[i]->parentWidget()));
        box->addWidget(rows[i]);
    }
}

// One box of the KPI grid.
class KpiBox : public QFrame {
public:
    KpiBox(const QString &key, const QString &title, const QString &value, const QString &note, const char *tone,
           QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("kpiBox"));
        setProperty("kpi", key);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        layout->setSpacing(space::tiny);
        auto *head = new ElidedLabel(title.toUpper(), this);
        head->setFont(textFont(TextRole::overline));
        setTextTone(head, TextTone::hint);
        layout->addWidget(head);
        layout->addStretch(1);
        _value = textLabel(value, TextRole::heading, this);
        _value->setObjectName(key + QStringLiteral("Value"));
        setReportTone(_value, tone);
        layout->addWidget(_value);
        _note = new ElidedLabel(note, this);
        _note->setObjectName(key + QStringLiteral("Note"));
        _note->setFont(textFont(TextRole::small));
        setTextTone(_note, TextTone::hint);
        layout->addWidget(_note);
    }

    QLabel *note() const { return _note; }

    // A month's takings in a narrow box: the figure gets smaller rather than
    // cut or elided.
    void fitValue(int boxWidth)
    {
        const int room = boxWidth - 2 * space::medium;
        QFont font = textFont(TextRole::heading);
        while (font.pixelSize() > fontSize::small
               && QFontMetrics(font).horizontalAdvance(_value->text()) > room)
            font.setPixelSize(font.pixelSize() - 1);
        if (font != _value->font())
            _value->setFont(font);
    }

private:
    QLabel *_value;
    QLabel *_note;
};

// Six boxes in two columns, 12 apart, each 1.5 times as wide as high; on a
// wide page they stop growing in height so the grid does not fill a screen.
class KpiGrid : public QWidget {
public:
    explicit KpiGrid(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("kpiGrid"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void add(KpiBox *box)
    {
        box->setParent(this);
        _boxes.push_back(box);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (_boxes.empty())
            return;
        const int boxWidth = std::max(1, (width() - space::medium) / 2);
        int boxHeight = std::min(qRound(boxWidth / 1.5), kKpiMaxHeight);
        for (KpiBox *box : _boxes) {
            box->fitValue(boxWidth);
            boxHeight = std::max(boxHeight, box->minimumSizeHint().height());
        }
        const int rows = int(_boxes.size() + 1) / 2;
        for (std::size_t i = 0; i < _boxes.size(); ++i) {
            const int row = int(i) / 2;
            const int column = int(i) % 2;
            _boxes[i]->setGeometry(column * (boxWidth + space::medium), row * (boxHeight + space::medium), boxWidth,
                                   boxHeight);
        }
        const int height = rows * boxHeight + (rows - 1) * space::medium;
        if (minimumHeight() != height)
            setFixedHeight(height);
    }

    std::vector<KpiBox *> _boxes;
};

QWidget *netProfitCard(const DailyReportData &data, const QString &label, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("netProfitCard"), space::tiny);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->setContentsMargins(space::large, space::large, space::large, space::large);
    auto *head = textLabel(QStringLiteral("NET PROFIT · ") + label.toUpper(), TextRole::overline, card);
    head->setObjectName(QStringLiteral("netProfitCaption"));
    head->setWordWrap(true);
    layout->addWidget(head);
    auto *amount = textLabel(MoneyUtils::format(data.netProfit), TextRole::moneyLarge, card);
    amount->setObjectName(QStringLiteral("netProfitAmount"));
    layout->addWidget(amount);
    auto *line = textLabel(MoneyUtils::format(data.grossSales) + QStringLiteral(" sales − ")
                               + MoneyUtils::format(data.totalExpenses) + QStringLiteral(" expenses"),
                           TextRole::small, card);
    line->setObjectName(QStringLiteral("netProfitLine"));
    line->setWordWrap(true);
    layout->addWidget(line);
    return card;
}

QWidget *collectionCard(const DailyReportData &data, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("collectionCard"), space::small);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(caption(QStringLiteral("Collection Rate"), card));
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(space::small);
    auto *collected = textLabel(QStringLiteral("Collected ") + MoneyUtils::format(data.totalCollected),
                                TextRole::bodyStrong, card);
    collected->setObjectName(QStringLiteral("collectedText"));
    collected->setWordWrap(true);
    amounts->addWidget(collected, 1);
    auto *of = textLabel(QStringLiteral("of ") + MoneyUtils::format(data.grossSales), TextRole::small, TextTone::hint,
                         card);
    of->setObjectName(QStringLiteral("collectedOfText"));
    amounts->addWidget(of);
    layout->addLayout(amounts);
    auto *bar = new FillBar(reports::collectionRate(data.totalCollected, data.grossSales) / 100.0,
                            kCollectionBarHeight, card);
    bar->setObjectName(QStringLiteral("collectionBar"));
    layout->addWidget(bar);
    const bool settled = data.receivables < 1;
    auto *note = textLabel(settled ? QStringLiteral("Everything collected ✓")
                                   : MoneyUtils::format(data.receivables) + QStringLiteral(" still to collect"),
                           TextRole::small, settled ? TextTone::success : TextTone::danger, card);
    note->setObjectName(QStringLiteral("collectionNote"));
    layout->addWidget(note);
    return card;
}

QWidget *statusMixCard(const DailyReportData &data, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("statusMixCard"), space::small);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(caption(QStringLiteral("Order Status Mix"), card));
    struct Mix {
        const char *key;
        const char *label;
        qint64 count;
    };
    const Mix mixes[] = {{"pending", "Pending", data.pendingCount},
                         {"completed", "Completed", data.completedCount},
                         {"cancelled", "Cancelled", data.cancelledCount}};
    const std::vector<double> fractions =
        reports::mixFractions({data.pendingCount, data.completedCount, data.cancelledCount});
    for (std::size_t i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(space::medium);
        auto *label = textLabel(QString::fromLatin1(mixes[i].label), TextRole::body, card);
        label->setFixedWidth(kMixLabelWidth);
        row->addWidget(label);
        auto *bar = new FillBar(fractions[i], kMixBarHeight, card);
        bar->setObjectName(QString::fromLatin1(mixes[i].key) + QStringLiteral("Bar"));
        bar->setProperty("mix", QString::fromLatin1(mixes[i].key));
        row->addWidget(bar, 1, Qt::AlignVCenter);
        auto *count = textLabel(QString::number(mixes[i].count), TextRole::label, card);
        count->setObjectName(QString::fromLatin1(mixes[i].key) + QStringLiteral("Count"));
        count->setMinimumWidth(28);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        layout->addLayout(row);
    }
    return card;
}

QWidget *paymentCard(const DailyReportData &data, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("paymentCard"), 0);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->setContentsMargins(space::regular, space::small, space::regular, space::small);
    addRows(layout, {
                        rowItem(QStringLiteral("Cash Collected"), MoneyUtils::format(data.cashCollected), card,
                                QStringLiteral("cashCollectedRow"), false, "green"),
                        rowItem(QStringLiteral("GCash Collected"), MoneyUtils::format(data.gcashCollected), card,
                                QStringLiteral("gcashCollectedRow"), false, "blue"),
                        rowItem(QStringLiteral("Maya Collected"), MoneyUtils::format(data.mayaCollected), card,
                                QStringLiteral("mayaCollectedRow"), false, "teal"),
                        rowItem(QStringLiteral("Other Collected"), MoneyUtils::format(data.otherCollected), card,
                                QStringLiteral("otherCollectedRow")),
                        rowItem(QStringLiteral("Total Collected"), MoneyUtils::format(data.totalCollected), card,
                                QStringLiteral("totalCollectedRow"), true),
                    });
    return card;
}

// A card whose body is filled again when its own data arrives.
QFrame *refillableCard(QWidget *parent, const QString &name, QVBoxLayout *&body, int spacing = space::small)
{
    auto *card = newCard(parent, name, spacing);
    body = static_cast<QVBoxLayout *>(card->layout());
    return card;
}

} // namespace

ReportSummaryView::ReportSummaryView(state::ProviderContainer &container, ReportTab tab, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _tab(tab)
{
    setObjectName(QStringLiteral("reportSummary%1").arg(int(tab)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    _loading = centredOnPage(new Spinner(), _stack);
    _stack->addWidget(_loading);
    _error = textLabel(QString(), TextRole::body, TextTone::danger);
    _error->setObjectName(QStringLiteral("reportError"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    _stack->addWidget(centredOnPage(_error, _stack));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("reportColumn"));
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(space::medium);
    _content = centredPageScroll(column, kColumnWidth, space::regular);
    _content->setParent(_stack);
    _content->setObjectName(QStringLiteral("reportContent"));
    _stack->addWidget(_content);
    _stack->setCurrentWidget(_loading);
}

ReportSummaryView::~ReportSummaryView()
{
    _figureSubscription.close();
    _shiftSubscription.close();
    _expenseSubscription.close();
}

void ReportSummaryView::setPeriod(const ReportPeriod &period, const QString &label)
{
    const bool samePeriod = _figureSubscription.active() && period == _period;
    _label = label;
    if (samePeriod)
        return;
    _period = period;
    _figures.reset();
    _chart.clear();
    _shifts.reset();
    _expenses.reset();
    ++_chartRequest;
    _figureSubscription = _container.listen(
        dailyReportProvider(_period), [this](const state::AsyncValue<DailyReportData> &) { renderFigures(); }, true);
    if (_active) {
        _active = false;
        setActive(true);
    }
}

void ReportSummaryView::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (!active) {
        _shiftSubscription.close();
        _expenseSubscription.close();
        return;
    }
    _shiftSubscription = _container.listen(
        reportShiftsProvider(_period),
        [this](const state::AsyncValue<std::vector<db::Shift>> &value) {
            if (value.hasValue() && !value.hasError())
                _shifts = value.value();
            else if (value.hasError())
                _shifts.reset();
            fillDrawer();
        },
        true);
    _expenseSubscription = _container.listen(
        reportExpensesProvider(_period),
        [this](const state::AsyncValue<std::vector<db::Expense>> &value) {
            if (value.hasValue() && !value.hasError())
                _expenses = value.value();
            else if (value.hasError())
                _expenses.reset();
            fillDrawer();
            fillExpenses();
            fillExpenseCount();
        },
        true);
}

void ReportSummaryView::renderFigures()
{
    const state::AsyncValue<DailyReportData> value = _container.read(dailyReportProvider(_period));
    if (value.hasError()) {
        _error->setText(QStringLiteral("Error: ") + value.errorMessage());
        _stack->setCurrentIndex(1);
        return;
    }
    if (!value.hasValue()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    _figures = value.value();
    const DailyReportData &data = *_figures;
    QWidget *column = _column->parentWidget();
    clearLayout(_column);

    _column->addWidget(netProfitCard(data, _label, column));

    auto *grid = new KpiGrid(column);
    const bool settled = data.receivables < 1;
    KpiBox *boxes[] = {
        new KpiBox(QStringLiteral("grossSales"), QStringLiteral("Gross Sales"), MoneyUtils::format(data.grossSales),
                   QString::number(data.orderCount) + QStringLiteral(" orders"), "", column),
        new KpiBox(QStringLiteral("cashCollected"), QStringLiteral("Cash Collected"),
                   MoneyUtils::format(data.cashCollected), reports::cashShareText(data.cashCollected, data.grossSales),
                   "green", column),
        new KpiBox(QStringLiteral("receivables"), QStringLiteral("Receivables"), MoneyUtils::format(data.receivables),
                   settled ? QStringLiteral("all settled") : QStringLiteral("still to collect"),
                   settled ? "green" : "red", column),
        new KpiBox(QStringLiteral("expenses"), QStringLiteral("Expenses"), MoneyUtils::format(data.totalExpenses),
                   QString(), "redAccent", column),
        new KpiBox(QStringLiteral("orders"), QStringLiteral("Orders"), QString::number(data.orderCount),
                   QStringLiteral("in range"), "", column),
        new KpiBox(QStringLiteral("avgOrder"), QStringLiteral("Avg / Order"),
                   MoneyUtils::format(reports::averagePerOrder(data.grossSales, data.orderCount)),
                   QStringLiteral("per transaction"), "", column),
    };
    for (KpiBox *box : boxes)
        grid->add(box);
    _expenseCount = boxes[3]->note();
    _column->addWidget(grid);

    _column->addWidget(refillableCard(column, QStringLiteral("salesTrendCard"), _trendBox));
    _column->addWidget(collectionCard(data, column));
    _column->addWidget(statusMixCard(data, column));
    _column->addWidget(refillableCard(column, QStringLiteral("pickupDeliveryCard"), _pickupBox));
    _column->addWidget(sectionTitle(QStringLiteral("Payment Methods Collected"), column));
    _column->addWidget(paymentCard(data, column));
    _column->addWidget(sectionTitle(QStringLiteral("Cash Drawer"), column));
    auto *drawer = refillableCard(column, QStringLiteral("cashDrawerCard"), _drawerBox, 0);
    _drawerBox->setContentsMargins(space::regular, space::small, space::regular, space::small);
    _column->addWidget(drawer);
    _column->addWidget(sectionTitle(QStringLiteral("Expenses Breakdown"), column));
    auto *expenses = refillableCard(column, QStringLiteral("expenseBreakdownCard"), _expenseBox, 0);
    _expenseBox->setContentsMargins(space::regular, space::small, space::regular, space::small);
    _column->addWidget(expenses);
    _column->addStretch(1);

    fillTrend();
    fillPickup();
    fillDrawer();
    fillExpenses();
    fillExpenseCount();
    _stack->setCurrentWidget(_content);
    fetchChart();
}

void ReportSummaryView::fetchChart()
{
    const quint64 request = ++_chartRequest;
    QPointer<ReportSummaryView> self(this);
    auto load = [](QPointer<ReportSummaryView> self, state::ProviderContainer *container, ReportPeriod period,
                   quint64 request) -> QCoro::Task<> {
        std::vector<db::Order> rows;
        try {
            auto reading = fetchOrdersForChart(*container, period);
            rows = co_await std::move(reading);
        } catch (...) {
            // A failed read draws the charts from no orders.
            rows.clear();
        }
        if (!self || self->_chartRequest != request)
            co_return;
        self->_chart = std::move(rows);
        self->fillTrend();
        self->fillPickup();
    };
    load(self, &_container, _period, request);
}

void ReportSummaryView::fillTrend()
{
    if (!_trendBox)
        return;
    QWidget *card = _trendBox->parentWidget();
    clearLayout(_trendBox);
    const QString kind = _tab == ReportTab::daily ? QStringLiteral("Hourly") : QStringLiteral("Daily");
    auto *head = caption(QStringLiteral("Sales Trend · ") + kind, card);
    head->setObjectName(QStringLiteral("trendCaption"));
    _trendBox->addWidget(head);
    std::vector<reports::TrendBucket> buckets = reports::trendBuckets(_tab, _period, _chart);
    const QString footerText = reports::trendFooter(_tab, buckets);
    auto *chart = new TrendChart(std::move(buckets), card);
    chart->setObjectName(QStringLiteral("salesTrendChart"));
    _trendBox->addWidget(chart);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(space::small);
    auto *best = new ElidedLabel(footerText, card);
    best->setObjectName(QStringLiteral("trendFooter"));
    best->setFont(textFont(TextRole::small));
    setTextTone(best, TextTone::hint);
    footer->addWidget(best, 1);
    auto *count = textLabel(QString::number(_chart.size()) + QStringLiteral(" orders"), TextRole::small,
                            TextTone::hint, card);
    count->setObjectName(QStringLiteral("trendOrders"));
    footer->addWidget(count);
    _trendBox->addLayout(footer);
}

void ReportSummaryView::fillPickup()
{
    if (!_pickupBox)
        return;
    QWidget *card = _pickupBox->parentWidget();
    clearLayout(_pickupBox);
    _pickupBox->addWidget(caption(QStringLiteral("Pickup vs Delivery"), card));
    const reports::TypeSplit split = reports::splitByType(_chart);
    auto *halves = new QHBoxLayout;
    halves->setSpacing(space::medium);
    const auto half = [&](const QString &key, const QString &title, qint64 count, qint64 amount) {
        auto *box = new QFrame(card);
        box->setObjectName(QStringLiteral("typeHalf"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        layout->setSpacing(space::hairline);
        layout->addWidget(textLabel(title, TextRole::overline, TextTone::hint, box));
        auto *number = textLabel(QString::number(count), TextRole::headline, box);
        number->setObjectName(key + QStringLiteral("Count"));
        layout->addWidget(number);
        auto *money = textLabel(MoneyUtils::format(amount), TextRole::small, TextTone::muted, box);
        money->setObjectName(key + QStringLiteral("Amount"));
        layout->addWidget(money);
        halves->addWidget(box, 1);
    };
    half(QStringLiteral("pickup"), QStringLiteral("PICKUP"), split.pickupCount, split.pickupAmount);
    half(QStringLiteral("delivery"), QStringLiteral("DELIVERY"), split.deliveryCount, split.deliveryAmount);
    _pickupBox->addLayout(halves);
}

void ReportSummaryView::fillDrawer()
{
    if (!_drawerBox || !_figures)
        return;
    QWidget *card = _drawerBox->parentWidget();
    clearLayout(_drawerBox);
    if (!_shifts || !_expenses) {
        _drawerBox->addWidget(rowItem(QStringLiteral("Loading drawer..."), QString(), card,
                                      QStringLiteral("drawerLoading")));
        return;
    }
    qint64 cashExpenses = 0;
    const QString cash = enumName(PaymentMethod::cash);
    for (const db::Expense &expense : *_expenses) {
        if (expense.paymentMethod == cash)
            cashExpenses += expense.amount;
    }
    const reports::CashDrawer drawer = reports::cashDrawer(*_shifts, _figures->cashCollected, cashExpenses);
    addRows(_drawerBox,
            {
                rowItem(QStringLiteral("Opening Cash"), MoneyUtils::format(drawer.opening), card,
                        QStringLiteral("drawerOpening")),
                rowItem(QStringLiteral("(+) Cash Collected"), MoneyUtils::format(drawer.cashCollected), card,
                        QStringLiteral("drawerCollected"), false, "green"),
                rowItem(QStringLiteral("(-) Cash Expenses"), MoneyUtils::format(drawer.cashExpenses), card,
                        QStringLiteral("drawerExpenses"), false, "red"),
                rowItem(QStringLiteral("Expected Cash"), MoneyUtils::format(drawer.expected), card,
                        QStringLiteral("drawerExpected"), true),
                rowItem(QStringLiteral("Actual Closing Cash"), MoneyUtils::format(drawer.actual), card,
                        QStringLiteral("drawerActual"), true),
                rowItem(QStringLiteral("Difference"), MoneyUtils::format(drawer.difference), card,
                        QStringLiteral("drawerDifference"), true, drawer.difference == 0 ? "green" : "redAccent"),
            });
}

void ReportSummaryView::fillExpenses()
{
    if (!_expenseBox)
        return;
    QWidget *card = _expenseBox->parentWidget();
    clearLayout(_expenseBox);
    card->setVisible(_expenses.has_value());
    if (!_expenses)
        return;
    if (_expenses->empty()) {
        _expenseBox->addWidget(rowItem(QStringLiteral("No expenses recorded"), QStringLiteral("-"), card,
                                       QStringLiteral("noExpenses"), false, "hint"));
        return;
    }
    std::vector<QWidget *> rows;
    for (const db::Expense &expense : *_expenses) {
        const QString text = expense.description && !expense.description->isEmpty() ? *expense.description
                                                                                     : QStringLiteral("Expense");
        QWidget *row = rowItem(text, MoneyUtils::format(expense.amount), card, QStringLiteral("expenseEntry"),
                               false, "red");
        rows.push_back(row);
    }
    addRows(_expenseBox, rows);
}

void ReportSummaryView::fillExpenseCount()
{
    if (!_expenseCount)
        return;
    _expenseCount->setText(_expenses ? QString::number(_expenses->size()) + QStringLiteral(" entries")
                                     : QStringLiteral("… entries"));
}

} // namespace qv::ui
