/*
 * Builds the sheet that adds or edits one shop service and turns its fields into
 * catalogue::ServiceFields. The constructor makes the head (handle, title, close button), then
 * buildForm makes the fields, which are filled from the service or given zero minimums, and
 * chooseType brings the tiles, the minimums row and the price label in line with the pricing type.
 * Clicking a tile calls chooseType again, which swaps in a new price field when the label must
 * change. Save emits saveRequested unless setSaving(true) holds. read then validates the shown
 * fields and converts pesos text to centavos.
 */
#include "screens/services/service_sheet.h"

#include "core/catalogue/service_rules.h"
#include "core/constants/codes.h"
#include "widgets/common_widgets.h"
#include "widgets/flow_layout.h"
#include "widgets/fonts.h"
#include "widgets/number_text.h"
#include "widgets/page_scroll.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// One pricing-type choice: the code is stored on its button as the "typeTile" property, and the
// icon is a name given to materialIcon.
struct TypeTile {
    QLatin1String code;
    const char *label;
    const char *icon;
};

// This order is the order of the tiles in the flow layout; chooseType checks only the tile whose
// code equals the type, so a type not listed here leaves every tile unchecked.
const TypeTile typeTiles[] = {
    {codes::pricingType::perKg, "Per Kg", "scale"},
    {codes::pricingType::perItem, "Per Item", "inventory_2"},
    {codes::pricingType::fixed, "Fixed", "attach_money"},
    {codes::pricingType::perLoad, "Per Load", "local_laundry_service"},
};

// Only per kg and per load get a unit. Per item, fixed and any other code share "Price", so
// switching per item to fixed keeps the price field, while per kg to per load makes chooseType
// replace it.
QString priceLabel(const QString &type)
{
    if (type == codes::pricingType::perKg)
        return QStringLiteral("Price (/kg)");
    if (type == codes::pricingType::perLoad)
        return QStringLiteral("Price (/load)");
    return QStringLiteral("Price");
}

// Divides by 100 and keeps two decimals, so 12550 centavos gives "125.50" and 5 gives "0.05".
QString pesosText(qint64 centavos)
{
    return QString::number(double(centavos) / 100.0, 'f', 2);
}

// Every amount field, including the replacement price field made in chooseType, is set up here so
// they all behave alike.
AppInput *amountInput(const QString &label, const QString &name, QWidget *parent)
{
    auto *input = new AppInput(label, parent);
    input->setObjectName(name);
    input->setKeyboardType(InputKind::decimal);
    keepNumberText(input->lineEdit());
    return input;
}

} // namespace

// A new service starts as per kg; an edited one keeps its stored pricing type.
ServiceSheet::ServiceSheet(const std::optional<db::ShopService> &service, const std::vector<db::Branch> &branches,
                           const std::optional<QString> &branch, QWidget *parent)
    : QFrame(parent)
    , _editing(service.has_value())
    , _type(service ? service->pricingType : QString(codes::pricingType::perKg))
{
    setObjectName(QStringLiteral("serviceSheet"));
    // The top margin of space::compact is added back in sizeHint, so the two must stay equal.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, space::compact, 0, 0);
    column->setSpacing(0);

    _head = new QWidget(this);
    auto *headColumn = new QVBoxLayout(_head);
    headColumn->setContentsMargins(space::xlarge, 0, space::regular, space::small);
    headColumn->setSpacing(space::medium);
    auto *handle = new QFrame(_head);
    handle->setObjectName(QStringLiteral("serviceSheetHandle"));
    handle->setFixedSize(40, 4);
    headColumn->addWidget(handle, 0, Qt::AlignHCenter);
    auto *headRow = new QHBoxLayout;
    auto *title = textLabel(_editing ? QStringLiteral("Edit Service") : QStringLiteral("Add New Service"),
                            TextRole::title, _head);
    title->setObjectName(QStringLiteral("serviceSheetTitle"));
    headRow->addWidget(title, 1);
    auto *close = new QToolButton(_head);
    close->setObjectName(QStringLiteral("closeSheetButton"));
    close->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), iconSize::regular));
    close->setIconSize(QSize(iconSize::regular, iconSize::regular));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &ServiceSheet::closeRequested);
    headRow->addWidget(close);
    headColumn->addLayout(headRow);
    column->addWidget(_head);

    // buildForm creates _name, _price and the minimum fields used just below, and it reads _type
    // for the price label, so _type must be set before this call.
    _form = buildForm(branches, branch);
    if (service) {
        _name->setText(service->name);
        _price->setText(pesosText(service->price));
        _minCharge->setText(pesosText(service->minCharge));
        _minWeight->setText(catalogue::plainWeightText(service->minWeight));
    } else {
        _minCharge->setText(QStringLiteral("0"));
        _minWeight->setText(QStringLiteral("0"));
    }
    _scroll = pageScroll(_form);
    column->addWidget(_scroll, 1);
    // Runs after the fields are filled so the tile check state and the minimums' visibility match
    // the type; the price label already matches, so no swap happens here.
    chooseType(_type);
}

