/*
 * Shows one order's receipt as a paper card, together with a success header, a Print Receipt
 * button and a Done button. The whole body is rebuilt from provider reads whenever the order, its
 * lines or the receipt config change. It is also rebuilt when a resize crosses `kTwoPaneWidth`, or
 * when a pending shop logo finishes loading. `rebuild` swaps the new body into the page layout.
 * `buildBody` picks between a spinner, a message, or the two-pane or one-column arrangement.
 * `buildReceiptCard` reads the providers again and adds each section whose receipt switch is on.
 * Printing runs as a coroutine guarded by `_isPrinting`, which the print button reads each time it
 * is built.
 */
#include "screens/receipts/receipt_preview_screen.h"

#include "core/constants/codes.h"
#include "widgets/style/receipt_style.h"
#include "core/constants/enums.h"
#include "core/receipt/receipt_document.h"
#include "core/utils/money_utils.h"
#include "providers/print_dialog_provider.h"
#include "providers/receipt_provider.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/print_support.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

// The receipt's own inks on its paper, coloured by the style sheet; the
// text around the paper takes the theme's text tones.
const char *const kDark = "ink";
// These names are stored in the `receiptText` property by `inked`, so the style sheet can pick
// each label's colour by ink name.
const char *const kDarkGrey = "inkSoft";
const char *const kGrey = "grey";
const char *const kGreen = "green";
const char *const kOrange = "orange";

// Wraps a label on the paper and gives it the paper's ink.
QLabel *inked(QLabel *label, const char *ink, Qt::Alignment align = Qt::AlignLeft)
{
    // The vertical centre is always added, so callers pass only the horizontal alignment. For
    // example, `AlignRight` becomes `AlignRight | AlignVCenter`.
    label->setWordWrap(true);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setProperty("receiptText", QLatin1String(ink));
    return label;
}

// Makes a fixed band (32 pixels by default) with a 1-pixel rule centred vertically inside it. Both
// frames carry properties so the style sheet can draw them.
QFrame *divider(int band = 32)
{
    auto *frame = new QFrame;
    frame->setFixedHeight(band);
    frame->setProperty("receiptDivider", true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setProperty("receiptRule", true);
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return frame;
}

// A label on the left in grey, a value on the right.
QWidget *infoRow(const QString &objectName, const QString &name, const QString &value, const char *valueTone = kDark,
                 bool bold = false)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space::tiny, 0, space::tiny);
    layout->setSpacing(space::medium);
    // The name takes stretch 0 and the value stretch 1 with right alignment. The value therefore
    // sits flush right however long the name is.
    layout->addWidget(inked(textLabel(name, TextRole::body), kGrey), 0);
    QLabel *v = inked(textLabel(value, TextRole::body), valueTone, Qt::AlignRight);
    if (bold)
        v->setFont(Fonts::sub(fontSize::body, QFont::Bold));
    // The value label's name is the row's name plus "Value", for example `rowTotalValue`, so each
    // value can be found on its own.
    v->setObjectName(objectName + QStringLiteral("Value"));
    layout->addWidget(v, 1);
    return row;
}

// A bold first line, an optional grey second line, the amount on the right.
QWidget *lineRow(const QString &title, const QString &detail, qint64 amount)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("receiptLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, space::tiny, 0, space::tiny);
    layout->setSpacing(space::medium);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    QLabel *name = inked(textLabel(title, TextRole::body), kDark);
    name->setFont(Fonts::sub(fontSize::body, QFont::Bold));
    texts->addWidget(name);
    // An empty detail adds no second line, so rows without detail stay a single line high.
    if (!detail.isEmpty())
        texts->addWidget(inked(textLabel(detail, TextRole::small), kGrey));
    layout->addLayout(texts, 1);
    layout->addWidget(inked(textLabel(MoneyUtils::format(amount), TextRole::body), kDark, Qt::AlignRight), 0);
    return row;
}

