/*
 * Shows the inventory screen: three figure cards (total items, low stock, total value), a
 * most-sold line, a search box with a sort menu, and a grid of item tiles run by a `ListPage`.
 * Item changes arrive through the `inventoryListProvider` subscription; `render` shares the rows
 * with the page, which filters them by the search text, sorts them by `_sort` and builds each tile
 * with `buildTile`; `render` also drops stale ids from the selection and refreshes the figures.
 * Managers start a selection with a long press; while `isSelecting()` holds, taps toggle tiles,
 * the app bar turns red with delete and clear actions, and the add button is hidden. Selection
 * changes restyle the existing tiles through `showSelection` rather than rebuilding the grid.
 */
#include "screens/inventory/inventory_list_screen.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/inventory_detail_screen.h"
#include "screens/inventory/inventory_item_sheet.h"
#include "screens/inventory/inventory_widgets.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/sort_menu.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Used both as the list's spacing and as the gap between grid cells.
constexpr int kTileSpacing = 12;
// Room under the grid for the add button and a tile's shadow.
constexpr int kRoomBelow = 100;
// Applied both as the grid's minimum cell height and as each tile's own minimum height.
constexpr int kTileMinHeight = 76;
// How long a tile must stay pressed before the long-press action runs.
constexpr int kLongPressMs = 500;

// A grid cell is 3.2 times as wide as high with two columns, 4.5 with one.
constexpr double kTwoColumnRatio = 3.2;
constexpr double kOneColumnRatio = 4.5;

// Runs `action` when the tile is held down (or right-clicked); the click
// that follows the release of a long press is marked, for the tile's click
// handler to skip.
void onLongPress(QPushButton *tile, std::function<void()> action)
{
    // Parented to the tile, so the timer goes away with the tile.
    auto *timer = new QTimer(tile);
    timer->setSingleShot(true);
    timer->setInterval(kLongPressMs);
    // Each press clears the previous mark and restarts the countdown; a release within 500 ms
    // stops the timer, so a normal click never counts as a long press.
    QObject::connect(tile, &QPushButton::pressed, timer, [tile, timer] {
        tile->setProperty("longPressed", false);
        timer->start();
    });
    QObject::connect(tile, &QPushButton::released, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, tile, [tile, action] {
        tile->setProperty("longPressed", true);
        action();
    });
    // A right-click runs the action without setting the mark, since a right-click emits no
    // `clicked` signal for the handler to skip.
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tile, &QWidget::customContextMenuRequested, tile, [action] { action(); });
}

} // namespace

