/*
 * Builds the centred sheet that shows one customer's QR card and lets the user print it, share it
 * as an image or close it. CustomerQrCode paints whatever payload it is given, and the dialog
 * passes only the customer's name, so the symbol carries that name and nothing else. The card
 * frame holds the code, the name and an optional phone line, and cardImage grabs exactly that
 * frame for sharing. Printing and sharing are coroutines that keep a QPointer to the dialog,
 * because the sheet can be dismissed while they wait; _printing rejects a second print until the
 * first has ended.
 */
#include "screens/customers/customer_qr_dialog.h"

#include "core/utils/error_text.h"
#include "core/utils/qr_codes.h"
#include "providers/print_dialog_provider.h"
#include "screens/common/share_file.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/print_support.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qv::ui {

namespace {

constexpr int kCardPadding = 24;

// The Ignored horizontal policy and zero minimum width let the three action buttons split the row
// evenly by their stretch of 1 each, even when a label does not fit, instead of pushing the dialog
// wider than its minimum.
QPushButton *actionButton(const QString &text, const QString &icon, const QString &name, const QColor &iconColor,
                          QWidget *parent)
{
    auto *button = new QPushButton(materialIcon(icon, iconColor, iconSize::compact), text, parent);
    button->setObjectName(name);
    button->setIconSize(QSize(iconSize::compact, iconSize::compact));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(TextRole::bodyStrong));
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return button;
}

} // namespace

CustomerQrCode::CustomerQrCode(QString payload, int size, QWidget *parent)
    : QWidget(parent)
    , _payload(std::move(payload))
{
    setObjectName(QStringLiteral("customerQrCode"));
    setFixedSize(size, size);
}

// The payload is encoded again on every paint. When encoding gives no code, only the white fill is
// drawn, so the widget shows as a blank white square.
void CustomerQrCode::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White is filled first so the dark modules always sit on white, whatever the theme's window
    // colour.
    p.fillRect(rect(), Qt::white);
    const std::optional<QrCode> code = QrCode::encode(_payload);
    if (code)
        paintQr(p, QRectF(rect()), *code, QColor::fromRgba(colors::customerQr));
}

CustomerQrDialog::CustomerQrDialog(state::ProviderContainer &container, db::Customer customer, QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _customer(std::move(customer))
{
    setObjectName(QStringLiteral("customerQrDialog"));
    useScreenStyle(this, ScreenStyle::customers);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    // Narrow enough that the 250 px code and its card fit a window of 360.
    column->setContentsMargins(6, space::small, 6, space::regular);
    column->setSpacing(space::medium);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(space::small, 0, 0, 0);
    auto *title = textLabel(QStringLiteral("Customer QR Code"), TextRole::title, this);
    title->setObjectName(QStringLiteral("customerQrTitle"));
    titleRow->addWidget(title, 1);
    auto *closeIcon = new QToolButton(this);
    closeIcon->setObjectName(QStringLiteral("qrCloseIcon"));
    closeIcon->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), iconSize::regular));
    closeIcon->setIconSize(QSize(iconSize::regular, iconSize::regular));
    closeIcon->setToolTip(QStringLiteral("Close"));
    closeIcon->setAccessibleName(QStringLiteral("Close"));
    closeIcon->setCursor(Qt::PointingHandCursor);
    connect(closeIcon, &QToolButton::clicked, this, [this] { close(); });
    titleRow->addWidget(closeIcon);
    column->addLayout(titleRow);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("qrDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("customerQrCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    auto *cardColumn = new QVBoxLayout(_card);
    cardColumn->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardColumn->setSpacing(0);
    // The code's payload is the stored name as it stands, so any change to the name changes the
    // symbol.
    cardColumn->addWidget(new CustomerQrCode(_customer.name, kQrSize, _card), 0, Qt::AlignHCenter);
    cardColumn->addSpacing(space::regular);
    auto *name = new QLabel(_customer.name, _card);
    name->setObjectName(QStringLiteral("customerQrName"));
    name->setFont(Fonts::head(fontSize::titleLarge));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    // Fixing the width to the code's size makes a long name wrap beneath the code rather than
    // widening the card.
    name->setFixedWidth(kQrSize);
    cardColumn->addWidget(name, 0, Qt::AlignHCenter);
    // An absent phone and an empty one both leave the phone line out of the card.
    const QString phone = _customer.phone.value_or(QString());
    if (!phone.isEmpty()) {
        auto *phoneLabel = new QLabel(phone, _card);
        phoneLabel->setObjectName(QStringLiteral("customerQrPhone"));
        phoneLabel->setFont(textFont(TextRole::body));
        phoneLabel->setAlignment(Qt::AlignCenter);
        phoneLabel->setWordWrap(true);
        phoneLabel->setFixedWidth(kQrSize);
        cardColumn->addWidget(phoneLabel, 0, Qt::AlignHCenter);
    }
    column->addWidget(_card, 0, Qt::AlignHCenter);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(space::small);
    _print = new PrimaryButton(QStringLiteral("Print"), this);
    _print->setObjectName(QStringLiteral("qrPrint"));
    // _print is held as a QPushButton, so the cast is needed to reach the PrimaryButton icon,
    // press and loading calls.
    static_cast<PrimaryButton *>(_print)->setIconName(QStringLiteral("print"));
    static_cast<PrimaryButton *>(_print)->setOnPressed([this] { printQrCode(); });
    _print->setMinimumWidth(0);
    _print->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QColor primary = palette().color(QPalette::Highlight);
    auto *share = actionButton(QStringLiteral("Share"), QStringLiteral("share"), QStringLiteral("qrShare"), primary, this);
    connect(share, &QPushButton::clicked, this, [this] { shareQrCode(); });
    auto *closeButton = actionButton(QStringLiteral("Close"), QStringLiteral("close"), QStringLiteral("qrClose"), primary,
                                     this);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    actions->addWidget(_print, 1);
    actions->addWidget(share, 1);
    actions->addWidget(closeButton, 1);
    column->addLayout(actions);
    // The code, the card padding on both sides and the 6 px side margins: 250 + 2 × 24 + 12 = 310
    // px.
    setMinimumWidth(kQrSize + 2 * kCardPadding + 12);
}

