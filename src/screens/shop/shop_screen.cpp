/*
 * Shop profile screen: it loads the shop settings row into a form, lets the user set or remove
 * three pictures (the logo and two payment QR images), saves everything through the shop profile
 * notifier, and shows the short business ID with copy and QR-dialog actions. ShopImageTile shows
 * one picture by listening to shopLogoProvider for its path, and BusinessQrCode paints a QR code
 * of a text. ShopScreen builds all widgets once and moves them between one or two columns as the
 * window width changes. It keeps, per picture slot, a picked file and a stored path, plus
 * snapshots of the form and paths as loaded; save() passes these to the notifier and then
 * re-applies the settings row.
 */
#include "screens/shop/shop_screen.h"

#include "core/utils/error_text.h"
#include "core/utils/picture_file.h"
#include "core/utils/qr_codes.h"
#include "providers/auth_provider.h"
#include "providers/receipt_provider.h"
#include "providers/settings_provider.h"
#include "screens/common/picture_source.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Widest the form grows inside its scroll area; passed to centredPageScroll.
constexpr int kFormMaxWidth = 900;
// The QR code is painted at 200 px inside a 220 px box, leaving 10 px of margin on each side.
constexpr int kQrSize = 200;
constexpr int kQrBox = 220;

// The enum's underlying value is the index into _tiles, _images and _openedImages, so every
// ShopImage must map to a slot inside those arrays.
size_t slotOf(shop::ShopImage image) { return static_cast<size_t>(image); }

