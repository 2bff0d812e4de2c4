/*
 * Builds the app's main frame: a fixed-width sidebar when the widget is wider than wideAbove,
 * otherwise a bottom bar whose top edge is notched around a floating new-order button. A body area
 * holds one content widget, chosen by a key from the tab index or the overlay screen name.
 * Provider listeners call rebuild, which works out HomeFigures again, swaps the body only when its
 * key changes, and hands the figures to HomeContent. Navigation buttons are rebuilt whenever the
 * signed-in role changes. Selection is shown through "selected" style properties found from each
 * button's navTab or navScreen property. The first body waits one event-loop turn unless a tab or
 * screen is asked for sooner, and the first show starts one background sync.
 */
#include "screens/frame/dashboard_screen.h"

#include "widgets/style/frame_style.h"
#include "widgets/style/theme.h"
#include "providers/sync_provider.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/order_provider.h"
#include "providers/order_read_providers.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/floating_button.h"
#include "screens/frame/nav_entries.h"
#include "screens/dashboard/home_content.h"
#include "widgets/turns.h"
#include "core/dashboard/notifications.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/common_widgets.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

constexpr int sidebarWidth = 240;
constexpr int bottomBarHeight = 60;
// The floating button's size sets the notch: notchRadius adds 6 px to half the button, which
// leaves a 6 px ring of clearance between the button's edge and the bar.
constexpr int fabSize = roundButton::size;
constexpr int notchRadius = fabSize / 2 + 6;

// The theme is read on each call, so colours come from the theme in force at build or paint time,
// not at construction.
bool currentlyDark()
{
    return Theme::appliedDark();
}