InventoryListScreen::InventoryListScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("inventoryListScreen"));
    useScreenStyle(this, ScreenStyle::inventory);
    setAutoFillBackground(true);
    // `asPage` is passed through to `barredPage` along with the title.
    const auto [layout, bar] = barredPage(this, QStringLiteral("Inventory & Add-ons"), asPage);
    _bar = bar;
    // The delete and clear actions belong to selection mode; `renderBar` sets their visibility.
    _deleteAction = bar->addAction(QStringLiteral("delete"), QStringLiteral("Delete"), [this] { deleteSelected(); });
    _deleteAction->setObjectName(QStringLiteral("deleteSelectedButton"));
    _closeAction = bar->addAction(QStringLiteral("close"), QStringLiteral("Clear selection"), [this] { clearSelection(); });
    _closeAction->setObjectName(QStringLiteral("clearSelectionButton"));

    _page = new ListPage<db::InventoryItem>(this);
    _content = buildContent();
    // The figures, search row and `_gridSlot` come from `buildContent`, so the slot exists before
    // the page is told where to place its grid.
    _page->setContent(_content, _gridSlot);
    _page->setColumnsFor([this](int width) { return columnsFor(width); });
    // Works on a copy of the rows: it drops items that do not match the current search text, then
    // sorts by `_sort`. `refilter` re-runs it whenever the search or the sort changes.
    _page->setFilter([this](std::vector<db::InventoryItem> items) {
        const QString text = _search->text();
        std::erase_if(items, [&](const db::InventoryItem &item) { return !inventory::itemMatchesSearch(item, text); });
        inventory::sortItems(items, _sort);
        return items;
    });
    _page->setParts({
        .card = [this](const db::InventoryItem &item, QWidget *parent) { return buildTile(item, parent); },
        .empty = [this] { return buildEmpty(); },
        .errorName = QStringLiteral("inventoryListError"),
        .look =
            [](int) {
                // The list look is the same for every column count: capped at `kMaxGridWidth`,
                // with side margins and a small top margin.
                ListLook look;
                look.maxWidth = kMaxGridWidth;
                look.spacing = kTileSpacing;
                look.margins = QMargins(space::regular, space::small, space::regular, 0);
                return look;
            },
        .grid = [](int columns) -> std::optional<GridLook> {
            // Cells keep a width-to-height ratio of 3.2 with two columns and 4.5 with one, but
            // never drop below `kTileMinHeight`.
            return GridLook{.columns = columns,
                            .spacing = kTileSpacing,
                            .ratio = columns == 2 ? kTwoColumnRatio : kOneColumnRatio,
                            .minHeight = kTileMinHeight};
        },
        .listName = QStringLiteral("inventoryGrid"),
    });
    layout->addWidget(_page, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                           QStringLiteral("Add Product"), this);
    _fab->setObjectName(QStringLiteral("addProductFab"));
    _fab->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _fab->setFont(textFont(TextRole::bodyStrong));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { addProduct(); });
    // `kRoomBelow` leaves space under the grid so the floating button does not cover the last
    // tiles.
    _page->setFloatingButton(_fab, kRoomBelow);

    // `renderBar` sets `_fab`'s visibility, so it runs only after the button exists.
    renderBar();
    _subscriptions.push_back(_container.listen(inventoryListProvider, [this](const auto &) { render(); }, true));
    // Role changes redraw only the bar, because the add button depends on `mayManage`.
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) { renderBar(); }, false));
    _subscriptions.push_back(_container.listen(
        mostSoldInventoryProvider,
        [this](const state::AsyncValue<std::optional<QString>> &best) {
            // The line appears only when a finished value carries a name; while loading, or with
            // no best seller, it is hidden and its text cleared.
            const bool shown = best.hasValue() && !best.isLoading() && best.value().has_value();
            _mostSoldName->setText(shown ? *best.value() : QString());
            _mostSold->setVisible(shown);
        },
        true));
}

InventoryListScreen::~InventoryListScreen()
{
    // Drops the subscriptions in the destructor body, before the rest of the teardown, so no
    // listener callback runs after this point.
    _subscriptions.clear();
}

bool InventoryListScreen::mayManage() const
{
    // Only administrator roles may add products and start a selection.
    return isAdministrator(_container.read(authProvider).role);
}

// The card is created without a parent and is adopted when the caller adds it to a layout. The
// value label is handed back through `value`. The title row is the first item of the card's
// layout, which the low-stock card relies on.
QWidget *InventoryListScreen::buildFigure(const QString &name, const QString &title, QLabel **value)
{
    auto *card = new ContentButton;
    card->setObjectName(name);
    card->setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::small, space::medium, space::small, space::medium);
    column->setSpacing(space::tiny);
    auto *head = new QHBoxLayout;
    head->setSpacing(space::tiny);
    auto *titleLabel = textLabel(title, TextRole::small, TextTone::muted, card);
    titleLabel->setObjectName(QStringLiteral("figureTitle"));
    head->addWidget(titleLabel, 1);
    column->addLayout(head);
    *value = textLabel(QString(), TextRole::subtitle, card);
    (*value)->setObjectName(QStringLiteral("figureValue"));
    column->addWidget(*value);
    return card;
}