// The object name given here is what field() later matches with findChild.
AppInput *textField(const QString &label, const QString &name, QWidget *parent)
{
    auto *field = new AppInput(label, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

// --- picture tile -------------------------------------------------------------

ShopImageTile::ShopImageTile(state::ProviderContainer &container, const QString &label, QWidget *parent)
    : ContentButton(parent)
    , _container(container)
    , _label(label)
{
    // The tile is a button; clicks reach it because both stacked children below ignore the mouse.
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setMinimumWidth(0);
    // Ignored width lets the column decide the tile's width instead of the picture's size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // StackOne shows exactly one page: either the picture or the icon-and-caption placeholder.
    stack->setStackingMode(QStackedLayout::StackOne);

    _picture = new QLabel(this);
    _picture->setObjectName(QStringLiteral("tilePicture"));
    _picture->setAlignment(Qt::AlignCenter);
    _picture->setMinimumSize(0, 0);
    _picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(_picture);

    _placeholder = new QWidget(this);
    _placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(_placeholder);
    column->setSpacing(space::tiny);
    column->addStretch(1);
    _icon = new QLabel(_placeholder);
    _icon->setObjectName(QStringLiteral("tileIcon"));
    _icon->setAlignment(Qt::AlignCenter);
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    _caption = textLabel(QString(), TextRole::small, TextTone::hint, _placeholder);
    _caption->setObjectName(QStringLiteral("tileCaption"));
    _caption->setAlignment(Qt::AlignCenter);
    _caption->setWordWrap(true);
    column->addWidget(_caption);
    column->addStretch(1);
    stack->addWidget(_placeholder);
    // Starts on the placeholder with the tile's label, the same state an empty path gives.
    showEmpty();
}

void ShopImageTile::showPath(const QString &path)
{
    // Skips only a repeat of a path that has already settled (shown, broken, or empty); a path
    // still loading is subscribed again.
    if (path == _path && (_showsImage || _showsError || path.isEmpty()))
        return;
    _path = path;
    // Drops the listener for the previous path before either going empty or listening to the new
    // one.
    _subscription = {};
    if (path.isEmpty()) {
        showEmpty();
        return;
    }
    _subscription = _container.listen(
        shopLogoProvider(path),
        [this](const state::AsyncValue<std::optional<QImage>> &value) {
            // While loading, the tile keeps whatever it shows now.
            if (value.isLoading())
                return;
            // Only a present value holding an image counts; an error or an empty optional both end
            // in the broken state.
            if (value.hasValue() && value.value()) {
                _image = *value.value();
                _showsImage = true;
                _showsError = false;
                // layout() is the QStackedLayout made in the constructor, so this cast holds.
                static_cast<QStackedLayout *>(layout())->setCurrentWidget(_picture);
                fitImage();
            } else {
                showBroken();
            }
        },
        true);
}

void ShopImageTile::showEmpty()
{
    // Clearing the image makes fitImage a no-op until a new picture arrives.
    _image = {};
    _showsImage = false;
    _showsError = false;
    ui::setIcon(_icon, QStringLiteral("add_photo_alternate"), palette().color(QPalette::PlaceholderText), iconSize::huge);
    _caption->setText(_label);
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(_placeholder);
}

void ShopImageTile::showBroken()
{
    _image = {};
    _showsImage = false;
    _showsError = true;
    // Same placeholder page as empty, but with a red broken icon and an error caption; _showsError
    // stops showPath from retrying the same path.
    ui::setIcon(_icon, QStringLiteral("broken_image"), QColor::fromRgba(colors::red), iconSize::huge);
    _caption->setText(QStringLiteral("Image Error"));
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(_placeholder);
}

void ShopImageTile::fitImage()
{
    // Nothing to scale when empty or broken.
    if (_image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // Room is the tile minus a small margin on every side, never below 1x1 so scaling never
    // targets an empty size.
    const QSize room = (size() - QSize(2 * space::small, 2 * space::small)).expandedTo(QSize(1, 1));
    // Scaled in device pixels: with ratio 2 and room 280x140, the image is fitted into 560x280 and
    // then shown at 280x140 logical pixels, sharp on a high-density screen.
    QPixmap pixmap = QPixmap::fromImage(
        _image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    _picture->setPixmap(pixmap);
}

void ShopImageTile::resizeEvent(QResizeEvent *event)
{
    ContentButton::resizeEvent(event);
    // The pixmap has a fixed size, so it is refitted after every resize.
    fitImage();
}

// --- QR code ------------------------------------------------------------------

BusinessQrCode::BusinessQrCode(QString payload, int size, QWidget *parent)
    : QWidget(parent)
    , _payload(std::move(payload))
{
    setObjectName(QStringLiteral("businessQrCode"));
    setFixedSize(size, size);
}

void BusinessQrCode::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White fill first, so if encoding fails the widget stays a blank white square.
    p.fillRect(rect(), Qt::white);
    // The payload is encoded again on every paint; nothing is cached.
    const std::optional<QrCode> code = QrCode::encode(_payload);
    if (code)
        paintQr(p, QRectF(rect()), *code, Qt::black);
}

// --- screen -------------------------------------------------------------------

ShopScreen::ShopScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("shopScreen"));
    useScreenStyle(this, ScreenStyle::shopProfile);
    setAutoFillBackground(true);
    // barredPage returns the page's column; everything below lives in a stack inside it.
    QVBoxLayout *page = barredPage(this, QStringLiteral("Shop Profile"), asPage).column;
    _stack = new QStackedWidget(this);
    page->addWidget(_stack, 1);
    auto *spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("shopLoading"));
    // Stack page 0 is the loading spinner; page 1 (added below) is the form. apply() picks between
    // them.
    _stack->addWidget(centredOnPage(spinner));

    _form = new QWidget;
    _form->setObjectName(QStringLiteral("shopForm"));
    auto *columns = new QHBoxLayout(_form);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(space::xlarge);
    _left = new QWidget(_form);
    _leftColumn = new QVBoxLayout(_left);
    _leftColumn->setContentsMargins(0, 0, 0, 0);
    _leftColumn->setSpacing(space::medium);
    _right = new QWidget(_form);
    _rightColumn = new QVBoxLayout(_right);
    _rightColumn->setContentsMargins(0, 0, 0, 0);
    _rightColumn->setSpacing(space::medium);
    // Left and right share width 2:3; with Ignored horizontal policies the stretch factors, not
    // the contents, set the widths.
    columns->addWidget(_left, 2, Qt::AlignTop);
    columns->addWidget(_right, 3, Qt::AlignTop);
    _left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _stack->addWidget(centredPageScroll(_form, kFormMaxWidth, space::regular));

    // The logo tile is made here and the two QR tiles in buildQrSection, so all three slots are
    // filled before the loop below asks tile() for each kind.
    _tiles[slotOf(shop::ShopImage::logo)] =
        new ShopImageTile(_container, QString::fromLatin1(shop::shopImageKind(shop::ShopImage::logo).label), _form);
    _logoHint = textLabel(QStringLiteral("Appears on receipts"), TextRole::small, TextTone::hint, _form);
    _logoHint->setObjectName(QStringLiteral("logoHint"));
    _logoHint->setAlignment(Qt::AlignCenter);
    _qrSection = buildQrSection();

    _shopName = textField(QStringLiteral("Shop Name"), QStringLiteral("shopNameField"), _form);
    _address = textField(QStringLiteral("Address"), QStringLiteral("addressField"), _form);
    _phone = textField(QStringLiteral("Phone"), QStringLiteral("phoneField"), _form);
    _phone->setKeyboardType(InputKind::phone);
    _currencyRow = new QWidget(_form);
    auto *currency = new QHBoxLayout(_currencyRow);
    currency->setContentsMargins(0, 0, 0, 0);
    currency->setSpacing(space::medium);
    _currency = textField(QStringLiteral("Currency Code"), QStringLiteral("currencyField"), _currencyRow);
    _symbol = textField(QStringLiteral("Symbol"), QStringLiteral("symbolField"), _currencyRow);
    _currency->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _symbol->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    currency->addWidget(_currency, 1);
    currency->addWidget(_symbol, 1);
    _header = textField(QStringLiteral("Receipt Header"), QStringLiteral("receiptHeaderField"), _form);
    _footer = textField(QStringLiteral("Receipt Footer"), QStringLiteral("receiptFooterField"), _form);

    // Hidden until fetchShortBusinessId returns an ID.
    _idCard = static_cast<QFrame *>(buildBusinessIdCard());
    _idCard->hide();

    _saveButton = new PrimaryButton(QStringLiteral("Save Shop Settings"), _form);
    _saveButton->setObjectName(QStringLiteral("saveShopButton"));
    _saveButton->setIconName(QStringLiteral("save"));
    // The returned task is not awaited; the save coroutine runs on by itself.
    _saveButton->setOnPressed([this] { save(); });

    // Names each tile after its kind's key and opens the picture menu on click; the image is
    // copied out so the lambda does not hold a reference into the kinds list.
    for (const shop::ShopImageKind &kind : shop::shopImageKinds()) {
        ShopImageTile *imageTile = tile(kind.image);
        imageTile->setObjectName(QLatin1String(kind.key) + QStringLiteral("ImageTile"));
        const shop::ShopImage image = kind.image;
        connect(imageTile, &QPushButton::clicked, this, [this, image] { showImageMenu(image); });
    }

    // Places the widgets once before any resize event arrives.
    arrange();
    _subscriptions.push_back(_container.listen(
        shopSettingsProvider,
        [this](const state::AsyncValue<std::optional<db::ShopSetting>> &value) { apply(value); }, true));
    // Started without awaiting; the ID card appears whenever it finishes.
    fetchShortBusinessId();
}