QString categoryLabel(const QString &code)
{
    // The stored category code is matched against each enum entry's name. Any code with no match
    // is shown as "Other".
    for (const auto &entry : EnumTraits<LaundryCategory>::entries) {
        if (code == QLatin1String(entry.name))
            return QString::fromLatin1(entry.label);
    }
    return QStringLiteral("Other");
}

QString serviceDetail(const db::OrderService &service)
{
    QString quantity;
    // Per-load services read "1 Load" or, for example with 3, "3 Loads". Per-item services read
    // "Qty: 3". Any other pricing type returns an empty string, which `lineRow` then leaves out.
    if (service.pricingType == codes::pricingType::perLoad)
        quantity = service.quantity == 1 ? QStringLiteral("1 Load") : QString::number(service.quantity) + QStringLiteral(" Loads");
    else if (service.pricingType == codes::pricingType::perItem)
        quantity = QStringLiteral("Qty: ") + QString::number(service.quantity);
    else
        return {};
    // The unit price is appended, for example "3 Loads × " followed by the formatted price.
    return quantity + QStringLiteral(" × ") + MoneyUtils::format(service.price);
}

} // namespace

ReceiptPreviewScreen::ReceiptPreviewScreen(state::ProviderContainer &container, QString orderId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("receiptPreviewScreen"));
    useScreenStyle(this, ScreenStyle::receipts);
    _layout = barredPage(this, QStringLiteral("Receipt Preview"), true).column;

    // Each of the three subscriptions rebuilds the whole body on any change. A change to the
    // order, its lines or the config therefore redraws the card from fresh reads.
    const auto onChange = [this](const auto &) { rebuild(); };
    _subscriptions.push_back(_container.listen(receiptOrderProvider(_orderId), onChange));
    _subscriptions.push_back(_container.listen(receiptLinesProvider(_orderId), onChange));
    _subscriptions.push_back(_container.listen(receiptConfigProvider, onChange));
    // The width is taken before the widget is laid out. `resizeEvent` corrects the mode once the
    // real size arrives.
    _twoPane = width() >= kTwoPaneWidth;
    rebuild();
}

ReceiptPreviewScreen::~ReceiptPreviewScreen() = default;

void ReceiptPreviewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A rebuild happens only when the width crosses 900. For example, going from 880 to 950
    // rebuilds, but going from 950 to 1200 does not.
    const bool twoPane = event->size().width() >= kTwoPaneWidth;
    if (twoPane != _twoPane) {
        _twoPane = twoPane;
        rebuild();
    }
}

void ReceiptPreviewScreen::rebuild()
{
    QWidget *next = buildBody();
    if (_body) {
        // `replaceWidget` keeps the new body in the old body's place in the layout, so it stays
        // under the bar with the same stretch.
        delete _layout->replaceWidget(_body, next); // the old layout item is ours to free
        // The old body is hidden at once and deleted later. Deleting it later avoids destroying
        // widgets whose handlers may still be on the stack, for example a button press that led
        // here.
        _body->hide();
        _body->deleteLater();
    } else {
        _layout->addWidget(next, 1);
    }
    next->show(); // at once, not on the next turn of the event loop
    _body = next;
}

