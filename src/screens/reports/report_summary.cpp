/*
 * ReportSummaryView shows one tab's figures in a stack holding a loading spinner, an error text
 * and a scrolling column of cards. setPeriod subscribes to the daily report figures of a period,
 * and each update goes through renderFigures, which on the first data builds the cards one part
 * per turn through buildCards and fills them from the cached figures. Chart orders come separately
 * through fetchChart, while shifts and expenses are listened to only while the view is active,
 * feeding the cash drawer and expense cards. Every fill method checks that its widgets and data
 * exist, since cards appear over several turns and data arrives in any order.
 */
#include "screens/reports/report_summary.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/report_cards_provider.h"
#include "screens/reports/report_charts.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/page_scroll.h"
#include "widgets/painted_rows.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/turns.h"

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

// The column width passed to centredPageScroll.
constexpr int kColumnWidth = 900;
// Bar thicknesses in pixels for the collection rate and for the status mix.
constexpr int kCollectionBarHeight = 12;
constexpr int kMixBarHeight = 8;
// A fixed width for the status mix labels, so the three bars start at the same x.
constexpr int kMixLabelWidth = 84;
// Cap on a KPI box's height taken from its width, before the boxes' own minimum heights can raise
// it.
constexpr int kKpiMaxHeight = 124;
// buildCards makes the column in this many parts.
constexpr int kColumnParts = 4;

// A value's colour beside the text tones: the reports style rules colour
// labels by their "reportTone".
void setReportTone(QWidget *label, const char *tone)
{
    // The tone is stored as a string property that the style rules select on; "" is passed where a
    // value has no tone.
    setStyleProperty(label, "reportTone", QString::fromLatin1(tone));
}

QFrame *newCard(QWidget *parent, const QString &name, int spacing = space::medium)
{
    // Every card is a QFrame with the reportCard property and a vertical layout, which bodyOf
    // later casts back.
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
    // Captions are upper-cased overlines in the hint tone that wrap on narrow cards.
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
    // A one-pixel line whose look comes from the reportDivider style.
    line->setFixedHeight(1);
    return line;
}

// The label on the left, the value on the right: 14 semi-bold, or 16 bold.
struct RowItem {
    QWidget *row;
    QLabel *name;
    QLabel *value;
};

