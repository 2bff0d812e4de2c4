/*
 * Builds the dashboard home page in a scroll area: a header with greeting, branch chip, bell and,
 * on narrow layouts, settings and logout; then today's finance card, four order-stage tiles, a
 * low-stock banner and four quick-action tiles. The figures arrive from outside through
 * setFigures, including an asynchronous stats value and the isWide layout flag; the auth,
 * active-branch and branch-list providers are listened to and each change redraws the header, an
 * auth change the figures as well. showHeader runs before showFigures everywhere because it sets
 * _admin, which decides whether the finance card and low-stock banner are shown. Logout and tab
 * changes go through FrameActions set by setFrameActions, which may be empty.
 */
#include "screens/dashboard/home_content.h"

#include "core/dashboard/greeting.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "screens/dashboard/notification_popup_screen.h"
#include "screens/frame/branch_gate_screen.h"
#include "screens/frame/nav_entries.h"
#include "screens/inventory/inventory_detail_screen.h"
#include "widgets/clamped_label.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"
#include "widgets/tile_grid.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

constexpr int kBadgeHeight = 18;

// The badge starts hidden and is shown by showCount only for a positive count; its minimum width
// equal to its 18 px height keeps a one-digit badge at least square.
QLabel *countBadge(const QString &name, QWidget *parent)
{
    auto *badge = new QLabel(parent);
    badge->setObjectName(name);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(Fonts::sub(fontSize::tiny, QFont::Bold));
    badge->setFixedHeight(kBadgeHeight);
    badge->setMinimumWidth(kBadgeHeight);
    badge->hide();
    return badge;
}

void showCount(QLabel *badge, qint64 count)
{
    // Zero or a negative count hides the badge, but its text is still updated.
    badge->setVisible(count > 0);
    badge->setText(QString::number(count));
    // adjustSize lets a longer number, such as 12 after 9, widen the badge instead of being cut.
    badge->adjustSize();
}

QToolButton *headerButton(const QString &name, const QString &icon, const QString &tip, ThemeRole role,
                          QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(iconSize::regular, iconSize::regular));
    button->setFixedSize(44, 44);
    // role points at a ThemeColors member, so c.*role picks that colour from each theme and the
    // icon is repainted whenever the theme changes.
    followTheme(button, [button, icon, role](const ThemeColors &c) {
        button->setIcon(materialIcon(icon, c.*role, iconSize::regular));
    });
    return button;
}

// A caption over a value (and a second line) in the finance card.
QVBoxLayout *financeCell(const QString &caption, Qt::Alignment align, ElidedLabel **value, ElidedLabel **line,
                         TextRole valueRole, QWidget *parent)
{
    // value and line are out-parameters that receive the new labels; with line null no second line
    // is made and *line is left untouched.
    auto *cell = new QVBoxLayout;
    cell->setSpacing(space::hairline);
    auto *head = new ElidedLabel(caption, parent);
    head->setObjectName(QStringLiteral("financeCaption"));
    head->setFont(textFont(TextRole::small));
    head->setAlignment(align);
    cell->addWidget(head);
    *value = new ElidedLabel(QString(), parent);
    (*value)->setObjectName(QStringLiteral("financeValue"));
    (*value)->setAccessibleName(caption);
    (*value)->setFont(textFont(valueRole));
    (*value)->setAlignment(align);
    cell->addWidget(*value);
    if (line) {
        *line = new ElidedLabel(QString(), parent);
        (*line)->setObjectName(QStringLiteral("financeLine"));
        (*line)->setFont(textFont(TextRole::small));
        (*line)->setAlignment(align);
        cell->addWidget(*line);
    }
    return cell;
}

// A tile's caption, its tone (used both as the "tone" style property and for the icon colour) and
// its icon name.
struct TileLook {
    const char *label;
    const char *tone;
    const char *icon;
};

} // namespace