QWidget *InventoryListScreen::buildContent()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("inventoryContent"));
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *centre = new QWidget(content);
    // The centre column is as wide as the grid plus its side margins at most; the stretches of 1,
    // 1000 and 1 let it fill the width until capped, then keep it centred.
    centre->setMaximumWidth(kMaxGridWidth + 2 * space::regular);
    outer->addStretch(1);
    outer->addWidget(centre, 1000);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, space::regular, 0, 0);
    column->setSpacing(space::medium);

    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(space::regular, 0, space::regular, 0);
    figures->setSpacing(space::medium);
    QWidget *total = buildFigure(QStringLiteral("totalItemsCard"), QStringLiteral("Total Items"), &_totalItems);
    total->setProperty("tone", QStringLiteral("blue"));
    // The cast holds because `buildFigure` always creates a `ContentButton`.
    _lowCard = static_cast<ContentButton *>(buildFigure(QStringLiteral("lowStockCard"), QStringLiteral("Low Stock"), &_lowCount));
    _lowTouch = iconLabel(QStringLiteral("touch_app"), QColor::fromRgba(colors::redAccent), iconSize::small, _lowCard);
    _lowTouch->setObjectName(QStringLiteral("lowStockTouchIcon"));
    // Reaches the title row as item 0 of the card's column, so the touch icon sits to the right of
    // the "Low Stock" title.
    static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(_lowCard->layout())->itemAt(0)->layout())->addWidget(_lowTouch);
    // Clicks do nothing unless `renderFigures` marked the card tappable, that is, unless at least
    // one item is low.
    connect(_lowCard, &QPushButton::clicked, this, [this] {
        if (_lowCard->property("tappable").toBool())
            showLowStock();
    });
    QWidget *value = buildFigure(QStringLiteral("totalValueCard"), QStringLiteral("Total Value"), &_totalValue);
    value->setProperty("tone", QStringLiteral("green"));
    // The Ignored policy and equal stretch give the three cards the same width whatever their
    // text.
    for (QWidget *card : {total, static_cast<QWidget *>(_lowCard), value}) {
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        figures->addWidget(card, 1);
    }
    column->addLayout(figures);

    _mostSold = new QWidget(centre);
    _mostSold->setObjectName(QStringLiteral("mostSoldLine"));
    auto *best = new QHBoxLayout(_mostSold);
    best->setContentsMargins(space::regular, 0, space::regular, 0);
    best->setSpacing(space::tiny);
    best->addWidget(iconLabel(QStringLiteral("star"), QColor::fromRgba(colors::orange), iconSize::small, _mostSold));
    best->addWidget(textLabel(QStringLiteral("Most Sold: "), TextRole::body, TextTone::muted, _mostSold));
    _mostSoldName = textLabel(QString(), TextRole::bodyStrong, _mostSold);
    _mostSoldName->setObjectName(QStringLiteral("mostSoldName"));
    best->addWidget(_mostSoldName, 1);
    _mostSold->hide();
    column->addWidget(_mostSold);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(space::regular, 0, space::regular, 0);
    searchRow->setSpacing(space::small);
    _search = new QLineEdit(centre);
    _search->setObjectName(QStringLiteral("inventorySearch"));
    _search->setPlaceholderText(QStringLiteral("Search inventory..."));
    _search->setClearButtonEnabled(true);
    _search->addAction(materialIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), iconSize::compact),
                       QLineEdit::LeadingPosition);
    _search->setMinimumHeight(44);
    connect(_search, &QLineEdit::textChanged, this, [this] { _page->refilter(); });
    searchRow->addWidget(_search, 1);
    _sortButton = new QToolButton(centre);
    _sortButton->setObjectName(QStringLiteral("inventorySortButton"));
    _sortButton->setToolTip(QStringLiteral("Sort"));
    _sortButton->setIcon(materialIcon(QStringLiteral("sort"), palette().color(QPalette::WindowText), iconSize::regular));
    _sortButton->setIconSize(QSize(iconSize::regular, iconSize::regular));
    // The menu starts checked on the current `_sort`, and a choice goes through `setSort`.
    attachSortMenu<inventory::InventorySort>(_sortButton, QStringLiteral("inventorySortMenu"),
                                             inventory::sortEntries(), _sort,
                                             [this](inventory::InventorySort sort) { setSort(sort); });
    searchRow->addWidget(_sortButton);
    column->addLayout(searchRow);

    // The empty slot into which the page places its grid, under the search row, taking the
    // remaining height.
    _gridSlot = new QVBoxLayout;
    _gridSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_gridSlot, 1);
    return content;
}

int InventoryListScreen::columnsFor(int width) const
{
    // The available grid width is the screen width less both side margins, capped at
    // `kMaxGridWidth`; two columns are used only when it exceeds `kTwoColumnsAbove`.
    const int grid = std::min(width - 2 * space::regular, kMaxGridWidth);
    return grid > kTwoColumnsAbove ? 2 : 1;
}