QWidget *ServiceSheet::buildForm(const std::vector<db::Branch> &branches, const std::optional<QString> &branch)
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("serviceForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(space::xlarge, space::small, space::xlarge, space::xlarge);
    layout->setSpacing(space::regular);

    layout->addWidget(textLabel(QStringLiteral("Availability"), TextRole::label, form));
    _availability = new QComboBox(form);
    _availability->setObjectName(QStringLiteral("availabilityField"));
    // The global entry carries an invalid QVariant, which read turns into an unset branchId.
    _availability->addItem(QStringLiteral("Global (All Branches)"), QVariant());
    for (const db::Branch &b : branches)
        _availability->addItem(b.name, b.id);
    if (branch) {
        int index = _availability->findData(*branch);
        // A branch this computer does not list stays chosen until changed.
        if (index < 0) {
            // The unknown id is kept as item data, so read still returns the service's own branch.
            _availability->addItem(QStringLiteral("Unknown Branch"), *branch);
            index = _availability->count() - 1;
        }
        _availability->setCurrentIndex(index);
    }
    layout->addWidget(_availability);

    _name = new AppInput(QStringLiteral("Service Name"), form);
    _name->setObjectName(QStringLiteral("serviceNameField"));
    _name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Please enter a service name");
        return std::nullopt;
    });
    layout->addWidget(_name);

    // The label depends on _type at this moment; later type changes go through chooseType's field
    // swap.
    _price = amountInput(priceLabel(_type), QStringLiteral("priceField"), form);
    _price->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Required");
        return catalogue::readAmount(text, QStringLiteral("Invalid number")).problem;
    });
    layout->addWidget(_price);

    _minimums = new QWidget(form);
    auto *minimums = new QHBoxLayout(_minimums);
    minimums->setContentsMargins(0, 0, 0, 0);
    minimums->setSpacing(space::medium);
    _minWeight = amountInput(QStringLiteral("Min Weight (kg)"), QStringLiteral("minWeightField"), _minimums);
    _minWeight->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Required");
        return catalogue::readAmount(text, QStringLiteral("Invalid")).problem;
    });
    _minCharge = amountInput(QStringLiteral("Min Charge"), QStringLiteral("minChargeField"), _minimums);
    // An empty minimum charge is allowed here and read treats it as "0".
    _minCharge->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        const catalogue::ReadAmount read = catalogue::readAmount(text, QStringLiteral("Invalid number"));
        // Text that is no number counts as 0; only a refused number stops.
        if (read.problem && read.problem != QStringLiteral("Invalid number"))
            return read.problem;
        return std::nullopt;
    });
    minimums->addWidget(_minWeight, 1, Qt::AlignTop);
    minimums->addWidget(_minCharge, 1, Qt::AlignTop);
    layout->addWidget(_minimums);

    layout->addWidget(textLabel(QStringLiteral("Pricing Type"), TextRole::label, form));
    auto *tiles = new QWidget(form);
    auto *flow = new FlowLayout(tiles, space::small);
    for (const TypeTile &tile : typeTiles) {
        auto *button = new QPushButton(QString::fromUtf8(tile.label), tiles);
        // The code is copied so the lambda below keeps its own value after the loop moves on.
        const QString code = tile.code;
        button->setObjectName(QStringLiteral("typeTile_") + code);
        button->setProperty("typeTile", code);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(materialIcon(QString::fromLatin1(tile.icon), QColor::fromRgba(colors::primary), iconSize::compact));
        connect(button, &QPushButton::clicked, this, [this, code] { chooseType(code); });
        flow->addWidget(button);
        _tiles.push_back(button);
    }
    layout->addWidget(tiles);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(space::medium);
    // Delete is offered only when editing an existing service.
    if (_editing) {
        auto *remove = new QPushButton(QStringLiteral("Delete"), form);
        remove->setObjectName(QStringLiteral("deleteServiceButton"));
        remove->setIcon(materialIcon(QStringLiteral("delete_outline"), QColor::fromRgba(colors::red), iconSize::compact));
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QPushButton::clicked, this, &ServiceSheet::deleteRequested);
        buttons->addWidget(remove, 1);
    }
    auto *save = new PrimaryButton(_editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Service"), form);
    save->setObjectName(QStringLiteral("saveServiceButton"));
    save->setIconName(_editing ? QStringLiteral("check") : QStringLiteral("add"));
    // While saving, further presses are ignored, so one save cannot be requested twice.
    save->setOnPressed([this] {
        if (!_saving)
            Q_EMIT saveRequested();
    });
    _save = save;
    buttons->addWidget(save, 2);
    layout->addSpacing(space::small);
    layout->addLayout(buttons);
    return form;
}