// One entry of the sidebar or the bottom bar: an icon and a label.
QPushButton *navButton(const QString &title, const QString &icon, bool bottom, QWidget *parent)
{
    auto *button = new ContentButton(parent);
    // markButton later reads "navItem" to pick the same icon size and "navIcon" to redraw the same
    // icon in another colour; "selected" starts false for the style sheet.
    button->setProperty("navItem", bottom ? "bottom" : "side");
    button->setProperty("selected", false);
    button->setProperty("navIcon", icon);
    button->setProperty("navTitle", title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(title);
    // Every icon starts muted; markButton recolours it once the selection is known.
    auto *iconBox = iconLabel(icon, themeColors(currentlyDark()).muted, bottom ? iconSize::regular : iconSize::medium, button);
    // This object name is how markButton and actionButton find the icon label again.
    iconBox->setObjectName(QStringLiteral("navIcon"));
    auto *label = new ElidedLabel(title, button);
    label->setObjectName(QStringLiteral("navLabel"));
    // The bottom variant stacks the icon over a micro-sized centred label; the side variant is a
    // 40 px row with the label taking the spare width.
    if (bottom) {
        button->setMinimumHeight(50);
        auto *layout = new QVBoxLayout(button);
        layout->setContentsMargins(space::tiny, space::xsmall, space::tiny, space::tiny);
        layout->setSpacing(space::hairline);
        label->setFont(Fonts::sub(fontSize::micro));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(iconBox, 0, Qt::AlignHCenter);
        layout->addWidget(label);
    } else {
        button->setFixedHeight(40);
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(space::mediumLarge, 0, space::medium, 0);
        layout->setSpacing(space::mediumLarge);
        label->setFont(textFont(TextRole::body));
        layout->addWidget(iconBox);
        layout->addWidget(label, 1);
    }
    return button;
}

// Recolours the icon (primary when selected, muted otherwise) at the size navButton chose, then
// sets the "selected" style property so the style sheet restyles the button. Buttons made without
// a "navIcon" label keep only the property change.
void markButton(QPushButton *button, bool selected)
{
    const ThemeColors palette = themeColors(currentlyDark());
    if (auto *icon = button->findChild<QLabel *>(QStringLiteral("navIcon"))) {
        const bool bottom = button->property("navItem").toString() == QLatin1String("bottom");
        setIcon(icon, button->property("navIcon").toString(), selected ? palette.primary : palette.muted,
                bottom ? iconSize::regular : iconSize::medium);
    }
    setStyleProperty(button, "selected", selected);
}

// A row of the sidebar's two actions (Settings, Logout), in one colour.
QPushButton *actionButton(const QString &title, const QString &icon, const char *kind, const QColor &color,
                          QWidget *parent)
{
    // Built as a side entry but given no navTab or navScreen property, so markSelection never
    // touches it and its fixed colour stays.
    auto *button = navButton(title, icon, false, parent);
    button->setProperty("navAction", kind);
    button->setObjectName(QLatin1String(kind) + QStringLiteral("Action"));
    // The muted icon from navButton is replaced at once with the given colour.
    setIcon(button->findChild<QLabel *>(QStringLiteral("navIcon")), icon, color, iconSize::medium);
    return button;
}

// A one-pixel line whose look comes from the style sheet through the "divider" property.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The bar of the narrow layout: the card colour with a round notch in the
// middle of its top edge, where the new-order button sits.
class BottomBar : public QWidget {
public:
    // The bar's margins and height are fixed; its buttons are supplied from outside through
    // items().
    explicit BottomBar(QWidget *parent)
        : QWidget(parent)
        , _layout(new QHBoxLayout(this))
    {
        setObjectName(QStringLiteral("frameBottomBar"));
        setFixedHeight(bottomBarHeight);
        _layout->setContentsMargins(space::small, space::tiny, space::small, space::tiny);
        _layout->setSpacing(0);
    }

    // Only changes what paintEvent draws; the repaint is requested at once.
    void setNotched(bool notched)
    {
        _notched = notched;
        update();
    }
    QHBoxLayout *items() const { return _layout; }

protected:
    // Fills the bar with the card colour, minus a circle when notched, then traces the divider
    // colour along the top edge and around the notch.
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors palette = themeColors(currentlyDark());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRect(rect());
        if (_notched) {
            QPainterPath notch;
            // The circle's centre sits on the top edge at mid-width, so only its lower half bites
            // into the bar.
            notch.addEllipse(QPointF(width() / 2.0, 0), notchRadius, notchRadius);
            bar = bar.subtracted(notch);
        }
        painter.fillPath(bar, palette.card);
        painter.setPen(QPen(palette.divider, 1));
        if (_notched) {
            const qreal left = width() / 2.0 - notchRadius;
            const qreal right = width() / 2.0 + notchRadius;
            // y = 0.5 puts the 1 px pen on the top pixel row instead of splitting it across two
            // rows; the line stops at the notch on either side.
            painter.drawLine(QPointF(0, 0.5), QPointF(left, 0.5));
            painter.drawLine(QPointF(right, 0.5), QPointF(width(), 0.5));
            // Qt angles are in sixteenths of a degree: starting at 180° and sweeping 180°
            // anticlockwise runs through the bottom, so only the half of the circle inside the bar
            // gets an outline.
            painter.drawArc(QRectF(width() / 2.0 - notchRadius, -notchRadius, notchRadius * 2, notchRadius * 2),
                            180 * 16, 180 * 16);
        } else {
            painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        }
    }

private:
    QHBoxLayout *_layout;
    // Starts notched; buildNavigation sets the real value for the role.
    bool _notched = true;
};

// Static, so the badge rule can be used without a screen; it forwards its arguments unchanged.
int DashboardScreen::notificationCount(bool hasLowStock, int activeDeliveries, int unpaidCount, int localHour)
{
    // The reminder list counts the same figures the same way.
    return qv::notificationCount(hasLowStock, activeDeliveries, unpaidCount, localHour);
}

