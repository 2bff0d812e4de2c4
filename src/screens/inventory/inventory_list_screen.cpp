#include "screens/inventory/inventory_list_screen.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/inventory_detail_screen.h"
#include "screens/inventory/inventory_item_sheet.h"
#include "screens/inventory/inventory_widgets.h"
#include "widgets/floating_button.h"
#include "widgets/app_bar.h"
#include "widgets/async_body.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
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

constexpr int kTileSpacing = 12;
constexpr int kFreeBelow = 100;
constexpr int kTileMinHeight = 76;
constexpr int kLongPressMs = 500;

// A row of the grid: its cells' height follows their width (3.2 to 1 with
// two columns, 4.5 to 1 with one), never lower than a tile's content.
class GridRow : public QWidget {
public:
    GridRow(int columns, QWidget *parent)
        : QWidget(parent)
        , _columns(columns)
    {
        setMinimumHeight(kTileMinHeight);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const double ratio = _columns == 2 ? 3.2 : 4.5;
        const int cell = (width() - (_columns - 1) * kTileSpacing) / _columns;
        const int height = std::max(kTileMinHeight, int(cell / ratio));
        if (minimumHeight() != height)
            setMinimumHeight(height);
    }

private:
    int _columns;
};

// Runs `action` when the tile is held down (or right-clicked); the click
// that follows the release of a long press is marked, for the tile's click
// handler to skip.
void onLongPress(QPushButton *tile, std::function<void()> action)
{
    auto *timer = new QTimer(tile);
    timer->setSingleShot(true);
    timer->setInterval(kLongPressMs);
    QObject::connect(tile, &QPushButton::pressed, timer, [tile, timer] {
        tile->setProperty("longPressed", false);
        timer->start();
    });
    QObject::connect(tile, &QPushButton::released, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, tile, [tile, action] {
        tile->setProperty("longPressed", true);
        action();
    });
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
    const auto [layout, bar] = barredPage(this, QStringLiteral("Inventory & Add-ons"), asPage);
    _bar = bar;
    _deleteAction = bar->addAction(QStringLiteral("delete"), QStringLiteral("Delete"), [this] { deleteSelected(); });
    _deleteAction->setObjectName(QStringLiteral("deleteSelectedButton"));
    _closeAction = bar->addAction(QStringLiteral("close"), QStringLiteral("Clear selection"), [this] { clearSelection(); });
    _closeAction->setObjectName(QStringLiteral("clearSelectionButton"));

    _body = new AsyncBody(this);
    layout->addWidget(_body, 1);
    _content = buildContent();
    layout->addWidget(_content, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                           QStringLiteral("Add Product"), this);
    _fab->setObjectName(QStringLiteral("addProductFab"));
    _fab->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _fab->setFont(textFont(TextRole::bodyStrong));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { addProduct(); });

    _columns = columnsFor(width());
    renderBar();
    _subscriptions.push_back(_container.listen(inventoryListProvider, [this](const auto &) { render(); }, true));
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) { renderBar(); }, false));
    _subscriptions.push_back(_container.listen(
        mostSoldInventoryProvider,
        [this](const state::AsyncValue<std::optional<QString>> &best) {
            const bool shown = best.hasValue() && !best.isLoading() && best.value().has_value();
            _mostSoldName->setText(shown ? *best.value() : QString());
            _mostSold->setVisible(shown);
        },
        true));
}

InventoryListScreen::~InventoryListScreen()
{
    _subscriptions.clear();
}

