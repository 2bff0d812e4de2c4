/*
 * Builds the whole-business analytics screen. The constructor subscribes to analyticsProvider, and
 * each change calls render, which hands the value to AsyncBody with buildContent as the content
 * builder. buildContent stacks three sales figure cards, a TrendCard, a monthly bar card, a
 * scrolling strip of branch cards with branch bars below it, and the top services and products in
 * a SideBySide. The TrendCard's selected tab is kept in _tab, so a rebuild reopens the same tab. A
 * click on a branch card pushes a BranchAnalyticsScreen onto the nearest Navigator.
 */
#include "screens/analytics/analytics_screen.h"

#include "core/utils/money_utils.h"
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/branch_analytics_screen.h"
#include "widgets/app_bar.h"
#include "widgets/async_body.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Width handed to centredPageScroll for the centred column.
constexpr int columnWidth = 900;
// A branch card is space::small shorter than this and the strip's scroll area space::small taller,
// so the area is 2 × space::small taller than a card.
constexpr int branchStripHeight = 110;
constexpr int branchCardWidth = 180;

// Turns a palette QRgb into a QColor, alpha included.
QColor swatch(QRgb rgb) { return QColor::fromRgba(rgb); }

} // namespace

AnalyticsScreen::AnalyticsScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("analyticsScreen"));
    useScreenStyle(this, ScreenStyle::analytics);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Analytics"), asPage);
    Q_UNUSED(bar);
    _body = new AsyncBody(this);
    _body->setObjectName(QStringLiteral("analyticsBody"));
    layout->addWidget(_body, 1);
    _subscriptions.push_back(_container.listen(analyticsProvider, [this](const auto &) { render(); }, true));
}

AnalyticsScreen::~AnalyticsScreen() { _subscriptions.clear(); }

TrendCard *AnalyticsScreen::trendCard() const
{
    // findChildren searches the whole subtree; this returns null before content is built or while
    // no TrendCard is visible under this screen.
    for (TrendCard *card : findChildren<TrendCard *>()) {
        if (card->isVisibleTo(this))
            return card;
    }
    return nullptr;
}

void AnalyticsScreen::render()
{
    const auto value = _container.read(analyticsProvider);
    _body->show(value, AsyncBody::Parts<AnalyticsData>{
                           .content = [this](const AnalyticsData &data) { return buildContent(data); },
                       });
}

QWidget *AnalyticsScreen::buildContent(const AnalyticsData &data)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("analyticsColumn"));
    auto *blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(space::medium);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(space::medium);
    cards->addWidget(figureCard(QStringLiteral("todayCard"), QStringLiteral("Today"), MoneyUtils::format(data.todaySales),
                                accent::seed, column),
                     1);
    cards->addWidget(figureCard(QStringLiteral("weekCard"), QStringLiteral("This Week"),
                                MoneyUtils::format(data.weekSales), accent::purple, column),
                     1);
    cards->addWidget(figureCard(QStringLiteral("monthCard"), QStringLiteral("This Month"),
                                MoneyUtils::format(data.monthSales), accent::teal, column),
                     1);
    blocks->addLayout(cards);

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Sales Trends"), false, column));
    // Built with the stored _tab so a rebuild keeps the chosen tab; 0.15 is the opacity of the
    // area under the line.
    auto *trend = new TrendCard({data.hourlySales, data.weeklySales, data.weekDayLabels, data.dailySales}, 0.15, _tab,
                                column);
    connect(trend, &TrendCard::tabChanged, this, [this](int tab) { _tab = tab; });
    blocks->addWidget(trend);

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Monthly Comparison"), false, column));
    auto *months = new QFrame(column);
    months->setObjectName(QStringLiteral("monthlyCard"));
    months->setProperty("analyticsCard", true);
    auto *monthRows = new QVBoxLayout(months);
    monthRows->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    monthRows->setSpacing(0);
    std::vector<qint64> monthValues;
    for (const auto &[name, value] : data.monthlySales)
        monthValues.push_back(value);
    // Each month's bar is a share of the largest month. For months 500, 1000 and 250 the scale is
    // 1000, giving bars of 0.5, 1.0 and 0.25; if every month is 0, the scale is 1 and no bar is
    // drawn.
    const qint64 monthMax = analytics_view::barScale(monthValues);
    for (const auto &[name, value] : data.monthlySales)
        monthRows->addWidget(barRow(name, 40, value, monthMax, swatch(colors::purple), months));
    blocks->addWidget(months);

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Branch Comparison"), false, column));
    blocks->addWidget(buildBranchCards(data, column));
    blocks->addWidget(buildBranchBars(data, column));

    blocks->addSpacing(space::small);
    // Side by side; one above the other on a narrow window, where the names
    // would be cut to a letter or two.
    blocks->addWidget(new SideBySide(
        rankedList(QStringLiteral("topServicesList"), QStringLiteral("Most Availed Services"), data.topServices,
                   swatch(colors::seed), accent::seed, QStringLiteral("times"), RankedLook::business, column),
        rankedList(QStringLiteral("topProductsList"), QStringLiteral("Top Products"), data.topProducts,
                   swatch(colors::teal), accent::teal, QStringLiteral("pcs"), RankedLook::business, column),
        column));

    return centredPageScroll(column, columnWidth, space::regular);
}