DashboardScreen::DashboardScreen(state::ProviderContainer &container, DashboardScreenOptions options, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _options(std::move(options))
    , _sidebar(new QFrame(this))
    , _sideEntries(nullptr)
    , _bodyFrame(new QFrame(this))
    , _bodyLayout(new QVBoxLayout(_bodyFrame))
    , _bottomBar(new BottomBar(this))
    , _newOrder(new QPushButton(this))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    useScreenStyle(this, ScreenStyle::frame);
    // A missing sync hook is filled in here, so showEvent can call it without a null check.
    if (!_options.backgroundSync)
        _options.backgroundSync = pushPendingInBackground;

    const AuthState auth = _container.read(authProvider);
    _role = auth.role;
    // The delivery role opens on tab 1, which bodyKey maps to the delivery board for that role.
    _currentIndex = auth.role == enumName(UserRole::delivery) ? 1 : 0;

    // The sidebar-and-body row takes all the height above the bottom bar; applyLayout shows one of
    // sidebar or bottom bar.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    root->addLayout(row, 1);
    root->addWidget(_bottomBar);

    _sidebar->setObjectName(QStringLiteral("frameSidebar"));
    _sidebar->setFixedWidth(sidebarWidth);
    row->addWidget(_sidebar);
    _bodyFrame->setObjectName(QStringLiteral("frameBody"));
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    row->addWidget(_bodyFrame, 1);

    // The new-order button belongs to no layout: placeNewOrderButton positions it and updateBody
    // raises it above its siblings.
    _newOrder->setObjectName(QString::fromLatin1(roundButton::objectName));
    _newOrder->setToolTip(QStringLiteral("New Order"));
    _newOrder->setAccessibleName(QStringLiteral("New Order"));
    _newOrder->setCursor(Qt::PointingHandCursor);
    _newOrder->setIcon(materialIcon(QStringLiteral("add"), Qt::white, iconSize::large));
    _newOrder->setIconSize(QSize(iconSize::large, iconSize::large));
    _newOrder->setFixedSize(fabSize, fabSize);
    connect(_newOrder, &QPushButton::clicked, this, [this] { openNewOrder(); });

    buildNavigation();

    auto follow = [this](const auto &) { rebuild(); };
    // Navigation is rebuilt only when the role string changes, since buildNavigation deletes and
    // recreates every nav button; the figures are rebuilt on every auth change.
    _subscriptions.push_back(_container.listen(authProvider, [this](const AuthState &state) {
        if (state.role != _role) {
            _role = state.role;
            buildNavigation();
        }
        rebuild();
    }));
    _subscriptions.push_back(_container.listen(dashboardStatsProvider, follow));
    _subscriptions.push_back(_container.listen(orderTabCountsProvider, follow));
    _subscriptions.push_back(_container.listen(unpaidSummaryProvider, follow));

    // With _layoutKnown still false, this first call always decides wide or narrow and places the
    // button.
    applyLayout();
    rebuild();
}

DashboardScreen::~DashboardScreen()
{
    _subscriptions.clear();
}

QWidget *DashboardScreen::bottomBar() const
{
    return _bottomBar;
}