void InventoryListScreen::renderBar()
{
    const bool selecting = isSelecting();
    _bar->setTone(selecting ? AppBar::Tone::redAccent : AppBar::Tone::themed);
    // During a selection the title shows the count, for example "3 Selected".
    _bar->setTitle(selecting ? QStringLiteral("%1 Selected").arg(_selected.size()) : QStringLiteral("Inventory & Add-ons"));
    _deleteAction->setVisible(selecting);
    _closeAction->setVisible(selecting);
    // The add button is shown only to managers and only outside selection mode.
    _fab->setVisible(mayManage() && !selecting);
}

void InventoryListScreen::render()
{
    const auto items = _container.read(inventoryListProvider);
    const HoldersState state = HoldersState::of(items);
    // The page always gets the new state, but with rows not ready or empty the method returns
    // early: the selection is not pruned and the figures are not refreshed.
    _page->shareRows(state, items.sharedValue());
    if (!state.ready() || _page->readRows().empty())
        return;
    // Items deleted elsewhere leave the selection.
    QStringList kept;
    // Keeps the ids still present in the rows, in their selection order; the bar is redrawn only
    // if something was dropped.
    for (const QString &id : _selected) {
        for (const auto &item : _page->readRows())
            if (item.id == id)
                kept << id;
    }
    if (kept != _selected) {
        _selected = kept;
        renderBar();
    }
    renderFigures(_page->readRows());
}

QWidget *InventoryListScreen::buildEmpty()
{
    auto *empty = new EmptyState({.icon = QStringLiteral("inventory_2"),
                                  .title = QStringLiteral("No inventory items yet"),
                                  .hint = QStringLiteral("Add products or add-ons to start tracking your stock."),
                                  .iconColor = QColor::fromRgba(colors::teal),
                                  .iconName = QStringLiteral("emptyInventoryBadge"),
                                  .iconBox = QSize(120, 120),
                                  .titleWraps = false,
                                  .below = 2});
    empty->setObjectName(QStringLiteral("noInventoryItems"));
    return empty;
}

