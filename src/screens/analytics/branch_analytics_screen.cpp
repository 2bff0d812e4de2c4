/*
 * Builds one branch's analytics page: a titled bar over an AsyncBody whose content is rebuilt from
 * the branch's analytics provider. The constructor subscribes to branchAnalyticsProvider for this
 * branch, and each notification calls render, which reads the current value and gives AsyncBody a
 * content builder for the data case. buildContent makes a fresh column each time: four figure
 * cards in a two-by-two grid, the trend card, and the branch's ranked services and products,
 * centred in a scroll. The chosen trend tab lives in _tab, outside the rebuilt widgets, so a
 * rebuild reopens the same tab.
 */
#include "screens/analytics/branch_analytics_screen.h"

#include "core/utils/money_utils.h"
#include "screens/analytics/analytics_widgets.h"
#include "widgets/app_bar.h"
#include "widgets/async_body.h"
#include "widgets/page_scroll.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The widest the centred column grows; passed to centredPageScroll.
constexpr int columnWidth = 900;

// Built once on first call and shared by every trend card built here: seven labels, Monday first,
// for the weekly tab's x-axis.
const QStringList &weekDayLabels()
{
    static const QStringList labels{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                    QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                    QStringLiteral("Sun")};
    return labels;
}

} // namespace

BranchAnalyticsScreen::BranchAnalyticsScreen(state::ProviderContainer &container, QString branchId,
                                             QString branchName, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _branchId(std::move(branchId))
    , _branchName(std::move(branchName))
{
    setObjectName(QStringLiteral("branchAnalyticsScreen"));
    useScreenStyle(this, ScreenStyle::analytics);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, _branchName + QStringLiteral(" Analytics"), true);
    Q_UNUSED(bar);
    _body = new AsyncBody(this);
    _body->setObjectName(QStringLiteral("branchAnalyticsBody"));
    layout->addWidget(_body, 1);
    // The subscription is stored so it lasts as long as the screen; every change of this branch's
    // analytics rebuilds the whole content through render.
    _subscriptions.push_back(
        _container.listen(branchAnalyticsProvider(_branchId), [this](const auto &) { render(); }, true));
}

// Dropping the subscriptions in the body runs before the QWidget base deletes children such as
// _body, so a late notification cannot call render on a screen being torn down.
BranchAnalyticsScreen::~BranchAnalyticsScreen() { _subscriptions.clear(); }

// Searches all descendants and returns the first card that would be visible with this screen,
// skipping hidden ones; nullptr when no visible card exists.
TrendCard *BranchAnalyticsScreen::trendCard() const
{
    for (TrendCard *card : findChildren<TrendCard *>()) {
        if (card->isVisibleTo(this))
            return card;
    }
    return nullptr;
}

void BranchAnalyticsScreen::render()
{
    // AsyncBody picks the part to show from the value's state; only the data case calls
    // buildContent.
    const auto value = _container.read(branchAnalyticsProvider(_branchId));
    _body->show(value, AsyncBody::Parts<BranchAnalyticsData>{
                           .content = [this](const BranchAnalyticsData &data) { return buildContent(data); },
                       });
}

QWidget *BranchAnalyticsScreen::buildContent(const BranchAnalyticsData &data)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("branchAnalyticsColumn"));
    auto *blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(space::medium);

    auto *cards = new QGridLayout;
    cards->setSpacing(space::medium);
    // Orders and Today on the top row, This Week and This Month below; the equal column stretches
    // keep both columns the same width.
    cards->addWidget(figureCard(QStringLiteral("ordersCard"), QStringLiteral("Total Orders"),
                                QString::number(data.orderCount), accent::indigo, column),
                     0, 0);
    cards->addWidget(figureCard(QStringLiteral("todayCard"), QStringLiteral("Today"), MoneyUtils::format(data.todaySales),
                                accent::blue, column),
                     0, 1);
    cards->addWidget(figureCard(QStringLiteral("weekCard"), QStringLiteral("This Week"),
                                MoneyUtils::format(data.weekSales), accent::purple, column),
                     1, 0);
    cards->addWidget(figureCard(QStringLiteral("monthCard"), QStringLiteral("This Month"),
                                MoneyUtils::format(data.monthSales), accent::teal, column),
                     1, 1);
    cards->setColumnStretch(0, 1);
    cards->setColumnStretch(1, 1);
    // Only the four figure cards are direct QFrame children of column at this point, since the
    // trend card and lists are created afterwards, so only they get the property the style rules
    // can select on.
    for (QFrame *card : column->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
        card->setProperty("bordered", true);
    blocks->addLayout(cards);

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Sales Trends"), true, column));
    // Opens on _tab with a fill opacity of 0.2; the connection keeps _tab current so the next
    // rebuild after a provider change shows the same tab.
    auto *trend = new TrendCard({data.hourlySales, data.weeklySales, weekDayLabels(), data.dailySales}, 0.2, _tab, column);
    connect(trend, &TrendCard::tabChanged, this, [this](int tab) { _tab = tab; });
    blocks->addWidget(trend);

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Top Services (Branch)"), true, column));
    // No card title of its own: the section title above names the list. The branch look puts each
    // name, an 80-wide bar and the count with its unit on one line.
    blocks->addWidget(rankedList(QStringLiteral("topServicesList"), QString(), data.topServices,
                                 QColor::fromRgba(colors::lightBlue), accent::lightBlue, QStringLiteral("times"),
                                 RankedLook::branch, column));

    blocks->addSpacing(space::small);
    blocks->addWidget(sectionTitle(QStringLiteral("Top Products (Branch)"), true, column));
    blocks->addWidget(rankedList(QStringLiteral("topProductsList"), QString(), data.topProducts,
                                 QColor::fromRgba(colors::teal), accent::teal, QStringLiteral("pcs"),
                                 RankedLook::branch, column));

    return centredPageScroll(column, columnWidth, space::regular);
}

} // namespace qv::ui