void DashboardScreen::buildNavigation()
{
    // Colours are read now; a theme change later recolours selectable entries through
    // markSelection.
    const UserRole role = roleOf(_role);
    const ThemeColors palette = themeColors(currentlyDark());

    // Sidebar, from scratch.
    delete _sidebar->layout();
    // Deleting the old layout leaves its widgets alive, so the direct children are collected and
    // retired separately. deleteLater defers the deletion until control returns to the event loop,
    // and hiding them takes them off screen at once.
    const auto oldChildren = _sidebar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : oldChildren)
        child->deleteLater();
    for (QWidget *child : oldChildren)
        child->hide();
    auto *side = new QVBoxLayout(_sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);

    auto *header = new QWidget(_sidebar);
    header->setObjectName(QStringLiteral("sidebarHeader"));
    header->setFixedHeight(72);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(space::large, 0, space::regular, 0);
    headerRow->setSpacing(space::medium);
    headerRow->addWidget(iconLabel(QStringLiteral("local_laundry_service"), palette.primary, iconSize::xlarge, header));
    auto *product = new ElidedLabel(QStringLiteral("Quorvane"), header);
    product->setObjectName(QStringLiteral("sidebarProduct"));
    product->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    headerRow->addWidget(product, 1);
    side->addWidget(header);
    side->addWidget(divider(_sidebar));

    // The entry list scrolls vertically when the window is too short; horizontal scrolling is off.
    auto *scroll = new QScrollArea(_sidebar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("sidebarEntries"));
    // _sideEntries always points at this new list's layout after a rebuild.
    _sideEntries = new QVBoxLayout(list);
    _sideEntries->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
    _sideEntries->setSpacing(space::hairline);
    // Tab entries carry "navTab", so markSelection can mark them; each click switches the body to
    // that tab.
    for (const NavEntry &entry : navEntries(NavSurface::tab, role)) {
        auto *button = navButton(entry.title, entry.icon, false, list);
        button->setObjectName(QStringLiteral("sideTab%1").arg(entry.tab));
        button->setProperty("navTab", entry.tab);
        // The tab number is copied into a local so the lambda keeps its own value.
        const int tab = entry.tab;
        connect(button, &QPushButton::clicked, this, [this, tab] { changeTab(tab); });
        _sideEntries->addWidget(button);
    }
    auto *middle = divider(list);
    _sideEntries->addSpacing(space::tiny);
    _sideEntries->addWidget(middle);
    _sideEntries->addSpacing(space::tiny);
    // Sidebar-only entries carry "navScreen" and open their screen in the body as an overlay.
    for (const NavEntry &entry : navEntries(NavSurface::sidebar, role)) {
        auto *button = navButton(entry.title, entry.icon, false, list);
        button->setObjectName(QStringLiteral("side") + entry.screen);
        button->setProperty("navScreen", entry.screen);
        const QString screen = entry.screen;
        connect(button, &QPushButton::clicked, this, [this, screen] { setOverlayScreen(screen); });
        _sideEntries->addWidget(button);
    }
    // The stretch keeps the entries packed at the top of the list.
    _sideEntries->addStretch(1);
    scroll->setWidget(list);
    side->addWidget(scroll, 1);
    side->addWidget(divider(_sidebar));

    auto *actions = new QWidget(_sidebar);
    auto *actionList = new QVBoxLayout(actions);
    actionList->setContentsMargins(space::medium, space::small, space::medium, space::medium);
    actionList->setSpacing(space::tiny);
    // The two actions keep fixed colours: primary for Settings, the red accent for Logout.
    auto *settings = actionButton(QStringLiteral("Settings"), QStringLiteral("settings"), "settings", palette.primary, actions);
    connect(settings, &QPushButton::clicked, this, [this] { openSettings(); });
    actionList->addWidget(settings);
    auto *logout = actionButton(QStringLiteral("Logout"), QStringLiteral("logout"), "logout",
                                QColor::fromRgba(colors::redAccent), actions);
    connect(logout, &QPushButton::clicked, this, [this] { handleLogout(); });
    actionList->addWidget(logout);
    side->addWidget(actions);

    // Bottom bar items.
    QHBoxLayout *items = _bottomBar->items();
    // The bottom bar's old items are cleared before the tabs for the current role are added.
    clearLayout(items);
    const std::vector<NavEntry> tabs = navEntries(NavSurface::tab, role);
    // The gap goes before index size / 2, so it sits under the notch: with 4 tabs two stay on each
    // side; with 5 tabs two go left and three right.
    const std::size_t gapAt = tabs.size() / 2;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (i == gapAt)
            items->addSpacing(space::section + (role == UserRole::delivery ? 0 : space::huge));
        auto *button = navButton(tabs[i].title, tabs[i].icon, true, _bottomBar);
        button->setObjectName(QStringLiteral("bottomTab%1").arg(tabs[i].tab));
        button->setProperty("navTab", tabs[i].tab);
        const int tab = tabs[i].tab;
        connect(button, &QPushButton::clicked, this, [this, tab] { changeTab(tab); });
        items->addWidget(button, 1);
    }
    // The delivery role gets no notch and no new-order button.
    _bottomBar->setNotched(role != UserRole::delivery);
    _newOrder->setVisible(role != UserRole::delivery);
    // Every new button starts unselected, so the current selection is applied again.
    markSelection();
}

