// The add-ons of the new-order form: the card, the picker sheet, the custom
// add-on dialog; and the completion date picker.
#include "core/constants/codes.h"
#include "screens/orders/new_order_screen.h"

#include "core/utils/clock.h"
#include "core/utils/money_utils.h"
#include "core/utils/one_line_text.h"
#include "providers/auth_provider.h"
#include "screens/orders/new_order_widgets.h"
#include "screens/orders/record_payment_dialog.h"
#include "widgets/bottom_sheet.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/recycling_list.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/number_text.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv::ui {

namespace {

// Builds the shortest plain-decimal text for a stock quantity. A result with no decimal point gets
// ".0" appended, while 2.5 stays "2.5". Infinity and NaN come back unchanged, because their texts
// have no point to add.
QString stockText(double qty)
{
    // Written as a real number: 12 shows as 12.0.
    const QString text = QString::number(qty, 'f', QLocale::FloatingPointShortest);
    return text.contains(QLatin1Char('.')) || !std::isfinite(qty) ? text : text + QStringLiteral(".0");
}

// The end of a row's detail line, which never gives way.
QString pickerPrice(const db::InventoryItem &item)
{
    // The bullet separator is part of the returned text. When the detail line is cut short, the
    // kept tail therefore starts with " • " and the price never sits against the cut stock text.
    return QStringLiteral(" • ") + MoneyUtils::format(item.sellingPrice);
}

// Ids accepted by orders::isCustomAddOnId show "Custom" instead of a stock figure, since
// addCustomAddOn gives such items a fixed stock of 9999. Any other item reads, for example,
// "Stock: 12.0 pcs • " followed by the formatted selling price.
QString pickerDetail(const db::InventoryItem &item)
{
    return orders::isCustomAddOnId(item.id)
        ? QStringLiteral("Custom") + pickerPrice(item)
        : QStringLiteral("Stock: ") + stockText(item.currentQty) + QLatin1Char(' ') + item.unit + pickerPrice(item);
}

// A row of the add-on picker: the item's name over its stock and price, and
// its quantity. The list binds it to one offered item after another as it
// scrolls, so it holds the item's id rather than the item.
class PickerRow : public QFrame {
public:
    // Builds the row unbound, with an empty itemId. It stays that way until the list calls
    // showItem.
    explicit PickerRow(QWidget *parent)
        : QFrame(parent)
    {
        // Starts with the look that showItem picks for quantity 0. The first showItem still
        // restyles because _styled is false.
        setProperty("newOrderPickerRow", "plain");
        auto *line = new QHBoxLayout(this);
        // These are the margins of the plain look. showItem takes one pixel off each side while
        // the row shows a chosen item.
        line->setContentsMargins(space::medium, space::small, space::small, space::small);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(space::hairline);
        // One line each, so every row is as tall as the next; a cut name
        // shows whole as the tooltip.
        name = new ElidedLabel({}, this);
        name->setObjectName(QStringLiteral("pickerName"));
        name->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
        detail = new ElidedLabel({}, this);
        detail->setObjectName(QStringLiteral("pickerDetail"));
        detail->setProperty("newOrderText", QStringLiteral("hint"));
        detail->setFont(Fonts::sub(fontSize::caption));
        // The stretches above and below centre the two labels vertically when the stepper makes
        // the row taller than the text.
        texts->addStretch(1);
        texts->addWidget(name);
        texts->addWidget(detail);
        texts->addStretch(1);
        line->addLayout(texts, 1);
        // The stepper starts at 0. showItem sets the real quantity on every bind.
        stepper = new QtyStepper(0, this);
        line->addWidget(stepper);
    }

