/*
 * Builds the services screen: summary figures, a most-availed panel, a search box with
 * pricing-type chips, a paged grid of service cards and a footer with the total and page arrows.
 * Three provider subscriptions drive render(), which either lets the list page show a loading or
 * failed view or fills the summary, panel and current page from the active services. The same four
 * blocks (summary, filters, cards, footer) are moved by arrange() between a wide two-pane area and
 * a narrow single column, and resizeEvent calls it only when the width crosses wideFrom. Cards,
 * their menus and the add button open a ServiceSheet in a bottom sheet or a delete dialog; saving
 * and deleting run as coroutines that guard the screen and sheet with QPointer, since either may
 * be gone when a write finishes.
 */
#include "screens/services/services_screen.h"

#include "core/catalogue/service_rules.h"
#include "core/constants/codes.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/services_provider.h"
#include "providers/settings_provider.h"
#include "screens/services/service_sheet.h"
#include "widgets/bottom_sheet.h"
#include "widgets/floating_button.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/flow_layout.h"
#include "widgets/list_page.h"
#include "widgets/fonts.h"
#include "widgets/breakable_text.h"
#include "widgets/page_scroll.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

// Fixed width of the wide layout's right-hand panel; it is taken off the grid's room in
// wideGridShape and added to the floating button's side offset in placeFab.
constexpr int sidePanelWidth = 380;
// Cap on the wide grid's room, also the maximum width handed to the grid's centred scroll.
constexpr int gridMaxWidth = 900;
// Screens narrower than this are compact: every card then puts its tags in a flowing row under the
// price.
constexpr int compactBelow = 600;
// A card of the wide grid keeps room for its name and price from this
// width; below it the grid has one column. Its tags stand beside the name
// only on a card this wide.
constexpr int gridCardMinWidth = 400;
constexpr int tagsBesideFrom = 560;

// Result of wideGridShape; the default (one column, tags beside the name) is what the narrow
// layout uses.
struct GridShape {
    int columns = 1;
    bool tagsUnder = false;
};

// The wide layout's grid for a screen `width` wide: as many columns of at
// least gridCardMinWidth as its room holds, at most two.
GridShape wideGridShape(int width)
{
    // Example, with s for space::regular: at width 1400, room is min(900, 1020 - 2s), which is 900
    // for any s up to 60; 900 >= 800 + s gives two columns, and each card is (900 - s) / 2, under
    // 450. Because room never passes 900, two columns always set tagsUnder; one column sets it
    // only when room is under 560.
    const int room = std::min(gridMaxWidth, width - sidePanelWidth - 2 * space::regular);
    GridShape shape;
    shape.columns = room >= 2 * gridCardMinWidth + space::regular ? 2 : 1;
    const int card = (room - (shape.columns - 1) * space::regular) / shape.columns;
    shape.tagsUnder = card < tagsBesideFrom;
    return shape;
}

// Per-type look of a card: its tag text, the accent name put into style properties, the icon
// colour, the material icon name and the text appended to the formatted price.
struct TypeLook {
    QString label;
    const char *accent;
    QRgb color;
    const char *icon;
    QString suffix;
};

// Compares the stored pricing code against each known code in turn; any other code keeps its raw
// text as the label and gets no price suffix.
TypeLook typeLook(const QString &type)
{
    if (type == codes::pricingType::perKg)
        return {QStringLiteral("Per Kg"), "blue", colors::blue, "scale", QStringLiteral(" / kg")};
    if (type == codes::pricingType::perItem)
        return {QStringLiteral("Per Item"), "orange", colors::orange, "inventory_2", QStringLiteral(" / item")};
    if (type == codes::pricingType::fixed)
        return {QStringLiteral("Fixed"), "green", colors::green, "attach_money", QStringLiteral(" flat")};
    if (type == codes::pricingType::perLoad)
        return {QStringLiteral("Per Load"), "purple", colors::purple, "local_laundry_service", QStringLiteral(" / load")};
    // A type from another computer shows as it is.
    return {type, "purple", colors::purple, "local_laundry_service", QString()};
}

// A filter chip's button text and the pricing code it selects; no code means every type.
struct Chip {
    const char *label;
    std::optional<QLatin1String> code;
};

// The chips appear in this order, and their object names are built from these codes, which
// renderPage compares against _type to keep exactly one chip checked.
const Chip chips[] = {
    {"All", std::nullopt},
    {"Per Kilogram", codes::pricingType::perKg},
    {"Per Item", codes::pricingType::perItem},
    {"Fixed Fee", codes::pricingType::fixed},
    {"Per Load", codes::pricingType::perLoad},
};

