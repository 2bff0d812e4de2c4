/*
 * Builds the add-or-edit product sheet: a fixed head with a drag handle, title and close button
 * above a scrolling form with the photo box, the name, quantity and unit, minimum stock and price
 * fields, and a save button. The photo is tracked by three members (`_picked`, `_pickedPhoto`,
 * `_photoRemoved`); `shownPhoto` resolves them and `showPhoto` redraws the box after each change
 * made through the picture menu. `save` validates with `readFields`, stores any picked photo
 * through the inventory notifier, then either updates the item against the fields captured at open
 * time or adds it to the active branch, and finishes the sheet with true. `open` shows a new
 * sheet, awaits it and, when saved, shows a success snack bar on the context widget.
 */
#include "screens/inventory/inventory_item_sheet.h"

#include "core/inventory/stock_rules.h"
#include "core/utils/error_text.h"
#include "providers/branch_provider.h"
#include "providers/inventory_provider.h"
#include "screens/common/picture_source.h"
#include "screens/inventory/inventory_widgets.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/fonts.h"
#include "widgets/number_text.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qv::ui {

namespace {

// Caps the sheet's width and is reused as the width in `sizeHint` and as the picture menu's
// maximum width.
constexpr int kSheetWidth = 600;
// Side of the square photo box; also the size given to `ItemPicture`, and the base for the edit
// badge's offset (120 − 32 = 88).
constexpr int kPhotoSize = 120;

// Makes one of the three numeric inputs (quantity, minimum stock, price): it sets the label and
// object name, asks for a decimal keyboard and applies `keepNumberText` to the inner line edit.
AppInput *numberField(const QString &label, const QString &name, QWidget *parent)
{
    auto *field = new AppInput(label, parent);
    field->setObjectName(name);
    field->setKeyboardType(InputKind::decimal);
    keepNumberText(field->lineEdit());
    return field;
}

// Lays two widgets side by side at equal width; the Ignored horizontal policy makes both take half
// the row whatever their size hints say. The row has no parent until the caller adds it with
// `addLayout`.
QHBoxLayout *pair(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(space::medium);
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return row;
}

} // namespace

// An item given means edit mode (`isEdit`); with none, the sheet adds a new product.
InventoryItemSheet::InventoryItemSheet(state::ProviderContainer &container, std::optional<db::InventoryItem> item,
                                       QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _item(std::move(item))
{
    setObjectName(QStringLiteral("inventoryItemSheet"));
    useScreenStyle(this, ScreenStyle::inventory);
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(kSheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, space::medium, 0, 0);
    column->setSpacing(0);

    // The head stays put; the fields scroll when the window is short.
    _head = new QWidget(this);
    auto *headColumn = new QVBoxLayout(_head);
    headColumn->setContentsMargins(space::large, 0, space::large, space::small);
    headColumn->setSpacing(space::medium);
    auto *handle = new QFrame(_head);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    headColumn->addWidget(handle, 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    auto *title = textLabel(isEdit() ? QStringLiteral("Edit Product") : QStringLiteral("Add New Product"),
                            TextRole::title, _head);
    title->setObjectName(QStringLiteral("itemSheetTitle"));
    head->addWidget(title, 1);
    auto *close = new QToolButton(_head);
    close->setObjectName(QStringLiteral("closeSheetButton"));
    close->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), iconSize::regular));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] { dismissSheet(this); });
    head->addWidget(close);
    headColumn->addLayout(head);
    column->addWidget(_head);

    // The form is built without a parent and is handed to `pageScroll` only after every field and
    // the button are in it.
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("itemForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(space::large, space::small, space::large, space::large);
    form->setSpacing(space::medium);

    _photoBox = new ContentButton(_form);
    _photoBox->setObjectName(QStringLiteral("photoBox"));
    _photoBox->setFixedSize(kPhotoSize, kPhotoSize);
    _photoBox->setCursor(Qt::PointingHandCursor);
    // Constructing the layout with `_photoBox` as parent installs it as the box's layout, which
    // `showPhoto` empties and refills.
    new QVBoxLayout(_photoBox);
    _photoBox->layout()->setContentsMargins(0, 0, 0, 0);
    connect(_photoBox, &QPushButton::clicked, this, [this] { showPhotoMenu(); });
    form->addWidget(_photoBox, 0, Qt::AlignHCenter);

    _name = new AppInput(QStringLiteral("Product Name"), _form);
    _name->setObjectName(QStringLiteral("productNameField"));
    form->addWidget(_name);
    _qty = numberField(QStringLiteral("Quantity"), QStringLiteral("quantityField"), _form);
    _unit = new AppInput(QStringLiteral("Unit"), _form);
    _unit->setObjectName(QStringLiteral("unitField"));
    form->addLayout(pair(_qty, _unit));
    _min = numberField(QStringLiteral("Min Stock"), QStringLiteral("minStockField"), _form);
    _price = numberField(QStringLiteral("Selling Price"), QStringLiteral("sellingPriceField"), _form);
    form->addLayout(pair(_min, _price));

    // `sellingPrice` is stored in hundredths, so 1250 is shown as the editor text for 12.5.
    if (_item) {
        _name->setText(_item->name);
        _qty->setText(inventory::editorNumberText(_item->currentQty));
        _unit->setText(_item->unit);
        _min->setText(inventory::editorNumberText(_item->minStockLevel));
        _price->setText(inventory::editorNumberText(double(_item->sellingPrice) / 100.0));
        _opened = {.name = _item->name,
                   .unit = _item->unit,
                   .currentQty = _item->currentQty,
                   .minStockLevel = _item->minStockLevel,
                   .sellingPrice = _item->sellingPrice};
        // Re-reads the fields just filled, so `_opened` holds exactly what a save would read from
        // unchanged inputs; if `readFields` refuses (for example an empty stored name), the raw
        // item values from the previous step are kept.
        db::InventoryFields shown;
        if (!readFields(shown))
            _opened = shown;
        // `readFields` never touches `imagePath`, so it is copied after the re-read.
        _opened.imagePath = _item->imagePath;
    } else {
        _unit->setText(QStringLiteral("piece"));
    }

    _button = new PrimaryButton(isEdit() ? QStringLiteral("Update Product") : QStringLiteral("Add Product"), _form);
    _button->setObjectName(QStringLiteral("saveProductButton"));
    _button->setIconName(QStringLiteral("check"));
    _button->setOnPressed([this] { save(); });
    form->addSpacing(space::small);
    form->addWidget(_button);
    // Stretch 1 gives the scrolling form all the height left under the head.
    column->addWidget(pageScroll(_form), 1);
    // Draws the box's first contents: the stored photo in edit mode, otherwise the "Add Photo"
    // prompt.
    showPhoto();
}