void DashboardScreen::markSelection()
{
    // findChildren searches all descendants, so both the sidebar copy and the bottom-bar copy of a
    // tab get the same marking.
    const auto buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        const QVariant tab = button->property("navTab");
        const QVariant screen = button->property("navScreen");
        if (tab.isValid())
            markButton(button, _overlayName.isEmpty() && tab.toInt() == _currentIndex);
        else if (screen.isValid())
            markButton(button, !_overlayName.isEmpty() && screen.toString() == _overlayName);
    }
}

void DashboardScreen::changeTab(int index)
{
    // Asked for: made now, even before the first turn is over.
    _firstBody = FirstBody::made;
    // Clearing the overlay name makes bodyKey fall back to the tab index.
    _currentIndex = index;
    _overlayName.clear();
    markSelection();
    updateBody();
}

void DashboardScreen::setOverlayScreen(const QString &screen)
{
    // Asked for: made now, even before the first turn is over.
    _firstBody = FirstBody::made;
    _overlayName = screen;
    // -1 matches no tab button, so no tab shows as selected while the overlay is up.
    _currentIndex = -1;
    markSelection();
    updateBody();
}

QString DashboardScreen::bodyKey() const
{
    // An overlay name is used as the body key directly. Otherwise tab 1 depends on the role
    // string, and any index without a case, such as 3 or -1, gives "comingSoon".
    if (!_overlayName.isEmpty())
        return _overlayName;
    switch (_currentIndex) {
    case 0:
        return QStringLiteral("HomeContent");
    case 1:
        return _role == enumName(UserRole::delivery) ? QStringLiteral("DeliveryScreen")
                                                  : QStringLiteral("OrderListScreen");
    case 2:
        return QStringLiteral("CustomerListScreen");
    case 4:
        return QStringLiteral("MoreScreen");
    default:
        return QStringLiteral("comingSoon");
    }
}

