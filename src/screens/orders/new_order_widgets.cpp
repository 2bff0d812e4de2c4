/*
 * Small controls for the order form. roundIconButton makes a square icon button. QtyStepper wraps
 * a whole-number box between minus and plus buttons and keeps `_qty` as the amount charged: button
 * presses and Return clamp the value, rewrite the box and emit quantityChanged, while typing emits
 * quantityTyped. SegmentedChoice lays checkable buttons side by side, maps each button id to its
 * option value by index and reports a change only when a different option is clicked.
 */
#include "screens/orders/new_order_widgets.h"

#include "core/orders/pricing.h"
#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/style/scales.h"
#include "widgets/number_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

// Compilation fails if the box's whole-number limit and the pricing's maximum quantity differ.
static_assert(orders::kMaxQuantity == kMaxWholeNumber, "a box takes what the pricing reads");

QToolButton *roundIconButton(const QString &iconName, QRgb rgb, int size, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("newOrderIconButton", true);
    button->setIcon(materialIcon(iconName, QColor::fromRgba(rgb), size));
    button->setIconSize(QSize(size, size));
    // The button is 8 px larger than its icon, leaving 4 px on each side; a 24 px icon gets a 32
    // px button.
    button->setFixedSize(size + 8, size + 8);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QtyStepper::QtyStepper(qint64 qty, QWidget *parent)
    : QWidget(parent)
    , _qty(qty)
{
    setObjectName(QStringLiteral("qtyStepper"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::tiny);
    auto *minus = roundIconButton(QStringLiteral("remove_circle"), colors::redAccent, iconSize::xlarge, QStringLiteral("stepperMinus"), this);
    _field = new QLineEdit(QString::number(qty), this);
    _field->setObjectName(QStringLiteral("stepperField"));
    keepWholeNumber(_field);
    _field->setFixedWidth(56);
    _field->setAlignment(Qt::AlignCenter);
    _field->setFont(Fonts::sub(fontSize::bodyLarge, QFont::Bold));
    _field->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *plus = roundIconButton(QStringLiteral("add_circle"), colors::primary, iconSize::xlarge, QStringLiteral("stepperPlus"), this);
    // The buttons take no focus, so a number being typed stays in the box
    // and the press counts from it ("5", then + gives 6).
    minus->setFocusPolicy(Qt::NoFocus);
    plus->setFocusPolicy(Qt::NoFocus);
    row->addWidget(minus);
    row->addWidget(_field);
    row->addWidget(plus);
    // The clamp in `_updateQty` keeps minus at 0 from going below 0 (0 − 1 gives −1, clamped back
    // to 0), yet quantityChanged is still emitted.
    connect(minus, &QToolButton::clicked, this, [this] { _updateQty(_qty - 1); });
    connect(plus, &QToolButton::clicked, this, [this] { _updateQty(_qty + 1); });
    // What the box shows is what is charged: a typed number applies at
    // once, leaving the text as typed until the box is left.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A negative reading becomes 0. The text is not rewritten here, so the cursor and the
        // typed text stay as they are.
        _qty = std::max<qint64>(orders::readWholeNumber(text), 0);
        Q_EMIT quantityTyped(_qty);
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _updateQty(orders::readWholeNumber(_field->text())); });
    // On leaving, the box is reset to the number in `_qty`, so any text that differs from it is
    // replaced.
    connect(_field, &QLineEdit::editingFinished, this, [this] {
        if (_field->text() != QString::number(_qty))
            _field->setText(QString::number(_qty));
    });
}

void QtyStepper::_updateQty(qint64 value)
{
    value = std::clamp<qint64>(value, 0, orders::kMaxQuantity);
    _qty = value;
    _field->setText(QString::number(value));
    Q_EMIT quantityChanged(value);
}

void QtyStepper::setQuantity(qint64 qty)
{
    // While the box has focus and the incoming quantity equals the one just typed, the typed text
    // is kept, so "05" is not rewritten to "5" mid-edit.
    const bool typedSame = _field->hasFocus() && qty == _qty;
    // Setting the quantity from outside emits no signal.
    _qty = qty;
    if (!typedSame && _field->text() != QString::number(qty))
        _field->setText(QString::number(qty));
}

SegmentedChoice::SegmentedChoice(const std::vector<std::pair<QString, QString>> &options, const QString &value,
                                 QWidget *parent)
    : QWidget(parent)
    , _value(value)
    , _group(new QButtonGroup(this))
{
    setProperty("segmented", true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int index = 0;
    for (const auto &[optionValue, label] : options) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("segment_") + optionValue);
        button->setCheckable(true);
        button->setChecked(optionValue == value);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
        // The first button gets "first", the last gets "last" and the rest get "middle"; a single
        // option is marked "first".
        button->setProperty("segment", index == 0 ? "first" : index + 1 == int(options.size()) ? "last" : "middle");
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(0);
        // The button id equals its index in `_values`, which the click handler reads back.
        _group->addButton(button, index);
        _values.push_back(optionValue);
        row->addWidget(button);
        ++index;
    }
    connect(_group, &QButtonGroup::idClicked, this, [this](int id) {
        const QString chosen = _values.at(size_t(id));
        // Clicking the segment that is already chosen emits nothing.
        if (chosen == _value)
            return;
        _value = chosen;
        Q_EMIT valueChanged(chosen);
    });
}

void SegmentedChoice::setValue(const QString &value)
{
    // Setting the value from code only updates the checks and emits no valueChanged.
    _value = value;
    for (size_t i = 0; i < _values.size(); ++i)
        _group->button(int(i))->setChecked(_values[i] == value);
}

} // namespace qv::ui