bool InventoryListScreen::mayManage() const
{
    return isAdministrator(_container.read(authProvider).role);
}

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
    _lowCard = static_cast<ContentButton *>(buildFigure(QStringLiteral("lowStockCard"), QStringLiteral("Low Stock"), &_lowCount));
    _lowTouch = iconLabel(QStringLiteral("touch_app"), QColor::fromRgba(colors::redAccent), iconSize::small, _lowCard);
    _lowTouch->setObjectName(QStringLiteral("lowStockTouchIcon"));
    static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(_lowCard->layout())->itemAt(0)->layout())->addWidget(_lowTouch);
    connect(_lowCard, &QPushButton::clicked, this, [this] {
        if (_lowCard->property("tappable").toBool())
            showLowStock();
    });
    QWidget *value = buildFigure(QStringLiteral("totalValueCard"), QStringLiteral("Total Value"), &_totalValue);
    value->setProperty("tone", QStringLiteral("green"));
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
    connect(_search, &QLineEdit::textChanged, this, [this] { renderGrid(); });
    searchRow->addWidget(_search, 1);
    _sortButton = new QToolButton(centre);
    _sortButton->setObjectName(QStringLiteral("inventorySortButton"));
    _sortButton->setToolTip(QStringLiteral("Sort"));
    _sortButton->setIcon(materialIcon(QStringLiteral("sort"), palette().color(QPalette::WindowText), iconSize::regular));
    _sortButton->setIconSize(QSize(iconSize::regular, iconSize::regular));
    attachSortMenu<inventory::InventorySort>(_sortButton, QStringLiteral("inventorySortMenu"),
                                             inventory::sortEntries(), _sort,
                                             [this](inventory::InventorySort sort) { setSort(sort); });
    searchRow->addWidget(_sortButton);
    column->addLayout(searchRow);

    _gridSlot = new QVBoxLayout;
    _gridSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_gridSlot, 1);
    content->hide();
    return content;
}

void InventoryListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    if (columns != _columns) {
        _columns = columns;
        renderGrid();
    }
    placeFab();
}

int InventoryListScreen::columnsFor(int width) const
{
    const int grid = std::min(width - 2 * space::regular, kMaxGridWidth);
    return grid > kTwoColumnsAbove ? 2 : 1;
}

void InventoryListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _gridSlot)
        renderGrid();
}

void InventoryListScreen::placeFab()
{
    placeFloatingButton(_fab);
}

void InventoryListScreen::renderBar()
{
    const bool selecting = isSelecting();
    _bar->setTone(selecting ? AppBar::Tone::redAccent : AppBar::Tone::themed);
    _bar->setTitle(selecting ? QStringLiteral("%1 Selected").arg(_selected.size()) : QStringLiteral("Inventory & Add-ons"));
    _deleteAction->setVisible(selecting);
    _closeAction->setVisible(selecting);
    _fab->setVisible(mayManage() && !selecting);
    placeFab();
}

void InventoryListScreen::render()
{
    const auto items = _container.read(inventoryListProvider);
    if (items.hasError()) {
        auto *error = _body->errorView(items.errorMessage());
        error->setObjectName(QStringLiteral("inventoryListError"));
        _body->showPage(error, AsyncBody::Shown::error);
        _content->hide();
        _body->setVisible(true);
        return;
    }
    if (!items.hasValue()) {
        if (_content->isHidden())
            _body->showPage(_body->loadingView(), AsyncBody::Shown::loading);
        return;
    }
    _items = items.value();
    if (_items.empty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("noInventoryItems"));
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto *badge = iconLabel(QStringLiteral("inventory_2"), QColor::fromRgba(colors::teal), iconSize::empty, empty);
        badge->setObjectName(QStringLiteral("emptyInventoryBadge"));
        badge->setFixedSize(120, 120);
        badge->setAlignment(Qt::AlignCenter);
        column->addWidget(badge, 0, Qt::AlignHCenter);
        auto *title = textLabel(QStringLiteral("No inventory items yet"), TextRole::heading, empty);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *hint = textLabel(QStringLiteral("Add products or add-ons to start tracking your stock."), TextRole::body,
                               TextTone::hint, empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
        column->addStretch(2);
        _body->showPage(empty, AsyncBody::Shown::empty);
        _content->hide();
        _body->setVisible(true);
        _shownIds.clear();
        return;
    }
    _body->hide();
    _content->show();
    // Items deleted elsewhere leave the selection.
    QStringList kept;
    for (const QString &id : _selected) {
        for (const auto &item : _items)
            if (item.id == id)
                kept << id;
    }
    if (kept != _selected) {
        _selected = kept;
        renderBar();
    }
    renderFigures(_items);
    renderGrid();
}