// Builds a small bold label whose accent goes into the "serviceTag" dynamic property, so cards
// differ only by these property values and texts.
QLabel *tag(const QString &text, const char *accent, const QString &name, QWidget *parent)
{
    auto *label = textLabel(text, TextRole::small, parent);
    label->setObjectName(name);
    label->setProperty("serviceTag", QString::fromLatin1(accent));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Removes the widget from each given layout; removeWidget does nothing on a layout that does not
// hold it, so arrange can call this without knowing where a block currently sits.
void takeFrom(std::initializer_list<QVBoxLayout *> layouts, QWidget *widget)
{
    for (QVBoxLayout *layout : layouts)
        layout->removeWidget(widget);
}

} // namespace

ServicesScreen::ServicesScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("servicesScreen"));
    useScreenStyle(this, ScreenStyle::services);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Services & Prices"), true);
    // The app bar's refresh action refetches through reload().
    QToolButton *refresh = bar->addAction(QStringLiteral("refresh"), QStringLiteral("Refresh"), [this] { reload(); });
    refresh->setObjectName(QStringLiteral("refreshServices"));

    // The list page holds the content and shows loading and failed views in its place, which
    // loaded() and render() query.
    _listPage = new ListPageBase(this);
    _content = buildContent();
    _listPage->setContent(_content, nullptr);
    layout->addWidget(_listPage, 1);

    _fab = new QPushButton(QStringLiteral("Add Service"), this);
    _fab->setObjectName(QStringLiteral("addServiceFab"));
    _fab->setIcon(materialIcon(QStringLiteral("add"), QColor::fromRgba(colors::white), iconSize::compact));
    _fab->setCursor(Qt::PointingHandCursor);
    // With no service the sheet opens for adding.
    connect(_fab, &QPushButton::clicked, this, [this] { openSheet(std::nullopt); });

    // Places the blocks for the starting width before any subscription can render into them;
    // resizeEvent re-arranges only when the width later crosses wideFrom.
    arrange(width() >= wideFrom);
    // Service and branch changes redraw the whole page, since cards show branch names in their
    // tags; most-availed changes redraw only their panel.
    _subscriptions.push_back(_container.listen(activeServicesProvider, [this](const auto &) { render(); }, true));
    _subscriptions.push_back(_container.listen(mostAvailedServicesProvider, [this](const auto &) { renderMostAvailed(); }, true));
    _subscriptions.push_back(_container.listen(branchListProvider, [this](const auto &) { render(); }, true));
}

// Drops the subscriptions first so no listener calls render() while the screen's widgets are being
// destroyed.
ServicesScreen::~ServicesScreen()
{
    _subscriptions.clear();
}

// True only while the list page shows the content, not a loading or failed view.
bool ServicesScreen::loaded() const
{
    return _listPage->shown() == AsyncBody::Shown::content;
}

void ServicesScreen::reload()
{
    reloadServices(_container);
}