RowItem rowItem(const QString &label, const QString &value, QWidget *parent, const QString &valueName = {},
                bool bold = false, const char *tone = "")
{
    // The name stretches and wraps while the value keeps its width on the right; a valueName lets
    // the value label be found by object name.
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("reportRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space::small, 0, space::small);
    layout->setSpacing(space::medium);
    auto *name = textLabel(label, TextRole::body, row);
    name->setWordWrap(true);
    layout->addWidget(name, 1);
    // bold picks the subtitle role instead of the label role, used for totals.
    auto *shown = textLabel(value, bold ? TextRole::subtitle : TextRole::label, row);
    if (!valueName.isEmpty())
        shown->setObjectName(valueName);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReportTone(shown, tone);
    layout->addWidget(shown);
    return {row, name, shown};
}

// Rows with a thin line between them.
void addRows(QVBoxLayout *box, const std::vector<QWidget *> &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Dividers go only between rows, never before the first, each parented to the row's own
        // parent.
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
        // The kpi property holds the key, telling the six boxes apart; the value and note labels
        // are named key plus "Value" and "Note".
        setObjectName(QStringLiteral("kpiBox"));
        setProperty("kpi", key);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        layout->setSpacing(space::tiny);
        auto *head = new ElidedLabel(title.toUpper(), this);
        head->setFont(textFont(TextRole::overline));
        setTextTone(head, TextTone::hint);
        layout->addWidget(head);
        // The stretch pushes the value and note to the bottom of the box while the title stays on
        // top.
        layout->addStretch(1);
        // A month's takings in a narrow box: the figure gets smaller, and
        // below the smallest size ends with an ellipsis rather than be cut.
        _value = new FittedLabel(value, textFont(TextRole::heading), this);
        _value->setSmallestPixelSize(fontSize::small);
        _value->setObjectName(key + QStringLiteral("Value"));
        setReportTone(_value, tone);
        layout->addWidget(_value);
        _note = new ElidedLabel(note, this);
        _note->setObjectName(key + QStringLiteral("Note"));
        _note->setFont(textFont(TextRole::small));
        setTextTone(_note, TextTone::hint);
        layout->addWidget(_note);
    }

    void setValue(const QString &value, const char *tone)
    {
        _value->setText(value);
        // The tone is set again with each value, since receivables switch between green and red as
        // figures change.
        setReportTone(_value, tone);
    }
    void setNote(const QString &note) { _note->setText(note); }

private:
    FittedLabel *_value;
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
        // Expanding width but fixed height: place sets the height itself from the box sizes.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void add(KpiBox *box)
    {
        // Boxes are positioned by hand in place rather than by a layout, so adding only reparents
        // and records them.
        box->setParent(this);
        _boxes.push_back(box);
    }

    // Places the boxes again, after their values changed.
    void place()
    {
        if (_boxes.empty())
            return;
        // Two columns share the width less one gap: a width W gives (W - gap) / 2 per box, never
        // below 1.
        const int boxWidth = std::max(1, (width() - space::medium) / 2);
        // Height is two thirds of the width but at most 124: a 300-wide box would be 200 high and
        // is cut to 124, a 150-wide one gets 100; any box whose content needs more raises the
        // height for all.
        int boxHeight = std::min(qRound(boxWidth / 1.5), kKpiMaxHeight);
        for (KpiBox *box : _boxes)
            boxHeight = std::max(boxHeight, box->minimumSizeHint().height());
        // Rows round up: six boxes make (6 + 1) / 2 = 3 rows, and five would also make 3.
        const int rows = int(_boxes.size() + 1) / 2;
        for (std::size_t i = 0; i < _boxes.size(); ++i) {
            const int row = int(i) / 2;
            const int column = int(i) % 2;
            _boxes[i]->setGeometry(column * (boxWidth + space::medium), row * (boxHeight + space::medium), boxWidth,
                                   boxHeight);
        }
        // Three rows take three box heights plus two gaps; the fixed height is set only when it
        // changes, so an unchanged grid asks nothing new of its parent layout.
        const int height = rows * boxHeight + (rows - 1) * space::medium;
        if (minimumHeight() != height)
            setFixedHeight(height);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A width change changes every box's size, so each resize places them again.
        place();
    }

private:
    std::vector<KpiBox *> _boxes;
};

// A card whose rows are laid out in its own column.
QVBoxLayout *bodyOf(QFrame *card) { return static_cast<QVBoxLayout *>(card->layout()); }

} // namespace

// Every card of the summary, made once; new figures, orders, shifts and
// expenses change their texts and bars in place.
struct ReportSummaryView::Cards {
    // Each pointer stays null until its part of the column is built; the fill methods test them to
    // skip parts not made yet.
    QLabel *netProfitCaption = nullptr;
    QLabel *netProfitAmount = nullptr;
    QLabel *netProfitLine = nullptr;
    KpiGrid *grid = nullptr;
    KpiBox *gross = nullptr;
    KpiBox *cash = nullptr;
    KpiBox *receivables = nullptr;
    KpiBox *expenses = nullptr;
    KpiBox *orders = nullptr;
    KpiBox *average = nullptr;
    TrendChart *trend = nullptr;
    ElidedLabel *trendFooter = nullptr;
    QLabel *trendOrders = nullptr;
    QLabel *collected = nullptr;
    QLabel *collectedOf = nullptr;
    FillBar *collectionBar = nullptr;
    QLabel *collectionNote = nullptr;
    // Indexed pending, completed, cancelled, as in statusMixCard and fillFigures.
    FillBar *mixBars[3] = {};
    QLabel *mixCounts[3] = {};
    QLabel *pickupCount = nullptr;
    QLabel *pickupAmount = nullptr;
    QLabel *deliveryCount = nullptr;
    QLabel *deliveryAmount = nullptr;
    // Indexed cash, GCash, Maya, other, total, as in paymentCard and fillFigures.
    QLabel *payments[5] = {};
    // A placeholder row shown until shifts and expenses have both arrived.
    QWidget *drawerLoading = nullptr;
    // Every drawer row and divider, shown together in place of drawerLoading.
    std::vector<QWidget *> drawerParts;
    // Indexed opening, collected, expenses, expected, actual, difference, matching fillDrawer's
    // values.
    QLabel *drawer[6] = {};
    QFrame *expenseCard = nullptr;
    QWidget *noExpenses = nullptr;
    PaintedRows *expenseList = nullptr;
    // How many of the column's parts are made (see buildCards).
    int partsBuilt = 0;
};