void InventoryListScreen::renderFigures(const std::vector<db::InventoryItem> &items)
{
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

void InventoryListScreen::renderGrid()
{
    if (_items.empty() && _content->isHidden())
        return;
    _shown.clear();
    _shownIds.clear();
    const QString text = _search->text();
    for (const auto &item : _items)
        if (inventory::itemMatchesSearch(item, text))
            _shown.push_back(item);
    inventory::sortItems(_shown, _sort);
    for (const auto &item : _shown)
        _shownIds << item.id;

    if (_grid)
        _grid->deleteLater();
    ListLook look;
    look.maxWidth = kMaxGridWidth;
    look.spacing = kTileSpacing;
    look.margins = QMargins(space::regular, space::small, space::regular, kFreeBelow);
    const int columns = _columns;
    const int rows = (int(_shown.size()) + columns - 1) / columns;
    _grid = new LazyList(
        rows, [this, columns](int index, QWidget *parent) { return buildRow(index * columns, parent); }, look,
        _content);
    _grid->setObjectName(QStringLiteral("inventoryGrid"));
    _gridSlot->addWidget(_grid);
}

QWidget *InventoryListScreen::buildRow(int first, QWidget *parent)
{
    auto *row = new GridRow(_columns, parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTileSpacing);
    for (int i = first; i < first + _columns; ++i) {
        if (i < int(_shown.size())) {
            QWidget *tile = buildTile(_shown[std::size_t(i)], row);
            tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
            layout->addWidget(tile, 1);
        } else {
            layout->addStretch(1);
        }
    }
    return row;
}

QWidget *InventoryListScreen::buildTile(const db::InventoryItem &item, QWidget *parent)
{
    const bool low = inventory::isLowStock(item);
    const bool selected = _selected.contains(item.id);
    auto *tile = new ContentButton(parent);
    tile->setObjectName(QStringLiteral("inventoryTile"));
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

    const QString id = item.id;
    connect(tile, &QPushButton::clicked, this, [this, tile, id] {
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
    for (QAction *action : _sortButton->menu()->actions())
        action->setChecked(action->objectName() == QLatin1String(inventory::sortEntries()[std::size_t(sort)].key));
    renderGrid();
}

void InventoryListScreen::tapItem(const QString &id)
{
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
    if (!_grid)
        return;
    for (auto *tile : _grid->findChildren<QPushButton *>(QStringLiteral("inventoryTile"))) {
        const bool selected = _selected.contains(tile->property("itemId").toString());
        setStyleProperty(tile, "selected", selected);
        if (auto *check = tile->findChild<QLabel *>(QStringLiteral("selectedCheck")))
            check->setVisible(selected);
    }
}

void InventoryListScreen::longPressItem(const QString &id)
{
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
    auto showing = InventoryItemSheet::open(this, _container, std::nullopt);
    co_await std::move(showing);
}

QCoro::Task<> InventoryListScreen::openItem(QString id)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto closed = navigator->push(new InventoryDetailScreen(_container, id));
    co_await std::move(closed);
}

QCoro::Task<> InventoryListScreen::deleteSelected()
{
    if (!isSelecting())
        co_return;
    QPointer<InventoryListScreen> self(this);
    const QStringList ids = _selected;
    ConfirmOptions options;
    options.confirmText = QStringLiteral("Delete");
    options.destructive = true;
    auto asking = confirmDialog(this, QStringLiteral("Delete Items?"),
                                QStringLiteral("Are you sure you want to delete %1 item(s)? This action cannot be undone.")
                                    .arg(ids.size()),
                                options);
    const std::optional<bool> answer = co_await std::move(asking);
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
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to delete: ") + reason);
    }
}

QCoro::Task<> InventoryListScreen::showLowStock()
{
    std::vector<db::InventoryItem> low;
    for (const auto &item : _items)
        if (inventory::isLowStock(item))
            low.push_back(item);
    auto *card = new DialogCard(QStringLiteral("lowStockDialog"), DialogLook{.minimumWidth = 320, .maximumWidth = 460});
    useScreenStyle(card, ScreenStyle::inventory);
    auto *head = new QHBoxLayout;
    head->setSpacing(space::small);
    head->addWidget(iconLabel(QStringLiteral("warning"), QColor::fromRgba(colors::orange), iconSize::regular, card));
    head->addWidget(textLabel(QStringLiteral("Low Stock Items"), TextRole::title, card), 1);
    card->column()->addLayout(head);
    if (low.empty())
        card->addMessage(QStringLiteral("All items are well stocked!"));
    QString chosen;
    for (std::size_t i = 0; i < low.size(); ++i) {
        const db::InventoryItem &item = low[i];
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
        card->finishOn(row, item.id);
        card->column()->addWidget(row);
    }
    card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("closeLowStockButton"), DialogAction::cancel));
    QPointer<InventoryListScreen> self(this);
    card->open(this);
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (self && answer && answer->toString().size() > 0) {
        auto opening = self->openItem(answer->toString());
        co_await std::move(opening);
    }
}

} // namespace qv::ui
