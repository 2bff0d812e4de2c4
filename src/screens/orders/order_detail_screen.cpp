/*
 * The order detail page reads one order through orderDetailProvider and rebuilds its whole body
 * widget whenever that order or the auth state changes, or when the width crosses kTwoColumnWidth.
 * Rebuild requests are coalesced onto a zero-delay timer, and each rebuild swaps in a fresh body
 * and restores the scroll position. Once an order has loaded, watchOrderLines also subscribes to
 * its items, services, add-ons, payments, customer and the customer's open orders, so changes to
 * any of these rebuild the page too. Actions run as coroutines that copy the order, keep a
 * QPointer to the screen and write through OrderListNotifier. They report their results in snack
 * bars only while the screen still exists, and the rights computed from role, status and balance
 * decide which actions appear.
 */
#include "screens/orders/order_detail_screen.h"

#include "providers/url_launcher_provider.h"
#include "screens/orders/delivery_links.h"

#include "core/constants/enums.h"
#include "core/orders/order_rules.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "providers/order_provider.h"
#include "providers/order_read_providers.h"
#include "providers/payment_provider.h"
#include "providers/settings_provider.h"
#include "screens/orders/order_detail_cards.h"
#include "screens/orders/qr_display_screen.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "screens/orders/record_payment_dialog.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/date_time_pickers.h"
#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Shared by the direct snack bar in cancelWith and by UserMissing, so both paths show the same
// text.
const QString kUserMissing = QStringLiteral("User not found. Please log in again.");

QColor redAccent()
{
    return QColor::fromRgba(colors::redAccent);
}

// Thrown inside _setStatus's try block, so an empty user id takes the same catch path and error
// snack bar as a failed write.
class UserMissing : public std::runtime_error {
public:
    UserMissing()
        : std::runtime_error(kUserMissing.toStdString())
    {
    }
};

// Cancels with the reason while the dialog stays open: a failure is said on
// the page and leaves the dialog with its reason, to be tried again.
QCoro::Task<bool> cancelWith(state::ProviderContainer *container, QPointer<QWidget> screen, QString orderId,
                             QString businessId, QString user, QString why)
{
    // With no user id nothing is written, and the result is false.
    if (user.isEmpty()) {
        if (screen)
            SnackBar::show(screen, kUserMissing, redAccent());
        co_return false;
    }
    // Any exception from the write, including one thrown while awaiting it, is caught and reported
    // with the "Failed to cancel order" prefix.
    try {
        OrderListNotifier *orders = container->notifier(orderListProvider);
        auto write = orders->cancelOrder(orderId, businessId, user, why);
        co_await std::move(write);
    } catch (...) {
        if (screen)
            SnackBar::showError(screen, QStringLiteral("Failed to cancel order: ") + errorText(std::current_exception()));
        co_return false;
    }
    // Gives true only when the write finished and the screen still exists; if the screen was
    // destroyed during the await, the result is false.
    co_return !screen.isNull();
}

TextDialogOptions cancelDialogOf(state::ProviderContainer &container, QPointer<QWidget> screen, QString orderId,
                                 QString businessId, QString user)
{
    DialogLook look;
    look.radius = radius::xlarge;
    look.minimumWidth = 340;
    look.maximumWidth = 440;
    look.standardStyle = false;
    // The container is held by pointer so the commit lambda can copy it; the container must
    // outlive the dialog.
    state::ProviderContainer *held = &container;
    // The reason field starts prefilled, so confirming straight away cancels with that text.
    return {.title = QStringLiteral("Cancel Order?"),
            .message = QStringLiteral("This will mark the order as cancelled. It will remain in the system for audit purposes."),
            .fieldLabel = QStringLiteral("Reason *"),
            .initialText = QStringLiteral("Customer changed mind"),
            .confirmText = QStringLiteral("Confirm Cancel"),
            .cancelText = QStringLiteral("Close"),
            .empty = EmptyText::taken,
            .objectName = QStringLiteral("detailDialog"),
            .look = look,
            .fieldName = QStringLiteral("cancelReasonInput"),
            .cancelName = QStringLiteral("closeDialogButton"),
            .confirmName = QStringLiteral("confirmCancelButton"),
            .spacedActions = false,
            .dress =
                [](const TextDialogParts &parts) {
                    // Runs on the dialog's built parts: it keeps the title on one line, limits the
                    // reason to a single line and sets the button fonts.
                    useScreenStyle(parts.card, ScreenStyle::orderDetail);
                    parts.card->setProperty("dialog", QStringLiteral("cancelOrder"));
                    parts.title->setWordWrap(false);
                    parts.field->setMaxLines(1);
                    parts.cancel->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
                    parts.confirm->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
                },
            .commit = [held, screen, orderId, businessId, user](QString why) {
                return cancelWith(held, screen, orderId, businessId, user, why);
            }};
}

} // namespace

