/*
 * Builds the sheet that restocks or deducts one inventory item. The amount starts at 1 and shows
 * on a flat button between the minus and plus buttons. Tapping it switches the stacked widget to a
 * line edit. While that field is showing, step() and save() first read the typed amount through
 * typedAmount. showNewStock previews the stock the change leads to and marks a deduction below
 * zero as danger. save() sends the signed change to the inventory notifier and finishes the sheet
 * with true. open() shows the sheet and returns that result.
 */
#include "screens/inventory/adjust_stock_sheet.h"

#include "core/inventory/stock_rules.h"
#include "core/utils/error_text.h"
#include "providers/inventory_provider.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/fonts.h"
#include "widgets/number_text.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv::ui {

namespace {

// The sheet is never wider than this.
constexpr int kSheetWidth = 600;

// A typed amount: a finite number above 0, or none.
std::optional<double> typedAmount(const QString &text)
{
    bool ok = false;
    // The text is trimmed before parsing, so " 2.5 " gives 2.5, while "0", "-3" and "abc" give
    // none. Infinities and NaN parse but are refused by the isfinite check.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

AdjustStockSheet::AdjustStockSheet(state::ProviderContainer &container, const db::InventoryItem &item, bool restock,
                                   QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _item(item)
    , _restock(restock)
{
    setObjectName(QStringLiteral("adjustStockSheet"));
    useScreenStyle(this, ScreenStyle::inventory);
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(kSheetWidth);
    setProperty("restock", restock);
    // Restock uses the primary colour and deduct uses red; the minus and plus icons are drawn in
    // this colour.
    const QColor accent = QColor::fromRgba(restock ? colors::primary : colors::redAccent);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::large, space::medium, space::large, space::large);
    column->setSpacing(space::regular);
    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    auto *title = textLabel((restock ? QStringLiteral("Restock ") : QStringLiteral("Deduct ")) + item.name,
                            TextRole::title, this);
    title->setObjectName(QStringLiteral("adjustTitle"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSheetButton"));
    close->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), iconSize::regular));
    close->setToolTip(QStringLiteral("Close"));
    // Closing goes through dismissSheet, whereas a successful save calls finishSheet with true.
    connect(close, &QToolButton::clicked, this, [this] { dismissSheet(this); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    // This line is set once from the item passed in and does not change while the sheet is open.
    auto *current = textLabel(QStringLiteral("Current Stock: ") + inventory::stockText(item.currentQty)
                                  + QLatin1Char(' ') + item.unit,
                              TextRole::bodyStrong, this);
    current->setObjectName(QStringLiteral("currentStockBox"));
    current->setAlignment(Qt::AlignCenter);
    column->addWidget(current);

    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(space::large);
    stepper->addStretch(1);
    auto *minus = new QToolButton(this);
    minus->setObjectName(QStringLiteral("amountMinus"));
    minus->setIcon(materialIcon(QStringLiteral("remove_circle_outline"), accent, iconSize::xlarge));
    minus->setIconSize(QSize(iconSize::xlarge, iconSize::xlarge));
    // Without focus, pressing a stepper does not take focus from the amount field, so the field
    // stays showing and step() reads the typed amount itself.
    minus->setFocusPolicy(Qt::NoFocus);
    connect(minus, &QToolButton::clicked, this, [this] { step(-1); });
    stepper->addWidget(minus);
    _amountStack = new QStackedWidget(this);
    _amountStack->setFixedWidth(140);
    _amountButton = new QPushButton(_amountStack);
    _amountButton->setObjectName(QStringLiteral("amountText"));
    _amountButton->setFont(textFont(TextRole::headline));
    _amountButton->setCursor(Qt::IBeamCursor);
    _amountButton->setFlat(true);
    connect(_amountButton, &QPushButton::clicked, this, [this] { startEditing(); });
    _amountField = new QLineEdit(_amountStack);
    _amountField->setObjectName(QStringLiteral("amountField"));
    _amountField->setAlignment(Qt::AlignCenter);
    _amountField->setFont(textFont(TextRole::headline));
    keepNumberText(_amountField);
    connect(_amountField, &QLineEdit::returnPressed, this, [this] { submitAmount(); });
    // The new stock follows what is typed; a text that is no amount leaves the stock as it is.
    connect(_amountField, &QLineEdit::textEdited, this,
            [this](const QString &text) { showNewStock(typedAmount(text).value_or(0.0)); });
    // The button is added first, so the stack starts on it and editing means switching to the
    // field.
    _amountStack->addWidget(_amountButton);
    _amountStack->addWidget(_amountField);
    stepper->addWidget(_amountStack);
    auto *plus = new QToolButton(this);
    plus->setObjectName(QStringLiteral("amountPlus"));
    plus->setIcon(materialIcon(QStringLiteral("add_circle_outline"), accent, iconSize::xlarge));
    plus->setIconSize(QSize(iconSize::xlarge, iconSize::xlarge));
    plus->setFocusPolicy(Qt::NoFocus);
    connect(plus, &QToolButton::clicked, this, [this] { step(1); });
    stepper->addWidget(plus);
    stepper->addStretch(1);
    column->addLayout(stepper);

    _newStock = textLabel(QString(), TextRole::bodyStrong, this);
    _newStock->setObjectName(QStringLiteral("newStockLine"));
    _newStock->setAlignment(Qt::AlignCenter);
    column->addWidget(_newStock);

    _reason = new AppInput(QStringLiteral("Reason *"), this);
    _reason->setObjectName(QStringLiteral("adjustReason"));
    // Each mode starts with a default reason, which the user can replace.
    _reason->setText(restock ? QStringLiteral("New stock arrival") : QStringLiteral("Damaged/Expired"));
    column->addWidget(_reason);

    _save = new PrimaryButton(QStringLiteral("Save Adjustment"), this);
    _save->setObjectName(QStringLiteral("saveAdjustmentButton"));
    _save->setIconName(QStringLiteral("check"));
    _save->setOnPressed([this] { save(); });
    column->addWidget(_save);
    // Shows the initial amount of 1 and the stock it leads to, for example 5 becoming 6 on a
    // restock or 4 on a deduction.
    showAmount();
}

bool AdjustStockSheet::isEditingAmount() const
{
    return _amountStack->currentWidget() == _amountField;
}

void AdjustStockSheet::showAmount()
{
    // Showing the amount always switches back to the button, which ends any edit in progress.
    const QString text = inventory::stockText(_amount);
    _amountButton->setText(text);
    _amountStack->setCurrentWidget(_amountButton);
    showNewStock(_amount);
}

void AdjustStockSheet::showNewStock(double amount)
{
    // For example, with a current stock of 5, deducting 7 gives -2, which is shown as danger,
    // while restocking 3 gives 8, which is shown as success.
    const double next = _item.currentQty + (_restock ? amount : -amount);
    // A restock is always taken, even onto a stock below zero.
    const bool enough = _restock || next >= -inventory::kStockTolerance;
    // Within the tolerance, values print as 0, so a tiny floating residue after a deduction shows
    // as 0. The -tolerance bound above still counts such a deduction as enough.
    const double shown = std::abs(next) <= inventory::kStockTolerance ? 0.0 : next;
    _newStock->setText(QStringLiteral("New Stock: ") + inventory::stockText(shown) + QLatin1Char(' ') + _item.unit);
    setTextTone(_newStock, enough ? TextTone::success : TextTone::danger);
    _newStock->setProperty("enough", enough);
}

void AdjustStockSheet::step(int by)
{
    // A press while typing counts from the typed amount.
    if (isEditingAmount())
        _amount = typedAmount(_amountField->text()).value_or(_amount);
    // If the typed text is unusable, the previous amount is kept. Plus adds 1. Minus subtracts 1
    // only above 1 and otherwise sets 1, so 3 becomes 2, 1 stays 1, and 0.5 becomes 1.
    if (by > 0)
        _amount += 1;
    else
        _amount = _amount > 1 ? _amount - 1 : 1;
    showAmount();
}

void AdjustStockSheet::startEditing()
{
    // The field starts with the current amount, all selected, so the first key typed replaces it.
    _amountField->setText(inventory::stockText(_amount));
    _amountStack->setCurrentWidget(_amountField);
    _amountField->setFocus();
    _amountField->selectAll();
}

void AdjustStockSheet::submitAmount()
{
    _amount = typedAmount(_amountField->text()).value_or(1.0);
    // showAmount also switches back from the field to the button.
    showAmount();
}

QCoro::Task<> AdjustStockSheet::save()
{
    // While an adjustment is awaited, further Save presses do nothing.
    if (_saving)
        co_return;
    if (isEditingAmount()) {
        // What is typed counts, Enter or not; nothing usable is refused
        // rather than replaced.
        const std::optional<double> typed = typedAmount(_amountField->text());
        if (!typed) {
            SnackBar::showError(this, QStringLiteral("Quantity must be greater than 0"));
            co_return;
        }
        _amount = *typed;
        showAmount();
    }
    // Also refuses NaN, because it fails every comparison.
    if (!(_amount > 0)) {
        SnackBar::showError(this, QStringLiteral("Quantity must be greater than 0"));
        co_return;
    }
    // The sheet can be destroyed while the adjustment is awaited, so self is checked before any
    // member is touched after the await.
    QPointer<AdjustStockSheet> self(this);
    _saving = true;
    _save->setLoading(true);
    // The change carries the direction in its sign, for example an amount of 2 sends +2 on a
    // restock and -2 on a deduction.
    const double change = _restock ? _amount : -_amount;
    try {
        auto adjusting = _container.notifier(inventoryNotifierProvider)
                             ->adjustStock(_item.id, _reason->text().trimmed(), change);
        co_await std::move(adjusting);
        if (!self)
            co_return;
        // Finishing with true is what makes open() return true.
        finishSheet(this, true);
    } catch (...) {
        // The message is taken first, while the exception is still current.
        const QString reason = errorText(std::current_exception());
        if (!self)
            co_return;
        // Clearing the saving state allows the user to retry after the error.
        _saving = false;
        _save->setLoading(false);
        SnackBar::showError(this, QStringLiteral("Failed to adjust stock: ") + reason);
    }
}

QCoro::Task<bool> AdjustStockSheet::open(QWidget *context, state::ProviderContainer &container,
                                         const db::InventoryItem &item, bool restock)
{
    // The sheet is created without a parent and handed to showFormSheet, whose result open()
    // returns.
    auto shown = showFormSheet(context, new AdjustStockSheet(container, item, restock));
    const bool saved = co_await std::move(shown);
    co_return saved;
}

} // namespace qv::ui
