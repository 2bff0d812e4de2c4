// The payment stage of the new-order screen, its e-wallet QR dialog and the save.
#include "screens/orders/new_order_screen.h"

#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/order_provider.h"
#include "providers/receipt_provider.h"
#include "providers/settings_provider.h"
#include "screens/orders/new_order_widgets.h"
#include "screens/orders/record_payment_dialog.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/modal_overlay.h"
#include "widgets/motion.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/number_text.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// A frame that runs a callback when clicked. The payment card uses it as the discount section's
// toggle header.
class HeaderRow : public QFrame {
public:
    explicit HeaderRow(std::function<void()> onClick, QWidget *parent = nullptr)
        : QFrame(parent)
        , _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The callback runs only when the left button is released inside the frame. Pressing and
        // dragging out before release does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// A failed save keeps this long on screen: the clerk must read why.
constexpr auto kSaveFailureShown = std::chrono::milliseconds(5000);

// Creates one quick-amount button. The "quickAmount" property carries its tone ("green", "red" or
// "plain") for the style sheet.
QPushButton *quickButton(const QString &text, const QString &objectName, const char *tone, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setProperty("quickAmount", tone);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Fonts::sub(fontSize::body, QFont::DemiBold));
    return b;
}

} // namespace

// The payment stage is a column inside a centred scroll area, holding the payment details card and
// "Complete Order". The scroll area, not the column, is what the caller places.
QWidget *NewOrderScreen::_buildPaymentScreen()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("newOrderPaymentStage"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::regular);
    QScrollArea *scroll = centredPageScroll(column, 600, 16, _stages);
    layout->addWidget(_buildPaymentDetailsCard(column));
    _completeButton = new PrimaryButton(QStringLiteral("Complete Order"), column);
    _completeButton->setObjectName(QStringLiteral("completeOrderButton"));
    _completeButton->setIconName(QStringLiteral("check_circle"));
    // While a save is running, presses are ignored by _saveAndComplete's _isSaving check.
    _completeButton->setOnPressed([this] { _saveAndComplete(); });
    layout->addWidget(_completeButton);
    return scroll;
}