QWidget *AnalyticsScreen::buildBranchCards(const AnalyticsData &data, QWidget *parent)
{
    // With no branch stats, a single hint card replaces the strip.
    if (data.branchStats.empty()) {
        auto *card = new QFrame(parent);
        card->setObjectName(QStringLiteral("noBranchesCard"));
        card->setProperty("analyticsCard", true);
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(space::regular, space::xlarge, space::regular, space::xlarge);
        auto *text = textLabel(QStringLiteral("No branches found."), TextRole::body, TextTone::hint, card);
        text->setObjectName(QStringLiteral("noBranchesFound"));
        text->setAlignment(Qt::AlignCenter);
        inside->addWidget(text);
        return card;
    }
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("branchStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::medium);
    // Accents cycle by index. With the six accents in the list, the eighth branch (i = 7) gets the
    // second accent.
    const QStringList &accents = accent::branchAccents();
    // A size of 1 only keeps the modulo below from dividing by zero when branchColors is empty; in
    // that case every branch uses the seed colour anyway.
    const std::size_t paletteSize = data.branchColors.empty() ? 1 : data.branchColors.size();
    for (std::size_t i = 0; i < data.branchStats.size(); ++i) {
        const analytics::BranchSales &stat = data.branchStats[i];
        // Colours repeat past the end of branchColors: with three colours, the fourth branch (i =
        // 3) takes the first.
        const QColor color = data.branchColors.empty() ? swatch(colors::seed) : data.branchColors[i % paletteSize];
        auto *card = new ContentButton(strip);
        card->setObjectName(QStringLiteral("branchAnalyticsCard"));
        card->setProperty("branchId", stat.branchId);
        card->setProperty("accent", accents[qsizetype(i % std::size_t(accents.size()))]);
        card->setCursor(Qt::PointingHandCursor);
        card->setFixedSize(branchCardWidth, branchStripHeight - space::small);
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        inside->setSpacing(space::hairline);
        auto *head = new QHBoxLayout;
        head->setSpacing(space::xsmall);
        head->addWidget(iconLabel(QStringLiteral("store"), color, iconSize::compact, card));
        auto *name = new ElidedLabel(stat.branchName, card);
        name->setObjectName(QStringLiteral("branchCardName"));
        name->setFont(textFont(TextRole::bodyStrong));
        head->addWidget(name, 1);
        inside->addLayout(head);
        inside->addStretch(1);
        auto *total = new FittedLabel(MoneyUtils::format(stat.totalSales), Fonts::head(fontSize::subtitleLarge), card);
        total->setObjectName(QStringLiteral("branchCardSales"));
        // The sales figure takes the card's accent so the two match.
        total->setProperty("accent", card->property("accent"));
        inside->addWidget(total);
        auto *orders = textLabel(QStringLiteral("%1 Orders").arg(stat.orderCount), TextRole::small, TextTone::hint, card);
        orders->setObjectName(QStringLiteral("branchCardOrders"));
        inside->addWidget(orders);
        // Copies, so the click handler does not keep references into data.
        const QString id = stat.branchId;
        const QString branchName = stat.branchName;
        // With this as the context object, the connection ends when the screen is destroyed.
        connect(card, &QPushButton::clicked, this, [this, id, branchName] { openBranch(id, branchName); });
        row->addWidget(card);
    }
    // The trailing stretch keeps the cards packed to the left when they do not fill the width.
    row->addStretch(1);

    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("branchStripScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is fixed and vertical scrolling is off, so the strip scrolls only sideways.
    scroll->setFixedHeight(branchStripHeight + space::small);
    scroll->setWidget(strip);
    return scroll;
}

QWidget *AnalyticsScreen::buildBranchBars(const AnalyticsData &data, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("branchBarsCard"));
    card->setProperty("analyticsCard", true);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    rows->setSpacing(0);
    // The Business row sets this month's sales against the branches'
    // all-time totals, on the same scale.
    std::vector<qint64> totals;
    for (const analytics::BranchSales &stat : data.branchStats)
        totals.push_back(stat.totalSales);
    // The scale comes from branch totals alone, so a larger month figure fills the Business bar.
    // With branch totals of 2000 and 4000 and month sales of 5000, the scale is 4000 and the
    // Business fraction of 1.25 is clamped to 1.0.
    const qint64 max = analytics_view::barScale(totals);
    auto *business = barRow(QStringLiteral("Business"), 80, data.monthSales, max, swatch(colors::deepPurple), card);
    business->setObjectName(QStringLiteral("businessBarRow"));
    rows->addWidget(business);
    auto *divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("analyticsDivider"));
    divider->setFixedHeight(1);
    rows->addSpacing(space::tiny);
    rows->addWidget(divider);
    rows->addSpacing(space::tiny);
    // The same colour rule as the cards, so a branch's bar and card share a colour.
    const std::size_t paletteSize = data.branchColors.empty() ? 1 : data.branchColors.size();
    for (std::size_t i = 0; i < data.branchStats.size(); ++i) {
        const analytics::BranchSales &stat = data.branchStats[i];
        const QColor color = data.branchColors.empty() ? swatch(colors::seed) : data.branchColors[i % paletteSize];
        rows->addWidget(barRow(stat.branchName, 80, stat.totalSales, max, color, card));
    }
    return card;
}

void AnalyticsScreen::openBranch(const QString &branchId, const QString &branchName)
{
    // If no Navigator is found, the click does nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new BranchAnalyticsScreen(_container, branchId, branchName, navigator));
}

} // namespace qv::ui