    // Rebinding the row to the item it already shows only updates the stepper and the look. The
    // labels and object names are rewritten only when the id differs, which includes the first
    // bind after clear, because clear empties itemId.
    void showItem(const db::InventoryItem &item, qint64 qty)
    {
        if (itemId != item.id) {
            itemId = item.id;
            // The object names carry the item id, so the row and its stepper can be found by id.
            setObjectName(QStringLiteral("pickerRow_") + item.id);
            stepper->setObjectName(QStringLiteral("addOnStepper_") + item.id);
            name->setFullText(item.name);
            // A narrow row cuts the stock, never the price.
            detail->setFullText(pickerDetail(item), pickerPrice(item));
        }
        // This runs on every bind, because setAddOnQuantity rebinds the item's row after any
        // change to its quantity.
        stepper->setQuantity(qty);
        const char *look = qty > 0 ? "chosen" : "plain";
        // The restyle runs on the first bind and whenever the look flips between "chosen" and
        // "plain". Otherwise the unpolish/polish cost is skipped on every scroll rebind.
        if (!_styled || property("newOrderPickerRow").toString() != QLatin1String(look)) {
            _styled = true;
            // Ensures the initial polish has happened before the property changes, so the
            // unpolish/polish pair below re-reads the style sheet with the new "newOrderPickerRow"
            // value.
            ensurePolished();
            setProperty("newOrderPickerRow", look);
            // Qt style sheets do not re-evaluate dynamic-property selectors by themselves.
            // Unpolishing and polishing makes the new look apply.
            style()->unpolish(this);
            style()->polish(this);
            // A frame takes its border's width from the style at a style
            // change only; without it the row's height would follow its
            // look of before.
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(this, &change);
            // The chosen border is a pixel wider: the content keeps its
            // place, and the row its height.
            const int in = qty > 0 ? 1 : 0;
            layout()->setContentsMargins(space::medium - in, space::small - in, space::small - in, space::small - in);
            update();
        }
    }
    // Put aside: no name of an item is left on it.
    void clear()
    {
        // An empty itemId also makes the stepper callbacks in the picker ignore this row until it
        // is bound again.
        itemId.clear();
        setObjectName(QStringLiteral("pickerRow"));
        stepper->setObjectName(QStringLiteral("addOnStepper"));
    }

    // These members are public so that the picker's factory and bind functions can reach the
    // labels, the stepper and the bound id.
    ElidedLabel *name;
    ElidedLabel *detail;
    QtyStepper *stepper;
    // This is the id of the bound item, or empty while the row is unbound. The stepper callbacks
    // only write a quantity when it is non-empty.
    QString itemId;

private:
    // Stays false until the first showItem, so that call always applies a look even though the
    // starting property already says "plain".
    bool _styled = false;
};

} // namespace

