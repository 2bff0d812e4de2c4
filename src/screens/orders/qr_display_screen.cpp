/*
 * Shows an order's claim code as a QR symbol. The screen starts on a spinner page and listens to
 * the order's detail provider. On the first value that is no longer loading, it adds an error
 * page, a not-found page or the code page, switches to it, and then closes the subscription. The
 * code page puts a ClaimQrCode inside an OutlinedCard, between a hint line and the order number
 * and claim code. ClaimQrCode encodes its payload on every paint and draws nothing when encoding
 * fails.
 */
#include "screens/orders/qr_display_screen.h"

#include "core/utils/qr_codes.h"
#include "providers/order_read_providers.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/text_roles.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The card around the code: card colour, a 2-pixel border in the primary
// colour and corners of 16, all from the palette so both themes follow.
class OutlinedCard : public QFrame {
public:
    explicit OutlinedCard(QWidget *parent = nullptr)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("claimQrCard"));
        // The background is translucent, so the corners outside the rounded rectangle show the
        // page behind rather than a square fill.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The rectangle is inset by one pixel because the 2-pixel pen is centred on the path;
        // drawing on rect() itself would clip half the border at the widget's edges.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(r, radius::card, radius::card);
    }
};

} // namespace

ClaimQrCode::ClaimQrCode(QString payload, QWidget *parent)
    : QWidget(parent)
    , _payload(std::move(payload))
{
    setObjectName(QStringLiteral("claimQrCode"));
    // The widget is a fixed square of kQrSize (200). With kQrMargin of 10 on each side, the symbol
    // is drawn into a 180 by 180 target.
    setFixedSize(QrDisplayScreen::kQrSize, QrDisplayScreen::kQrSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ClaimQrCode::paintEvent(QPaintEvent *)
{
    // An empty optional from the encoder leaves the widget wholly unpainted and transparent, with
    // no white square either.
    const std::optional<QrCode> code = QrCode::encode(_payload);
    if (!code)
        return;
    QPainter p(this);
    const qreal margin = QrDisplayScreen::kQrMargin;
    const QRectF target(margin, margin, width() - 2 * margin, height() - 2 * margin);
    // Dark on white in both themes: many phone and counter scanners cannot
    // read light modules on a dark ground.
    p.fillRect(rect(), Qt::white);
    paintQr(p, target, *code, Qt::black);
}

QrDisplayScreen::QrDisplayScreen(state::ProviderContainer &container, QString orderId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("qrDisplayScreen"));
    const BarredPage barred = barredPage(this, QStringLiteral("Claim QR Code"), true);
    auto *layout = barred.column;
    _appBar = barred.bar;

    // The stack starts with only the spinner page. loaded() adds the result page as a second child
    // and switches to it.
    _body = new QStackedWidget(this);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->setAlignment(Qt::AlignCenter);
    auto *spinner = new Spinner(spinnerPage);
    spinner->setColor(palette().color(QPalette::Highlight));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);
    layout->addWidget(_body, 1);

    // Read once: the first settled value is kept and the holder let go.
    _subscription = _container.listen(
        orderDetailProvider(_orderId),
        [this](const state::AsyncValue<std::optional<db::Order>> &value) {
            // Once the first settled value has been handled, _isLoading is false, so any value
            // that arrives before the queued close runs is ignored.
            if (_isLoading && !value.isLoading())
                loaded(value);
        },
        true);
}

void QrDisplayScreen::loaded(const state::AsyncValue<std::optional<db::Order>> &value)
{
    // This is cleared first, so the listener ignores any later value delivered before the
    // subscription closes.
    _isLoading = false;
    QWidget *page = nullptr;
    if (value.hasError()) {
        page = new EmptyState(QStringLiteral("Could not read the order: ") + value.errorMessage(),
                              QStringLiteral("error_outline"));
    } else if (!value.value()) {
        page = new EmptyState(QStringLiteral("Order not found"), QStringLiteral("inbox"));
    } else {
        // The order is kept so order() can report what is shown.
        _order = value.value();
        page = buildCode(*_order);
    }
    _body->addWidget(page);
    _body->setCurrentWidget(page);
    // Closing from inside the call is safe: the call runs on a copy.
    QMetaObject::invokeMethod(this, [this] { _subscription.close(); }, Qt::QueuedConnection);
}

QWidget *QrDisplayScreen::buildCode(const db::Order &order)
{
    // The column has stretches above and below and sits in a scroll area. The content is centred
    // vertically when it fits and scrolls when the window is shorter.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
    column->setSpacing(space::large);
    column->addStretch(1);

    // The hint, the number and the claim code can be selected and copied.
    auto *hint = textLabel(QStringLiteral("Show this code to staff for quick pickup"), TextRole::body, TextTone::hint);
    hint->setObjectName(QStringLiteral("claimQrHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(hint);

    auto *card = new OutlinedCard;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    // The QR payload is the claim number alone, not the order id or the order number.
    cardLayout->addWidget(new ClaimQrCode(order.claimNumber, card), 0, Qt::AlignCenter);
    column->addWidget(card, 0, Qt::AlignCenter);

    auto *number = textLabel(QStringLiteral("Order #") + order.orderNumber, TextRole::headline);
    number->setObjectName(QStringLiteral("claimQrOrderNumber"));
    number->setAlignment(Qt::AlignCenter);
    number->setWordWrap(true);
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(number);

    auto *code = textLabel(QStringLiteral("Claim Code: ") + order.claimNumber, TextRole::body, TextTone::hint);
    code->setObjectName(QStringLiteral("claimQrClaimCode"));
    code->setAlignment(Qt::AlignCenter);
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(code);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

} // namespace qv::ui