// Builds the four movable blocks and both area frames once; the blocks are left outside any layout
// here and arrange() puts them in place.
QWidget *ServicesScreen::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _summary = new QWidget(content);
    _summary->setObjectName(QStringLiteral("servicesSummary"));
    auto *summary = new QVBoxLayout(_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(space::medium);
    auto *stats = new QHBoxLayout;
    stats->setSpacing(space::small);
    // Makes one figure card, adds it to the stats row with equal stretch, and returns its value
    // label so renderSummary can set its text later.
    const auto stat = [&](const QString &caption, const QString &name) {
        auto *card = new QFrame(_summary);
        card->setObjectName(QStringLiteral("serviceStatCard"));
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(space::medium, space::medium, space::medium, space::medium);
        box->setSpacing(space::tiny);
        auto *label = textLabel(caption, TextRole::small, TextTone::hint, card);
        label->setWordWrap(true);
        box->addWidget(label);
        // A figure takes a smaller font to stay on one line in a narrow
        // card (₱999,999.99 at 1280 and 500), and wraps between its digit
        // groups only past the smallest.
        auto *value = new FittedLabel(QString(), textFont(TextRole::heading), card);
        value->setSmallestPixelSize(fontSize::small);
        value->setObjectName(name);
        value->setWordWrap(true);
        box->addWidget(value);
        box->addStretch(1);
        stats->addWidget(card, 1);
        return value;
    };
    _totalValue = stat(QStringLiteral("Total Services"), QStringLiteral("statTotal"));
    _averageValue = stat(QStringLiteral("Avg. Price"), QStringLiteral("statAverage"));
    _typesValue = stat(QStringLiteral("Active Types"), QStringLiteral("statTypes"));
    summary->addLayout(stats);
    auto *panel = new QFrame(_summary);
    panel->setObjectName(QStringLiteral("mostAvailedPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    panelColumn->setSpacing(space::small);
    panelColumn->addWidget(textLabel(QStringLiteral("Most Availed Services"), TextRole::bodyStrong, panel));
    // Emptied and refilled by renderMostAvailed on every call.
    _mostAvailed = new QVBoxLayout;
    _mostAvailed->setSpacing(space::small);
    panelColumn->addLayout(_mostAvailed);
    summary->addWidget(panel);

    // The filters and footer are built without a parent and then given the content widget, so they
    // survive being moved between layouts by arrange.
    _filters = buildSearchAndFilters();
    _filters->setParent(content);

    // Its layout is cleared and refilled by renderPage on every render.
    _cards = new QWidget(content);
    _cards->setObjectName(QStringLiteral("servicesCards"));
    auto *cards = new QVBoxLayout(_cards);
    cards->setContentsMargins(0, 0, 0, 0);

    _footer = buildFooter();
    _footer->setParent(content);

    // Wide: the grid and its footer on the left, the side panel on the right.
    _wideArea = new QWidget(content);
    auto *wide = new QHBoxLayout(_wideArea);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    auto *left = new QWidget(_wideArea);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto *gridHost = new QWidget;
    _gridColumn = new QVBoxLayout(gridHost);
    _gridColumn->setContentsMargins(0, 0, 0, space::section + space::huge);
    leftColumn->addWidget(centredPageScroll(gridHost, gridMaxWidth, space::regular), 1);
    // The footer slot sits below the scroll, so in the wide layout the footer stays put while the
    // grid scrolls.
    _wideFooterSlot = new QVBoxLayout;
    leftColumn->addLayout(_wideFooterSlot);
    wide->addWidget(left, 1);
    auto *side = new QWidget(_wideArea);
    side->setObjectName(QStringLiteral("servicesSidePanel"));
    side->setAttribute(Qt::WA_StyledBackground);
    side->setFixedWidth(sidePanelWidth);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(1, 0, 0, 0);
    auto *sideHost = new QWidget;
    _sideColumn = new QVBoxLayout(sideHost);
    _sideColumn->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    _sideColumn->setSpacing(space::regular);
    // The trailing stretch keeps the side column's blocks at the top: arrange inserts the summary
    // and filters at indices 0 and 1, ahead of it.
    _sideColumn->addStretch(1);
    sideLayout->addWidget(pageScroll(sideHost));
    wide->addWidget(side);
    // Shown only from 1000 pixels on: its side panel must not keep a window
    // that narrows from being narrowed below the panel's width.
    _wideArea->setMinimumWidth(1);
    column->addWidget(_wideArea, 1);

    // Narrow: one scrolling column, the footer under it.
    _narrowArea = new QWidget(content);
    auto *narrow = new QVBoxLayout(_narrowArea);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(0);
    auto *narrowHost = new QWidget;
    _narrowColumn = new QVBoxLayout(narrowHost);
    _narrowColumn->setContentsMargins(space::regular, space::regular, space::regular, space::section + space::huge);
    _narrowColumn->setSpacing(space::regular);
    // As in the side column, blocks are inserted at indices 0 to 2 ahead of this stretch.
    _narrowColumn->addStretch(1);
    narrow->addWidget(pageScroll(narrowHost), 1);
    _narrowFooterSlot = new QVBoxLayout;
    narrow->addLayout(_narrowFooterSlot);
    column->addWidget(_narrowArea, 1);
    return content;
}

QWidget *ServicesScreen::buildSearchAndFilters()
{
    auto *filters = new QWidget;
    filters->setObjectName(QStringLiteral("servicesFilters"));
    auto *column = new QVBoxLayout(filters);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::medium);

    _searchEdit = new QLineEdit(filters);
    _searchEdit->setObjectName(QStringLiteral("servicesSearch"));
    _searchEdit->setPlaceholderText(QStringLiteral("Search services..."));
    _searchEdit->addAction(materialIcon(QStringLiteral("search"), QColor::fromRgba(colors::grey600), iconSize::compact),
                           QLineEdit::LeadingPosition);
    _clearAction = _searchEdit->addAction(materialIcon(QStringLiteral("clear"), QColor::fromRgba(colors::grey600),
                                                       iconSize::compact),
                                          QLineEdit::TrailingPosition);
    _clearAction->setObjectName(QStringLiteral("clearSearch"));
    _clearAction->setToolTip(QStringLiteral("Clear"));
    _clearAction->setVisible(false);
    // Clearing emits textChanged, so the clear icon takes the same reset and redraw path as
    // typing.
    connect(_clearAction, &QAction::triggered, this, [this] { _searchEdit->clear(); });
    // Every edit goes back to page 1, since the old page number may exceed the filtered page
    // count; the clear icon shows only while there is text.
    connect(_searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        _search = text;
        _page = 1;
        _clearAction->setVisible(!text.isEmpty());
        render();
    });
    column->addWidget(_searchEdit);

    // The chips wrap where the room runs out rather than scroll sideways.
    auto *chipRow = new QWidget(filters);
    auto *flow = new FlowLayout(chipRow, space::small);
    for (const Chip &chip : chips) {
        auto *button = new QPushButton(QString::fromUtf8(chip.label), chipRow);
        // For example "chip_" plus the code, or "chip_all" for the chip with no code.
        button->setObjectName(QStringLiteral("chip_") + (chip.code ? QString(*chip.code) : QStringLiteral("all")));
        button->setProperty("serviceChip", true);
        button->setCheckable(true);
        // Only the All chip starts checked.
        button->setChecked(!chip.code);
        button->setCursor(Qt::PointingHandCursor);
        // The code is copied into an owned QString so the click lambda holds its own value.
        const std::optional<QString> code = chip.code ? std::optional<QString>(*chip.code) : std::nullopt;
        // A click sets the filter and redraws; renderPage then re-checks every chip from _type, so
        // they behave as one choice although each is checkable on its own.
        connect(button, &QPushButton::clicked, this, [this, code] {
            _type = code;
            _page = 1;
            render();
        });
        flow->addWidget(button);
        _chips.push_back(button);
    }
    column->addWidget(chipRow);
    return filters;
}