// The header button opens the picker sheet. _addOnRows is the container that _refreshAddOns clears
// and refills with one row per selected add-on.
FormCard *NewOrderScreen::_buildAddOnsCard(QWidget *parent)
{
    auto *card = new FormCard(QStringLiteral("Add-ons"), QStringLiteral("shopping_cart"), parent);
    card->setObjectName(QStringLiteral("addOnsCard"));
    auto *select = new QPushButton(QStringLiteral("Select Add-ons"), card->header());
    select->setObjectName(QStringLiteral("selectAddOnsButton"));
    select->setFlat(true);
    select->setIcon(materialIcon(QStringLiteral("add"), QColor::fromRgba(colors::primary), iconSize::compact));
    select->setCursor(Qt::PointingHandCursor);
    card->header()->layout()->addWidget(select);
    // The coroutine's returned task is not kept here; the sheet runs until it is closed.
    connect(select, &QPushButton::clicked, this, [this] { _showAddOnsPicker(); });
    auto *divider = new QFrame(card);
    divider->setProperty("divider", true);
    card->body()->addWidget(divider);
    _addOnRows = new QWidget(card);
    // _refreshAddOns static_casts this layout back to QVBoxLayout, so it must stay a vertical box
    // layout.
    auto *rows = new QVBoxLayout(_addOnRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(space::xsmall);
    card->body()->addWidget(_addOnRows);
    return card;
}

// Rebuilds every row from scratch on each call, from _selectedAddOns and the matching
// _inventoryItems entries.
void NewOrderScreen::_refreshAddOns()
{
    // This is a no-op until _buildAddOnsCard has created the container.
    if (!_addOnRows)
        return;
    clearLayout(_addOnRows->layout());
    auto *rows = static_cast<QVBoxLayout *>(_addOnRows->layout());
    if (_selectedAddOns.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No add-ons selected."), _addOnRows);
        none->setObjectName(QStringLiteral("noAddOnsText"));
        none->setProperty("newOrderText", QStringLiteral("hint"));
        rows->addWidget(none);
        return;
    }
    // Each selection entry is an item id with its chosen quantity.
    for (const auto &[id, qty] : _selectedAddOns.entries()) {
        const db::InventoryItem *item = nullptr;
        // This is a linear scan. If two inventory items shared an id, the last one would win.
        for (const auto &i : _inventoryItems)
            item = i.id == id ? &i : item;
        // A selected id with no inventory item gets no row here and is skipped silently.
        if (!item)
            continue;
        auto *row = new QWidget(_addOnRows);
        row->setObjectName(QStringLiteral("addOnRow_") + id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The name reads, for example, "Soap x3".
        auto *name = new QLabel(item->name + QStringLiteral(" x") + QString::number(qty), row);
        name->setObjectName(QStringLiteral("addOnName"));
        name->setWordWrap(true);
        // The line amount is the unit selling price times the quantity, formatted by MoneyUtils.
        auto *amount = new QLabel(MoneyUtils::format(item->sellingPrice * qty), row);
        amount->setObjectName(QStringLiteral("addOnAmount"));
        amount->setProperty("newOrderText", QStringLiteral("primary"));
        amount->setFont(Fonts::sub(fontSize::body, QFont::Bold));
        // A plain copy of the id for the lambdas to capture by value.
        const QString itemId = id;
        auto *remove = roundIconButton(QStringLiteral("remove_circle"), colors::red, 26,
                                       QStringLiteral("removeAddOnButton"), row);
        connect(remove, &QToolButton::clicked, this, [this, itemId] {
            // Queued, because setAddOnQuantity calls _refreshAddOns, which deletes this row and
            // its button. Running the decrement later keeps the button alive until its click
            // handler has returned.
            QMetaObject::invokeMethod(
                this, [this, itemId] { setAddOnQuantity(itemId, _selectedAddOns.quantity(itemId) - 1); },
                Qt::QueuedConnection);
        });
        line->addWidget(name, 1);
        line->addWidget(amount);
        line->addWidget(remove);
        rows->addWidget(row);
    }
    keepInTabOrder(_addOnRows);
}

// Stores the new quantity, then brings the picker row, the add-ons card and the totals up to date.
// Both the picker steppers and the remove buttons call it.
void NewOrderScreen::setAddOnQuantity(const QString &itemId, qint64 quantity)
{
    _selectedAddOns.set(itemId, quantity);
    // Only the item's own row in the picker changes; the list stays.
    if (_pickerList) {
        // A list index is the same as an _inventoryItems index, because the list's count is
        // _inventoryItems.size() and its bind function looks items up by that index. Every index
        // whose item has this id is rebound.
        for (size_t i = 0; i < _inventoryItems.size(); ++i) {
            if (_inventoryItems[i].id == itemId)
                _pickerList->rebind(int(i));
        }
    }
    _refreshAddOns();
    _refreshFigures();
}

// Creates an in-memory inventory item for a one-off add-on and selects one of it. The picker, the
// add-ons card and the figures are then refreshed in that order.
void NewOrderScreen::addCustomAddOn(const QString &name, const QString &priceText)
{
    const QDateTime now = Clock::now();
    db::InventoryItem item;
    // The id is "custom-" plus the current time in milliseconds since the epoch.
    item.id = QStringLiteral("custom-") + QString::number(now.toMSecsSinceEpoch());
    // Two added within the same millisecond still get their own ids.
    for (const auto &existing : _inventoryItems) {
        // For example, if "custom-1000" is already taken and there are 5 items, the new id becomes
        // "custom-1000-5".
        if (existing.id == item.id)
            item.id += QStringLiteral("-") + QString::number(_inventoryItems.size());
    }
    item.businessId = _container.read(authProvider).businessId;
    item.name = oneLineName(name);
    // This is a placeholder stock. pickerDetail shows "Custom" for these ids rather than this
    // number.
    item.currentQty = 9999;
    item.unit = QStringLiteral("item");
    item.minStockLevel = 0;
    item.purchaseCost = 0;
    // The price comes from the dialog's text. The dialog has already refused empty and negative
    // input.
    item.sellingPrice = MoneyUtils::parse(priceText);
    item.createdAt = now;
    item.updatedAt = now;
    item.syncStatus = codes::syncStatus::pending;
    item.isDeleted = false;
    // Appending at the end is what _refreshPickerList relies on to keep the rows in view bound to
    // their items.
    _inventoryItems.push_back(item);
    // A new custom add-on starts selected with a quantity of 1.
    _selectedAddOns.set(item.id, 1);
    // The picker's count is grown before the card refresh, so the new item also has a row in an
    // open picker.
    _refreshPickerList();
    _refreshAddOns();
    _refreshFigures();
}

// Builds the bottom sheet with a title, a custom add-on button, the recycling list of all
// inventory items and a Done button. It then waits until the sheet is closed.
QCoro::Task<> NewOrderScreen::_showAddOnsPicker()
{
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("addOnsSheet"));
    useScreenStyle(sheet, ScreenStyle::newOrder);
    // The sheet takes 70% of the window height, for example 560 pixels for an 800-pixel window.
    // With no window, it keeps its natural height.
    if (QWidget *w = window())
        sheet->setFixedHeight(int(w->height() * 0.7));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(space::large, space::compact, space::large, space::regular);
    layout->setSpacing(space::medium);
    auto *handle = new QFrame(sheet);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Select Add-ons"), sheet);
    title->setFont(Fonts::head(fontSize::titleLarge, QFont::Bold));
    auto *custom = new QPushButton(QStringLiteral("Custom Add-on"), sheet);
    custom->setObjectName(QStringLiteral("customAddOnButton"));
    custom->setFlat(true);
    custom->setIcon(materialIcon(QStringLiteral("add_circle_outline"), QColor::fromRgba(colors::primary), iconSize::compact));
    custom->setCursor(Qt::PointingHandCursor);
    head->addWidget(title, 1);
    head->addWidget(custom);
    layout->addLayout(head);
    // Opens the custom add-on dialog over the picker. A successful add grows this list through
    // _refreshPickerList.
    connect(custom, &QPushButton::clicked, this, [this] { _showAddCustomAddonDialog(); });

    // Rows only for the items in view, bound to others as the list scrolls:
    // a shop's whole stock opens at once, and a change redraws one row. The
    // list keeps these functions; the sheet closes when this screen goes, and
    // till then a row binds to nothing of a screen that went.
    QPointer<NewOrderScreen> self(this);
    auto *list = new RecyclingList(
        [self](QWidget *parent) {
            auto *row = new PickerRow(parent);
            // If the screen is already gone, the row is returned with no stepper connections.
            if (!self)
                return row;
            NewOrderScreen *screen = self;
            // Ignores stepper changes on a row that clear has left unbound.
            const auto apply = [screen, row](qint64 qty) {
                if (!row->itemId.isEmpty())
                    screen->setAddOnQuantity(row->itemId, qty);
            };
            // Using the screen as the context object drops these connections when the screen is
            // destroyed.
            connect(row->stepper, &QtyStepper::quantityChanged, screen, apply);
            // Typed: charged at once; the row is kept on its item while its
            // box has the focus, so the typing goes on undisturbed.
            connect(row->stepper, &QtyStepper::quantityTyped, screen, apply);
            return row;
        },
        [self](QWidget *row, int index) {
            auto *pickerRow = static_cast<PickerRow *>(row);
            // An index past the end, or a screen that is gone, leaves the row unbound instead of
            // showing a stale item.
            if (!self || index < 0 || size_t(index) >= self->_inventoryItems.size()) {
                pickerRow->clear();
                return;
            }
            const db::InventoryItem &item = self->_inventoryItems[size_t(index)];
            // The row's quantity comes from the current selection, which is 0 for an item that is
            // not selected.
            pickerRow->showItem(item, self->_selectedAddOns.quantity(item.id));
        },
        sheet);
    list->canvas()->setObjectName(QStringLiteral("addOnsPickerList"));
    auto *none = new QLabel(QStringLiteral("No inventory items available for this branch."), list->canvas());
    none->setObjectName(QStringLiteral("noInventoryText"));
    none->setProperty("newOrderText", QStringLiteral("hint"));
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignCenter);
    // This label is shown in place of rows when the count is 0.
    list->setEmptyView(none);
    list->setMargins(QMargins(0, 0, space::tiny, 0));
    list->setSpacing(space::small);
    layout->addWidget(list, 1);
    // Kept so that setAddOnQuantity and _refreshPickerList can reach the open list.
    _pickerList = list;
    _refreshPickerList();

    auto *done = new PrimaryButton(QStringLiteral("Done"), sheet);
    done->setObjectName(QStringLiteral("addOnsDoneButton"));
    // Done closes the sheet with an empty result. Quantities were already applied as they changed.
    done->setOnPressed([sheet] { finishSheet(sheet, QVariant()); });
    layout->addWidget(done);

    auto shown = showSheet(this, sheet);
    co_await std::move(shown);
}

