#include "screens/orders/qr_display_screen.h"

#include "core/utils/qr_codes.h"
#include "providers/order_read_providers.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/text_roles.h"
#include "widgets/spinner.h"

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
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(r, 16, 16);
    }
};

// A centred line in the hint colour that can be selected and copied.
QLabel *hintLabel(const QString &text, const QString &objectName)
{
    QLabel *label = textLabel(text, TextRole::body, TextTone::hint);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ClaimQrCode::ClaimQrCode(QString payload, QWidget *parent)
    : QWidget(parent)
    , _payload(std::move(payload))
{
    setObjectName(QStringLiteral("claimQrCode"));
    setFixedSize(QrDisplayScreen::kQrSize, QrDisplayScreen::kQrSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ClaimQrCode::paintEvent(QPaintEvent *)
{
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
            if (_isLoading && !value.isLoading())
                loaded(value);
        },
        true);
}

void QrDisplayScreen::loaded(const state::AsyncValue<std::optional<db::Order>> &value)
{
    _isLoading = false;
    QWidget *page = nullptr;
    if (value.hasError()) {
        page = new EmptyState(QStringLiteral("Could not read the order: ") + value.errorMessage(),
                              QStringLiteral("error_outline"));
    } else if (!value.value()) {
        page = new EmptyState(QStringLiteral("Order not found"), QStringLiteral("inbox"));
    } else {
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
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addStretch(1);

    column->addWidget(hintLabel(QStringLiteral("Show this code to staff for quick pickup"), QStringLiteral("claimQrHint")));

    auto *card = new OutlinedCard;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->addWidget(new ClaimQrCode(order.claimNumber, card), 0, Qt::AlignCenter);
    column->addWidget(card, 0, Qt::AlignCenter);

    auto *number = new QLabel(QStringLiteral("Order #") + order.orderNumber);
    number->setObjectName(QStringLiteral("claimQrOrderNumber"));
    number->setFont(Fonts::head(24, QFont::Bold));
    number->setAlignment(Qt::AlignCenter);
    number->setWordWrap(true);
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(number);

    column->addWidget(hintLabel(QStringLiteral("Claim Code: ") + order.claimNumber, QStringLiteral("claimQrClaimCode")));
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

} // namespace qv::ui