// Builds the total due, the collapsible discount and adjustment fields, the payment method choice
// with its QR button, the amount received with quick amounts, and the change and balance box.
// Their handlers call _refreshFigures or _refreshPayment to keep the figures shown up to date.
QWidget *NewOrderScreen::_buildPaymentDetailsCard(QWidget *parent)
{
    auto *card = new FormCard(QStringLiteral("Payment Details"), QStringLiteral("payments"), parent);
    card->setObjectName(QStringLiteral("paymentDetailsCard"));
    auto *body = card->body();

    auto *dueRow = new QHBoxLayout;
    auto *dueLabel = new QLabel(QStringLiteral("Total Due"), card);
    dueLabel->setFont(Fonts::head(fontSize::title, QFont::Bold));
    _totalDue = new QLabel(card);
    _totalDue->setObjectName(QStringLiteral("totalDueValue"));
    _totalDue->setProperty("newOrderText", QStringLiteral("primary"));
    _totalDue->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    dueRow->addWidget(dueLabel, 1);
    dueRow->addWidget(_totalDue);
    body->addLayout(dueRow);

    // Discount & Adjustments, closed at start.
    _discountSection = new QFrame(card);
    _discountSection->setObjectName(QStringLiteral("discountSection"));
    auto *section = new QVBoxLayout(_discountSection);
    section->setContentsMargins(space::medium, space::tiny, space::small, space::small);
    // Toggling only flips the flag. _refreshPayment shows or hides the body, restyles the section
    // and swaps the arrow.
    auto *header = new HeaderRow([this] {
        _discountExpanded = !_discountExpanded;
        _refreshPayment();
    });
    header->setObjectName(QStringLiteral("discountHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, space::tiny, 0, space::tiny);
    auto *headerText = new QLabel(QStringLiteral("Discount & Adjustments"), header);
    headerText->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    _discountArrow = new QToolButton(header);
    // Clicks on the arrow pass through to the header, so they toggle the section as well.
    _discountArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(headerText, 1);
    headerRow->addWidget(_discountArrow);
    section->addWidget(header);
    _discountBody = new QWidget(_discountSection);
    auto *discountLayout = new QVBoxLayout(_discountBody);
    discountLayout->setContentsMargins(0, 0, 0, 0);
    discountLayout->setSpacing(space::compact);
    auto *discountRow = new QHBoxLayout;
    _discountCtrl = new AppInput(QStringLiteral("Discount"), _discountBody);
    _discountCtrl->setObjectName(QStringLiteral("discountField"));
    _discountCtrl->setKeyboardType(InputKind::decimal);
    keepNumberText(_discountCtrl->lineEdit());
    // The discount starts at 0, and the adjustment field below does too.
    _discountCtrl->setText(QStringLiteral("0"));
    _discountTypeCtrl = new QComboBox(_discountBody);
    _discountTypeCtrl->setObjectName(QStringLiteral("discountTypeField"));
    _discountTypeCtrl->setToolTip(QStringLiteral("Type"));
    // The item data is the discount-type code, which the index handler copies into _discountType.
    _discountTypeCtrl->addItem(QStringLiteral("Fixed ₱"), QString(codes::discountType::fixed));
    _discountTypeCtrl->addItem(QStringLiteral("Percent %"), QString(codes::discountType::percent));
    // The type stays beside the field's box when the field's error opens
    // under it: it is centred in a column as tall as the box alone.
    auto *typeColumn = new QWidget(_discountBody);
    typeColumn->setFixedHeight(_discountCtrl->sizeHint().height());
    auto *typeLayout = new QVBoxLayout(typeColumn);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(_discountTypeCtrl, 0, Qt::AlignVCenter);
    discountRow->addWidget(_discountCtrl, 2);
    discountRow->addWidget(typeColumn, 1, Qt::AlignTop);
    discountLayout->addLayout(discountRow);
    _adjustmentCtrl = new AppInput(QStringLiteral("Manual Adjustment (+/-)"), _discountBody);
    _adjustmentCtrl->setObjectName(QStringLiteral("adjustmentField"));
    _adjustmentCtrl->setText(QStringLiteral("0"));
    keepNumberText(_adjustmentCtrl->lineEdit());
    discountLayout->addWidget(_adjustmentCtrl);
    section->addWidget(_discountBody);
    body->addWidget(_discountSection);
    // A minus sign is refused under the field as it is typed, and never counted;
    // the adjustment keeps its sign.
    _discountCtrl->setValidator(orders::unsignedAmountRefusal);
    connect(_discountCtrl, &AppInput::textChanged, this, [this] {
        _discountCtrl->validate();
        _refreshFigures();
    });
    connect(_adjustmentCtrl, &AppInput::textChanged, this, [this] { _refreshFigures(); });
    // The chosen type is stored before the figures are recomputed.
    connect(_discountTypeCtrl, &QComboBox::currentIndexChanged, this, [this](int) {
        _discountType = _discountTypeCtrl->currentData().toString();
        _refreshFigures();
    });

    body->addWidget(textLabel(QStringLiteral("Payment Method"), TextRole::label, card));
    // The choice starts on the current _paymentMethod, and its values are the PaymentMethod enum
    // names.
    _methodCtrl = new SegmentedChoice({{enumName(PaymentMethod::cash), QStringLiteral("Cash")},
                                       {enumName(PaymentMethod::gcash), QStringLiteral("GCash")},
                                       {enumName(PaymentMethod::maya), QStringLiteral("Maya")}},
                                      _paymentMethod, card);
    _methodCtrl->setObjectName(QStringLiteral("paymentMethodChoice"));
    body->addWidget(_methodCtrl);
    auto *wallet = new SecondaryButton(QStringLiteral("View GCash QR"), QStringLiteral("qr_code"), [this] {
        // Any method other than Maya opens the GCash QR. The button is only visible for non-cash
        // methods.
        _showQrDialog(_paymentMethod == enumName(PaymentMethod::maya) ? QStringLiteral("Maya") : QStringLiteral("GCash"));
    }, card);
    wallet->setObjectName(QStringLiteral("viewWalletQrButton"));
    _walletButton = wallet;
    body->addWidget(wallet);
    // The method is stored first, because _refreshPayment reads _paymentMethod for the QR button's
    // visibility and text.
    connect(_methodCtrl, &SegmentedChoice::valueChanged, this, [this](const QString &v) {
        _paymentMethod = v;
        _refreshPayment();
    });

    body->addWidget(textLabel(QStringLiteral("Amount Received"), TextRole::label, card));
    auto *amountRow = new QFrame(card);
    amountRow->setObjectName(QStringLiteral("amountReceivedBox"));
    auto *amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(space::mediumLarge, 0, space::small, 0);
    auto *peso = new QLabel(QStringLiteral("₱ "), amountRow);
    peso->setFont(Fonts::head(fontSize::headline, QFont::Bold));
    _amountReceivedCtrl = new QLineEdit(amountRow);
    _amountReceivedCtrl->setObjectName(QStringLiteral("amountReceivedField"));
    _amountReceivedCtrl->setPlaceholderText(QStringLiteral("0.00"));
    _amountReceivedCtrl->setFont(Fonts::head(fontSize::headline, QFont::Bold));
    _amountReceivedCtrl->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    keepNumberText(_amountReceivedCtrl);
    amountLayout->addWidget(peso);
    amountLayout->addWidget(_amountReceivedCtrl, 1);
    body->addWidget(amountRow);
    // The quick amounts write the peso sign themselves; the prefix then steps aside.
    connect(_amountReceivedCtrl, &QLineEdit::textChanged, this, [this, peso](const QString &text) {
        peso->setVisible(!text.startsWith(QStringLiteral("₱")));
        // Every edit, typed or written by a quick button, recomputes the figures.
        _refreshFigures();
    });

    auto *quick = new QWidget(card);
    quick->setObjectName(QStringLiteral("quickAmounts"));
    auto *quickFlow = new FlowLayout(quick, space::small);
    quickFlow->setPreferredWidth(300);
    auto *exact = quickButton(QStringLiteral("Exact"), QStringLiteral("exactButton"), "green", quick);
    connect(exact, &QPushButton::clicked, this,
            [this] { _amountReceivedCtrl->setText(MoneyUtils::format(figures().total)); });
    quickFlow->addWidget(exact);
    auto *clear = quickButton(QStringLiteral("Clear"), QStringLiteral("clearAmountButton"), "red", quick);
    connect(clear, &QPushButton::clicked, this, [this] { _amountReceivedCtrl->clear(); });
    quickFlow->addWidget(clear);
    // Each of these buttons adds its peso amount to what has been received so far.
    for (const qint64 pesos : {1, 10, 20, 50, 100, 500, 1000}) {
        auto *b = quickButton(QStringLiteral("₱") + QString::number(pesos),
                              QStringLiteral("quickAmount_") + QString::number(pesos), "plain", quick);
        connect(b, &QPushButton::clicked, this, [this, pesos] { _addPesos(pesos); });
        quickFlow->addWidget(b);
    }
    body->addWidget(quick);

    _changeBox = new QFrame(card);
    _changeBox->setObjectName(QStringLiteral("changeBox"));
    auto *changeLayout = new QVBoxLayout(_changeBox);
    changeLayout->setContentsMargins(space::mediumLarge, space::compact, space::mediumLarge, space::compact);
    auto *changeRow = new QHBoxLayout;
    auto *changeLabel = new QLabel(QStringLiteral("Change"), _changeBox);
    changeLabel->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
    _changeValue = new QLabel(_changeBox);
    _changeValue->setObjectName(QStringLiteral("changeValue"));
    _changeValue->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
    changeRow->addWidget(changeLabel, 1);
    changeRow->addWidget(_changeValue);
    changeLayout->addLayout(changeRow);
    _balanceRow = new QWidget(_changeBox);
    auto *balanceRow = new QHBoxLayout(_balanceRow);
    balanceRow->setContentsMargins(0, 0, 0, 0);
    // Cut short rather than widen the card past a narrow window beside a large balance.
    auto *balanceLabel = new ElidedLabel(QStringLiteral("Remaining Balance"), _balanceRow);
    balanceLabel->setProperty("newOrderText", QStringLiteral("warning"));
    balanceLabel->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
    _balanceValue = new QLabel(_balanceRow);
    _balanceValue->setObjectName(QStringLiteral("balanceValue"));
    _balanceValue->setProperty("newOrderText", QStringLiteral("warning"));
    _balanceValue->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
    balanceRow->addWidget(balanceLabel, 1);
    balanceRow->addWidget(_balanceValue);
    changeLayout->addWidget(_balanceRow);
    // Both keep their room while hidden, so "Complete Order" under them
    // stays where it was when an amount (or "Exact") fills the field.
    for (QWidget *kept : {static_cast<QWidget *>(_changeBox), _balanceRow}) {
        QSizePolicy room = kept->sizePolicy();
        room.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(room);
    }
    body->addWidget(_changeBox);
    return card;
}

void NewOrderScreen::_addPesos(qint64 pesos)
{
    _amountReceivedCtrl->setText(MoneyUtils::format(figures().paid + pesos * 100));
}

// Applies the current figures and UI state to the payment card.
void NewOrderScreen::_refreshPayment()
{
    // This is a no-op until _buildPaymentDetailsCard has created the widgets.
    if (!_totalDue)
        return;
    const orders::OrderFigures f = figures();
    _totalDue->setText(MoneyUtils::format(f.total));
    _discountBody->setVisible(_discountExpanded);
    // The "open" property lets the style sheet restyle the open section. Unpolishing and polishing
    // makes Qt re-read the property selector.
    _discountSection->setProperty("open", _discountExpanded);
    _discountSection->style()->unpolish(_discountSection);
    _discountSection->style()->polish(_discountSection);
    _discountArrow->setIcon(materialIcon(_discountExpanded ? QStringLiteral("keyboard_arrow_up")
                                                           : QStringLiteral("keyboard_arrow_down"),
                                         QColor::fromRgba(colors::orange), 24));
    // The QR button shows for GCash and Maya only, labelled after the chosen wallet.
    const bool wallet = _paymentMethod != enumName(PaymentMethod::cash);
    _walletButton->setVisible(wallet);
    if (wallet)
        static_cast<QPushButton *>(_walletButton)
            ->setText(_paymentMethod == enumName(PaymentMethod::maya) ? QStringLiteral("View Maya QR")
                                                                    : QStringLiteral("View GCash QR"));
    // The change box appears only once something is paid, and the balance row only while money is
    // still owed. Both keep their space while hidden.
    _changeBox->setVisible(f.paid > 0);
    _changeValue->setText(MoneyUtils::format(f.change));
    _balanceRow->setVisible(f.balance > 0);
    _balanceValue->setText(MoneyUtils::format(f.balance));
}

// --- e-wallet QR -----------------------------------------------------------

QCoro::Task<> NewOrderScreen::_showQrDialog(QString wallet)
{
    QPointer<NewOrderScreen> self(this);
    std::optional<db::ShopSetting> settings;
    const auto held = _container.read(shopSettingsProvider);
    // Settings that are not loaded yet leave the path and number empty, which shows the "not
    // configured" panel.
    if (held.hasValue())
        settings = held.value();
    const bool maya = wallet == QLatin1String("Maya");
    QString path;
    QString number;
    if (settings) {
        path = (maya ? settings->mayaQrPath : settings->gcashQrPath).value_or(QString()).trimmed();
        number = (maya ? settings->mayaNumber : settings->gcashNumber).value_or(QString()).trimmed();
    }

    DialogLook look;
    look.margins = {space::large, space::large, space::large, space::regular};
    look.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("walletQrDialog"), look);
    useScreenStyle(card, ScreenStyle::newOrder);
    card->setFixedWidth(300);
    QVBoxLayout *layout = card->column();
    auto *title = new QLabel(wallet + QStringLiteral(" QR Code"), card);
    title->setObjectName(QStringLiteral("walletQrTitle"));
    title->setFont(Fonts::head(fontSize::titleLarge, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *square = new QFrame(card);
    square->setObjectName(QStringLiteral("walletQrSquare"));
    square->setFixedSize(250, 250);
    auto *squareLayout = new QStackedWidget(square);
    squareLayout->setGeometry(0, 0, 250, 250);
    // Builds a centred panel with a grey icon over word-wrapped message lines.
    auto panel = [](const QString &icon, const QStringList &lines) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setAlignment(Qt::AlignCenter);
        auto *i = new QLabel(w);
        i->setPixmap(materialIconPixmap(icon, QColor::fromRgba(colors::grey), iconSize::badge));
        i->setAlignment(Qt::AlignCenter);
        l->addWidget(i);
        for (const QString &line : lines) {
            auto *t = new QLabel(line, w);
            t->setObjectName(QStringLiteral("walletQrMessage"));
            t->setProperty("walletQrText", true);
            t->setWordWrap(true);
            t->setAlignment(Qt::AlignCenter);
            l->addWidget(t);
        }
        return w;
    };
    auto notConfigured = [&] {
        return panel(QStringLiteral("image_not_supported"),
                     {QStringLiteral("QR not configured"), QStringLiteral("Please upload it in the Shop Profile screen.")});
    };
    QLabel *image = nullptr;
    // With no path there is nothing to load, so the panel is fixed. Otherwise the spinner page is
    // added first, which makes it current, and the image page waits behind it.
    if (path.isEmpty()) {
        squareLayout->addWidget(notConfigured());
    } else {
        auto *waiting = new QWidget;
        auto *wl = new QVBoxLayout(waiting);
        wl->addWidget(new Spinner(waiting), 0, Qt::AlignCenter);
        squareLayout->addWidget(waiting);
        image = new QLabel;
        image->setObjectName(QStringLiteral("walletQrImage"));
        image->setAlignment(Qt::AlignCenter);
        // Owned by the square from the start; shown once the picture is in.
        squareLayout->addWidget(image);
    }
    layout->addWidget(square, 0, Qt::AlignHCenter);
    // The wallet number is shown only when set.
    if (!number.isEmpty()) {
        auto *n = new QLabel(number, card);
        n->setObjectName(QStringLiteral("walletNumber"));
        n->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
        n->setAlignment(Qt::AlignCenter);
        layout->addWidget(n);
    }
    auto *scanText = new QLabel(QStringLiteral("Scan this QR to pay"), card);
    scanText->setProperty("newOrderText", QStringLiteral("hint"));
    scanText->setAlignment(Qt::AlignCenter);
    layout->addWidget(scanText);
    auto *close = new QPushButton(QStringLiteral("Close"), card);
    close->setObjectName(QStringLiteral("walletQrClose"));
    layout->addWidget(close);
    card->dismissOn(close);
    ModalOverlay *overlay = card->open(this);

    // Held until the coroutine ends after the dialog closes, so the image keeps listening only
    // while the dialog is open.
    state::Subscription imageSubscription;
    if (image) {
        // This guard lets the listener do nothing once the dialog's widgets are destroyed.
        QPointer<QStackedWidget> stack(squareLayout);
        // Paths starting with "http" or "blob:" count as web sources. A missing local file is
        // never checked for them.
        const bool web = path.startsWith(QLatin1String("http")) || path.startsWith(QLatin1String("blob:"));
        imageSubscription = _container.listen(
            shopLogoProvider(path),
            [stack, image, web, path, notConfigured](const state::AsyncValue<std::optional<QImage>> &value) mutable {
                // While the image is loading, the spinner stays.
                if (!stack || value.isLoading())
                    return;
                QWidget *page = nullptr;
                if (value.hasValue() && value.value()) {
                    // The image is scaled to cover the 250×250 square, then its centre is cut out.
                    // For example, 500×400 scales to about 312×250, and the crop starts 31 pixels
                    // in from the left.
                    const QImage scaled = value.value()->scaled(250, 250, Qt::KeepAspectRatioByExpanding,
                                                                Qt::SmoothTransformation);
                    image->setPixmap(QPixmap::fromImage(scaled.copy((scaled.width() - 250) / 2,
                                                                    (scaled.height() - 250) / 2, 250, 250)));
                    page = image;
                } else if (web || QFileInfo::exists(path)) {
                    // A file that is there but holds no picture failed to load; only a missing one is unset.
                    page = nullptr;
                } else {
                    // A local path whose file does not exist counts as not configured.
                    page = notConfigured();
                }
                if (!page) {
                    auto *w = new QWidget;
                    auto *l = new QVBoxLayout(w);
                    l->setAlignment(Qt::AlignCenter);
                    auto *i = new QLabel(w);
                    i->setPixmap(materialIconPixmap(QStringLiteral("broken_image"), QColor::fromRgba(colors::grey), iconSize::badge));
                    i->setAlignment(Qt::AlignCenter);
                    auto *t = new QLabel(QStringLiteral("Image failed to load"), w);
                    t->setObjectName(QStringLiteral("walletQrMessage"));
                    t->setProperty("walletQrText", true);
                    t->setAlignment(Qt::AlignCenter);
                    l->addWidget(i);
                    l->addWidget(t);
                    page = w;
                }
                // The image page is already in the stack, and every other page is added on first
                // use.
                if (page != image)
                    stack->addWidget(page);
                stack->setCurrentWidget(page);
            },
            true);
    }
    auto shown = overlay->exec();
    popIn(card, motion::dialogInMs, QStringLiteral("walletQrPopIn"));
    co_await shown;
}

// --- save ------------------------------------------------------------------

QCoro::Task<> NewOrderScreen::_saveAndComplete()
{
    // Ignores a second press while a save is running.
    if (_isSaving)
        co_return;
    // Amounts are read by keeping their digits, so "-50" would be saved as
    // ₱50 paid (or a ₱50 fee or discount); refused as the payment dialog refuses it.
    const auto negative = [](const auto *field) { return field && amountTextIsNegative(field->text()); };
    const bool delivery = _orderType == codes::orderType::delivery;
    // The delivery fee is only checked on delivery orders.
    if (negative(_amountReceivedCtrl) || negative(_discountCtrl) || (delivery && negative(_deliveryFeeCtrl))) {
        // The discount's own refusal shows under it, its section open.
        if (negative(_discountCtrl) && !_discountExpanded) {
            _discountExpanded = true;
            _refreshPayment();
        }
        // The discount's refusal is shown under its field even when a different field is the
        // negative one.
        _discountCtrl->validate();
        _showError(negativeAmountMessage());
        co_return;
    }
    // A refusal from _branchRefusal stops the save before anything is sent.
    if (const auto refusal = _branchRefusal()) {
        _showError(*refusal);
        co_return;
    }
    // From here on, the saving state is cleared again after the save unless the screen is gone by
    // then.
    _setSaving(true);
    QPointer<NewOrderScreen> self(this);

    const AuthState auth = _container.read(authProvider);
    const orders::OrderInputs in = inputs();
    // The saved figures are priced from the same inputs as the lines, at the moment of saving.
    const orders::OrderFigures f = orders::priceOrder(in);
    orders::OrderLines lines = orders::buildOrderLines(in);

    CreateOrderArgs args;
    args.addOns = lines.addOns;
    // The address is sent only for delivery orders, both as the address and as the delivery
    // address.
    args.address = delivery ? _addressCtrl->text().trimmed() : QString();
    args.businessId = auth.businessId;
    args.customerName = _customerNameCtrl->text().trimmed();
    if (delivery)
        args.deliveryAddress = _addressCtrl->text().trimmed();
    args.deliveryFee = f.deliveryFee;
    // This uses the signed-in user's id, or the local user id when there is no current user.
    args.employeeId = auth.currentUser ? auth.currentUser->id : auth.localUserId;
    args.estimatedCompletionDate = _estimatedCompletion;
    args.items = lines.items;
    args.orderType = _orderType;
    args.paidAmount = f.paid;
    args.paymentMethod = _paymentMethod;
    args.phone = _phoneCtrl->text().trimmed();
    args.priority = _priority;
    args.services = lines.services;
    args.specialInstructions = _notesCtrl ? _notesCtrl->text().trimmed() : QString();
    args.totalAmount = f.total;
    args.customerId = _pickedCustomerId;

    // Held by the save itself, so a page closed mid-save lets the save finish.
    state::ProviderContainer &container = _container;
    const state::Subscription keepWriter = container.listen(orderListProvider, [](const auto &) {}, false);
    auto notifier = container.notifier(orderListProvider);
    QString orderId;
    QString failure;
    bool failed = false;
    // Any exception from the save becomes the failure text shown below.
    try {
        auto save = notifier->createOrder(args);
        orderId = co_await save;
    } catch (...) {
        failed = true;
        failure = errorText(std::current_exception());
    }
    // If the screen was destroyed during the save, nothing more is shown. The save itself has
    // already run.
    if (!self)
        co_return;
    self->_setSaving(false);
    if (failed) {
        SnackBarOptions options;
        options.floating = true;
        SnackBar *bar = SnackBar::show(self, QStringLiteral("Failed to save order: ") + failure,
                                       QColor::fromRgba(colors::redAccent), options);
        // The bar can be null. When it is shown, it stays up for kSaveFailureShown.
        if (bar)
            bar->setDuration(kSaveFailureShown);
        co_return;
    }
    // On success, the new-order screen is replaced by the receipt preview for the new order id.
    if (Navigator *nav = Navigator::of(self))
        nav->replace(new ReceiptPreviewScreen(container, orderId, nav));
}

} // namespace qv::ui