void InventoryListScreen::renderFigures(const std::vector<db::InventoryItem> &items)
{
    // Counts the low-stock items among all rows passed in; that count decides the card's number,
    // its tone, its cursor, whether it responds to clicks and whether the touch icon shows.
    int low = 0;
    for (const auto &item : items)
        low += inventory::isLowStock(item) ? 1 : 0;
    _totalItems->setText(QString::number(items.size()));
    _lowCount->setText(QString::number(low));
    _totalValue->setText(MoneyUtils::format(inventory::totalValueOf(items)));
    _lowCard->setProperty("tappable", low > 0);
    setStyleProperty(_lowCard, "tone", low > 0 ? QStringLiteral("redAccent") : QStringLiteral("green"));
    _lowCard->setCursor(low > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _lowTouch->setVisible(low > 0);
}

QStringList InventoryListScreen::shownItemIds() const
{
    // The ids of the items the page is showing, read from each item's `id` field.
    return _page->shownKeys(&db::InventoryItem::id);
}

int InventoryListScreen::gridColumns() const
{
    return _page->columns();
}

QWidget *InventoryListScreen::buildTile(const db::InventoryItem &item, QWidget *parent)
{
    const bool low = inventory::isLowStock(item);
    const bool selected = _selected.contains(item.id);
    auto *tile = new ContentButton(parent);
    tile->setObjectName(QStringLiteral("inventoryTile"));
    // `itemId` lets `showSelection` match existing tiles to `_selected` without rebuilding them.
    tile->setProperty("itemId", item.id);
    tile->setProperty("selected", selected);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(kTileMinHeight);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(space::medium, space::small, space::medium, space::small);
    row->setSpacing(space::medium);

    row->addWidget(new ItemPicture(_container, item.imagePath.value_or(QString()), 50, tile), 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(space::hairline);
    text->addStretch(1);
    auto *name = new ElidedLabel(item.name, tile);
    name->setObjectName(QStringLiteral("itemName"));
    name->setFont(textFont(TextRole::subtitle));
    text->addWidget(name);
    auto *stock = new ElidedLabel(QStringLiteral("Stock: ") + inventory::stockText(item.currentQty) + QLatin1Char(' ')
                                      + item.unit,
                                  tile);
    stock->setObjectName(QStringLiteral("itemStock"));
    stock->setFont(textFont(TextRole::small));
    setTextTone(stock, low ? TextTone::danger : TextTone::hint);
    stock->setProperty("low", low);
    text->addWidget(stock);
    text->addStretch(1);
    row->addLayout(text, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(space::tiny);
    side->addStretch(1);
    auto *price = textLabel(MoneyUtils::format(item.sellingPrice), TextRole::money, TextTone::primary, tile);
    price->setObjectName(QStringLiteral("itemPrice"));
    price->setAlignment(Qt::AlignRight);
    side->addWidget(price, 0, Qt::AlignRight);
    // A low-stock tile shows the LOW badge in place of the check icon, so it has no
    // `selectedCheck`, and its selection appears only through the `selected` style property.
    if (low) {
        auto *badge = new QLabel(QStringLiteral("LOW"), tile);
        badge->setObjectName(QStringLiteral("lowBadge"));
        badge->setFont(textFont(TextRole::overline));
        side->addWidget(badge, 0, Qt::AlignRight);
    } else {
        auto *check = iconLabel(QStringLiteral("check_circle"), QColor::fromRgba(colors::redAccent), iconSize::compact, tile);
        check->setObjectName(QStringLiteral("selectedCheck"));
        check->setVisible(selected);
        side->addWidget(check, 0, Qt::AlignRight);
    }
    side->addStretch(1);
    row->addLayout(side);

    // The id is copied so the handlers do not refer to `item`, which they outlive.
    const QString id = item.id;
    connect(tile, &QPushButton::clicked, this, [this, tile, id] {
        // This click follows a long press that has already run its action, so it is swallowed and
        // the mark cleared for the next press.
        if (tile->property("longPressed").toBool()) {
            tile->setProperty("longPressed", false);
            return;
        }
        tapItem(id);
    });
    onLongPress(tile, [this, id] { longPressItem(id); });
    return tile;
}

void InventoryListScreen::setSort(inventory::InventorySort sort)
{
    _sort = sort;
    // Checks the menu action whose object name equals the chosen entry's key; `sortEntries()` is
    // indexed by the enum's value.
    for (QAction *action : sortMenuOf(_sortButton)->actions())
        action->setChecked(action->objectName() == QLatin1String(inventory::sortEntries()[std::size_t(sort)].key));
    _page->refilter();
}

void InventoryListScreen::tapItem(const QString &id)
{
    // Outside selection mode a tap opens the item; inside it, a tap adds or removes the item's id.
    if (!isSelecting()) {
        openItem(id);
        return;
    }
    if (_selected.contains(id))
        _selected.removeAll(id);
    else
        _selected << id;
    renderBar();
    showSelection();
}

void InventoryListScreen::showSelection()
{
    // In place, so the grid keeps its scroll position.
    LazyList *grid = _page->list();
    if (!grid)
        return;
    for (auto *tile : grid->findChildren<QPushButton *>(QStringLiteral("inventoryTile"))) {
        const bool selected = _selected.contains(tile->property("itemId").toString());
        setStyleProperty(tile, "selected", selected);
        if (auto *check = tile->findChild<QLabel *>(QStringLiteral("selectedCheck")))
            check->setVisible(selected);
    }
}

void InventoryListScreen::longPressItem(const QString &id)
{
    // Only managers can start or extend a selection this way; a tile that is already selected is
    // left as it is. Taps add to the selection only once it is under way, so a long press is the
    // only way to start one.
    if (!mayManage() || _selected.contains(id))
        return;
    _selected << id;
    renderBar();
    showSelection();
}

void InventoryListScreen::clearSelection()
{
    _selected.clear();
    renderBar();
    showSelection();
}

QCoro::Task<> InventoryListScreen::addProduct()
{
    // Opens the sheet with no item, that is, in add mode.
    auto showing = InventoryItemSheet::open(this, _container, std::nullopt);
    co_await std::move(showing);
}

QCoro::Task<> InventoryListScreen::openItem(QString id)
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator above this screen, nothing opens.
    if (!navigator)
        co_return;
    // `push` returns a task that is awaited until the detail screen closes.
    auto closed = navigator->push(new InventoryDetailScreen(_container, id, navigator));
    co_await std::move(closed);
}

QCoro::Task<> InventoryListScreen::deleteSelected()
{
    if (!isSelecting())
        co_return;
    QPointer<InventoryListScreen> self(this);
    // The ids are copied before the confirmation dialog is awaited, so the deletion uses the
    // selection as it was when the user asked for it.
    const QStringList ids = _selected;
    ConfirmOptions options;
    options.confirmText = QStringLiteral("Delete");
    options.destructive = true;
    auto asking = confirmDialog(this, QStringLiteral("Delete Items?"),
                                QStringLiteral("Are you sure you want to delete %1 item(s)? This action cannot be undone.")
                                    .arg(ids.size()),
                                options);
    const std::optional<bool> answer = co_await std::move(asking);
    // `answer != true` covers both a dismissed dialog (no value) and an explicit cancel.
    if (!self || answer != true)
        co_return;
    try {
        auto deleting = _container.notifier(inventoryNotifierProvider)->deleteItems(ids);
        co_await std::move(deleting);
        if (!self)
            co_return;
        self->clearSelection();
        SnackBar::showError(self, QStringLiteral("Items deleted successfully"), true);
    } catch (...) {
        // The error text is taken inside the handler, before checking that the screen still
        // exists.
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to delete: ") + reason);
    }
}

QCoro::Task<> InventoryListScreen::showLowStock()
{
    std::vector<db::InventoryItem> low;
    // Gathers the low-stock items from the rows the page currently holds, in their order.
    for (const auto &item : _page->readRows())
        if (inventory::isLowStock(item))
            low.push_back(item);
    auto *card = new DialogCard(QStringLiteral("lowStockDialog"), DialogLook{.minimumWidth = 320, .maximumWidth = 460});
    useScreenStyle(card, ScreenStyle::inventory);
    auto *head = new QHBoxLayout;
    head->setSpacing(space::small);
    head->addWidget(iconLabel(QStringLiteral("warning"), QColor::fromRgba(colors::orange), iconSize::regular, card));
    head->addWidget(textLabel(QStringLiteral("Low Stock Items"), TextRole::title, card), 1);
    card->column()->addLayout(head);
    // With no low items the dialog shows only a message and the Close button.
    if (low.empty())
        card->addMessage(QStringLiteral("All items are well stocked!"));
    QString chosen;
    for (std::size_t i = 0; i < low.size(); ++i) {
        const db::InventoryItem &item = low[i];
        // A divider goes between rows, never before the first one.
        if (i > 0) {
            auto *line = new QFrame(card);
            line->setObjectName(QStringLiteral("lowStockDivider"));
            line->setFixedHeight(1);
            card->column()->addWidget(line);
        }
        auto *row = new ContentButton(card);
        row->setObjectName(QStringLiteral("lowStockRow"));
        row->setProperty("itemId", item.id);
        row->setCursor(Qt::PointingHandCursor);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, space::small, 0, space::small);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(space::hairline);
        texts->addWidget(textLabel(item.name, TextRole::subtitle, row));
        auto *left = textLabel(QStringLiteral("Only %1 %2 left").arg(inventory::stockText(item.currentQty), item.unit),
                               TextRole::small, TextTone::danger, row);
        left->setObjectName(QStringLiteral("lowStockLeft"));
        texts->addWidget(left);
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(iconLabel(QStringLiteral("chevron_right"), palette().color(QPalette::PlaceholderText),
                                       iconSize::regular, row));
        // Choosing a row closes the dialog with that row's item id as its answer.
        card->finishOn(row, item.id);
        card->column()->addWidget(row);
    }
    // Close dismisses the dialog without an id.
    card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("closeLowStockButton"), DialogAction::cancel));
    QPointer<InventoryListScreen> self(this);
    card->open(this);
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await std::move(shown);
    // Only a non-empty id opens the detail screen; dismissing the dialog opens nothing.
    if (self && answer && answer->toString().size() > 0) {
        auto opening = self->openItem(answer->toString());
        co_await std::move(opening);
    }
}

} // namespace qv::ui