QWidget *ServicesScreen::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("servicesFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(space::regular, space::small, space::regular, space::small);
    row->setSpacing(space::small);
    _footerTotal = textLabel(QString(), TextRole::bodyStrong, footer);
    _footerTotal->setObjectName(QStringLiteral("servicesTotal"));
    row->addWidget(_footerTotal);
    row->addStretch(1);
    // The icon name is kept as a property because render() rebuilds each arrow's icon with the
    // normal or disabled text colour after renderPage sets its enabled state.
    const auto arrow = [&](const char *icon, const QString &name, const QString &tip) {
        auto *button = new QToolButton(footer);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setIconSize(QSize(iconSize::regular, iconSize::regular));
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("iconName", QString::fromLatin1(icon));
        return button;
    };
    _previous = arrow("chevron_left", QStringLiteral("previousPage"), QStringLiteral("Previous page"));
    connect(_previous, &QToolButton::clicked, this, [this] {
        // Never goes below page 1.
        _page = std::max(1, _page - 1);
        render();
    });
    row->addWidget(_previous);
    _pageLabel = textLabel(QString(), TextRole::body, footer);
    _pageLabel->setObjectName(QStringLiteral("pageLabel"));
    row->addWidget(_pageLabel);
    _next = arrow("chevron_right", QStringLiteral("nextPage"), QStringLiteral("Next page"));
    connect(_next, &QToolButton::clicked, this, [this] {
        // No upper bound here; renderPage replaces _page with the page pageOf returns.
        ++_page;
        render();
    });
    row->addWidget(_next);
    return footer;
}

// Detaches every block from every layout it might be in, then inserts them for the chosen layout.
void ServicesScreen::arrange(bool wide)
{
    _wide = wide;
    takeFrom({_sideColumn, _narrowColumn, _gridColumn}, _summary);
    takeFrom({_sideColumn, _narrowColumn, _gridColumn}, _filters);
    takeFrom({_sideColumn, _narrowColumn, _gridColumn}, _cards);
    takeFrom({_wideFooterSlot, _narrowFooterSlot}, _footer);
    if (wide) {
        _sideColumn->insertWidget(0, _summary);
        _sideColumn->insertWidget(1, _filters);
        _gridColumn->addWidget(_cards);
        // This stretch keeps the cards at the top of the grid column; the narrow branch deletes
        // it, so wide and narrow calls must alternate or stretches pile up.
        _gridColumn->addStretch(1);
        _wideFooterSlot->addWidget(_footer);
    } else {
        // The grid column's stretch goes with the cards.
        while (_gridColumn->count() > 0)
            delete _gridColumn->takeAt(0);
        _narrowColumn->insertWidget(0, _summary);
        _narrowColumn->insertWidget(1, _filters);
        _narrowColumn->insertWidget(2, _cards);
        _narrowFooterSlot->addWidget(_footer);
    }
    // Adding a block to a layout of another widget reparents it, and a reparented widget is
    // hidden, so each block is shown again below.
    _wideArea->setVisible(wide);
    _narrowArea->setVisible(!wide);
    _summary->show();
    _filters->show();
    _cards->show();
    _footer->show();
}