// ---- rules ----

QString orderAnnouncementText(const QString &customerName, const QString &status, qint64 balance,
                              const QString &claimCode)
{
    // The ready status takes priority over the balance. Any balance below 1 (zero or negative)
    // counts as nothing owed. For example, a "ready" order with a balance of 500 still says ready
    // for pickup, while a non-ready order with a balance of 0 says it is being processed.
    QString message;
    if (status == enumName(OrderStatus::ready))
        message = QStringLiteral("your laundry is ready for pickup!");
    else if (balance < 1)
        message = QStringLiteral("your laundry is being processed.");
    else
        message = QStringLiteral("you have a pending balance of ") + MoneyUtils::format(balance) + QLatin1Char('.');
    // The result reads "Hi <name>, <message> (Claim #: <code>). Thank you!".
    return QStringLiteral("Hi ") + customerName + QStringLiteral(", ") + message + QStringLiteral(" (Claim #: ")
        + claimCode + QStringLiteral("). Thank you!");
}

// ---- CircleAction ----

CircleAction::CircleAction(const QString &iconName, const QString &label, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , _iconName(iconName)
    , _color(color)
{
    // The label is stored as the button text and drawn under the circle by paintEvent.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::sub(fontSize::micro, QFont::DemiBold));
}

QSize CircleAction::sizeHint() const
{
    // The width is the larger of 72 and the text width plus 12, so text 50 px wide gives 72 and
    // text 80 px wide gives 92. The height is 56 for the circle area, a 6 px gap and one text
    // line.
    return {qMax(72, fontMetrics().horizontalAdvance(text()) + 12), 56 + 6 + fontMetrics().height()};
}

void CircleAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 52 px circle, centred horizontally and 2 px from the top, filled with the colour at 10%
    // opacity and bordered at 20%.
    const qreal d = 52;
    const QRectF circle((width() - d) / 2, 2, d, d);
    QColor fill = _color;
    fill.setAlphaF(0.1f);
    QColor border = _color;
    border.setAlphaF(0.2f);
    p.setPen(QPen(border, 1));
    // Under the mouse, the fill is drawn 5% darker as hover feedback.
    p.setBrush(underMouse() ? fill.darker(105) : fill);
    p.drawEllipse(circle);
    const QPixmap glyph = materialIconPixmap(_iconName, _color, iconSize::medium, devicePixelRatioF());
    // The glyph's top-left corner sits 11 px up and left of the circle's centre.
    p.drawPixmap(QPointF(circle.center().x() - 11, circle.center().y() - 11), glyph);
    p.setPen(_color);
    p.setFont(font());
    // The label goes in a full-width strip 6 px below the circle, one text line tall.
    p.drawText(QRectF(0, circle.bottom() + 6, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop, text());
}

// ---- OrderDetailScreen ----

OrderDetailScreen::OrderDetailScreen(state::ProviderContainer &container, QString orderId, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("orderDetailScreen"));
    useScreenStyle(this, ScreenStyle::orderDetail);
    setAutoFillBackground(true);
    // barredPage supplies the app bar and the column that each rebuild puts its body into.
    const BarredPage barred = barredPage(this, QStringLiteral("Order Details"), true);
    _layout = barred.column;
    _appBar = barred.bar;
    // The app bar lambdas hold a QPointer, so a tap that arrives after the screen is gone does
    // nothing.
    QPointer<OrderDetailScreen> self(this);
    _printAction = _appBar->addAction(QStringLiteral("print"), QStringLiteral("Print Receipt"), [self] {
        if (!self)
            return;
        if (Navigator *navigator = Navigator::of(self))
            navigator->push(new ReceiptPreviewScreen(self->_container, self->_orderId, navigator));
    });
    _printAction->setObjectName(QStringLiteral("printReceiptAction"));
    _qrAction = _appBar->addAction(QStringLiteral("qr_code"), QStringLiteral("Show QR"), [self] {
        if (!self)
            return;
        if (Navigator *navigator = Navigator::of(self))
            navigator->push(new QrDisplayScreen(self->_container, self->_orderId, navigator));
    });
    _qrAction->setObjectName(QStringLiteral("showQrAction"));
    // Print and QR stay hidden until an order has loaded; rebuild shows or hides them on every
    // pass.
    _printAction->hide();
    _qrAction->hide();

    // Changes to the order or the auth state queue a rebuild rather than running one at once.
    const auto changed = [this](const auto &) { scheduleRebuild(); };
    _subscriptions.push_back(_container.listen(orderDetailProvider(_orderId), changed));
    _subscriptions.push_back(_container.listen(authProvider, changed));
    // The notifiers work on this page's behalf: they stay while it is open.
    _subscriptions.push_back(_container.listen(orderListProvider, [](const auto &) {}));
    _subscriptions.push_back(_container.listen(paymentNotifierProvider, [](const auto &) {}));
    // Warm for the payment dialog, which takes the shop's e-wallet images as they are.
    _subscriptions.push_back(_container.listen(shopSettingsProvider, [](const auto &) {}));
    // The first build runs synchronously, so the page shows a spinner, an error or the content
    // straight away.
    rebuild();
}