// Syncs the list's row count with _inventoryItems. It does nothing while no picker list exists.
void NewOrderScreen::_refreshPickerList()
{
    if (!_pickerList)
        return;
    // Items are only ever added, at the end: the rows in view keep theirs.
    _pickerList->setCount(int(_inventoryItems.size()));
}

// Asks for a name and a price. On a valid Add it calls addCustomAddOn and closes with a success
// message. Invalid input keeps the dialog open with an error.
QCoro::Task<> NewOrderScreen::_showAddCustomAddonDialog()
{
    QPointer<NewOrderScreen> self(this);
    DialogLook look;
    look.minimumWidth = 320;
    look.maximumWidth = 420;
    look.margins = {space::xlarge, space::largePlus, space::xlarge, space::regular};
    look.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("customAddOnDialog"), look);
    useScreenStyle(card, ScreenStyle::newOrder);
    card->addTitle(QStringLiteral("Add Custom Add-on"), Fonts::head(fontSize::titleLarge, QFont::Bold))->setWordWrap(false);
    AppInput *name = card->addTextField(QStringLiteral("Add-on Name"), QStringLiteral("customAddOnName"));
    AppInput *price = card->addTextField(QStringLiteral("Price (₱)"), QStringLiteral("customAddOnPrice"));
    keepNumberText(price->lineEdit());
    price->setKeyboardType(InputKind::decimal);
    QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), DialogAction::cancel);
    cancel->setFlat(true);
    QPushButton *add = card->addAction(QStringLiteral("Add"), QStringLiteral("addCustomAddOnButton"));
    ModalOverlay *overlay = card->open(this);
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    connect(add, &QPushButton::clicked, overlay, [this, overlay, name, price] {
        // The checks run in this order: empty fields first, then a negative price. Only input that
        // passes both reaches addCustomAddOn.
        if (name->text().isEmpty() || price->text().isEmpty()) {
            SnackBar::showError(this, QStringLiteral("Please enter name and price"), true);
            return;
        }
        if (amountTextIsNegative(price->text())) {
            SnackBar::showError(this, negativeAmountMessage(), true);
            return;
        }
        // The trimmed name is taken for the success message before the add-on is created.
        const QString typed = name->text().trimmed();
        addCustomAddOn(name->text(), price->text());
        // Finishing the overlay ends the awaited exec, so the coroutine returns after the success
        // message.
        overlay->finish(QVariant());
        SnackBar::showSuccess(this, QStringLiteral("Custom add-on added: ") + typed, true);
    });
    auto shown = card->exec();
    co_await shown;
}