QWidget *DashboardScreen::makeBody(const QString &key)
{
    // "comingSoon" never reaches makeScreen; a null result from makeScreen also falls back to the
    // same centred placeholder label.
    QWidget *screen = key == QLatin1String("comingSoon") ? nullptr : makeScreen(key, _container, ScreenMode::body, _bodyFrame);
    if (!screen) {
        auto *label = new QLabel(QStringLiteral("Coming Soon"), _bodyFrame);
        label->setObjectName(QStringLiteral("comingSoon"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(textFont(TextRole::title));
        return label;
    }
    return screen;
}

void DashboardScreen::updateBody()
{
    // The first build waits one turn. The first call moves waiting to queued and schedules the
    // build. Later calls while queued return at once. changeTab and setOverlayScreen jump straight
    // to made. Example: the constructor's applyLayout queues the turn, and its rebuild returns
    // early. The deferred turn then sets made and builds the body, unless a tab click built it
    // first; in that case the key matches and it returns.
    if (_firstBody != FirstBody::made) {
        if (_firstBody == FirstBody::waiting) {
            _firstBody = FirstBody::queued;
            inTurnOfItsOwn(this, [this] {
                _firstBody = FirstBody::made;
                updateBody();
            });
        }
        return;
    }
    const QString key = bodyKey();
    // Provider updates call this often; an unchanged key keeps the existing page and its state.
    // _content is a QPointer, so a page deleted elsewhere reads as null and gets rebuilt.
    if (_content && key == _contentKey)
        return;
    if (_content) {
        // Taken out of the layout and hidden now, so the new page lays out in its place; the
        // deletion itself waits for the event loop.
        _bodyLayout->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _contentKey = key;
    _content = makeBody(key);
    _bodyLayout->addWidget(_content);
    if (auto *home = qobject_cast<HomeContent *>(_content)) {
        // The callbacks guard on a QPointer, so a HomeContent outliving the frame calls nothing on
        // a deleted screen.
        QPointer<DashboardScreen> self(this);
        home->setFrameActions({[self](int tab) {
                                   if (self)
                                       self->changeTab(tab);
                               },
                               [self] {
                                   if (self)
                                       self->handleLogout();
                               }});
    }
    // A freshly made HomeContent gets the current figures before it is shown.
    passFigures();
    _content->show();
    // The floating button is raised above its siblings after every body change.
    _newOrder->raise();
}

void DashboardScreen::passFigures()
{
    if (auto *home = qobject_cast<HomeContent *>(_content))
        home->setFigures(_figures);
}

void DashboardScreen::refreshFigures()
{
    const AuthState auth = _container.read(authProvider);
    HomeFigures figures;
    // Stats, user and figures are built fresh each time; anything not read below keeps its
    // HomeFigures default of 0.
    figures.stats = shownDashboardStats(_container);
    figures.currentUser = auth.currentUser;
    // Counts kept while another branch's are read (or failed) are not this branch's.
    const auto counts = _container.read(orderTabCountsProvider);
    // Only a settled value with data counts: while loading or after an error, the delivery count
    // stays 0.
    if (counts.isData() && counts.hasValue())
        figures.activeDeliveries = int(counts.value().openDeliveries);
    const auto unpaid = _container.read(unpaidSummaryProvider);
    if (unpaid.isData() && unpaid.hasValue()) {
        figures.unpaidCount = int(unpaid.value().count);
        figures.unpaidTotal = unpaid.value().total;
    }
    // isWide goes into the figures, so every change of layout must call this again.
    figures.isWide = _wide;
    // Figures shown before stay while they are worked out again.
    const bool lowStock = figures.stats.hasValue() && !figures.stats.value().lowStockItems.empty();
    // The badge uses the current local hour, so it is worked out at each refresh instead of being
    // kept.
    figures.badge = notificationCount(lowStock, figures.activeDeliveries, figures.unpaidCount,
                                      Clock::now().toLocalTime().time().hour());
    _figures = figures;
}

void DashboardScreen::rebuild()
{
    refreshFigures();
    updateBody();
    // updateBody hands figures only to a new page; this call updates a page that was kept.
    passFigures();
}

void DashboardScreen::applyLayout()
{
    // Strictly greater: a width equal to wideAbove gets the narrow layout.
    const bool wide = width() > wideAbove;
    if (_layoutKnown && wide == _wide)
        return;
    // True only for a real change after the first run, not for the initial decision.
    const bool switched = _layoutKnown;
    _layoutKnown = true;
    _wide = wide;
    _sidebar->setVisible(wide);
    _bottomBar->setVisible(!wide);
    // The More menu's search does not survive a change of layout.
    if (switched && _contentKey == QLatin1String("MoreScreen") && _content) {
        _bodyLayout->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
        _content = nullptr;
    }
    // The figures include isWide, so they are worked out again and handed to the page.
    refreshFigures();
    updateBody();
    passFigures();
    placeNewOrderButton();
}

void DashboardScreen::placeNewOrderButton()
{
    // In the narrow layout the value is the bottom bar's top edge, height() - bottomBarHeight; for
    // example 740 in an 800 px tall frame.
    placeRoundButton(_newOrder, _wide ? -1 : height() - bottomBarHeight);
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // applyLayout returns early when the layout does not change, so the button is placed again
    // here on every resize.
    applyLayout();
    placeNewOrderButton();
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts a sync; later shows, such as returning from a pushed screen, do
    // not.
    if (_synced)
        return;
    _synced = true;
    // After the first frame is drawn, one push of the sync queue.
    inTurnOfItsOwn(this, [this] { _options.backgroundSync(_container); });
}

void DashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Selected and muted icon colours come from the theme, so a palette or style change recolours
    // every selectable nav entry.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        markSelection();
}

void DashboardScreen::handleLogout()
{
    // No confirmation and no wait: the root view follows the sign-in state.
    AuthNotifier *auth = _container.notifier(authProvider);
    auth->logout();
}

void DashboardScreen::openSettings()
{
    // Pushed as a screen of its own, not shown in the body.
    pushScreen(this, QStringLiteral("SettingsMenuScreen"), _container);
}

// The home figures follow the order written there by themselves.
void DashboardScreen::openNewOrder()
{
    // Pushed as a screen of its own, not shown in the body.
    pushScreen(this, QStringLiteral("NewOrderScreen"), _container);
}

} // namespace qv::ui