QWidget *ReceiptPreviewScreen::buildBody()
{
    // The pointer is cleared before anything is built. On the spinner or message paths it then
    // stays null, so `setPrinting` never touches a button from a removed body.
    _printButton = nullptr;
    const auto order = _container.read(receiptOrderProvider(_orderId));
    // The spinner shows only on a first load. A reload that still holds the previous order keeps
    // drawing the card from that value.
    if (order.isLoading() && !order.hasValue()) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(new Spinner(holder), 0, Qt::AlignCenter);
        return holder;
    }
    // An error shows its message. A loaded but empty order shows "Order not found." Past this
    // point the order value is known to be present, which `buildReceiptCard` relies on when it
    // dereferences it.
    if (order.hasError() || !order.value()) {
        QLabel *l = order.hasError()
                        ? textLabel(QStringLiteral("Error loading order: ") + order.errorMessage(), TextRole::bodyLarge)
                        : textLabel(QStringLiteral("Order not found."), TextRole::bodyLarge, TextTone::hint);
        l->setObjectName(QStringLiteral("receiptPreviewMessage"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }

    if (_twoPane) {
        auto *panes = new QWidget;
        auto *row = new QHBoxLayout(panes);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // In two panes the card takes three parts of the width and the side column two. For
        // example, at 1000 wide that gives roughly 600 and 400, less the 1-pixel divider.
        row->addWidget(centredPageScroll(buildReceiptCard(), 500, space::huge), 3);
        auto *line = new QFrame;
        line->setFixedWidth(1);
        line->setObjectName(QStringLiteral("receiptPaneDivider"));
        row->addWidget(line);
        auto *side = new QWidget;
        auto *column = new QVBoxLayout(side);
        column->setContentsMargins(space::huge, space::huge, space::huge, space::huge);
        column->setSpacing(0);
        // Stretches above and below centre the header and buttons vertically in the side pane.
        column->addStretch(1);
        column->addWidget(buildSuccessHeader());
        column->addSpacing(space::section);
        column->addWidget(buildPrintButton());
        column->addSpacing(space::medium);
        column->addWidget(buildDoneButton());
        column->addStretch(1);
        row->addWidget(pageScroll(side), 2);
        return panes;
    }

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSuccessHeader());
    layout->addSpacing(space::xlarge);
    layout->addWidget(buildReceiptCard());
    layout->addSpacing(space::huge);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(space::medium);
    // In one column Done takes one share and Print takes two, so Print is twice as wide.
    buttons->addWidget(buildDoneButton(), 1);
    buttons->addWidget(buildPrintButton(), 2);
    layout->addLayout(buttons);
    layout->addSpacing(space::xlarge);
    return centredPageScroll(column, 500, space::regular);
}

QWidget *ReceiptPreviewScreen::buildSuccessHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("receiptSuccessHeader"));
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::regular);
    auto *badge = new QLabel;
    badge->setFixedSize(88, 88);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), QColor::fromRgba(colors::green), iconSize::feature,
                                        devicePixelRatioF()));
    badge->setObjectName(QStringLiteral("receiptSuccessBadge"));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel *title = textLabel(QStringLiteral("Order Saved Successfully!"), TextRole::title);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setObjectName(QStringLiteral("receiptSuccessTitle"));
    layout->addWidget(title);
    return header;
}

QWidget *ReceiptPreviewScreen::buildPrintButton()
{
    // The label and loading state come from `_isPrinting`, so a rebuild during a print still shows
    // "Printing...".
    _printButton = new PrimaryButton(_isPrinting ? QStringLiteral("Printing...") : QStringLiteral("Print Receipt"));
    _printButton->setObjectName(QStringLiteral("printReceiptButton"));
    _printButton->setIconName(QStringLiteral("print"));
    QPointer<ReceiptPreviewScreen> self(this);
    _printButton->setOnPressed([self] {
        // A press while a print is running is ignored, so a second dialog cannot be opened from a
        // rebuilt button.
        if (self && !self->_isPrinting)
            self->_printReceipt();
    });
    _printButton->setLoading(_isPrinting);
    return _printButton;
}

QWidget *ReceiptPreviewScreen::buildDoneButton()
{
    QPointer<ReceiptPreviewScreen> self(this);
    auto *done = new SecondaryButton(QStringLiteral("Done"), QStringLiteral("check"), [self] {
        if (!self)
            return;
        // Done pops the page from the nearest navigator. If none is found, the press does nothing.
        if (auto *navigator = Navigator::of(self))
            navigator->pop();
    });
    done->setObjectName(QStringLiteral("receiptDoneButton"));
    return done;
}