// Recomputes the layout mode, compactness and grid shape, re-arranges only when the wide mode
// flips, and redraws only when something changed; the floating button is placed on every resize.
void ServicesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= wideFrom;
    const bool compact = width() < compactBelow;
    // The narrow layout always uses one column with tags beside the name.
    const GridShape shape = wide ? wideGridShape(width()) : GridShape{};
    if (wide != _wide || compact != _compact || shape.columns != _columns || shape.tagsUnder != _tagsUnder) {
        _compact = compact;
        _columns = shape.columns;
        _tagsUnder = shape.tagsUnder;
        if (wide != _wide)
            arrange(wide);
        render();
    }
    placeFab();
}

// Places the floating button above the footer and, in the wide layout, to the left of the side
// panel.
void ServicesScreen::placeFab()
{
    if (!_fab)
        return;
    // isVisibleTo(this) rather than isVisible(), so the footer's height counts even before the
    // screen itself is on screen.
    const int footerHeight = _footer && _footer->isVisibleTo(this) ? _footer->sizeHint().height() : 0;
    placeFloatingButton(_fab, height() - footerHeight, (_wide ? sidePanelWidth : 0) + space::regular);
}

// Icons are drawn with palette colours, so a palette change redraws the page; _content guards
// events arriving during construction.
void ServicesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _content)
        render();
}

// Reads the active services and either leaves the list page on its loading or failed view or draws
// the summary, panel and current page.
void ServicesScreen::render()
{
    const auto value = _container.read(activeServicesProvider);
    const auto failed = [this](const QString &message) {
        return retryView({.name = QStringLiteral("servicesError"),
                          .title = QStringLiteral("Failed to load services"),
                          .retryName = QStringLiteral("retryServices"),
                          .retry = [this] { reload(); }},
                         message);
    };
    // When showState does not show content, the floating button is hidden and nothing else is
    // drawn; on an error the shown ids are emptied as well.
    const HoldersState state = HoldersState::of(value);
    if (!_listPage->showState(state, failed)) {
        if (state.error)
            _shownIds.clear();
        _fab->hide();
        return;
    }
    _listPage->showContent();
    const std::vector<db::ShopService> &services = value.value();
    renderSummary(services);
    renderMostAvailed();
    renderPage(services);
    // Runs after renderPage so the arrows' colours follow the enabled states it has just set.
    const QColor arrowColor = palette().color(QPalette::WindowText);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
    for (QToolButton *arrow : {_previous, _next})
        arrow->setIcon(materialIcon(arrow->property("iconName").toString(), arrow->isEnabled() ? arrowColor : disabled,
                                    iconSize::regular));
    _fab->show();
    placeFab();
}

// Count, average price and number of distinct active types, all from the full list rather than the
// filtered one.
void ServicesScreen::renderSummary(const std::vector<db::ShopService> &services)
{
    _totalValue->setText(QString::number(services.size()));
    _averageValue->setText(breakableFigure(MoneyUtils::format(catalogue::averagePrice(services))));
    _typesValue->setText(QString::number(catalogue::activeTypeCount(services)));
}

