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
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/number_text.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv::ui {

namespace {

QString stockText(double qty)
{
    // Written as a real number: 12 shows as 12.0.
    const QString text = QString::number(qty, 'f', QLocale::FloatingPointShortest);
    return text.contains(QLatin1Char('.')) || !std::isfinite(qty) ? text : text + QStringLiteral(".0");
}

} // namespace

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
    connect(select, &QPushButton::clicked, this, [this] { _showAddOnsPicker(); });
    auto *divider = new QFrame(card);
    divider->setProperty("divider", true);
    card->body()->addWidget(divider);
    _addOnRows = new QWidget(card);
    auto *rows = new QVBoxLayout(_addOnRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(space::xsmall);
    card->body()->addWidget(_addOnRows);
    return card;
}

void NewOrderScreen::_refreshAddOns()
{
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
    for (const auto &[id, qty] : _selectedAddOns.entries()) {
        const db::InventoryItem *item = nullptr;
        for (const auto &i : _inventoryItems)
            item = i.id == id ? &i : item;
        if (!item)
            continue;
        auto *row = new QWidget(_addOnRows);
        row->setObjectName(QStringLiteral("addOnRow_") + id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLabel(item->name + QStringLiteral(" x") + QString::number(qty), row);
        name->setObjectName(QStringLiteral("addOnName"));
        name->setWordWrap(true);
        auto *amount = new QLabel(MoneyUtils::format(item->sellingPrice * qty), row);
        amount->setObjectName(QStringLiteral("addOnAmount"));
        amount->setProperty("newOrderText", QStringLiteral("primary"));
        amount->setFont(Fonts::sub(fontSize::body, QFont::Bold));
        const QString itemId = id;
        auto *remove = roundIconButton(QStringLiteral("remove_circle"), colors::red, 26,
                                       QStringLiteral("removeAddOnButton"), row);
        connect(remove, &QToolButton::clicked, this, [this, itemId] {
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

void NewOrderScreen::setAddOnQuantity(const QString &itemId, qint64 quantity)
{
    _selectedAddOns.set(itemId, quantity);
    _refreshAddOns();
    _refreshFigures();
}

void NewOrderScreen::addCustomAddOn(const QString &name, const QString &priceText)
{
    const QDateTime now = Clock::now();
    db::InventoryItem item;
    item.id = QStringLiteral("custom-") + QString::number(now.toMSecsSinceEpoch());
    // Two added within the same millisecond still get their own ids.
    for (const auto &existing : _inventoryItems) {
        if (existing.id == item.id)
            item.id += QStringLiteral("-") + QString::number(_inventoryItems.size());
    }
    item.businessId = _container.read(authProvider).businessId;
    item.name = oneLineName(name);
    item.currentQty = 9999;
    item.unit = QStringLiteral("item");
    item.minStockLevel = 0;
    item.purchaseCost = 0;
    item.sellingPrice = MoneyUtils::parse(priceText);
    item.createdAt = now;
    item.updatedAt = now;
    item.syncStatus = codes::syncStatus::pending;
    item.isDeleted = false;
    _inventoryItems.push_back(item);
    _selectedAddOns.set(item.id, 1);
    _rebuildPickerList();
    _refreshAddOns();
    _refreshFigures();
}

QCoro::Task<> NewOrderScreen::_showAddOnsPicker()
{
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("addOnsSheet"));
    useScreenStyle(sheet, ScreenStyle::newOrder);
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
    connect(custom, &QPushButton::clicked, this, [this] { _showAddCustomAddonDialog(); });

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("addOnsPickerList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, space::tiny, 0);
    listLayout->setSpacing(space::small);
    layout->addWidget(pageScroll(list), 1);
    _pickerList = list;
    _rebuildPickerList();

    auto *done = new PrimaryButton(QStringLiteral("Done"), sheet);
    done->setObjectName(QStringLiteral("addOnsDoneButton"));
    done->setOnPressed([sheet] { finishSheet(sheet, QVariant()); });
    layout->addWidget(done);

    auto shown = showSheet(this, sheet);
    co_await std::move(shown);
}

void NewOrderScreen::_rebuildPickerList()
{
    if (!_pickerList)
        return;
    clearLayout(_pickerList->layout());
    auto *layout = static_cast<QVBoxLayout *>(_pickerList->layout());
    if (_inventoryItems.empty()) {
        auto *none = new QLabel(QStringLiteral("No inventory items available for this branch."), _pickerList);
        none->setObjectName(QStringLiteral("noInventoryText"));
        none->setProperty("newOrderText", QStringLiteral("hint"));
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
        layout->addStretch(1);
        return;
    }
    for (const auto &item : _inventoryItems) {
        const qint64 qty = _selectedAddOns.quantity(item.id);
        auto *row = new QFrame(_pickerList);
        row->setObjectName(QStringLiteral("pickerRow_") + item.id);
        row->setProperty("newOrderPickerRow", qty > 0 ? "chosen" : "plain");
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(space::medium, space::small, space::small, space::small);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(space::hairline);
        auto *name = new QLabel(item.name, row);
        name->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
        name->setWordWrap(true);
        const QString detail = orders::isCustomAddOnId(item.id)
            ? QStringLiteral("Custom • ") + MoneyUtils::format(item.sellingPrice)
            : QStringLiteral("Stock: ") + stockText(item.currentQty) + QLatin1Char(' ') + item.unit
                + QStringLiteral(" • ") + MoneyUtils::format(item.sellingPrice);
        auto *info = new QLabel(detail, row);
        info->setObjectName(QStringLiteral("pickerDetail"));
        info->setProperty("newOrderText", QStringLiteral("hint"));
        info->setFont(Fonts::sub(fontSize::caption));
        texts->addWidget(name);
        texts->addWidget(info);
        line->addLayout(texts, 1);
        auto *stepper = new QtyStepper(qty, row);
        stepper->setObjectName(QStringLiteral("addOnStepper_") + item.id);
        const QString id = item.id;
        connect(stepper, &QtyStepper::quantityChanged, this, [this, id](qint64 q) {
            QMetaObject::invokeMethod(
                this,
                [this, id, q] {
                    setAddOnQuantity(id, q);
                    _rebuildPickerList();
                },
                Qt::QueuedConnection);
        });
        // Typed: charged at once, the list left as it is while its box is typed into.
        connect(stepper, &QtyStepper::quantityTyped, this, [this, id](qint64 q) { setAddOnQuantity(id, q); });
        line->addWidget(stepper);
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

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
        if (name->text().isEmpty() || price->text().isEmpty()) {
            SnackBar::showError(this, QStringLiteral("Please enter name and price"), true);
            return;
        }
        if (amountTextIsNegative(price->text())) {
            SnackBar::showError(this, negativeAmountMessage(), true);
            return;
        }
        const QString typed = name->text().trimmed();
        addCustomAddOn(name->text(), price->text());
        overlay->finish(QVariant());
        SnackBar::showSuccess(this, QStringLiteral("Custom add-on added: ") + typed, true);
    });
    auto shown = card->exec();
    co_await shown;
}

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
    calendar->setSelectedDate(_estimatedCompletion.date());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    card->column()->addWidget(calendar);
    QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), DialogAction::cancel);
    cancel->setFlat(true);
    QPushButton *ok = card->addAction(QStringLiteral("OK"), QStringLiteral("completionOkButton"));
    ModalOverlay *overlay = card->open(this);
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    connect(ok, &QPushButton::clicked, overlay, [overlay, calendar] { overlay->finish(calendar->selectedDate()); });
    connect(calendar, &QCalendarWidget::activated, overlay, [overlay](QDate d) { overlay->finish(d); });
    auto shown = card->exec();
    const std::optional<QVariant> picked = co_await shown;
    if (!self || !picked || !picked->toDate().isValid())
        co_return;
    // The chosen day at midnight, local time.
    self->_estimatedCompletion = QDateTime(picked->toDate(), QTime(0, 0));
    self->_refreshNotes();
}

} // namespace qv::ui