// Subscriptions are released at the start of destruction, before the child widgets their callbacks
// touch are torn down.
ShopScreen::~ShopScreen() { _subscriptions.clear(); }

QWidget *ShopScreen::buildQrSection()
{
    auto *section = new QWidget(_form);
    section->setObjectName(QStringLiteral("qrSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, space::small, 0, 0);
    column->setSpacing(space::medium);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(space::medium);
    // Both QR tiles are parented to the section, so they move with it between columns.
    for (const shop::ShopImage image : {shop::ShopImage::gcashQr, shop::ShopImage::mayaQr}) {
        auto *imageTile = new ShopImageTile(_container, QString::fromLatin1(shop::shopImageKind(image).label), section);
        _tiles[slotOf(image)] = imageTile;
        tiles->addWidget(imageTile, 1);
    }
    column->addLayout(tiles);
    _gcashNumber = textField(QStringLiteral("GCash Number (e.g. 0917...)"), QStringLiteral("gcashNumberField"), section);
    _gcashNumber->setKeyboardType(InputKind::phone);
    _mayaNumber = textField(QStringLiteral("Maya Number (e.g. 0917...)"), QStringLiteral("mayaNumberField"), section);
    _mayaNumber->setKeyboardType(InputKind::phone);
    column->addWidget(_gcashNumber);
    column->addWidget(_mayaNumber);
    return section;
}

QWidget *ShopScreen::buildBusinessIdCard()
{
    auto *card = new QFrame(_form);
    card->setObjectName(QStringLiteral("businessIdCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(space::regular, space::medium, space::small, space::medium);
    column->setSpacing(space::tiny);
    auto *row = new QHBoxLayout;
    row->setSpacing(space::small);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    auto *caption = textLabel(QStringLiteral("Business ID"), TextRole::small, TextTone::muted, card);
    caption->setObjectName(QStringLiteral("businessIdCaption"));
    texts->addWidget(caption);
    _idText = new QLabel(card);
    _idText->setObjectName(QStringLiteral("businessIdText"));
    _idText->setFont(Fonts::head(fontSize::headline, QFont::Bold));
    _idText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(_idText);
    row->addLayout(texts, 1);
    auto *copy = new QToolButton(card);
    copy->setObjectName(QStringLiteral("copyBusinessIdButton"));
    copy->setToolTip(QStringLiteral("Copy ID"));
    copy->setAccessibleName(QStringLiteral("Copy ID"));
    copy->setCursor(Qt::PointingHandCursor);
    copy->setIcon(materialIcon(QStringLiteral("content_copy"), QColor::fromRgba(colors::seed), iconSize::regular));
    copy->setIconSize(QSize(iconSize::regular, iconSize::regular));
    connect(copy, &QToolButton::clicked, this, [this] { copyBusinessId(); });
    row->addWidget(copy, 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto *showQr = new QPushButton(materialIcon(QStringLiteral("qr_code"), QColor::fromRgba(colors::seed),
                                                iconSize::compact),
                                   QStringLiteral("Show QR Code"), card);
    showQr->setObjectName(QStringLiteral("showQrButton"));
    showQr->setProperty("link", true);
    showQr->setFont(textFont(TextRole::bodyStrong));
    showQr->setCursor(Qt::PointingHandCursor);
    showQr->setIconSize(QSize(iconSize::compact, iconSize::compact));
    connect(showQr, &QPushButton::clicked, this, [this] { showQrDialog(); });
    column->addWidget(showQr, 0, Qt::AlignLeft);
    return card;
}

// Returns null when no AppInput child has that object name.
AppInput *ShopScreen::field(const QString &objectName) const { return findChild<AppInput *>(objectName); }

void ShopScreen::arrange()
{
    // Uses the top-level window's width when there is one, else this widget's own width.
    const int width = window() ? window()->width() : this->width();
    const bool two = width >= kTwoColumnsFrom;
    // Rebuilds only when the column mode changes; the first call always runs because _arranged
    // starts false.
    if (_arranged && two == _twoColumns)
        return;
    _arranged = true;
    _twoColumns = two;
    // takeAt plus delete removes only the layout items; the widgets keep their parents and are
    // re-added below.
    for (QVBoxLayout *column : {_leftColumn, _rightColumn})
        while (QLayoutItem *item = column->takeAt(0))
            delete item;
    ShopImageTile *logo = tile(shop::ShopImage::logo);
    if (two) {
        for (QWidget *w : {static_cast<QWidget *>(logo), static_cast<QWidget *>(_logoHint), _qrSection,
                           static_cast<QWidget *>(_idCard), static_cast<QWidget *>(_saveButton)})
            _leftColumn->addWidget(w);
        for (QWidget *w : {static_cast<QWidget *>(_shopName), static_cast<QWidget *>(_address),
                           static_cast<QWidget *>(_phone), _currencyRow, static_cast<QWidget *>(_header),
                           static_cast<QWidget *>(_footer)})
            _rightColumn->addWidget(w);
        // In single-column mode every widget sits in the left column, so the right one is hidden.
        _right->show();
    } else {
        for (QWidget *w :
             {static_cast<QWidget *>(logo), static_cast<QWidget *>(_logoHint), _qrSection,
              static_cast<QWidget *>(_shopName), static_cast<QWidget *>(_address), static_cast<QWidget *>(_phone),
              _currencyRow, static_cast<QWidget *>(_header), static_cast<QWidget *>(_footer),
              static_cast<QWidget *>(_idCard), static_cast<QWidget *>(_saveButton)})
            _leftColumn->addWidget(w);
        _right->hide();
    }
    // Address, header and footer take two lines beside the pictures.
    for (AppInput *multi : {_address, _header, _footer})
        multi->setMaxLines(two ? 2 : 1);
}

void ShopScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cheap on most resizes: arrange returns early unless the two-column threshold is crossed.
    arrange();
}

void ShopScreen::apply(const state::AsyncValue<std::optional<db::ShopSetting>> &value)
{
    // A refresh still carries the previous row; the fields wait for the new one.
    if (value.isLoading())
        return;
    // While a save is running the row is not applied; save() calls apply itself once done.
    const bool hasRow = value.hasValue() && value.value().has_value();
    if (hasRow && !_saving) {
        const db::ShopSetting &row = *value.value();
        // Fields are filled only while the shop name is empty, so later updates don't overwrite
        // typing; a row whose shop name is empty refills them on every update.
        if (_shopName->text().isEmpty())
            fillFields(row);
        // Stored paths are refreshed on every applied row, even when the text fields are kept.
        _images[slotOf(shop::ShopImage::logo)].stored = row.logoPath;
        _images[slotOf(shop::ShopImage::gcashQr)].stored = row.gcashQrPath;
        _images[slotOf(shop::ShopImage::mayaQr)].stored = row.mayaQrPath;
        for (const shop::ShopImageKind &kind : shop::shopImageKinds())
            _openedImages[slotOf(kind.image)] = _images[slotOf(kind.image)].stored;
        for (const shop::ShopImageKind &kind : shop::shopImageKinds())
            showTile(kind.image);
    }
    // Without a row (or after a failed read) the form opens empty.
    _loading = false;
    // From the first settled value on, the form page is shown, whether or not a row came back.
    _stack->setCurrentIndex(_loading ? 0 : 1);
}

void ShopScreen::fillFields(const db::ShopSetting &row)
{
    _shopName->setText(row.shopName);
    _address->setText(row.address.value_or(QString()));
    _phone->setText(row.phone.value_or(QString()));
    _currency->setText(row.currency);
    _symbol->setText(row.currencySymbol);
    _header->setText(row.receiptHeader.value_or(QString()));
    _footer->setText(row.receiptFooter);
    _gcashNumber->setText(row.gcashNumber.value_or(QString()));
    _mayaNumber->setText(row.mayaNumber.value_or(QString()));
    // Snapshot of the form as filled, passed to save as the baseline next to the current form.
    _opened = shownForm();
    // A long text shows its beginning, not its end.
    for (AppInput *input : findChildren<AppInput *>())
        if (QLineEdit *edit = input->lineEdit())
            edit->setCursorPosition(0);
}

shop::ShopProfileForm ShopScreen::shownForm() const
{
    return {
        .shopName = _shopName->text(),
        .address = _address->text(),
        .phone = _phone->text(),
        .currency = _currency->text(),
        .currencySymbol = _symbol->text(),
        .receiptHeader = _header->text(),
        .receiptFooter = _footer->text(),
        .gcashNumber = _gcashNumber->text(),
        .mayaNumber = _mayaNumber->text(),
    };
}

void ShopScreen::showTile(shop::ShopImage image)
{
    const ShopImageChoice &choice = _images[slotOf(image)];
    // A picked file wins over the stored path; with neither, the empty path turns the tile back to
    // its placeholder.
    tile(image)->showPath(!choice.picked.isEmpty() ? choice.picked : choice.stored.value_or(QString()));
}

void ShopScreen::setPicked(shop::ShopImage image, const QString &file)
{
    // The stored path is kept, so the save receives both the old path and the new file.
    _images[slotOf(image)].picked = file;
    showTile(image);
}

void ShopScreen::removeImage(shop::ShopImage image)
{
    // Clears both the picked file and the stored path, so the tile goes empty and the save sees no
    // picture for this slot.
    _images[slotOf(image)] = ShopImageChoice{};
    showTile(image);
}

QCoro::Task<> ShopScreen::showImageMenu(shop::ShopImage image)
{
    // The screen can be deleted while the menu is awaited; every later use goes through self after
    // checking it.
    QPointer<ShopScreen> self(this);
    const ShopImageChoice &choice = _images[slotOf(image)];
    // Offers "Remove Image" only when something is showing; an empty removeText leaves it out.
    const bool shown = !choice.picked.isEmpty() || choice.stored;
    PictureMenuLook look{.menuName = QStringLiteral("shopImageMenu"),
                         .removeText = shown ? QStringLiteral("Remove Image") : QString(),
                         .removeName = QStringLiteral("removeImage"),
                         .style = ScreenStyle::shopProfile};
    auto asking = showPictureMenu(this, _container, std::move(look));
    const std::optional<PictureMenuChoice> chosen = co_await std::move(asking);
    // A closed screen or a dismissed menu ends here with nothing changed.
    if (!self || !chosen)
        co_return;
    if (*chosen == PictureMenuChoice::remove) {
        self->removeImage(image);
    } else {
        // Any non-remove choice picks a picture, from the camera only for the camera choice.
        auto picking = self->pickImage(image, *chosen == PictureMenuChoice::camera);
        co_await std::move(picking);
    }
}

QCoro::Task<> ShopScreen::pickImage(shop::ShopImage image, bool camera)
{
    QPointer<ShopScreen> self(this);
    auto choosing = choosePicture(this, _container, camera);
    // A camera photo's file goes when `picked` does, once re-encoded below.
    const std::optional<PickedPicture> picked = co_await std::move(choosing);
    if (!self || !picked)
        co_return;
    // Made a JPEG of quality 85 once, here: a ".jpg" then always holds a JPEG,
    // a PNG or camera original is not sent as it is (far larger), and a
    // transparent picture stays on white.
    if (!_pickedCopies)
        _pickedCopies = std::make_unique<QTemporaryDir>();
    // Named after the kind's storage name and a counter raised on every pick, so each pick gets a
    // new file: the second pick overall ends in "_2.jpg".
    const QString copy = _pickedCopies->filePath(
        QStringLiteral("%1_%2.jpg").arg(QLatin1String(shop::shopImageKind(image).storageKind)).arg(++_pickedCount));
    auto encoding = saveAsJpegAway(picked->path, copy, 85);
    const JpegCopy outcome = co_await std::move(encoding);
    if (!self)
        co_return;
    // On failure the slot keeps its previous choice; an unreadable source and a failed write get
    // different messages.
    if (outcome != JpegCopy::saved) {
        SnackBar::showError(self, outcome == JpegCopy::unreadable ? QStringLiteral("The image could not be read.")
                                                                  : QStringLiteral("The image could not be saved."));
        co_return;
    }
    // Only a successfully written copy becomes the slot's picked file.
    self->setPicked(image, copy);
}

void ShopScreen::setSaving(bool saving)
{
    // _saving also makes apply() skip incoming rows until the save ends.
    _saving = saving;
    _saveButton->setLoading(saving);
    _saveButton->setEnabled(!saving);
}

QCoro::Task<> ShopScreen::save()
{
    // Blocks a second save while one runs, alongside the disabled button.
    if (_saving)
        co_return;
    QPointer<ShopScreen> self(this);
    setSaving(true);
    // Without a business ID in the auth state the save stops before reading the form.
    if (_container.read(authProvider).businessId.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Error: Business ID not found."));
        setSaving(false);
        co_return;
    }
    const shop::ShopProfileForm form = shownForm();
    QString failure;
    // Any exception from the notifier's save is turned into text and reported below instead of
    // escaping the coroutine.
    try {
        auto saving = _container.notifier(shopProfileNotifierProvider)->save(form, _images, _opened, _openedImages);
        co_await std::move(saving);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // A deleted screen shows nothing and applies nothing.
    if (!self)
        co_return;
    // Only a successful save moves the baseline to what was just sent; after a failure the old
    // baseline stays for the retry.
    if (failure.isEmpty())
        _opened = form;
    setSaving(false);
    if (failure.isEmpty())
        SnackBar::showSuccess(this, QStringLiteral("Shop profile saved"), true);
    else
        SnackBar::showError(this, QStringLiteral("Failed to save: ") + failure);
    // The row as saved refills the stored paths; updates skipped while saving
    // are taken now.
    apply(_container.read(shopSettingsProvider));
}

QCoro::Task<> ShopScreen::fetchShortBusinessId()
{
    QPointer<ShopScreen> self(this);
    auto fetching = _container.notifier(shopProfileNotifierProvider)->fetchShortBusinessId();
    // No ID, or a closed screen, leaves the card hidden without a message.
    const std::optional<QString> id = co_await std::move(fetching);
    if (!self || !id)
        co_return;
    _shortBusinessId = id;
    _idText->setText(*id);
    _idCard->show();
}

void ShopScreen::copyBusinessId()
{
    // Nothing to copy until the ID has arrived.
    if (!_shortBusinessId)
        return;
    QGuiApplication::clipboard()->setText(*_shortBusinessId);
    SnackBar::showSuccess(this, QStringLiteral("Business ID copied to clipboard!"), true);
}

QCoro::Task<> ShopScreen::showQrDialog()
{
    // The button lives on the ID card, which is shown only once the ID is known; this check holds
    // for calls from anywhere else too.
    if (!_shortBusinessId)
        co_return;
    // A copy of the ID, so the dialog keeps it even if the member changes.
    const QString id = *_shortBusinessId;
    DialogLook look;
    look.maximumWidth = 360;
    auto *card = new DialogCard(QStringLiteral("businessQrDialog"), look);
    useScreenStyle(card, ScreenStyle::shopProfile);
    card->addTitle(QStringLiteral("Business QR Code"));
    auto *box = new QFrame(card);
    box->setObjectName(QStringLiteral("businessQrBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedSize(kQrBox, kQrBox);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The QR widget is centred in the fixed box, giving the margin set by kQrBox and kQrSize.
    boxLayout->addWidget(new BusinessQrCode(id, kQrSize, box), 0, Qt::AlignCenter);
    card->column()->addWidget(box, 0, Qt::AlignHCenter);
    auto *idLabel = new QLabel(id, card);
    idLabel->setObjectName(QStringLiteral("businessQrId"));
    idLabel->setFont(Fonts::head(fontSize::titleLarge, QFont::Bold));
    idLabel->setAlignment(Qt::AlignCenter);
    card->column()->addWidget(idLabel);
    QLabel *hint = card->addMessage(QStringLiteral("Employees can scan this code to log in."));
    hint->setObjectName(QStringLiteral("businessQrHint"));
    hint->setAlignment(Qt::AlignCenter);
    // The "Close" action finishes the dialog.
    card->finishOn(card->addAction(QStringLiteral("Close"), QStringLiteral("closeQrButton")), true);
    card->open(this);
    // The coroutine ends when the dialog closes; nothing after it touches the screen.
    auto shown = card->exec();
    co_await std::move(shown);
}

} // namespace qv::ui