OrderDetailScreen::~OrderDetailScreen() = default;

void OrderDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the threshold in either direction rebuilds; resizes that keep the same layout
    // do nothing. _twoColumn is refreshed in rebuild.
    if ((width() > kTwoColumnWidth) != _twoColumn)
        scheduleRebuild();
}

void OrderDetailScreen::scheduleRebuild()
{
    // Several changes within one event-loop turn produce one rebuild. The flag is cleared before
    // rebuild runs, so a change raised during rebuild queues another. The timer is bound to this,
    // so it does not fire after the screen is destroyed.
    if (_rebuildQueued)
        return;
    _rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildQueued = false;
        rebuild();
    });
}

QString OrderDetailScreen::userId() const
{
    // Prefers the signed-in user's id and falls back to localUserId. The result may be empty, and
    // every caller checks for that.
    const AuthState auth = _container.read(authProvider);
    if (auth.currentUser && !auth.currentUser->id.isEmpty())
        return auth.currentUser->id;
    return auth.localUserId;
}

void OrderDetailScreen::watchOrderLines(const db::Order &order)
{
    // The subscriptions depend only on the customer id, so they are recreated only on the first
    // call or when the order's customer changes. clear() drops the old listens before the new ones
    // are added.
    if (_linesWatched && _linesCustomerId == order.customerId)
        return;
    _lineSubscriptions.clear();
    _linesWatched = true;
    _linesCustomerId = order.customerId;
    const auto changed = [this](const auto &) { scheduleRebuild(); };
    _lineSubscriptions.push_back(_container.listen(orderItemsProvider(_orderId), changed));
    _lineSubscriptions.push_back(_container.listen(orderServicesProvider(_orderId), changed));
    _lineSubscriptions.push_back(_container.listen(orderAddOnsProvider(_orderId), changed));
    _lineSubscriptions.push_back(_container.listen(orderPaymentsProvider(_orderId), changed));
    _lineSubscriptions.push_back(_container.listen(customerByIdProvider(order.customerId), changed));
    _lineSubscriptions.push_back(_container.listen(customerOpenOrdersProvider(order.customerId), changed));
}