// Redraws the most-availed rows on their own: on an error the panel keeps only its heading, while
// loading it shows a small spinner, and with no stats a hint line.
void ServicesScreen::renderMostAvailed()
{
    // Guards calls that arrive before the panel's layout exists.
    if (!_mostAvailed)
        return;
    clearLayout(_mostAvailed);
    QWidget *panel = _mostAvailed->parentWidget();
    const auto value = _container.read(mostAvailedServicesProvider);
    if (value.hasError())
        return;
    if (!value.hasValue()) {
        _mostAvailed->addWidget(new Spinner(panel, 18, 2), 0, Qt::AlignLeft);
        return;
    }
    if (value.value().empty()) {
        auto *none = textLabel(QStringLiteral("No services availed yet."), TextRole::body, TextTone::hint, panel);
        none->setObjectName(QStringLiteral("noMostAvailed"));
        _mostAvailed->addWidget(none);
        return;
    }
    for (const db::ServiceStat &stat : value.value()) {
        auto *row = new QWidget(panel);
        row->setObjectName(QStringLiteral("mostAvailedRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = new ElidedLabel(stat.name, row);
        name->setObjectName(QStringLiteral("mostAvailedName"));
        line->addWidget(name, 1);
        auto *count = textLabel(QString::number(stat.count) + QLatin1Char('x'), TextRole::small, row);
        count->setObjectName(QStringLiteral("mostAvailedCount"));
        QFont font = count->font();
        font.setBold(true);
        count->setFont(font);
        line->addWidget(count);
        _mostAvailed->addWidget(row);
    }
}

// Filters by search text and chosen type, clamps the page, rebuilds the card grid and updates the
// footer.
void ServicesScreen::renderPage(const std::vector<db::ShopService> &services)
{
    const std::vector<db::ShopService> filtered = catalogue::filterServices(services, _search, _type);
    // pageOf gives the index range [first, end) of the page, the page count and the page actually
    // shown, which replaces _page.
    const catalogue::ServicePage page = catalogue::pageOf(int(filtered.size()), _page);
    _page = page.page;
    for (QPushButton *chip : _chips) {
        const QString name = chip->objectName();
        chip->setChecked(_type ? name == QStringLiteral("chip_") + *_type : name == QStringLiteral("chip_all"));
    }

    auto *layout = static_cast<QVBoxLayout *>(_cards->layout());
    clearLayout(layout);
    // Holds the ids of the cards on the current page, in grid order.
    _shownIds.clear();
    if (filtered.empty()) {
        // The flag picks between the "no match" and the "no services yet" look.
        layout->addWidget(buildEmptyState(!_search.isEmpty() || _type.has_value()));
    } else {
        auto *grid = new QWidget(_cards);
        auto *cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(_wide ? space::regular : space::medium);
        // The narrow layout always uses one column whatever _columns holds.
        const int columns = _wide ? _columns : 1;
        for (int i = page.first; i < page.end; ++i) {
            // Position on the page fills the grid row by row: with two columns the fourth card (at
            // 3) goes to row 1, column 1.
            const int at = i - page.first;
            cells->addWidget(buildCard(filtered[std::size_t(i)], grid), at / columns, at % columns);
            _shownIds << filtered[std::size_t(i)].id;
        }
        // Equal stretch keeps every column the same width.
        for (int c = 0; c < columns; ++c)
            cells->setColumnStretch(c, 1);
        layout->addWidget(grid);
    }

    _footerTotal->setText(QStringLiteral("Total: ") + QString::number(filtered.size()));
    _pageLabel->setText(QStringLiteral("%1 / %2").arg(page.page).arg(page.pageCount));
    _previous->setEnabled(page.page > 1);
    _next->setEnabled(page.page < page.pageCount);
}

// The narrow layout gets a plain hint line in either case; the wide one gets an EmptyState, with
// an add button only when no search or type filter is set.
QWidget *ServicesScreen::buildEmptyState(bool filtered)
{
    const QMargins margins(space::regular, space::section, space::regular, space::section);
    if (!_wide) {
        auto *box = new QWidget(_cards);
        box->setObjectName(QStringLiteral("servicesEmpty"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(margins);
        column->addWidget(textLabel(QStringLiteral("No services match"), TextRole::body, TextTone::hint, box), 0,
                          Qt::AlignHCenter);
        return box;
    }
    PrimaryButton *add = nullptr;
    if (!filtered) {
        add = new PrimaryButton(QStringLiteral("Add Service"));
        add->setObjectName(QStringLiteral("emptyAddService"));
        add->setIconName(QStringLiteral("add"));
        add->setOnPressed([this] { openSheet(std::nullopt); });
    }
    auto *empty = new EmptyState(
        {
            .icon = filtered ? QStringLiteral("search_off") : QStringLiteral("local_laundry_service"),
            .title = filtered ? QStringLiteral("No services match") : QStringLiteral("No services yet"),
            .hint = filtered ? QStringLiteral("Try adjusting your search or filter")
                             : QStringLiteral("Add your first laundry service to start taking orders"),
            .iconColor = QColor::fromRgba(colors::grey400),
            .titleWraps = false,
            .margins = margins,
            .spacing = space::small,
            .above = 0,
            .below = 0,
            .action = add,
        },
        _cards);
    empty->setObjectName(QStringLiteral("servicesEmpty"));
    return empty;
}

// Linear search of the branch list; falls back to "Unknown Branch" when the list is not loaded or
// the id is not in it.
QString ServicesScreen::branchName(const QString &branchId) const
{
    const auto branches = _container.read(branchListProvider);
    if (branches.hasValue()) {
        for (const db::Branch &branch : branches.value()) {
            if (branch.id == branchId)
                return branch.name;
        }
    }
    return QStringLiteral("Unknown Branch");
}

QWidget *ServicesScreen::buildCard(const db::ShopService &service, QWidget *parent)
{
    const TypeLook look = typeLook(service.pricingType);
    auto *card = new ContentButton(parent);
    card->setObjectName(QStringLiteral("serviceCard"));
    // As high as its row of the grid.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Each card carries its service id as a property.
    card->setProperty("serviceId", service.id);
    card->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::regular, space::medium, space::small, space::medium);
    row->setSpacing(space::medium);

    auto *tile = iconLabel(QString::fromLatin1(look.icon), QColor::fromRgba(look.color), iconSize::regular, card);
    tile->setProperty("serviceTile", QString::fromLatin1(look.accent));
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    auto *name = new ElidedLabel(service.name, card);
    name->setObjectName(QStringLiteral("serviceName"));
    name->setFont(textFont(TextRole::subtitle));
    texts->addWidget(name);
    auto *price = new ElidedLabel(MoneyUtils::format(service.price) + look.suffix, card);
    price->setObjectName(QStringLiteral("servicePrice"));
    price->setFont(textFont(TextRole::money));
    texts->addWidget(price);
    row->addLayout(texts, 1);

    // Tags in order: the pricing type, the minimum when minimumTag gives text, then the branch
    // name or "Global" for a service with no branch.
    std::vector<QLabel *> tagLabels{tag(look.label, look.accent, QStringLiteral("serviceTypeTag"), card)};
    const QString minimum = catalogue::minimumTag(service.minCharge, service.minWeight);
    if (!minimum.isEmpty())
        tagLabels.push_back(tag(minimum, "orange", QStringLiteral("serviceMinimumTag"), card));
    tagLabels.push_back(service.branchId
                            ? tag(branchName(*service.branchId), "deepPurple", QStringLiteral("serviceBranchTag"), card)
                            : tag(QStringLiteral("Global"), "teal", QStringLiteral("serviceBranchTag"), card));
    // On a compact screen or a narrow grid card the tags flow under the price; otherwise they form
    // a right-aligned column beside the texts.
    if (_compact || _tagsUnder) {
        auto *tagRow = new QWidget(card);
        auto *flow = new FlowLayout(tagRow, space::tiny);
        for (QLabel *label : tagLabels)
            flow->addWidget(label);
        texts->addSpacing(space::tiny);
        texts->addWidget(tagRow);
    } else {
        auto *tags = new QVBoxLayout;
        tags->setSpacing(space::tiny);
        for (QLabel *label : tagLabels)
            tags->addWidget(label, 0, Qt::AlignRight);
        tags->addStretch(1);
        row->addLayout(tags);
    }
    // Keeps name, price and any tag row at the top when the card is taller than its texts.
    texts->addStretch(1);

    auto *menu = new QToolButton(card);
    menu->setObjectName(QStringLiteral("serviceMenuButton"));
    menu->setIcon(materialIcon(QStringLiteral("more_vert"), palette().color(QPalette::WindowText), iconSize::regular));
    menu->setIconSize(QSize(iconSize::regular, iconSize::regular));
    menu->setToolTip(QStringLiteral("More"));
    menu->setAccessibleName(QStringLiteral("More"));
    menu->setCursor(Qt::PointingHandCursor);
    // The service is captured by value, so the menu still opens on this service after the list is
    // re-read.
    connect(menu, &QToolButton::clicked, this, [this, menu, service] { openMenu(menu, service); });
    row->addWidget(menu, 0, Qt::AlignVCenter);

    connect(card, &QPushButton::clicked, this, [this, service] { openSheet(service); });
    return card;
}

void ServicesScreen::openMenu(QToolButton *anchor, const db::ShopService &service)
{
    // WA_DeleteOnClose frees the menu once it closes, so a new one is made on each press.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("serviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(materialIcon(QStringLiteral("edit"), palette().color(QPalette::WindowText),
                                                 iconSize::compact),
                                    QStringLiteral("Edit"));
    edit->setData(QStringLiteral("edit"));
    QAction *remove = menu->addAction(materialIcon(QStringLiteral("delete"), QColor::fromRgba(colors::red),
                                                   iconSize::compact),
                                      QStringLiteral("Delete"));
    remove->setData(QStringLiteral("delete"));
    connect(edit, &QAction::triggered, this, [this, service] { openSheet(service); });
    connect(remove, &QAction::triggered, this, [this, service] { confirmDelete(service); });
    popupInWindow(menu, anchor);
}

void ServicesScreen::openSheet(const std::optional<db::ShopService> &service)
{
    runSheet(service);
}

void ServicesScreen::confirmDelete(const db::ShopService &service)
{
    runDelete(service);
}

QCoro::Task<> ServicesScreen::runSheet(std::optional<db::ShopService> service)
{
    const auto branchList = _container.read(branchListProvider);
    // With the branch list not loaded the sheet gets no branches to choose from.
    const std::vector<db::Branch> branches = branchList.hasValue() ? branchList.value() : std::vector<db::Branch>{};
    // A service keeps its own availability, global included, until changed.
    std::optional<QString> branch;
    if (service) {
        branch = service->branchId;
    } else {
        // A new service starts on the active branch; with no active branch it starts available at
        // every branch.
        const QString active = _container.read(activeBranchProvider).activeBranchId;
        if (!active.isEmpty())
            branch = active;
    }

    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("serviceSheetHolder"));
    useScreenStyle(holder, ScreenStyle::services);
    auto *centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    auto *sheet = new ServiceSheet(service, branches, branch, holder);
    // Stretches on both sides centre the sheet once it reaches its 600-pixel cap.
    sheet->setMaximumWidth(600);
    centred->addStretch(0);
    centred->addWidget(sheet, 1);
    centred->addStretch(0);

    // The sheet is destroyed when dismissed, so the save and delete handlers go through this
    // guard.
    QPointer<ServiceSheet> guard(sheet);
    connect(sheet, &ServiceSheet::closeRequested, sheet, [sheet] { dismissSheet(sheet); });
    connect(sheet, &ServiceSheet::saveRequested, this, [this, guard, service] { save(guard, service); });
    if (service) {
        const db::ShopService held = *service;
        // The sheet is dismissed before the delete dialog opens, so the two never show at once.
        connect(sheet, &ServiceSheet::deleteRequested, this, [this, guard, held] {
            if (guard)
                dismissSheet(guard);
            confirmDelete(held);
        });
    }
    // Keeps the coroutine alive until the bottom sheet closes.
    auto closed = showSheet(this, holder);
    co_await std::move(closed);
}