QSize InventoryItemSheet::sizeHint() const
{
    // As tall as everything in it: the overlay caps it and the form scrolls.
    return {kSheetWidth, space::medium + _head->sizeHint().height() + _form->sizeHint().height()};
}

// Order of precedence: a newly picked file, then the stored path unless the user removed it;
// otherwise an empty string.
QString InventoryItemSheet::shownPhoto() const
{
    if (!_picked.isEmpty())
        return _picked;
    if (_item && !_photoRemoved)
        return _item->imagePath.value_or(QString());
    return {};
}

void InventoryItemSheet::showPhoto()
{
    QLayout *layout = _photoBox->layout();
    // Empties the box: `takeAt(0)` until null, with widgets released through `deleteLater` and
    // each layout item deleted directly.
    while (QLayoutItem *child = layout->takeAt(0)) {
        if (child->widget())
            child->widget()->deleteLater();
        delete child;
    }
    const QString path = shownPhoto();
    // The `hasPhoto` property lets the style sheet tell the empty prompt from a shown picture.
    _photoBox->setProperty("hasPhoto", !path.isEmpty());
    if (path.isEmpty()) {
        auto *inner = new QWidget(_photoBox);
        auto *column = new QVBoxLayout(inner);
        column->setSpacing(space::tiny);
        column->addStretch(1);
        column->addWidget(iconLabel(QStringLiteral("add_a_photo"), palette().color(QPalette::PlaceholderText),
                                    iconSize::xlarge, inner),
                          0, Qt::AlignHCenter);
        auto *text = textLabel(QStringLiteral("Add Photo"), TextRole::small, TextTone::hint, inner);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        // Lets clicks pass through the prompt to `_photoBox`, whose click opens the photo menu;
        // the picture below gets the same attribute.
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(inner);
        return;
    }
    auto *picture = new ItemPicture(_container, path, kPhotoSize, _photoBox, QStringLiteral("broken_image"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(picture);
    auto *badge = iconLabel(QStringLiteral("edit"), Qt::white, iconSize::small, picture);
    badge->setObjectName(QStringLiteral("photoEditBadge"));
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    // Puts the 28-pixel badge 4 pixels in from the picture's bottom-right corner (120 − 32 = 88).
    badge->move(kPhotoSize - 32, kPhotoSize - 32);
}

QCoro::Task<> InventoryItemSheet::showPhotoMenu()
{
    // The sheet may be closed and destroyed while the menu is open, so `self` is checked after the
    // await before any member is used.
    QPointer<InventoryItemSheet> self(this);
    PictureMenuLook look{.menuName = QStringLiteral("photoMenu"),
                         .removeText = shownPhoto().isEmpty() ? QString() : QStringLiteral("Remove Photo"),
                         .removeName = QStringLiteral("removePhoto"),
                         .style = ScreenStyle::inventory,
                         .maximumWidth = kSheetWidth};
    auto asking = showPictureMenu(this, _container, std::move(look));
    const std::optional<PictureMenuChoice> chosen = co_await std::move(asking);
    if (!self || !chosen)
        co_return;
    if (*chosen == PictureMenuChoice::remove) {
        self->removePhoto();
    } else {
        auto choosing = self->choosePhoto(*chosen == PictureMenuChoice::camera);
        co_await std::move(choosing);
    }
}

QCoro::Task<> InventoryItemSheet::choosePhoto(bool camera)
{
    QPointer<InventoryItemSheet> self(this);
    auto choosing = choosePicture(this, _container, camera);
    const std::optional<PickedPicture> picked = co_await std::move(choosing);
    if (!self || !picked)
        co_return;
    // A new pick clears `_photoRemoved`, so `shownPhoto` and `save` use the picked file.
    _picked = picked->path;
    _pickedPhoto = picked->photo;
    _photoRemoved = false;
    showPhoto();
}

void InventoryItemSheet::removePhoto()
{
    // Marking the photo removed hides the stored path too, so a later save sends no `imagePath`
    // for an edited item.
    _picked.clear();
    _pickedPhoto.reset();
    _photoRemoved = true;
    showPhoto();
}

// Checks run in the order name, quantity, minimum stock, price, and the first failure's text is
// returned. `fields.name` is written even when a later check refuses.
std::optional<QString> InventoryItemSheet::readFields(db::InventoryFields &fields) const
{
    fields.name = _name->text().trimmed();
    if (fields.name.isEmpty())
        return QStringLiteral("Product Name is required");
    // Sales made at once on two counters can leave stock below zero; an
    // item that shows so can still be saved with its quantity untouched.
    const bool qtyAsOpened = _item && _qty->text() == inventory::editorNumberText(_item->currentQty);
    // An unchanged quantity text reuses the stored value as-is instead of going through
    // `readAmount`, so a stored −2 passes; any edited text must parse as 0 or more.
    const std::optional<double> qty = qtyAsOpened ? _item->currentQty : inventory::readAmount(_qty->text());
    if (!qty)
        return QStringLiteral("Quantity must be a number of 0 or more");
    const std::optional<double> min = inventory::readAmount(_min->text());
    if (!min)
        return QStringLiteral("Min Stock must be a number of 0 or more");
    const std::optional<qint64> price = inventory::readPrice(_price->text());
    if (!price)
        return QStringLiteral("Selling Price must be an amount of 0 or more");
    fields.currentQty = *qty;
    fields.minStockLevel = *min;
    fields.sellingPrice = *price;
    // The unit is only trimmed and may be empty.
    fields.unit = _unit->text().trimmed();
    return std::nullopt;
}

QCoro::Task<> InventoryItemSheet::save()
{
    // `_saving` ignores further presses while a save is awaiting. Validation runs before the
    // button is set to loading, so a refusal leaves it usable.
    if (_saving)
        co_return;
    db::InventoryFields fields;
    if (const std::optional<QString> refusal = readFields(fields)) {
        SnackBar::showError(this, *refusal);
        co_return;
    }
    QPointer<InventoryItemSheet> self(this);
    _saving = true;
    _button->setLoading(true);
    try {
        // Keeps the stored photo unless it was removed; a new item starts with none. A picked file
        // then overrides this with the path that `storePhoto` returns.
        fields.imagePath = _item && !_photoRemoved ? _item->imagePath : std::nullopt;
        InventoryNotifier *notifier = _container.notifier(inventoryNotifierProvider);
        if (!_picked.isEmpty())
            fields.imagePath = notifier->storePhoto(_picked);
        if (_item) {
            // `_opened` goes with the new fields, so the update can compare the edited fields with
            // the values the sheet opened with.
            auto updating = notifier->updateItem(_item->id, fields, _opened);
            co_await std::move(updating);
        } else {
            const QString branch = _container.read(activeBranchProvider).activeBranchId;
            // An empty active branch id is sent as no branch.
            const std::optional<QString> branchId = branch.isEmpty() ? std::nullopt : std::optional<QString>(branch);
            auto adding = notifier->addItem(branchId, fields);
            co_await std::move(adding);
        }
        if (!self)
            co_return;
        _pickedPhoto.reset();  // re-encoded into the data folder by now
        // Closes the sheet with a true result, which `open` receives as `saved`.
        finishSheet(this, true);
    } catch (...) {
        // The error text is read inside the handler, where `std::current_exception` is still set,
        // before checking whether the sheet still exists.
        const QString reason = errorText(std::current_exception());
        if (!self)
            co_return;
        // Clears the busy state so the user can correct the input and save again.
        _saving = false;
        _button->setLoading(false);
        SnackBar::showError(this, QStringLiteral("Failed to save: ") + reason);
    }
}

QCoro::Task<bool> InventoryItemSheet::open(QWidget *context, state::ProviderContainer &container,
                                           std::optional<db::InventoryItem> item)
{
    // The context widget may be destroyed while the sheet is open, so the success snack bar is
    // shown only if it survives.
    QPointer<QWidget> shownOn(context);
    // Read before `item` is moved into the sheet.
    const bool editing = item.has_value();
    auto shown = showFormSheet(context, new InventoryItemSheet(container, std::move(item)));
    const bool saved = co_await std::move(shown);
    if (saved && shownOn)
        SnackBar::showSuccess(shownOn, editing ? QStringLiteral("Item updated successfully!")
                                               : QStringLiteral("Item added successfully!"),
                              true);
    co_return saved;
}

} // namespace qv::ui