QWidget *ReceiptPreviewScreen::buildReceiptCard()
{
    // This dereference depends on `buildBody` having already checked that the order is loaded and
    // present.
    const db::Order order = *_container.read(receiptOrderProvider(_orderId)).value();
    const auto lines = _container.read(receiptLinesProvider(_orderId));
    const auto config = _container.read(receiptConfigProvider);
    // Every section test goes through `receiptSectionShown` with the config result and the switch
    // key.
    const auto on = [&](const char *key) { return receiptSectionShown(config, QLatin1String(key)); };
    const std::optional<db::ShopSetting> settings =
        config.hasValue() ? config.value() : std::optional<db::ShopSetting>();
    // The customer's name is used only when the lines have loaded and carry a customer. Otherwise
    // the card says "Walk-in Customer".
    const QString customerName = lines.hasValue() && lines.value().customer ? lines.value().customer->name
                                                                           : QStringLiteral("Walk-in Customer");

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("receiptCard"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor::fromRgba(receipt_style::paperShadow));
    card->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    layout->setSpacing(0);

    // The logo needs its switch on, a loaded settings row and a non-empty logo path. It is scaled
    // to fit within 80 by 80 with its aspect ratio kept.
    if (on("showLogo") && settings && settings->logoPath && !settings->logoPath->isEmpty()) {
        const auto logo = _container.read(shopLogoProvider(*settings->logoPath));
        if (logo.hasValue() && logo.value()) {
            auto *image = new QLabel;
            image->setObjectName(QStringLiteral("receiptLogo"));
            const QPixmap pixmap = QPixmap::fromImage(logo.value()->scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            image->setPixmap(pixmap);
            image->setAlignment(Qt::AlignCenter);
            layout->addWidget(image);
            layout->addSpacing(space::small);
        } else if (logo.isLoading()) {
            // Built again once the picture has loaded (or failed).
            QPointer<ReceiptPreviewScreen> self(this);
            // Assigning a new subscription replaces the one from an earlier build. When the logo
            // leaves the loading state, a rebuild is queued for the next turn of the event loop
            // instead of running inside the provider notification.
            _logoSubscription = _container.listen(shopLogoProvider(*settings->logoPath), [self](const auto &value) {
                if (self && !value.isLoading())
                    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
            });
        }
    }
    if (on("showShopName")) {
        // Without a settings row the name falls back to a fixed text. "primary" is passed as the
        // ink here, not one of the named inks above.
        QLabel *name = inked(textLabel(settings ? settings->shopName : QStringLiteral("Quorvane"), TextRole::headline),
                             "primary", Qt::AlignHCenter);
        name->setObjectName(QStringLiteral("receiptShopName"));
        layout->addWidget(name);
        layout->addSpacing(space::tiny);
        layout->addWidget(inked(textLabel(QStringLiteral("Official Receipt"), TextRole::small), kGrey, Qt::AlignHCenter));
    }
    layout->addWidget(divider());
    layout->addWidget(infoRow(QStringLiteral("rowOrder"), QStringLiteral("Order #"), order.orderNumber));
    layout->addWidget(infoRow(QStringLiteral("rowClaim"), QStringLiteral("Claim #"), order.claimNumber));
    layout->addWidget(infoRow(QStringLiteral("rowCustomer"), QStringLiteral("Customer"), customerName));
    if (on("showDate"))
        layout->addWidget(infoRow(QStringLiteral("rowDate"), QStringLiteral("Date"),
                                  QLocale(QLocale::English, QLocale::UnitedStates)
                                      .toString(order.createdAt.toLocalTime(), QStringLiteral("MMM dd, yyyy hh:mm AP"))));
    if (on("showType"))
        layout->addWidget(infoRow(QStringLiteral("rowType"), QStringLiteral("Type"), order.orderType.toUpper()));
    layout->addWidget(divider());

    const auto emptyHint = [&](const QString &text) {
        QLabel *l = inked(textLabel(text, TextRole::small), kGrey);
        l->setObjectName(QStringLiteral("receiptEmptyHint"));
        layout->addWidget(l);
    };
    const auto heading = [&](const QString &text) {
        layout->addWidget(inked(textLabel(text, TextRole::subtitle), kDark));
        layout->addSpacing(space::small);
    };
    if (on("showLaundryItems")) {
        heading(QStringLiteral("Laundry Items"));
        // When the lines have not loaded, the heading still shows but neither rows nor the empty
        // hint are added.
        if (lines.hasValue()) {
            if (lines.value().items.empty())
                emptyHint(QStringLiteral("No items recorded"));
            for (const auto &item : lines.value().items)
                layout->addWidget(lineRow(categoryLabel(item.category),
                                          receipt::formatWeight(item.weight) + QStringLiteral(" kg × ")
                                              + MoneyUtils::format(item.pricePerKg),
                                          item.subtotal));
        }
    }
    if (on("showService")) {
        layout->addSpacing(space::regular);
        heading(QStringLiteral("Services"));
        if (lines.hasValue()) {
            if (lines.value().services.empty())
                emptyHint(QStringLiteral("No services recorded"));
            for (const auto &service : lines.value().services)
                layout->addWidget(lineRow(service.serviceName, serviceDetail(service), service.subtotal));
        }
    }
    if (on("showAddOns")) {
        layout->addSpacing(space::regular);
        heading(QStringLiteral("Add-ons"));
        if (lines.hasValue()) {
            if (lines.value().addOns.empty()) {
                emptyHint(QStringLiteral("No add-ons recorded"));
            } else {
                // Add-ons go in a framed box of name/value rows, each named with " x" and its
                // quantity, for example "Soap x2".
                auto *box = new QFrame;
                box->setObjectName(QStringLiteral("receiptAddOns"));
                auto *boxLayout = new QVBoxLayout(box);
                boxLayout->setContentsMargins(space::medium, space::small, space::medium, space::small);
                boxLayout->setSpacing(0);
                for (const auto &addOn : lines.value().addOns)
                    boxLayout->addWidget(infoRow(QStringLiteral("rowAddOn"),
                                                 addOn.productName + QStringLiteral(" x") + QString::number(addOn.quantity),
                                                 MoneyUtils::format(addOn.totalPrice)));
                layout->addWidget(box);
            }
        }
    }
    layout->addWidget(divider());
    // The total already holds the fee: where the fee shows as its own row,
    // the subtotal leaves it out so the rows add up.
    const bool feeShown = order.deliveryFee > 0;
    // Example: a total of 550 with a fee of 50 shows a subtotal of 500, a fee of 50 and a total of
    // 550. If the fee were larger than the total, the subtotal would be held at 0. With no fee the
    // subtotal equals the total.
    const qint64 subtotal = feeShown ? std::max<qint64>(0, order.totalAmount - order.deliveryFee) : order.totalAmount;
    if (on("showSubtotal"))
        layout->addWidget(infoRow(QStringLiteral("rowSubtotal"), QStringLiteral("Subtotal"), MoneyUtils::format(subtotal)));
    if (feeShown)
        layout->addWidget(infoRow(QStringLiteral("rowDeliveryFee"), QStringLiteral("Delivery Fee"), MoneyUtils::format(order.deliveryFee)));
    if (on("showTotal"))
        layout->addWidget(infoRow(QStringLiteral("rowTotal"), QStringLiteral("Total"), MoneyUtils::format(order.totalAmount), kDark, true));
    // Paid is derived as total minus balance. For example, a total of 550 with a balance of 200
    // shows Paid 350.
    if (on("showPaid"))
        layout->addWidget(infoRow(QStringLiteral("rowPaid"), QStringLiteral("Paid"),
                                  MoneyUtils::format(order.totalAmount - order.balance), kGreen));
    // The balance row needs both its switch and a balance above zero, so a fully paid order has no
    // balance row.
    if (on("showBalance") && order.balance > 0)
        layout->addWidget(infoRow(QStringLiteral("rowBalance"), QStringLiteral("Balance"), MoneyUtils::format(order.balance), kOrange));
    layout->addWidget(divider());
    // Without a settings row the footer falls back to a fixed thank-you text. With a row, the
    // stored footer is used as is.
    QLabel *footer = inked(textLabel(settings ? settings->receiptFooter : QStringLiteral("Thank you for your business!"),
                                     TextRole::small),
                           kGrey, Qt::AlignHCenter);
    footer->setObjectName(QStringLiteral("receiptFooter"));
    layout->addWidget(footer);

    // The stub repeats the claim number and customer name under a "CUSTOMER COPY" title.
    if (on("showClaimStub")) {
        auto *stub = new QWidget;
        stub->setObjectName(QStringLiteral("receiptStub"));
        auto *stubLayout = new QVBoxLayout(stub);
        stubLayout->setContentsMargins(0, space::xlarge, 0, 0);
        stubLayout->setSpacing(0);
        QLabel *copy = inked(textLabel(QStringLiteral("CUSTOMER COPY"), TextRole::body), kDarkGrey, Qt::AlignHCenter);
        QLabel *claim = inked(textLabel(QStringLiteral("Claim #: ") + order.claimNumber, TextRole::body), kDark, Qt::AlignHCenter);
        for (QLabel *line : {copy, claim})
            line->setFont(Fonts::sub(fontSize::body, QFont::Bold));
        QLabel *customer = inked(textLabel(QStringLiteral("Customer: ") + customerName, TextRole::small), kDark, Qt::AlignHCenter);
        customer->setFont(Fonts::sub(fontSize::small, QFont::Bold));
        QLabel *present = inked(textLabel(QStringLiteral("Present this for pickup"), TextRole::small), kGrey, Qt::AlignHCenter);
        present->setFont(Fonts::sub(fontSize::tiny));
        stubLayout->addWidget(copy);
        stubLayout->addSpacing(space::medium);
        stubLayout->addWidget(claim);
        stubLayout->addWidget(customer);
        stubLayout->addSpacing(space::small);
        stubLayout->addWidget(present);
        layout->addWidget(stub);
    }
    return card;
}

void ReceiptPreviewScreen::setPrinting(bool printing)
{
    // The flag is stored even when there is no button, so the next `buildPrintButton` picks it up.
    _isPrinting = printing;
    if (_printButton) {
        _printButton->setText(printing ? QStringLiteral("Printing...") : QStringLiteral("Print Receipt"));
        _printButton->setLoading(printing);
    }
}

QCoro::Task<> ReceiptPreviewScreen::_printReceipt()
{
    QPointer<ReceiptPreviewScreen> self(this);
    // The flag is set before the first suspension, so presses during the print are ignored by the
    // button's check.
    setPrinting(true);
    PrinterService printer = printerServiceFor(_container);
    // The outcome stays empty when `printReceipt` throws. The empty case then falls to the error
    // branch below, together with the exception text.
    std::optional<PrintOutcome> outcome;
    QString failure;
    try {
        auto printing = printer.printReceipt(_orderId, PrintMode::full);
        outcome = co_await std::move(printing);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // If the screen is gone, the task ends here without showing anything or resetting the flag.
    if (!self)
        co_return;
    // `printed` shows success and `cancelled` shows a neutral note. Any other outcome, or an
    // exception, shows the error text with `failure`, which is empty when nothing was thrown.
    if (outcome == PrintOutcome::printed)
        SnackBar::showSuccess(this, QStringLiteral("Receipt sent to printer"), true);
    else if (outcome == PrintOutcome::cancelled)
        SnackBar::showNeutral(this, printOutcomeText(*outcome, {}), true);
    else
        SnackBar::showError(this, QStringLiteral("Printing failed: ") + failure, true);
    setPrinting(false);
}

} // namespace qv::ui
