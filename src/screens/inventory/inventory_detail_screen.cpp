/*
 * Shows one inventory item by id as rows of a LazyList: a header card, a "Movement History"
 * heading, then the item's stock movements. render() builds a fresh list each time the item, its
 * movements or the auth state change, and on a palette change, and the old list is deleted later.
 * Each row is built from whatever the providers hold at that moment. So the header and the history
 * each show an error, a spinner, a not-found or empty note, or the data. Administrators get an
 * Edit action and Restock and Deduct buttons, which open the item and adjust sheets and await
 * their results.
 */
#include "screens/inventory/inventory_detail_screen.h"

#include "core/constants/enums.h"
#include "core/inventory/stock_rules.h"
#include "core/utils/date_utils.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/adjust_stock_sheet.h"
#include "screens/inventory/inventory_item_sheet.h"
#include "screens/inventory/inventory_widgets.h"
#include "widgets/app_bar.h"
#include "widgets/clamped_label.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The list's content is never wider than this.
constexpr int kMaxWidth = 800;

// Builds the error and not-found rows, with a minimum height of 60 px so a one-line note still has
// room.
QWidget *centredText(const QString &text, TextTone tone, const QString &name, QWidget *parent)
{
    auto *label = textLabel(text, TextRole::body, tone, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(60);
    return label;
}

} // namespace

InventoryDetailScreen::InventoryDetailScreen(state::ProviderContainer &container, QString itemId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _itemId(std::move(itemId))
{
    setObjectName(QStringLiteral("inventoryDetailScreen"));
    useScreenStyle(this, ScreenStyle::inventory);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Item Details"), true);
    _edit = bar->addAction(QStringLiteral("edit"), QStringLiteral("Edit"), [this] { editItem(); });
    _edit->setObjectName(QStringLiteral("editItemButton"));
    // Only administrators see Edit, and the auth subscription re-checks this.
    _edit->setVisible(mayManage());
    auto *holder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // render() finds this holder as item 1 of the screen's own layout, so nothing may be inserted
    // into that layout ahead of it.
    layout->addWidget(holder, 1);

    // One handler for both data providers: any new value of the item or its movements rebuilds the
    // list.
    auto again = [this](const auto &) { render(); };
    _subscriptions.push_back(_container.listen(inventoryDetailProvider(_itemId), again, false));
    _subscriptions.push_back(_container.listen(inventoryMovementsProvider(_itemId), again, false));
    // An auth change updates the Edit action and rebuilds the list, so the Restock and Deduct
    // buttons follow the role.
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) {
        _edit->setVisible(mayManage());
        render();
    }, false));
    render();
}

InventoryDetailScreen::~InventoryDetailScreen()
{
    // Clearing here, in the destructor body, ends the subscriptions before members and the QWidget
    // base are torn down, so no update reaches render() during destruction.
    _subscriptions.clear();
}

bool InventoryDetailScreen::mayManage() const
{
    return isAdministrator(_container.read(authProvider).role);
}

void InventoryDetailScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change rebuilds the list so every row is made again under the new palette. The
    // _list check skips palette changes that arrive before the first render.
    if (event->type() == QEvent::PaletteChange && _list)
        render();
}

void InventoryDetailScreen::render()
{
    const auto movements = _container.read(inventoryMovementsProvider(_itemId));
    // The header, the heading, then the history's rows or its one state.
    const int rows = movements.hasValue() && !movements.hasError() && !movements.value().empty()
        ? int(movements.value().size())
        : 1;
    ListLook look;
    look.maxWidth = kMaxWidth;
    look.spacing = space::small;
    look.margins = QMargins(space::regular, space::regular, space::regular, space::xlarge);
    auto *list = new LazyList(
        2 + rows,
        [this](int index, QWidget *parent) -> QWidget * {
            if (index == 0)
                return buildHeader(parent);
            if (index == 1) {
                auto *heading = textLabel(QStringLiteral("Movement History"), TextRole::heading, parent);
                heading->setObjectName(QStringLiteral("historyHeading"));
                heading->setContentsMargins(0, space::regular, 0, space::tiny);
                return heading;
            }
            // History rows start at list index 2, so index 2 shows movement 0.
            return buildHistoryEntry(index - 2, parent);
        },
        look);
    list->setObjectName(QStringLiteral("itemDetailList"));
    // This is the holder widget from the constructor, reached through the screen's layout.
    QLayout *holder = static_cast<QVBoxLayout *>(layout())->itemAt(1)->widget()->layout();
    if (_list)
        _list->deleteLater();
    _list = list;
    holder->addWidget(list);
}