namespace {

using Cards = ReportSummaryView::Cards;

QFrame *netProfitCard(Cards &cards, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("netProfitCard"), space::tiny);
    auto *layout = bodyOf(card);
    // The net profit card gets larger margins than the other cards; its texts stay empty until
    // fillFigures runs.
    layout->setContentsMargins(space::large, space::large, space::large, space::large);
    cards.netProfitCaption = textLabel(QString(), TextRole::overline, card);
    cards.netProfitCaption->setObjectName(QStringLiteral("netProfitCaption"));
    cards.netProfitCaption->setWordWrap(true);
    layout->addWidget(cards.netProfitCaption);
    cards.netProfitAmount = textLabel(QString(), TextRole::moneyLarge, card);
    cards.netProfitAmount->setObjectName(QStringLiteral("netProfitAmount"));
    layout->addWidget(cards.netProfitAmount);
    cards.netProfitLine = textLabel(QString(), TextRole::small, card);
    cards.netProfitLine->setObjectName(QStringLiteral("netProfitLine"));
    cards.netProfitLine->setWordWrap(true);
    layout->addWidget(cards.netProfitLine);
    return card;
}

KpiGrid *kpiGrid(Cards &cards, QWidget *parent)
{
    auto *grid = new KpiGrid(parent);
    const auto box = [&](const char *key, const char *title, const char *note) {
        // Boxes are made with the column as parent and taken over by the grid in add; values start
        // empty, notes hold fixed wording until filled.
        auto *made = new KpiBox(QString::fromLatin1(key), QString::fromLatin1(title), QString(),
                                QString::fromLatin1(note), "", parent);
        grid->add(made);
        return made;
    };
    cards.gross = box("grossSales", "Gross Sales", "");
    cards.cash = box("cashCollected", "Cash Collected", "");
    cards.receivables = box("receivables", "Receivables", "");
    // "… entries" stays until the expenses arrive and fillExpenseCount counts them.
    cards.expenses = box("expenses", "Expenses", "… entries");
    cards.orders = box("orders", "Orders", "in range");
    cards.average = box("avgOrder", "Avg / Order", "per transaction");
    // Placed once the figures are in.
    cards.grid = grid;
    return grid;
}

QFrame *trendCard(Cards &cards, ReportTab tab, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("salesTrendCard"), space::small);
    auto *layout = bodyOf(card);
    // Daily charts hours; weekly and monthly chart days.
    const QString kind = tab == ReportTab::daily ? QStringLiteral("Hourly") : QStringLiteral("Daily");
    auto *head = caption(QStringLiteral("Sales Trend · ") + kind, card);
    head->setObjectName(QStringLiteral("trendCaption"));
    layout->addWidget(head);
    // The chart starts with no buckets; fillTrend gives it the period's buckets, all zero until
    // chart orders arrive.
    cards.trend = new TrendChart({}, card);
    cards.trend->setObjectName(QStringLiteral("salesTrendChart"));
    layout->addWidget(cards.trend);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(space::small);
    cards.trendFooter = new ElidedLabel(QString(), card);
    cards.trendFooter->setObjectName(QStringLiteral("trendFooter"));
    cards.trendFooter->setFont(textFont(TextRole::small));
    setTextTone(cards.trendFooter, TextTone::hint);
    footer->addWidget(cards.trendFooter, 1);
    cards.trendOrders = textLabel(QString(), TextRole::small, TextTone::hint, card);
    cards.trendOrders->setObjectName(QStringLiteral("trendOrders"));
    footer->addWidget(cards.trendOrders);
    layout->addLayout(footer);
    return card;
}