// Shows a calendar limited to completionRange of the current time and stores the picked day as the
// estimated completion.
QCoro::Task<> NewOrderScreen::_pickCompletionDate()
{
    QPointer<NewOrderScreen> self(this);
    const auto [first, last] = completionRange(Clock::now());
    DialogLook look;
    look.margins = {space::regular, space::regular, space::regular, space::medium};
    look.spacing = -1;
    look.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("completionDialog"), look);
    useScreenStyle(card, ScreenStyle::newOrder);
    auto *calendar = new QCalendarWidget(card);
    calendar->setObjectName(QStringLiteral("completionCalendar"));
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    // The calendar opens on the current estimate's date.
    calendar->setSelectedDate(_estimatedCompletion.date());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    card->column()->addWidget(calendar);
    QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), DialogAction::cancel);
    cancel->setFlat(true);
    QPushButton *ok = card->addAction(QStringLiteral("OK"), QStringLiteral("completionOkButton"));
    ModalOverlay *overlay = card->open(this);
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    // OK returns the highlighted date.
    connect(ok, &QPushButton::clicked, overlay, [overlay, calendar] { overlay->finish(calendar->selectedDate()); });
    // Activating a date in the calendar itself also returns it, without pressing OK.
    connect(calendar, &QCalendarWidget::activated, overlay, [overlay](QDate d) { overlay->finish(d); });
    auto shown = card->exec();
    const std::optional<QVariant> picked = co_await shown;
    // A dialog closed without a result, a screen destroyed while it was open, or an invalid date
    // all leave the estimate unchanged.
    if (!self || !picked || !picked->toDate().isValid())
        co_return;
    // The chosen day at midnight, local time.
    self->_estimatedCompletion = QDateTime(picked->toDate(), QTime(0, 0));
    // The notes are refreshed after the estimate changes.
    self->_refreshNotes();
}

} // namespace qv::ui