void OrderDetailScreen::rebuild()
{
    // Stored here so resizeEvent can tell whether a new width crosses the threshold.
    _twoColumn = width() > kTwoColumnWidth;
    const auto value = _container.read(orderDetailProvider(_orderId));
    // The scroll offset is read before the old body is replaced, so the new body can return to the
    // same place.
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;

    QWidget *body = nullptr;
    QScrollArea *scroll = nullptr;
    // _order is cleared so the actions and app bar see no order unless this pass finds one.
    _order.reset();
    // There are four outcomes. An error with no value shows the error. No value yet shows a
    // spinner. A loaded but empty optional shows "Order not found". Otherwise the detail is built.
    // An error that still carries an earlier value keeps showing that value.
    if (value.hasError() && !value.hasValue()) {
        auto *label = new QLabel(QStringLiteral("Error: ") + value.errorMessage());
        label->setObjectName(QStringLiteral("detailMessage"));
        setTextTone(label, TextTone::danger);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        body = label;
    } else if (!value.hasValue()) {
        body = new QWidget;
        auto *center = new QVBoxLayout(body);
        auto *spinner = new Spinner(body);
        spinner->setObjectName(QStringLiteral("detailSpinner"));
        spinner->setColor(QColor::fromRgba(colors::primary));
        center->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (!value.value()) {
        auto *label = textLabel(QStringLiteral("Order not found"), TextRole::body, TextTone::hint);
        label->setObjectName(QStringLiteral("detailMessage"));
        label->setFont(Fonts::sub(fontSize::subtitle));
        label->setAlignment(Qt::AlignCenter);
        body = label;
    } else {
        // watchOrderLines runs before buildDetail, so the card data read there also triggers
        // rebuilds when it changes.
        _order = *value.value();
        watchOrderLines(*_order);
        scroll = pageScroll(buildDetail(*_order));
        scroll->setObjectName(QStringLiteral("orderDetailScroll"));
        body = scroll;
    }
    _printAction->setVisible(bool(_order));
    _qrAction->setVisible(bool(_order));

    // The old body is taken out of the layout and hidden at once, but deleteLater defers its
    // destruction until control returns to the event loop.
    if (_body) {
        _layout->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    _body = body;
    _scroll = scroll;
    _layout->addWidget(_body, 1);
    // Shown now rather than on the next turn of the event loop, so the page
    // never stands empty between two builds.
    _body->show();
    // The restore waits one event-loop turn because the new scroll bar gets its range only after
    // layout, and setValue clamps to that range.
    if (_scroll && scrolled > 0) {
        QPointer<QScrollArea> target(_scroll);
        QTimer::singleShot(0, this, [target, scrolled] {
            if (target)
                target->verticalScrollBar()->setValue(scrolled);
        });
    }
}

QWidget *OrderDetailScreen::buildDetail(const db::Order &order)
{
    const AuthState auth = _container.read(authProvider);
    // The rights decide which of the final banner, the complete, update, notify, payment and
    // cancel controls, and the manager-only release date appear.
    const orders::OrderRights rights = orders::orderRights(auth.role, order.status, order.balance);
    QPointer<OrderDetailScreen> self(this);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderDetailBody"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    column->setSpacing(0);

    // Final orders get the banner on top and, at the end of the build, a 0.9 opacity over the
    // whole body.
    if (rights.isFinal) {
        column->addWidget(buildCompletedBanner(order));
        column->addSpacing(space::regular);
    }
    column->addWidget(buildCustomerCard(_container.read(customerByIdProvider(order.customerId)), rights.isFinal));
    column->addSpacing(space::regular);
    column->addWidget(buildLinearTimeline(order));
    column->addSpacing(space::regular);

    if (rights.showComplete) {
        auto *complete = new QPushButton(QStringLiteral("Complete Order"));
        complete->setObjectName(QStringLiteral("completeOrderButton"));
        complete->setIcon(materialIcon(QStringLiteral("check_circle"), QColor::fromRgba(colors::white), iconSize::medium));
        complete->setIconSize(QSize(iconSize::medium, iconSize::medium));
        complete->setFont(Fonts::sub(fontSize::subtitle, QFont::Bold));
        complete->setCursor(Qt::PointingHandCursor);
        connect(complete, &QPushButton::clicked, this, [self] {
            if (self)
                self->_completeOrder();
        });
        column->addWidget(complete);
        column->addSpacing(space::regular);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(space::small);
    int actionCount = 0;
    // Each action takes a member-function pointer called through the QPointer. Each action is
    // preceded by a stretch, and one more stretch follows the last, so two actions lay out as
    // stretch, A, stretch, B, stretch.
    const auto addAction = [&](const char *name, const QString &icon, const QString &label, const QColor &color,
                               auto run) {
        auto *action = new CircleAction(icon, label, color);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAbstractButton::clicked, this, [self, run] {
            if (self)
                (self->*run)();
        });
        actions->addStretch(1);
        actions->addWidget(action);
        ++actionCount;
    };
    const QColor primary = QColor::fromRgba(colors::primary);
    if (rights.showUpdate)
        addAction("updateAction", QStringLiteral("arrow_upward"), QStringLiteral("Update"), primary,
                  &OrderDetailScreen::_updateStatus);
    if (rights.showNotify)
        addAction("notifyAction", QStringLiteral("message"), QStringLiteral("Notify"), primary,
                  &OrderDetailScreen::_notifyCustomer);
    if (rights.showPayment)
        addAction("paymentAction", QStringLiteral("payments"), QStringLiteral("Payment"),
                  QColor::fromRgba(colors::green), &OrderDetailScreen::_showRecordPaymentDialog);
    // When no action qualifies, the layout was never given a parent, so it is deleted here.
    if (actionCount > 0) {
        actions->addStretch(1);
        column->addLayout(actions);
        column->addSpacing(space::regular);
    } else {
        delete actions;
    }

    const bool final = rights.isFinal;
    QWidget *header = buildOrderHeaderCard(order, final, rights.manager, [self] {
        if (self)
            self->_selectReleaseDate();
    });
    QWidget *items = buildLaundryItemsCard(_container.read(orderItemsProvider(_orderId)), final);
    QWidget *services = buildServicesCard(_container.read(orderServicesProvider(_orderId)), final);
    QWidget *addOns = buildAddOnsCard(_container.read(orderAddOnsProvider(_orderId)), final);
    // Null cards (blocks with nothing to show) are skipped, and spacing goes only between cards,
    // never before the first one in a column.
    const auto stack = [](QVBoxLayout *into, QWidget *widget, bool first) {
        if (!widget)
            return;
        if (!first && into->count() > 0)
            into->addSpacing(space::regular);
        into->addWidget(widget);
    };
    // In two columns, items and services go on the left and the header and add-ons on the right;
    // in one column the header comes first, then items, services and add-ons.
    if (_twoColumn) {
        auto *columns = new QHBoxLayout;
        columns->setSpacing(space::regular);
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        stack(left, items, true);
        stack(left, services, false);
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        stack(right, header, true);
        stack(right, addOns, false);
        right->addStretch(1);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        column->addLayout(columns);
    } else {
        auto *single = new QVBoxLayout;
        single->setSpacing(0);
        stack(single, header, true);
        stack(single, items, false);
        stack(single, services, false);
        stack(single, addOns, false);
        column->addLayout(single);
    }

    // Payment history and the customer's other open orders span the full width beneath the card
    // columns, each only when its builder returns a widget.
    if (QWidget *payments = buildPaymentHistoryCard(_container.read(orderPaymentsProvider(_orderId))))
        column->addWidget(payments);
    if (QWidget *others = buildCustomerOtherOrders(_container.read(customerOpenOrdersProvider(order.customerId)),
                                                   _orderId, [self](const QString &id) {
                                                       if (self)
                                                           self->openOther(id);
                                                   }))
        column->addWidget(others);

    if (rights.showCancel) {
        column->addSpacing(space::regular);
        auto *cancel = new QPushButton(QStringLiteral("Cancel Order"));
        cancel->setObjectName(QStringLiteral("cancelOrderButton"));
        cancel->setIcon(materialIcon(QStringLiteral("cancel"), redAccent(), iconSize::compact));
        cancel->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [self] {
            if (self)
                self->_showCancelDialog();
        });
        column->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    if (final) {
        auto *fade = new QGraphicsOpacityEffect(content);
        fade->setOpacity(0.9);
        content->setGraphicsEffect(fade);
    }
    return content;
}

void OrderDetailScreen::openOther(const QString &orderId)
{
    // replace swaps in a new screen for the other order, so going back does not return to this
    // one.
    if (Navigator *navigator = Navigator::of(this))
        navigator->replace(new OrderDetailScreen(_container, orderId, navigator));
}

QCoro::Task<> OrderDetailScreen::_updateStatus()
{
    if (!_order)
        co_return;
    // When nextOrderStatus gives no next status, nothing is written and no message is shown.
    const std::optional<QString> next = orders::nextOrderStatus(_order->status);
    if (!next)
        co_return;
    auto change = _setStatus(*next, QStringLiteral("Failed to update status: "),
                             QStringLiteral("Status updated to ") + orderStatusLabel(QStringView(*next)));
    co_await std::move(change);
}

QCoro::Task<> OrderDetailScreen::_completeOrder()
{
    // Returns _setStatus's task directly rather than being a coroutine itself.
    return _setStatus(enumName(OrderStatus::completed), QStringLiteral("Failed to complete order: "),
                      QStringLiteral("Order marked as completed"));
}

QCoro::Task<> OrderDetailScreen::_setStatus(QString status, QString failure, QString success)
{
    if (!_order)
        co_return;
    // The order and the container are copied before the first await, so nothing after it reaches
    // this except through self.
    const db::Order order = *_order;
    QPointer<OrderDetailScreen> self(this);
    state::ProviderContainer &container = _container;
    try {
        const QString user = userId();
        // An empty user id is thrown so it is reported like a failed write, with the failure
        // prefix.
        if (user.isEmpty())
            throw UserMissing();
        const QString businessId = container.read(authProvider).businessId;
        OrderListNotifier *orders = container.notifier(orderListProvider);
        auto write = orders->updateStatus(order.id, status, businessId, user);
        co_await std::move(write);
    } catch (...) {
        if (self)
            SnackBar::showError(self, failure + errorText(std::current_exception()));
        co_return;
    }
    // The success message shows only when the write finished without an exception and the screen
    // still exists.
    if (self)
        SnackBar::showSuccess(self, success);
}

QCoro::Task<> OrderDetailScreen::_notifyCustomer()
{
    if (!_order)
        co_return;
    const db::Order order = *_order;
    QPointer<OrderDetailScreen> self(this);
    state::ProviderContainer &container = _container;
    std::optional<db::Customer> customer;
    try {
        // Awaits the customer lookup rather than reading its current state. A failed lookup is
        // treated as no customer, which leads to the phone warning.
        auto lookup = container.future(customerByIdProvider(order.customerId));
        customer = co_await std::move(lookup);
    } catch (...) {
        customer.reset();
    }
    if (!self)
        co_return;
    // A missing customer, a missing phone and an empty phone all end in the same warning.
    const QString phone = customer ? customer->phone.value_or(QString()) : QString();
    if (phone.isEmpty()) {
        SnackBar::showWarning(self, QStringLiteral("No phone number available for this customer."));
        co_return;
    }
    // launchUrl fills whyNot on failure, but the snack bar shows a fixed message.
    const QUrl link = smsLink(phone, orderAnnouncementText(customer->name, order.status, order.balance, order.claimNumber));
    QString whyNot;
    if (!launchUrl(container, link, &whyNot))
        SnackBar::show(self, QStringLiteral("Could not open messaging app."), redAccent());
}

QCoro::Task<> OrderDetailScreen::_showCancelDialog()
{
    if (!_order)
        co_return;
    const db::Order order = *_order;
    const QString businessId = _container.read(authProvider).businessId;
    const QString user = userId();
    QPointer<OrderDetailScreen> self(this);
    state::ProviderContainer &container = _container;

    // The cancel itself is written from inside the dialog by its commit callback; here, the "Order
    // cancelled" snack bar appears only when the dialog yields a reason.
    auto asking = textDialog(this, cancelDialogOf(container, self.data(), order.id, businessId, user));
    const std::optional<QString> why = co_await std::move(asking);
    if (why && self)
        SnackBar::show(self, QStringLiteral("Order cancelled"), QColor::fromRgba(colors::redAccent));
}

QCoro::Task<> OrderDetailScreen::_selectReleaseDate()
{
    if (!_order)
        co_return;
    const db::Order order = *_order;
    QPointer<OrderDetailScreen> self(this);
    state::ProviderContainer &container = _container;
    const QDateTime now = Clock::now();
    // The pickers start from the existing release date, or from now when there is none, both in
    // local time.
    const QDateTime start = order.releaseDate ? order.releaseDate->toLocalTime() : now.toLocalTime();
    // Selectable days run from 2020-01-01 up to one day after now.
    auto dayPick = pickDate(this, QDate(2020, 1, 1), now.addSecs(24 * 3600).toLocalTime().date(), start.date());
    const std::optional<QDate> day = co_await std::move(dayPick);
    if (!day || !self)
        co_return;
    // The time is asked for only after a day is chosen; cancelling either picker, or losing the
    // screen, ends without a write.
    auto timePick = pickTime(self, start.time());
    const std::optional<QTime> time = co_await std::move(timePick);
    if (!time || !self)
        co_return;
    // Seconds are dropped, so a pick of 14:35 becomes 14:35:00 local time.
    const QDateTime picked(*day, QTime(time->hour(), time->minute(), 0), Qt::LocalTime);
    const QString user = self->userId();
    // With no user id the picked date is silently discarded.
    if (user.isEmpty())
        co_return;
    const QString businessId = container.read(authProvider).businessId;
    try {
        OrderListNotifier *orders = container.notifier(orderListProvider);
        auto write = orders->updateReleaseDate(order.id, picked, businessId, user);
        co_await std::move(write);
    } catch (...) {
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to update release date: ")
                                          + errorText(std::current_exception()));
    }
}

QCoro::Task<> OrderDetailScreen::_showRecordPaymentDialog()
{
    if (!_order)
        co_return;
    // The dialog gets a copy of the order as currently loaded, and the coroutine finishes when the
    // dialog does.
    auto dialog = showRecordPaymentDialog(this, _container, *_order);
    co_await std::move(dialog);
}

} // namespace qv::ui