QCoro::Task<> CustomerQrDialog::open(QWidget *context, state::ProviderContainer &container, db::Customer customer)
{
    // The dialog is created without a parent and handed to showSheet; this task finishes when the
    // shown sheet's awaitable does.
    auto shown = showSheet(context, new CustomerQrDialog(container, std::move(customer)), ModalOverlay::Placement::center);
    co_await std::move(shown);
}

void CustomerQrDialog::close()
{
    dismissSheet(this);
}

QImage CustomerQrDialog::cardImage() const
{
    return _card->grab().toImage();
}

void CustomerQrDialog::setPrinting(bool printing)
{
    _printing = printing;
    static_cast<PrimaryButton *>(_print)->setLoading(printing);
}

QCoro::Task<> CustomerQrDialog::printQrCode()
{
    // A press while a job is running returns at once, so two print jobs never overlap.
    if (_printing)
        co_return;
    // After the await the dialog may already be dismissed; every later use of the dialog goes
    // through self and is skipped when it is gone.
    QPointer<CustomerQrDialog> self(this);
    setPrinting(true);
    try {
        PrinterService printer = printerServiceFor(_container);
        auto printing = printer.printCustomerQr(_customer);
        const PrintOutcome outcome = co_await std::move(printing);
        if (self) {
            // Only a printed outcome gets the success style; every other outcome is reported with
            // the neutral style and the text printOutcomeText gives it.
            const QString text = printOutcomeText(outcome, QStringLiteral("QR Code sent to printer"));
            if (outcome == PrintOutcome::printed)
                SnackBar::showSuccess(self, text, true);
            else
                SnackBar::showNeutral(self, text, true);
        }
    } catch (...) {
        // The reason is read from the exception before checking self, since it does not depend on
        // the dialog.
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Printing failed: ") + reason, true);
    }
    // Runs after both the normal and the failed path, so the button leaves its loading state
    // either way unless the dialog is gone.
    if (self)
        self->setPrinting(false);
}

QCoro::Task<> CustomerQrDialog::shareQrCode()
{
    QPointer<CustomerQrDialog> self(this);
    try {
        // The grab is taken from the card at its current on-screen size.
        const QImage image = cardImage();
        if (image.isNull()) {
            // No await has happened yet here, so the dialog that started the share is still the
            // one shown.
            SnackBar::showError(this, QStringLiteral("Failed to generate QR image."));
            co_return;
        }
        const std::shared_ptr<FileShare> share = requireFileShare(_container);
        // The file name is fixed, so each share writes over the previous image in the share
        // folder.
        const QString file = QDir(share->folder()).filePath(QStringLiteral("customer_qr.png"));
        // A failed save is turned into an exception so it reaches the same "Error sharing" message
        // as any other failure.
        if (!image.save(file, "PNG"))
            throw std::runtime_error("The image could not be written.");
        auto sharing = shareFile(this, _container, share, file, QString::fromUtf8(kShareText));
        co_await std::move(sharing);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Error sharing: ") + reason);
    }
}

} // namespace qv::ui