QWidget *InventoryDetailScreen::buildHeader(QWidget *parent)
{
    const auto item = _container.read(inventoryDetailProvider(_itemId));
    // The checks run in order: an error first, then loading, and only after a value arrives does a
    // null item mean not found.
    if (item.hasError())
        return centredText(QStringLiteral("Error: ") + item.errorMessage(), TextTone::danger,
                           QStringLiteral("itemError"), parent);
    if (!item.hasValue()) {
        auto *spinner = new Spinner(parent);
        spinner->setObjectName(QStringLiteral("itemLoading"));
        return spinner;
    }
    if (!item.value())
        return centredText(QStringLiteral("Item not found"), TextTone::muted, QStringLiteral("itemNotFound"), parent);
    return buildItemCard(*item.value(), parent);
}

QWidget *InventoryDetailScreen::buildItemCard(const db::InventoryItem &item, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("itemHeaderCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(space::regular);

    auto *top = new QHBoxLayout;
    top->setSpacing(space::regular);
    // An item without an image path passes an empty path to ItemPicture.
    top->addWidget(new ItemPicture(_container, item.imagePath.value_or(QString()), 70, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    auto *name = new ClampedLabel(item.name, 2, card);
    name->setFont(textFont(TextRole::title));
    name->setObjectName(QStringLiteral("itemName"));
    texts->addWidget(name);
    auto *price = textLabel(MoneyUtils::format(item.sellingPrice), TextRole::money, TextTone::primary, card);
    price->setObjectName(QStringLiteral("itemPrice"));
    texts->addWidget(price);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(space::medium);
    auto infoBox = [card](const QString &label, const QString &value, const QString &name) {
        auto *box = new QFrame(card);
        box->setObjectName(QStringLiteral("infoBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(space::medium, space::small, space::medium, space::small);
        layout->setSpacing(space::hairline);
        layout->addWidget(textLabel(label, TextRole::small, TextTone::muted, box));
        auto *shown = textLabel(value, TextRole::subtitle, box);
        shown->setObjectName(name);
        layout->addWidget(shown);
        // An ignored horizontal size hint, with stretch 1 on each box, gives the two boxes equal
        // widths however long their values are.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return box;
    };
    boxes->addWidget(infoBox(QStringLiteral("In Stock"),
                             inventory::stockText(item.currentQty) + QLatin1Char(' ') + item.unit,
                             QStringLiteral("inStockValue")),
                     1);
    boxes->addWidget(infoBox(QStringLiteral("Min Level"),
                             inventory::stockText(item.minStockLevel) + QLatin1Char(' ') + item.unit,
                             QStringLiteral("minLevelValue")),
                     1);
    column->addLayout(boxes);

    // The buttons are added only for administrators. The auth subscription re-renders the list so
    // they appear or disappear with the role.
    if (mayManage()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(space::medium);
        auto *restock = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                                        QStringLiteral("Restock"), card);
        restock->setObjectName(QStringLiteral("restockButton"));
        restock->setFont(textFont(TextRole::bodyStrong));
        restock->setCursor(Qt::PointingHandCursor);
        connect(restock, &QPushButton::clicked, this, [this] { adjust(true); });
        auto *deduct = new QPushButton(materialIcon(QStringLiteral("remove"), Qt::white, iconSize::compact),
                                       QStringLiteral("Deduct"), card);
        deduct->setObjectName(QStringLiteral("deductButton"));
        deduct->setFont(textFont(TextRole::bodyStrong));
        deduct->setCursor(Qt::PointingHandCursor);
        connect(deduct, &QPushButton::clicked, this, [this] { adjust(false); });
        actions->addWidget(restock, 1);
        actions->addWidget(deduct, 1);
        column->addLayout(actions);
    }
    return card;
}

QWidget *InventoryDetailScreen::buildHistoryEntry(int index, QWidget *parent)
{
    // The movements are read again at build time and checked in the same order as the header:
    // error, loading, empty, then data.
    const auto movements = _container.read(inventoryMovementsProvider(_itemId));
    if (movements.hasError())
        return centredText(QStringLiteral("Error: ") + movements.errorMessage(), TextTone::danger,
                           QStringLiteral("historyError"), parent);
    if (!movements.hasValue()) {
        auto *spinner = new Spinner(parent);
        spinner->setObjectName(QStringLiteral("historyLoading"));
        return spinner;
    }
    if (movements.value().empty()) {
        auto *empty = new EmptyState(QStringLiteral("No stock movements recorded"), QStringLiteral("history"), parent);
        empty->setObjectName(QStringLiteral("noMovements"));
        return empty;
    }
    // index is the movement's position, which is already offset by the two rows above.
    return buildMovement(movements.value()[std::size_t(index)], parent);
}

QWidget *InventoryDetailScreen::buildMovement(const db::InventoryMovement &movement, QWidget *parent)
{
    // A change of exactly 0 counts as not added, so it shows the down arrow in red.
    const bool added = movement.changeQty > 0;
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("movementRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setProperty("added", added);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(space::medium, space::small, space::medium, space::small);
    layout->setSpacing(space::medium);
    layout->addWidget(iconLabel(added ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                                QColor::fromRgba(added ? colors::green : colors::redAccent), iconSize::regular, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    auto *reason = textLabel(movement.reason, TextRole::bodyStrong, row);
    reason->setObjectName(QStringLiteral("movementReason"));
    reason->setWordWrap(true);
    texts->addWidget(reason);
    auto *line = textLabel(QStringLiteral("Qty: %1 → %2 • %3")
                               .arg(inventory::stockText(movement.previousQty), inventory::stockText(movement.newQty),
                                    DateUtils::formatDateTime(movement.date)),
                           TextRole::small, TextTone::hint, row);
    line->setObjectName(QStringLiteral("movementLine"));
    line->setWordWrap(true);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    // Only positive changes get a "+" here, and a negative change is shown as stockText gives it.
    auto *change = textLabel(added ? QStringLiteral("+") + inventory::stockText(movement.changeQty)
                                   : inventory::stockText(movement.changeQty),
                             TextRole::money, added ? TextTone::success : TextTone::danger, row);
    change->setObjectName(QStringLiteral("movementChange"));
    layout->addWidget(change);
    return row;
}

QCoro::Task<> InventoryDetailScreen::adjust(bool restock)
{
    const auto item = _container.read(inventoryDetailProvider(_itemId));
    // Does nothing while the item is loading, has failed, or was not found.
    if (!item.hasValue() || !item.value())
        co_return;
    // The screen can be destroyed while the sheet is open, so self guards the snack bar after the
    // await.
    QPointer<InventoryDetailScreen> self(this);
    auto adjusting = AdjustStockSheet::open(this, _container, *item.value(), restock);
    const bool saved = co_await std::move(adjusting);
    // The success message appears only when the sheet reported a save and this screen still
    // exists.
    if (saved && self)
        SnackBar::showSuccess(self,
                              QStringLiteral("Stock %1 successfully").arg(restock ? QStringLiteral("added")
                                                                                  : QStringLiteral("deducted")),
                              true);
}

QCoro::Task<> InventoryDetailScreen::editItem()
{
    const auto item = _container.read(inventoryDetailProvider(_itemId));
    if (!item.hasValue() || !item.value())
        co_return;
    auto editing = InventoryItemSheet::open(this, _container, *item.value());
    // The edit sheet's result is awaited but not used.
    co_await std::move(editing);
}

} // namespace qv::ui