HomeContent::HomeContent(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("homeContent"));
    useScreenStyle(this, ScreenStyle::dashboard);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("homePage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(space::regular, space::large, space::regular, space::section + space::xlarge);
    column->setSpacing(space::large);
    outer->addWidget(pageScroll(page));

    // Header: the name and the branch chip, the bell (and on narrow windows
    // settings and logout, which the sidebar holds otherwise).
    auto *header = new QHBoxLayout;
    header->setSpacing(space::tiny);
    auto *who = new QVBoxLayout;
    who->setSpacing(space::xsmall);
    // Empty here; showHeader fills it from the current user and auth state.
    _greeting = new ElidedLabel(QString(), page);
    _greeting->setObjectName(QStringLiteral("homeGreeting"));
    _greeting->setFont(textFont(TextRole::headline));
    who->addWidget(_greeting);
    _branchChip = new ContentButton(page);
    _branchChip->setObjectName(QStringLiteral("branchChip"));
    _branchChip->setCursor(Qt::PointingHandCursor);
    auto *chipRow = new QHBoxLayout(_branchChip);
    chipRow->setContentsMargins(space::small, space::tiny, space::tiny, space::tiny);
    chipRow->setSpacing(space::tiny);
    chipRow->addWidget(themedIconLabel(QStringLiteral("store"), &ThemeColors::primary, iconSize::small, _branchChip));
    _branchName = new ElidedLabel(QString(), _branchChip);
    _branchName->setObjectName(QStringLiteral("branchChipName"));
    _branchName->setFont(textFont(TextRole::label));
    // The chip is as wide as the name, up to its maximum.
    _branchName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    chipRow->addWidget(_branchName, 1);
    chipRow->addWidget(
        themedIconLabel(QStringLiteral("arrow_drop_down"), &ThemeColors::primary, iconSize::compact, _branchChip));
    _branchChip->setMaximumWidth(280);
    // As wide as the name, shrinking (the name cut short) on a narrow window.
    _branchChip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Hidden until showHeader finds the active branch in the branch list.
    _branchChip->hide();
    connect(_branchChip, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(new BranchGateScreen(_container, navigator));
    });
    who->addWidget(_branchChip, 0, Qt::AlignLeft);
    header->addLayout(who, 1);

    _bell = headerButton(QStringLiteral("bellButton"), QStringLiteral("notifications"), QStringLiteral("Notifications"),
                         &ThemeColors::onSurface, page);
    _bellBadge = countBadge(QStringLiteral("bellBadge"), _bell);
    // Placed at the top right of the 44 px bell, over its icon.
    _bellBadge->move(24, 2);
    connect(_bell, &QToolButton::clicked, this, [this] { openNotifications(); });
    header->addWidget(_bell, 0, Qt::AlignTop);
    _settings = headerButton(QStringLiteral("homeSettings"), QStringLiteral("settings"), QStringLiteral("Settings"),
                             &ThemeColors::onSurface, page);
    connect(_settings, &QToolButton::clicked, this,
            [this] { pushScreen(this, QStringLiteral("SettingsMenuScreen"), _container); });
    header->addWidget(_settings, 0, Qt::AlignTop);
    _logout = new QToolButton(page);
    _logout->setObjectName(QStringLiteral("homeLogout"));
    _logout->setToolTip(QStringLiteral("Logout"));
    _logout->setAccessibleName(QStringLiteral("Logout"));
    _logout->setCursor(Qt::PointingHandCursor);
    _logout->setFixedSize(44, 44);
    _logout->setIconSize(QSize(iconSize::regular, iconSize::regular));
    _logout->setIcon(materialIcon(QStringLiteral("logout"), QColor::fromRgba(colors::redAccent), iconSize::regular));
    // Before setFrameActions, or with no logout action given, the press does nothing.
    connect(_logout, &QToolButton::clicked, this, [this] {
        if (_actions.logout)
            _actions.logout();
    });
    header->addWidget(_logout, 0, Qt::AlignTop);
    column->addLayout(header);

    // The figures: a spinner, the failure, or the cards.
    _spinner = new Spinner(page);
    _spinner->setObjectName(QStringLiteral("homeSpinner"));
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    _error = textLabel(QString(), TextRole::body, TextTone::danger, page);
    _error->setObjectName(QStringLiteral("homeError"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    column->addWidget(_error);

    _finance = new QFrame(page);
    _finance->setObjectName(QStringLiteral("financeCard"));
    auto *finance = new QVBoxLayout(_finance);
    finance->setContentsMargins(space::large, space::large, space::large, space::large);
    finance->setSpacing(space::regular);
    auto *financeTitle = new ElidedLabel(QStringLiteral("Today's Finance"), _finance);
    financeTitle->setObjectName(QStringLiteral("financeTitle"));
    financeTitle->setFont(textFont(TextRole::heading));
    finance->addWidget(financeTitle);
    // value and line are reused for every cell and each result is pushed at once, so
    // _financeValues holds Total Sales, Total Collected, Cash, GCash, Maya at indexes 0 to 4 and
    // _financeLines Sales and Collected at 0 and 1; showFigures writes by these indexes.
    ElidedLabel *value = nullptr;
    ElidedLabel *line = nullptr;
    auto *top = new QHBoxLayout;
    top->setSpacing(space::regular);
    top->addLayout(financeCell(QStringLiteral("Total Sales"), Qt::AlignLeft, &value, &line, TextRole::headline, _finance), 1);
    _financeValues.push_back(value);
    _financeLines.push_back(line);
    top->addLayout(
        financeCell(QStringLiteral("Total Collected"), Qt::AlignRight, &value, &line, TextRole::headline, _finance), 1);
    _financeValues.push_back(value);
    _financeLines.push_back(line);
    finance->addLayout(top);
    auto *rule = new QFrame(_finance);
    rule->setObjectName(QStringLiteral("financeRule"));
    rule->setFixedHeight(1);
    finance->addWidget(rule);
    auto *methods = new QHBoxLayout;
    methods->setSpacing(space::regular);
    // The payment-method cells pass null for line, so _financeLines gets only the two entries from
    // the top row.
    for (const char *method : {"Cash", "GCash", "Maya"}) {
        methods->addLayout(
            financeCell(QLatin1String(method), Qt::AlignLeft, &value, nullptr, TextRole::money, _finance), 1);
        _financeValues.push_back(value);
    }
    finance->addLayout(methods);
    column->addWidget(_finance);

    // Stage tiles, two wide to one high.
    _summary = new TileGrid([this](int) { return summaryColumns(_figures.isWide); },
                            [](int cellWidth) { return cellWidth / 2; }, space::regular, page);
    // The column count is asked of summaryColumns with the current isWide flag at each layout, and
    // each tile is half as high as it is wide, e.g. a 300 px cell gives a 150 px tile.
    _summary->setObjectName(QStringLiteral("summaryGrid"));
    // The order fixes _tileValues: 0 Pending, 1 Active, 2 Ready, 3 Unpaid, which showFigures
    // relies on.
    static const TileLook tiles[] = {{"Pending", "blue", "inbox"},
                                     {"Active", "orange", "autorenew"},
                                     {"Ready", "teal", "check_circle"},
                                     {"Unpaid", "red", "money_off"}};
    for (const TileLook &look : tiles) {
        const QString label = QLatin1String(look.label);
        auto *tile = new ContentButton(_summary);
        tile->setObjectName(QStringLiteral("summaryTile"));
        tile->setProperty("tileLabel", label);
        tile->setProperty("tone", QLatin1String(look.tone));
        tile->setAccessibleName(label);
        tile->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(space::regular, space::medium, space::medium, space::medium);
        row->setSpacing(space::small);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addStretch(1);
        auto *shown = new ElidedLabel(QString(), tile);
        shown->setObjectName(QStringLiteral("tileValue"));
        shown->setFont(textFont(TextRole::headline));
        texts->addWidget(shown);
        auto *caption = new ElidedLabel(label, tile);
        caption->setObjectName(QStringLiteral("tileCaption"));
        caption->setFont(textFont(TextRole::small));
        texts->addWidget(caption);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        auto *bar = new QFrame(tile);
        bar->setObjectName(QStringLiteral("tileBar"));
        bar->setFixedWidth(4);
        row->addWidget(bar);
        _tileValues.push_back(shown);
        // The Unpaid tile opens the unpaid screen; the three stage tiles all open the order list.
        const QString target = label == QLatin1String("Unpaid") ? QStringLiteral("UnpaidScreen")
                                                                : QStringLiteral("OrderListScreen");
        connect(tile, &QPushButton::clicked, this, [this, target] { pushScreen(this, target, _container); });
        _summary->addTile(tile);
    }
    column->addWidget(_summary);

    // The items low on stock, in one red banner.
    _lowStock = new ContentButton(page);
    _lowStock->setObjectName(QStringLiteral("lowStockBanner"));
    _lowStock->setCursor(Qt::PointingHandCursor);
    // A long list wraps and is cut after two lines; it never widens the page.
    _lowStock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *banner = new QHBoxLayout(_lowStock);
    banner->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    banner->setSpacing(space::medium);
    banner->addWidget(iconLabel(QStringLiteral("warning"), QColor::fromRgba(colors::red), iconSize::large, _lowStock),
                      0, Qt::AlignTop);
    auto *bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(space::hairline);
    auto *bannerTitle = new ElidedLabel(QStringLiteral("Low Stock Alert"), _lowStock);
    bannerTitle->setObjectName(QStringLiteral("lowStockTitle"));
    bannerTitle->setFont(textFont(TextRole::bodyStrong));
    bannerTexts->addWidget(bannerTitle);
    // The text is cut after two lines.
    _lowStockText = new ClampedLabel(QString(), 2, _lowStock);
    _lowStockText->setObjectName(QStringLiteral("lowStockText"));
    _lowStockText->setFont(textFont(TextRole::small));
    bannerTexts->addWidget(_lowStockText);
    banner->addLayout(bannerTexts, 1);
    banner->addWidget(iconLabel(QStringLiteral("chevron_right"), QColor::fromRgba(colors::red), iconSize::regular,
                                _lowStock));
    connect(_lowStock, &QPushButton::clicked, this, [this] { openLowStock(); });
    column->addWidget(_lowStock);

    auto *quickTitle = textLabel(QStringLiteral("Quick Actions"), TextRole::heading, page);
    quickTitle->setObjectName(QStringLiteral("quickActionsTitle"));
    column->addWidget(quickTitle);
    // Quick-action cells are square: the height equals the cell width.
    _quick = new TileGrid([this](int) { return quickColumns(_figures.isWide); },
                          [](int cellWidth) { return cellWidth; }, space::regular, page);
    _quick->setObjectName(QStringLiteral("quickActions"));
    // Only Delivery and Unpaid get a badge, in this order, so _quickBadges holds Delivery at 0 and
    // Unpaid at 1.
    static const TileLook actions[] = {{"Find Order", "blue", "search"},
                                       {"Inventory", "teal", "inventory_2"},
                                       {"Delivery", "orange", "local_shipping"},
                                       {"Unpaid", "red", "money_off"}};
    for (const TileLook &look : actions) {
        const QString caption = QLatin1String(look.label);
        auto *tile = new ContentButton(_quick);
        tile->setObjectName(QStringLiteral("quickAction"));
        tile->setProperty("tileLabel", caption);
        tile->setProperty("tone", QLatin1String(look.tone));
        tile->setAccessibleName(caption);
        tile->setCursor(Qt::PointingHandCursor);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(space::tiny, space::small, space::tiny, space::small);
        stack->setSpacing(space::xsmall);
        stack->addStretch(1);
        auto *icon = iconLabel(QLatin1String(look.icon), notificationColor(QLatin1String(look.tone)), iconSize::large,
                               tile);
        icon->setObjectName(QStringLiteral("quickIcon"));
        icon->setFixedSize(iconSize::badge, iconSize::badge);
        icon->setAlignment(Qt::AlignCenter);
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        auto *name = new ElidedLabel(caption, tile);
        name->setObjectName(QStringLiteral("quickCaption"));
        name->setAlignment(Qt::AlignCenter);
        name->setFont(textFont(TextRole::label));
        stack->addWidget(name);
        stack->addStretch(1);
        if (caption == QLatin1String("Delivery") || caption == QLatin1String("Unpaid")) {
            // The badge is a child of the icon label, so showFigures places it against the icon's
            // own width.
            QLabel *badge = countBadge(QStringLiteral("quickBadge"), icon);
            _quickBadges.push_back(badge);
        }
        if (caption == QLatin1String("Find Order")) {
            // Find Order does not push a screen; it asks the frame to switch to tab 1, and does
            // nothing when no changeTab action is set.
            connect(tile, &QPushButton::clicked, this, [this] {
                if (_actions.changeTab)
                    _actions.changeTab(1);
            });
        } else if (caption == QLatin1String("Inventory")) {
            connect(tile, &QPushButton::clicked, this, [this] {
                // The inventory list is built in page mode and goes through openPage, which
                // deletes it when no navigator is found.
                openPage(makeScreen(QStringLiteral("InventoryListScreen"), _container, ScreenMode::page, Navigator::of(this)));
            });
        } else {
            const QString target = caption == QLatin1String("Delivery") ? QStringLiteral("DeliveryScreen")
                                                                         : QStringLiteral("UnpaidScreen");
            connect(tile, &QPushButton::clicked, this, [this, target] { pushScreen(this, target, _container); });
        }
        _quick->addTile(tile);
    }
    column->addWidget(_quick);
    column->addStretch(1);

    // The listener ignores the new value: showHeader reads every provider again itself.
    auto follow = [this](const auto &) { showHeader(); };
    // Auth decides the role and so _admin, which the figures' visibility depends on, hence both
    // are redrawn.
    _subscriptions.push_back(_container.listen(authProvider, [this](const AuthState &) {
        showHeader();
        showFigures();
    }));
    _subscriptions.push_back(_container.listen(activeBranchProvider, follow));
    _subscriptions.push_back(_container.listen(branchListProvider, follow));
    // The first drawing uses whatever figures are held at construction; applyWidth then sets the
    // header buttons and the grid columns for the starting isWide.
    showHeader();
    showFigures();
    applyWidth();
}

HomeContent::~HomeContent()
{
    // Drops the provider subscriptions at the very start of destruction, before the other members
    // and the child widgets go.
    _subscriptions.clear();
}

void HomeContent::setFrameActions(FrameActions actions)
{
    _actions = std::move(actions);
}

void HomeContent::setFigures(const HomeFigures &figures)
{
    // Compared before _figures is overwritten; applyWidth runs only when isWide flips, since it
    // sends resize events to both grids.
    const bool widthChanged = figures.isWide != _figures.isWide;
    _figures = figures;
    showHeader();
    showFigures();
    if (widthChanged)
        applyWidth();
}

void HomeContent::applyWidth()
{
    // On wide layouts the sidebar holds settings and logout, so the header copies are hidden.
    _settings->setVisible(!_figures.isWide);
    _logout->setVisible(!_figures.isWide);
    // The grids take their column count from the layout flag: place again.
    for (TileGrid *grid : {_summary, _quick}) {
        grid->updateGeometry();
        // A resize event with equal old and new sizes makes the grid lay its tiles out again for
        // the new column count although its size has not changed; sendEvent delivers it at once.
        QResizeEvent again(grid->size(), grid->size());
        QCoreApplication::sendEvent(grid, &again);
    }
}

void HomeContent::showHeader()
{
    const AuthState auth = _container.read(authProvider);
    // The offline-session flag is passed along so the greeting can reflect it.
    _greeting->setFullText(greetingName(_figures.currentUser, auth.isOfflineSession));
    const UserRole role = roleOf(auth.role);
    // Only owners and managers count as admin, which shows the finance card and the low-stock
    // banner.
    _admin = role == UserRole::owner || role == UserRole::manager;

    const ActiveBranchState active = _container.read(activeBranchProvider);
    const auto branches = _container.read(branchListProvider);
    const db::Branch *shown = nullptr;
    // The chip names the branch whose figures are shown, or nothing: never
    // another branch standing in for one not listed (a deleted one).
    if (!active.isLocked && branches.isData()) {
        // The whole list is walked and the last branch with a matching id wins.
        for (const db::Branch &branch : branches.value()) {
            if (branch.id == active.activeBranchId)
                shown = &branch;
        }
        // With no match the previous name stays in the label, but the chip is hidden below.
        if (shown)
            _branchName->setFullText(shown->name);
    }
    _branchChip->setVisible(shown != nullptr);
    // The bell badge shows the badge count from the figures and hides at zero.
    showCount(_bellBadge, _figures.badge);
}

void HomeContent::showFigures()
{
    const state::AsyncValue<DashboardStats> &stats = _figures.stats;
    // Figures shown once stay while they are worked out again, and when that fails.
    const bool shown = stats.hasValue();
    // No value and no error shows the spinner; an error with no value shows the error text; once a
    // value exists the cards show even while an error is also held.
    _spinner->setVisible(!shown && !stats.hasError());
    _error->setVisible(!shown && stats.hasError());
    if (!shown && stats.hasError())
        _error->setText(QStringLiteral("Error: ") + errorText(stats.error()));
    _finance->setVisible(shown && _admin);
    _summary->setVisible(shown);
    _lowStock->setVisible(shown && _admin && !stats.value().lowStockItems.empty());
    if (shown) {
        const DashboardStats &s = stats.value();
        _financeValues[0]->setFullText(MoneyUtils::format(s.todaySales));
        _financeValues[1]->setFullText(MoneyUtils::format(s.totalCollected));
        _financeValues[2]->setFullText(MoneyUtils::format(s.cashCollected));
        _financeValues[3]->setFullText(MoneyUtils::format(s.gcashCollected));
        _financeValues[4]->setFullText(MoneyUtils::format(s.mayaCollected));
        _financeLines[0]->setFullText(QString::number(s.todayOrders) + QStringLiteral(" Orders Created"));
        _financeLines[1]->setFullText(QString::number(s.paymentsCount) + QStringLiteral(" Payments Received"));
        _tileValues[0]->setFullText(QString::number(s.receivedOrders));
        // Active counts received plus processing orders: with 3 received and 2 processing, Pending
        // shows 3 and Active 5.
        _tileValues[1]->setFullText(QString::number(s.receivedOrders + s.processingOrders));
        _tileValues[2]->setFullText(QString::number(s.readyOrders));
        _lowStockText->setText(lowStockListText(s.lowStockItems));
    }
    // The Unpaid tile and both quick badges come from the figures directly, so they update even
    // before the stats have loaded.
    _tileValues[3]->setFullText(MoneyUtils::format(_figures.unpaidTotal));
    showCount(_quickBadges[0], _figures.activeDeliveries);
    showCount(_quickBadges[1], _figures.unpaidCount);
    // Each badge sits at its icon's right edge, overhanging by space::tiny; it is placed after
    // showCount since the text can change its width.
    for (QLabel *badge : _quickBadges)
        badge->move(badge->parentWidget()->width() - badge->width() + space::tiny, 0);
}

void HomeContent::openNotifications()
{
    // The notification screen gets a copy of the stats when they have loaded, or none.
    std::optional<DashboardStats> stats;
    if (_figures.stats.hasValue())
        stats = _figures.stats.value();
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new NotificationPopupScreen(_container, _figures.unpaidCount, _figures.activeDeliveries,
                                                    std::move(stats)));
}

void HomeContent::openLowStock()
{
    // Before the stats load there is nothing to open.
    if (!_figures.stats.hasValue())
        return;
    const std::vector<db::InventoryItem> &items = _figures.stats.value().lowStockItems;
    // A single low-stock item opens straight to its detail; any other count opens the inventory
    // list.
    if (items.size() == 1)
        openPage(new InventoryDetailScreen(_container, items.front().id, Navigator::of(this)));
    else
        openPage(makeScreen(QStringLiteral("InventoryListScreen"), _container, ScreenMode::page, Navigator::of(this)));
}

// The figures follow the stock written there by themselves.
void HomeContent::openPage(QWidget *page)
{
    // The page is pushed when a navigator is found, and deleted otherwise.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}

} // namespace qv::ui