QFrame *collectionCard(Cards &cards, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("collectionCard"), space::small);
    auto *layout = bodyOf(card);
    layout->addWidget(caption(QStringLiteral("Collection Rate"), card));
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(space::small);
    cards.collected = textLabel(QString(), TextRole::bodyStrong, card);
    cards.collected->setObjectName(QStringLiteral("collectedText"));
    cards.collected->setWordWrap(true);
    amounts->addWidget(cards.collected, 1);
    cards.collectedOf = textLabel(QString(), TextRole::small, TextTone::hint, card);
    cards.collectedOf->setObjectName(QStringLiteral("collectedOfText"));
    amounts->addWidget(cards.collectedOf);
    layout->addLayout(amounts);
    // The bar starts empty and takes collectionRate / 100 in fillFigures.
    cards.collectionBar = new FillBar(0, kCollectionBarHeight, card);
    cards.collectionBar->setObjectName(QStringLiteral("collectionBar"));
    layout->addWidget(cards.collectionBar);
    cards.collectionNote = textLabel(QString(), TextRole::small, TextTone::success, card);
    cards.collectionNote->setObjectName(QStringLiteral("collectionNote"));
    layout->addWidget(cards.collectionNote);
    return card;
}

QFrame *statusMixCard(Cards &cards, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("statusMixCard"), space::small);
    auto *layout = bodyOf(card);
    layout->addWidget(caption(QStringLiteral("Order Status Mix"), card));
    // The row order here has to match the counts order in fillFigures: pending, completed,
    // cancelled.
    const char *const keys[] = {"pending", "completed", "cancelled"};
    const char *const labels[] = {"Pending", "Completed", "Cancelled"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(space::medium);
        auto *label = textLabel(QString::fromLatin1(labels[i]), TextRole::body, card);
        label->setFixedWidth(kMixLabelWidth);
        row->addWidget(label);
        auto *bar = new FillBar(0, kMixBarHeight, card);
        // Names and the mix property derive from the key, so the pending row gets "pendingBar"
        // with mix "pending" for the style rules that give FillBar its colours.
        bar->setObjectName(QString::fromLatin1(keys[i]) + QStringLiteral("Bar"));
        bar->setProperty("mix", QString::fromLatin1(keys[i]));
        row->addWidget(bar, 1, Qt::AlignVCenter);
        auto *count = textLabel(QString(), TextRole::label, card);
        count->setObjectName(QString::fromLatin1(keys[i]) + QStringLiteral("Count"));
        count->setMinimumWidth(28);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        layout->addLayout(row);
        cards.mixBars[i] = bar;
        cards.mixCounts[i] = count;
    }
    return card;
}