// Reads and checks the sheet, then adds or updates through the notifier; on success the sheet
// closes with a success message, on failure the saving state ends, the sheet closes and the error
// is shown.
QCoro::Task<> ServicesScreen::save(QPointer<ServiceSheet> sheet, std::optional<db::ShopService> service)
{
    // A second press while a save runs, or a press after the sheet is gone, does nothing.
    if (!sheet || sheet->isSaving())
        co_return;
    QString hiddenProblem;
    const std::optional<catalogue::ServiceFields> fields = sheet->read(&hiddenProblem);
    // On a refused field, read() has already shown its message under the field; only a problem in
    // a hidden minimum field needs the snack bar.
    if (!fields) {
        if (!hiddenProblem.isEmpty())
            SnackBar::showError(this, hiddenProblem);
        co_return;
    }
    if (_container.read(authProvider).businessId.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Error: Business ID missing. Please log in again."));
        co_return;
    }
    // The screen may be destroyed while the write is awaited, so every use after the await checks
    // this guard.
    QPointer<ServicesScreen> self(this);
    QPointer<ServiceNotifier> notifier(_container.notifier(serviceNotifierProvider));
    // Whether a service was given decides update or add and which success message shows.
    const bool editing = service.has_value();
    sheet->setSaving(true);
    try {
        if (editing) {
            auto write = notifier->updateService(*service, *fields);
            co_await write;
        } else {
            auto write = notifier->addService(*fields);
            co_await write;
        }
        if (sheet)
            dismissSheet(sheet);
        if (self)
            SnackBar::showSuccess(self, editing ? QStringLiteral("Service updated")
                                                : QStringLiteral("Service added successfully"),
                                  true);
    } catch (...) {
        // The error text is taken before any widget work, while the current exception is still the
        // one that ended the write.
        const QString reason = errorText(std::current_exception());
        if (sheet)
            sheet->setSaving(false);
        if (sheet)
            dismissSheet(sheet);
        if (self)
            SnackBar::showError(self, QStringLiteral("Error: ") + reason, true);
    }
}