void ServiceSheet::setSaving(bool saving)
{
    // The flag gates the save button's handler; the loading look is only shown if the button
    // exists.
    _saving = saving;
    if (_save)
        _save->setLoading(saving);
}

void ServiceSheet::chooseType(const QString &type)
{
    _type = type;
    for (QPushButton *tile : _tiles)
        tile->setChecked(tile->property("typeTile").toString() == type);
    // Minimum weight and charge apply only to per kg; read validates them only in that case.
    _minimums->setVisible(type == codes::pricingType::perKg);
    if (_price->label() != priceLabel(type)) {
        // The label is fixed at construction: a new field keeps the text.
        auto *layout = static_cast<QVBoxLayout *>(_form->layout());
        // The new field takes the old one's place in the form layout, so the field order is
        // unchanged.
        const int index = layout->indexOf(_price);
        AppInput *old = _price;
        _price = amountInput(priceLabel(type), QStringLiteral("priceField"), _form);
        _price->setText(old->text());
        // This validator repeats the one in buildForm, so the rules stay the same after a swap.
        _price->setValidator([](const QString &text) -> std::optional<QString> {
            if (text.trimmed().isEmpty())
                return QStringLiteral("Required");
            return catalogue::readAmount(text, QStringLiteral("Invalid number")).problem;
        });
        layout->insertWidget(index, _price);
        // The old field's object name is cleared at once, so a lookup by "priceField" finds the
        // new one before deleteLater removes the old.
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    // Showing or hiding the minimums changes the form's height, which sizeHint reports.
    updateGeometry();
}

std::optional<catalogue::ServiceFields> ServiceSheet::read(QString *hiddenProblem)
{
    bool valid = _name->validate();
    // validate is called before the && so every field runs its check and shows its own error, even
    // after an earlier one has failed.
    valid = _price->validate() && valid;
    const bool minimumsShown = _type == codes::pricingType::perKg;
    if (minimumsShown) {
        valid = _minWeight->validate() && valid;
        valid = _minCharge->validate() && valid;
    }
    if (!valid)
        return std::nullopt;

    // The price has already passed its validator, so only its value is used.
    const catalogue::ReadAmount price = catalogue::readAmount(_price->text(), QString());
    const QString chargeText = _minCharge->text().trimmed().isEmpty() ? QStringLiteral("0") : _minCharge->text();
    catalogue::ReadAmount charge = catalogue::readAmount(chargeText, QStringLiteral("Invalid number"));
    catalogue::ReadAmount weight = catalogue::readAmount(_minWeight->text(), QStringLiteral("Invalid"));
    // Text that is no number reads as 0, as the hidden fields' first texts do.
    const auto notANumber = [](const catalogue::ReadAmount &amount, const QString &message) {
        return amount.problem && *amount.problem == message;
    };
    if (notANumber(charge, QStringLiteral("Invalid number")))
        charge = {};
    if (notANumber(weight, QStringLiteral("Invalid")) || _minWeight->text().trimmed().isEmpty())
        weight = {};
    // For types other than per kg the minimums are hidden and never validated. A number readAmount
    // refuses still blocks saving, and the caller learns which field failed, with the charge
    // checked first.
    if (!minimumsShown && (charge.problem || weight.problem)) {
        if (hiddenProblem) {
            *hiddenProblem = charge.problem ? QStringLiteral("Min Charge: ") + *charge.problem
                                            : QStringLiteral("Min Weight (kg): ") + *weight.problem;
        }
        return std::nullopt;
    }

    catalogue::ServiceFields fields;
    const QVariant chosen = _availability->currentData();
    // The global entry yields no branch id; a listed branch or the "Unknown Branch" entry yields
    // its id.
    if (chosen.isValid() && !chosen.isNull())
        fields.branchId = chosen.toString();
    fields.name = _name->text().trimmed();
    // Price and minimum charge are stored in centavos; the minimum weight keeps the parsed value
    // unchanged.
    fields.price = catalogue::toCentavos(price.value);
    fields.pricingType = _type;
    fields.minCharge = catalogue::toCentavos(charge.value);
    fields.minWeight = weight.value;
    return fields;
}

QSize ServiceSheet::sizeHint() const
{
    // As tall as everything in it: the overlay caps it and the form scrolls.
    const int width = 600;
    // Height-for-width is used when the form layout offers it, so content that wraps at the 600
    // width is counted in the height.
    const int formHeight = _form->layout()->hasHeightForWidth() ? _form->layout()->heightForWidth(width)
                                                                : _form->sizeHint().height();
    return {width, space::compact + _head->sizeHint().height() + formHeight};
}

} // namespace qv::ui