QFrame *pickupCard(Cards &cards, QWidget *parent)
{
    auto *card = newCard(parent, QStringLiteral("pickupDeliveryCard"), space::small);
    auto *layout = bodyOf(card);
    layout->addWidget(caption(QStringLiteral("Pickup vs Delivery"), card));
    auto *halves = new QHBoxLayout;
    halves->setSpacing(space::medium);
    // The lambda stores each half's labels in the Cards fields passed by reference; each half
    // starts at 0 and a zero amount.
    const auto half = [&](const QString &key, const QString &title, QLabel *&count, QLabel *&amount) {
        auto *box = new QFrame(card);
        box->setObjectName(QStringLiteral("typeHalf"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        column->setSpacing(space::hairline);
        column->addWidget(textLabel(title, TextRole::overline, TextTone::hint, box));
        count = textLabel(QStringLiteral("0"), TextRole::headline, box);
        count->setObjectName(key + QStringLiteral("Count"));
        column->addWidget(count);
        amount = textLabel(MoneyUtils::format(0), TextRole::small, TextTone::muted, box);
        amount->setObjectName(key + QStringLiteral("Amount"));
        column->addWidget(amount);
        halves->addWidget(box, 1);
    };
    half(QStringLiteral("pickup"), QStringLiteral("PICKUP"), cards.pickupCount, cards.pickupAmount);
    half(QStringLiteral("delivery"), QStringLiteral("DELIVERY"), cards.deliveryCount, cards.deliveryAmount);
    layout->addLayout(halves);
    return card;
}

// A card of rows between thin lines, hugging its rows.
QFrame *rowsCard(QWidget *parent, const QString &name)
{
    // Zero spacing and small vertical margins keep the rows together, the dividers alone
    // separating them.
    auto *card = newCard(parent, name, 0);
    bodyOf(card)->setContentsMargins(space::regular, space::small, space::regular, space::small);
    return card;
}

// One label and figure row of a card: its label, object name, weight and tone.
struct FigureRow {
    const char *label;
    const char *name;
    bool bold;
    const char *tone;
};

QFrame *paymentCard(Cards &cards, QWidget *parent)
{
    auto *card = rowsCard(parent, QStringLiteral("paymentCard"));
    // The order matches the payments array in fillFigures: cash, GCash, Maya, other, total.
    const FigureRow rows[] = {
        {"Cash Collected", "cashCollectedRow", false, "green"},
        {"GCash Collected", "gcashCollectedRow", false, "blue"},
        {"Maya Collected", "mayaCollectedRow", false, "teal"},
        {"Other Collected", "otherCollectedRow", false, ""},
        {"Total Collected", "totalCollectedRow", true, ""},
    };
    std::vector<QWidget *> made;
    for (std::size_t i = 0; i < 5; ++i) {
        const RowItem row = rowItem(QString::fromLatin1(rows[i].label), QString(), card,
                                    QString::fromLatin1(rows[i].name), rows[i].bold, rows[i].tone);
        cards.payments[i] = row.value;
        made.push_back(row.row);
    }
    addRows(bodyOf(card), made);
    return card;
}

QFrame *drawerCard(Cards &cards, QWidget *parent)
{
    auto *card = rowsCard(parent, QStringLiteral("cashDrawerCard"));
    // The loading row sits above the figures and is kept out of drawerParts, so fillDrawer shows
    // either it or them.
    cards.drawerLoading = rowItem(QStringLiteral("Loading drawer..."), QString(), card, QStringLiteral("drawerLoading")).row;
    bodyOf(card)->addWidget(cards.drawerLoading);
    // The order matches the values array in fillDrawer, where index 5, Difference, has its tone
    // set again.
    const FigureRow rows[] = {
        {"Opening Cash", "drawerOpening", false, ""},
        {"(+) Cash Collected", "drawerCollected", false, "green"},
        {"(-) Cash Expenses", "drawerExpenses", false, "red"},
        {"Expected Cash", "drawerExpected", true, ""},
        {"Actual Closing Cash", "drawerActual", true, ""},
        {"Difference", "drawerDifference", true, "green"},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        if (i > 0) {
            QFrame *line = divider(card);
            bodyOf(card)->addWidget(line);
            // Dividers join drawerParts so that they hide and show with the rows.
            cards.drawerParts.push_back(line);
        }
        const RowItem row = rowItem(QString::fromLatin1(rows[i].label), QString(), card,
                                    QString::fromLatin1(rows[i].name), rows[i].bold, rows[i].tone);
        bodyOf(card)->addWidget(row.row);
        cards.drawer[i] = row.value;
        cards.drawerParts.push_back(row.row);
    }
    return card;
}

QFrame *expenseCard(Cards &cards, QWidget *parent)
{
    auto *card = rowsCard(parent, QStringLiteral("expenseBreakdownCard"));
    // Shown in place of the list when the period has no expenses.
    cards.noExpenses = rowItem(QStringLiteral("No expenses recorded"), QStringLiteral("-"), card,
                               QStringLiteral("noExpenses"), false, "hint")
                           .row;
    bodyOf(card)->addWidget(cards.noExpenses);
    // One widget draws every row: a month holds hundreds.
    cards.expenseList = new PaintedRows(textFont(TextRole::body), textFont(TextRole::label), space::small,
                                        space::medium, card);
    cards.expenseList->setObjectName(QStringLiteral("expenseList"));
    bodyOf(card)->addWidget(cards.expenseList);
    cards.expenseCard = card;
    return card;
}

} // namespace

ReportSummaryView::ReportSummaryView(state::ProviderContainer &container, ReportTab tab, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _tab(tab)
{
    // Object names run reportSummary0 to reportSummary2, after the tab value.
    setObjectName(QStringLiteral("reportSummary%1").arg(int(tab)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    // Stack pages are added in a fixed order, 0 loading, 1 error and 2 content, and renderFigures
    // shows the error page by index 1.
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
    // The column goes into the scroll made by centredPageScroll with kColumnWidth; buildCards
    // fills it later.
    _content = centredPageScroll(column, kColumnWidth, space::regular);
    _content->setParent(_stack);
    _content->setObjectName(QStringLiteral("reportContent"));
    _stack->addWidget(_content);
    // The spinner shows until the first figures arrive.
    _stack->setCurrentWidget(_loading);
}

ReportSummaryView::~ReportSummaryView()
{
    // The subscriptions are closed first, so no listener calls into a view whose members are being
    // destroyed.
    _figureSubscription.close();
    _shiftSubscription.close();
    _expenseSubscription.close();
}

void ReportSummaryView::setPeriod(const ReportPeriod &period, const QString &label)
{
    // A view already listening to the same period keeps its data; only the label is stored, shown
    // at the next fillFigures.
    const bool samePeriod = _figureSubscription.active() && period == _period;
    _label = label;
    if (samePeriod)
        return;
    _period = period;
    // The old period's data is dropped so that no fill mixes two periods' figures.
    _figures.reset();
    _chart.clear();
    _shifts.reset();
    _expenses.reset();
    // Raising the request number makes any chart fetch still running for the old period discard
    // its rows.
    ++_chartRequest;
    _figureSubscription = _container.listen(
        dailyReportProvider(_period), [this](const state::AsyncValue<DailyReportData> &) { renderFigures(); }, true);
    // An active view reopens its shift and expense listeners on the new period by going inactive
    // and active again, since setActive ignores a repeated value.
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
        // While hidden, shifts and expenses are no longer listened to; the values already cached
        // are kept.
        _shiftSubscription.close();
        _expenseSubscription.close();
        return;
    }
    _shiftSubscription = _container.listen(
        reportShiftsProvider(_period),
        [this](const state::AsyncValue<std::vector<db::Shift>> &value) {
            // An update with a value replaces the cache, an error clears it, and a loading state
            // keeps the last value; the drawer is redrawn each time.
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
            // Expenses feed the drawer's cash expenses, the breakdown list and the Expenses box
            // note.
            fillDrawer();
            fillExpenses();
            fillExpenseCount();
        },
        true);
}

void ReportSummaryView::renderFigures()
{
    // The listener's argument is not used; the provider is read again, so this acts on its current
    // state.
    const state::AsyncValue<DailyReportData> value = _container.read(dailyReportProvider(_period));
    if (value.hasError()) {
        _error->setText(QStringLiteral("Error: ") + value.errorMessage());
        // Index 1 is the error page added in the constructor.
        _stack->setCurrentIndex(1);
        return;
    }
    if (!value.hasValue()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    _figures = value.value();
    // The first figures build the first card part now; the rest follow in later turns.
    if (!_cards)
        buildCards();
    fillFigures();
    fillTrend();
    fillPickup();
    fillDrawer();
    fillExpenses();
    fillExpenseCount();
    _stack->setCurrentWidget(_content);
    // Each figures update also fetches the chart orders again.
    fetchChart();
}

void ReportSummaryView::fillFigures()
{
    if (!_cards || !_figures)
        return;
    Cards &c = *_cards;
    const DailyReportData &data = *_figures;
    // Receivables below one centavo count as settled, which switches the colours and notes of both
    // the receivables box and the collection card.
    const bool settled = data.receivables < 1;
    // Each block runs only once its card exists, since buildCards adds them a turn at a time.
    if (c.grid) {
        c.netProfitCaption->setText(QStringLiteral("NET PROFIT · ") + _label.toUpper());
        c.netProfitAmount->setText(MoneyUtils::format(data.netProfit));
        c.netProfitLine->setText(MoneyUtils::format(data.grossSales) + QStringLiteral(" sales − ")
                                 + MoneyUtils::format(data.totalExpenses) + QStringLiteral(" expenses"));

        c.gross->setValue(MoneyUtils::format(data.grossSales), "");
        c.gross->setNote(QString::number(data.orderCount) + QStringLiteral(" orders"));
        c.cash->setValue(MoneyUtils::format(data.cashCollected), "green");
        c.cash->setNote(reports::cashShareText(data.cashCollected, data.grossSales));
        c.receivables->setValue(MoneyUtils::format(data.receivables), settled ? "green" : "red");
        c.receivables->setNote(settled ? QStringLiteral("all settled") : QStringLiteral("still to collect"));
        c.expenses->setValue(MoneyUtils::format(data.totalExpenses), "redAccent");
        c.orders->setValue(QString::number(data.orderCount), "");
        c.average->setValue(MoneyUtils::format(reports::averagePerOrder(data.grossSales, data.orderCount)), "");
        // New values can change the boxes' minimum heights, so the grid is placed again.
        c.grid->place();
    }

    if (c.collected) {
        c.collected->setText(QStringLiteral("Collected ") + MoneyUtils::format(data.totalCollected));
        c.collectedOf->setText(QStringLiteral("of ") + MoneyUtils::format(data.grossSales));
        c.collectionBar->setFraction(reports::collectionRate(data.totalCollected, data.grossSales) / 100.0);
        c.collectionNote->setText(settled ? QStringLiteral("Everything collected ✓")
                                          : MoneyUtils::format(data.receivables)
                                                + QStringLiteral(" still to collect"));
        setTextTone(c.collectionNote, settled ? TextTone::success : TextTone::danger);
    }

    if (c.mixBars[0]) {
        const qint64 counts[] = {data.pendingCount, data.completedCount, data.cancelledCount};
        // Each count is set over the largest: 3 pending, 6 completed and 0 cancelled fill 0.5, 1
        // and 0 of their bars.
        const std::vector<double> fractions = reports::mixFractions({counts[0], counts[1], counts[2]});
        for (std::size_t i = 0; i < 3; ++i) {
            c.mixBars[i]->setFraction(fractions[i]);
            c.mixCounts[i]->setText(QString::number(counts[i]));
        }
    }

    if (c.payments[0]) {
        const qint64 payments[] = {data.cashCollected, data.gcashCollected, data.mayaCollected,
                                   data.otherCollected, data.totalCollected};
        for (std::size_t i = 0; i < 5; ++i)
            c.payments[i]->setText(MoneyUtils::format(payments[i]));
    }
}

void ReportSummaryView::buildCards()
{
    if (!_cards)
        _cards = std::make_unique<Cards>();
    Cards &c = *_cards;
    QWidget *column = _column->parentWidget();
    // The column is made in parts, a turn each, so that no one turn holds
    // the window long; the first fills the top of the page.
    std::vector<QWidget *> made;
    // Part 0 is the net profit card and KPI grid, 1 the trend and collection cards, 2 the status
    // mix, pickup and payments, and any later value the drawer and expenses.
    switch (c.partsBuilt) {
    case 0:
        made = {netProfitCard(c, column), kpiGrid(c, column)};
        break;
    case 1:
        made = {trendCard(c, _tab, column), collectionCard(c, column)};
        break;
    case 2:
        made = {statusMixCard(c, column), pickupCard(c, column),
                sectionTitle(QStringLiteral("Payment Methods Collected"), column), paymentCard(c, column)};
        break;
    default:
        made = {sectionTitle(QStringLiteral("Cash Drawer"), column), drawerCard(c, column),
                sectionTitle(QStringLiteral("Expenses Breakdown"), column), expenseCard(c, column)};
        break;
    }
    ++c.partsBuilt;
    // Shown now and laid out once, rather than each a turn later.
    const bool shown = column->isVisible();
    // Visibility is read before any part goes in; layout updates are off while the part's widgets
    // are added, and one activate then lays them out together.
    _column->setEnabled(false);
    for (QWidget *part : made) {
        _column->addWidget(part);
        if (shown)
            part->show();
    }
    // The stretch after the last part keeps the cards at the top of the page.
    if (c.partsBuilt == kColumnParts)
        _column->addStretch(1);
    _column->setEnabled(true);
    _column->activate();
    // The next part is built in a turn of its own until all four exist.
    if (c.partsBuilt < kColumnParts)
        inTurnOfItsOwn(this, [this] { buildCards(); });
    // The first part is filled by the figures that asked for it.
    if (c.partsBuilt == 1)
        return;
    // Later parts are filled from whatever data is already cached; each fill skips cards not made
    // yet.
    fillFigures();
    fillTrend();
    fillPickup();
    fillDrawer();
    fillExpenses();
}

void ReportSummaryView::fetchChart()
{
    // Every fetch takes a new number, and only the latest may store its rows.
    const quint64 request = ++_chartRequest;
    QPointer<ReportSummaryView> self(this);
    // The coroutine takes its arguments by value, so it does not rely on this call once it
    // suspends; the guard tells it whether the view still exists.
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
        // A destroyed view, or a newer fetch from a later update or period change, leaves these
        // rows unused.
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
    if (!_cards || !_cards->trend)
        return;
    // Buckets come from the chart orders, which are empty until a fetch completes; the footer is
    // worded before the buckets move into the chart.
    std::vector<reports::TrendBucket> buckets = reports::trendBuckets(_tab, _period, _chart);
    _cards->trendFooter->setText(reports::trendFooter(_tab, buckets));
    _cards->trend->setBuckets(std::move(buckets));
    // The count is of chart orders, not the figures' order count.
    _cards->trendOrders->setText(QString::number(_chart.size()) + QStringLiteral(" orders"));
}

void ReportSummaryView::fillPickup()
{
    if (!_cards || !_cards->pickupCount)
        return;
    // Pickup and delivery also come from chart orders, so they show zeros until a fetch completes.
    const reports::TypeSplit split = reports::splitByType(_chart);
    _cards->pickupCount->setText(QString::number(split.pickupCount));
    _cards->pickupAmount->setText(MoneyUtils::format(split.pickupAmount));
    _cards->deliveryCount->setText(QString::number(split.deliveryCount));
    _cards->deliveryAmount->setText(MoneyUtils::format(split.deliveryAmount));
}

void ReportSummaryView::fillDrawer()
{
    // The drawer needs the figures' cash collected as well as the shifts and expenses.
    if (!_cards || !_cards->drawerLoading || !_figures)
        return;
    Cards &c = *_cards;
    // Until both shifts and expenses are in, only the loading row shows.
    const bool ready = _shifts && _expenses;
    c.drawerLoading->setVisible(!ready);
    for (QWidget *part : c.drawerParts)
        part->setVisible(ready);
    if (!ready)
        return;
    qint64 cashExpenses = 0;
    // Only expenses whose method equals the cash enum's name are taken out of the drawer.
    const QString cash = enumName(PaymentMethod::cash);
    for (const db::Expense &expense : *_expenses) {
        if (expense.paymentMethod == cash)
            cashExpenses += expense.amount;
    }
    const reports::CashDrawer drawer = reports::cashDrawer(*_shifts, _figures->cashCollected, cashExpenses);
    const qint64 values[] = {drawer.opening,  drawer.cashCollected, drawer.cashExpenses,
                             drawer.expected, drawer.actual,        drawer.difference};
    for (std::size_t i = 0; i < 6; ++i)
        c.drawer[i]->setText(MoneyUtils::format(values[i]));
    // Difference is green only when the drawer balances exactly.
    setReportTone(c.drawer[5], drawer.difference == 0 ? "green" : "redAccent");
}

void ReportSummaryView::fillExpenses()
{
    if (!_cards || !_cards->expenseCard)
        return;
    Cards &c = *_cards;
    // The whole card stays hidden until expenses are loaded.
    c.expenseCard->setVisible(_expenses.has_value());
    if (!_expenses)
        return;
    std::vector<PaintedRow> rows;
    rows.reserve(_expenses->size());
    for (const db::Expense &expense : *_expenses) {
        // An expense with no description, or an empty one, is listed as "Expense".
        const QString text = expense.description && !expense.description->isEmpty() ? *expense.description
                                                                                     : QStringLiteral("Expense");
        rows.push_back({text, MoneyUtils::format(expense.amount)});
    }
    // An empty list shows the "No expenses recorded" row instead.
    c.noExpenses->setVisible(rows.empty());
    c.expenseList->setVisible(!rows.empty());
    c.expenseList->setRows(std::move(rows));
}

void ReportSummaryView::fillExpenseCount()
{
    if (!_cards)
        return;
    // Loading or failed expenses show "… entries"; otherwise their count, such as "12 entries".
    _cards->expenses->setNote(_expenses ? QString::number(_expenses->size()) + QStringLiteral(" entries")
                                        : QStringLiteral("… entries"));
}

} // namespace qv::ui