// Asks for confirmation in a dialog, then deletes through the notifier and reports the outcome in
// a snack bar.
QCoro::Task<> ServicesScreen::runDelete(db::ShopService service)
{
    auto *card = new DialogCard(QStringLiteral("deleteServiceDialog"), DialogLook{.maximumWidth = 440});
    auto *heading = new QHBoxLayout;
    heading->setSpacing(space::small);
    heading->addWidget(iconLabel(QStringLiteral("warning_amber"), QColor::fromRgba(colors::red), iconSize::large, card));
    card->column()->addLayout(heading);
    QLabel *title = card->addTitle(QStringLiteral("Delete Service?"), DialogAction::destructive);
    heading->addWidget(title, 1);
    card->addMessage(QStringLiteral("Are you sure you want to delete \"") + service.name
                     + QStringLiteral("\"? This action cannot be undone and may affect existing orders that "
                                      "reference this service."));
    // Cancel ends the dialog with false and Delete with true.
    card->finishOn(card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton")), false);
    card->finishOn(card->addAction(QStringLiteral("Delete"), QStringLiteral("deleteButton"), DialogAction::destructive),
                   true);
    card->open(this);
    QPointer<ServicesScreen> self(this);
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await shown;
    // Goes on only when the screen still exists and the answer is true; an empty answer leaves the
    // service as it is.
    if (!self || !answer || !answer->toBool())
        co_return;
    QPointer<ServiceNotifier> notifier(_container.notifier(serviceNotifierProvider));
    try {
        // The service copy taken at the call is what gets deleted, even if the list has changed
        // since.
        auto removed = notifier->deleteService(service);
        co_await removed;
        if (self)
            SnackBar::showError(self, service.name + QStringLiteral(" deleted"), true);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Delete failed: ") + reason, true);
    }
}

} // namespace qv::ui
