/*
 * Builds the delivery board. It listens to the auth state and to deliveryOrdersProvider, and every
 * change runs render. render stores the orders and lets AsyncBody show an error, an empty state,
 * or three lazily built card lists in a stacked widget that the tab bar switches between. It then
 * follows the customers of those orders, so each card's name label fills in once the customers are
 * read. Button actions run as coroutines that hold a QPointer to the screen and stop touching it
 * if it was deleted while they waited. A status write invalidates the orders provider, which
 * triggers a fresh render.
 */
#include "screens/orders/delivery_screen.h"

#include "core/constants/enums.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "providers/order_provider.h"
#include "providers/order_read_providers.h"
#include "providers/url_launcher_provider.h"
#include "screens/orders/delivery_links.h"
#include "widgets/async_body.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/lazy_list.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace qv::ui {

namespace {

// These indices match both the order of the addTab calls and the order of the pages added in
// buildPages. shownOrderIds and updateTabIcons rely on this correspondence.
enum Tab { allTab = 0, outTab = 1, readyTab = 2 };

// The status names are computed once and compared as strings against each order's status field.
const QString outForDelivery = enumName(OrderStatus::outForDelivery);
const QString delivered = enumName(OrderStatus::delivered);
const QString ready = enumName(OrderStatus::ready);

// The order's status as a small rounded chip in the status colour.
class StatusChip : public QWidget {
public:
    // The text and colour are fixed when the chip is built. A changed status shows only because a
    // re-render builds a new card.
    StatusChip(const QString &status, QWidget *parent)
        : QWidget(parent)
        , _label(orderStatusLabel(status))
        , _color(orderStatusColor(status))
    {
        setObjectName(QStringLiteral("statusChip"));
        setAccessibleName(_label);
        setFont(Fonts::sub(fontSize::small, QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString label() const { return _label; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The width is the label's width plus compact padding on each side. The height is one text
        // line plus tiny padding above and below.
        return {metrics.horizontalAdvance(_label) + 2 * space::compact, metrics.height() + 2 * space::tiny};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel antialiased border inside the widget, so it is
        // not clipped at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = _color;
        // The fill uses the status colour at 10% opacity, the border at 30%, and the text at full
        // strength.
        fill.setAlphaF(0.1f);
        QColor edge = _color;
        edge.setAlphaF(0.3f);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, radius::button, radius::button);
        p.setPen(_color);
        p.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    QString _label;
    QColor _color;
};

// The tab's icon; the ready tab's carries a dot while an order is ready.
QIcon tabIcon(const QString &name, const QColor &color, bool dot)
{
    const int size = iconSize::compact;
    QPixmap pixmap = materialIconPixmap(name, color, size);
    if (dot) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colors::red));
        // The dot is an 8-pixel red circle in the top-right corner. With a 24-pixel icon, for
        // example, it would span x 16 to 24 and y 0 to 8.
        p.drawEllipse(QRectF(size - 8, 0, 8, 8));
    }
    return QIcon(pixmap);
}

} // namespace

DeliveryScreen::DeliveryScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("deliveryScreen"));
    useScreenStyle(this, ScreenStyle::delivery);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Delivery Board"), asPage);

    // The tabs sit centred on a strip in the app bar's colour.
    _tabStrip = new QWidget(this);
    _tabStrip->setObjectName(QStringLiteral("deliveryTabStrip"));
    _tabStrip->setAttribute(Qt::WA_StyledBackground);
    auto *strip = new QHBoxLayout(_tabStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabBar(_tabStrip);
    _tabs->setObjectName(QStringLiteral("deliveryTabs"));
    _tabs->setExpanding(false);
    _tabs->setDrawBase(false);
    _tabs->setUsesScrollButtons(false);
    _tabs->setElideMode(Qt::ElideRight);
    _tabs->addTab(QStringLiteral("All"));
    _tabs->addTab(QStringLiteral("Out for Delivery"));
    _tabs->addTab(QStringLiteral("Ready for Pickup"));
    strip->addWidget(_tabs, 0, Qt::AlignHCenter);
    // The strip stays hidden until render shows either the empty state or the content.
    _tabStrip->hide();
    layout->addWidget(_tabStrip);

    _body = new AsyncBody(this);
    _body->setObjectName(QStringLiteral("deliveryBody"));
    layout->addWidget(_body, 1);

    // Switching tabs only changes which prebuilt page is shown; it triggers no new read.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (QStackedWidget *pages = currentPages())
            pages->setCurrentIndex(index);
    });

    // An auth change re-renders the board, so the status buttons' enabled state follows the
    // signed-in role.
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) { render(); }));
    // Read anew each time the board opens.
    _container.invalidate(deliveryOrdersProvider);
    _subscriptions.push_back(_container.listen(deliveryOrdersProvider, [this](const auto &) { render(); }, true));
}

DeliveryScreen::~DeliveryScreen()
{
    // Both kinds of listener are stopped first, so no callback can run render or showCustomerNames
    // while the members are being destroyed.
    _customerSubscription.close();
    _subscriptions.clear();
}

QTabBar *DeliveryScreen::tabBar() const
{
    // isVisibleTo(this) gives the same answer even while the screen itself is hidden.
    return _tabStrip->isVisibleTo(this) ? _tabs : nullptr;
}

QString DeliveryScreen::nextStatus(const QString &status)
{
    // Every status other than out-for-delivery moves to out-for-delivery. For example, ready
    // becomes out-for-delivery, and out-for-delivery becomes delivered.
    return status == outForDelivery ? delivered : outForDelivery;
}

bool DeliveryScreen::mayChangeStatus(const QString &role)
{
    // A role string that does not parse gives false. Every parsed role except cashier gives true.
    const std::optional<UserRole> known = tryParseEnum<UserRole>(role);
    return known && *known != UserRole::cashier;
}

// Pages of an earlier render linger until deleted: only the shown one counts.
QStackedWidget *DeliveryScreen::currentPages() const
{
    // The object name tells the board's pages apart from the error or empty view that AsyncBody
    // may be showing.
    auto *pages = qobject_cast<QStackedWidget *>(_body->currentWidget());
    return pages && pages->objectName() == QLatin1String("deliveryPages") ? pages : nullptr;
}

QStringList DeliveryScreen::shownOrderIds(int tab) const
{
    QStringList ids;
    QStackedWidget *pages = currentPages();
    // There are no pages while the list is loading, after an error, or when it is empty, so the
    // result is an empty list. A tab outside the three pages is also refused.
    if (!pages || tab < 0 || tab >= pages->count())
        return ids;
    // The orders are filtered in read order, the same way buildPages splits them. The all tab
    // includes orders that are neither out nor ready.
    for (const db::Order &order : _orders) {
        if (tab == allTab || (tab == outTab && order.status == outForDelivery) || (tab == readyTab && order.status == ready))
            ids << order.id;
    }
    return ids;
}

void DeliveryScreen::render()
{
    const auto value = _container.read(deliveryOrdersProvider);
    // The old cards are being replaced, so their label records go too. Only labels built from now
    // on are tracked.
    _nameLabels.clear();
    _orders.clear();
    // On an error, or while still loading, _orders stays empty, and _hasReady and the tab icons
    // keep their earlier values.
    if (!value.hasError() && value.hasValue()) {
        _orders = value.value();
        _hasReady = std::any_of(_orders.begin(), _orders.end(), [](const db::Order &o) { return o.status == ready; });
        updateTabIcons();
    }
    // AsyncBody chooses the view from the value. buildPages is called only when there are orders
    // to show.
    const AsyncBody::Shown shown =
        _body->show(value, AsyncBody::Parts<std::vector<db::Order>>{
                               .error = [this](const QString &message) { return buildError(message); },
                               .empty = [this] { return buildEmpty(); },
                               .content = [this](const std::vector<db::Order> &orders) { return buildPages(orders); },
                           });
    // tabBar reports the bar only in these two cases.
    _tabStrip->setVisible(shown == AsyncBody::Shown::empty || shown == AsyncBody::Shown::content);
    // Customers are followed whenever the value carries orders, even if it also carries an error.
    if (value.hasValue())
        followCustomers(value.value());
    // Cards built before the customers arrived get any names that are known now.
    showCustomerNames();
}

// The customers of the orders on the board; a name not read yet shows as
// loading, and the names keep to each read.
void DeliveryScreen::followCustomers(const std::vector<db::Order> &orders)
{
    // If the customer ids are unchanged and the listener is live, it is kept. This way a re-render
    // that leaves the same customers, such as after a status change, does not restart the read.
    QStringList ids = customerIdsOf(orders);
    if (ids == _customerIds && _customerSubscription.active())
        return;
    _customerIds = std::move(ids);
    // Assigning a new subscription replaces the old one. Each successful read replaces the whole
    // name map, so names always match the latest read.
    _customerSubscription = _container.listen(customersOfProvider(_customerIds), [this](const auto &value) {
        // A failed read leaves the names at "Loading...".
        if (!value.isData())
            return;
        QHash<QString, db::Customer> byId;
        for (const db::Customer &c : value.value())
            byId.insert(c.id, c);
        _customers = std::move(byId);
        showCustomerNames();
    }, true);
}

QWidget *DeliveryScreen::buildError(const QString &message)
{
    QWidget *error = _body->errorView(message);
    // The error view's label is renamed so the style rules for the delivery error can target it.
    error->findChild<QLabel *>()->setObjectName(QStringLiteral("deliveryError"));
    return error;
}

QWidget *DeliveryScreen::buildEmpty()
{
    auto *empty = new EmptyState({.icon = QStringLiteral("local_shipping"),
                                  .title = QStringLiteral("No active deliveries"),
                                  .hint = QStringLiteral("New delivery orders will appear here."),
                                  .titleRole = TextRole::title,
                                  .iconColor = palette().color(QPalette::PlaceholderText),
                                  .iconSize = iconSize::hero,
                                  .iconName = QStringLiteral("deliveryEmptyIcon"),
                                  .titleWraps = false,
                                  .hintWraps = false,
                                  .spacing = space::small,
                                  .above = 0,
                                  .below = 0});
    empty->setObjectName(QStringLiteral("deliveryEmpty"));
    return centredOnPage(empty, _body);
}

// One page per tab: all, out for delivery, ready for pickup.
QWidget *DeliveryScreen::buildPages(const std::vector<db::Order> &orders)
{
    auto *pages = new QStackedWidget(_body);
    pages->setObjectName(QStringLiteral("deliveryPages"));
    // Orders that are neither out nor ready appear only on the all page.
    std::vector<db::Order> out;
    std::vector<db::Order> readyOnes;
    for (const db::Order &o : orders) {
        if (o.status == outForDelivery)
            out.push_back(o);
        else if (o.status == ready)
            readyOnes.push_back(o);
    }
    pages->addWidget(buildOrderList(orders, pages));
    pages->addWidget(buildOrderList(out, pages));
    pages->addWidget(buildOrderList(readyOnes, pages));
    // New pages open on the tab already chosen, so a re-render keeps the user on the same tab.
    pages->setCurrentIndex(_tabs->currentIndex());
    return pages;
}

void DeliveryScreen::updateTabIcons()
{
    // The strip has the app bar's colour, whose text is white in both themes.
    const QColor color = Qt::white;
    // The icons are redrawn after every successful read, so the ready tab's dot tracks _hasReady.
    _tabs->setTabIcon(allTab, tabIcon(QStringLiteral("list"), color, false));
    _tabs->setTabIcon(outTab, tabIcon(QStringLiteral("local_shipping"), color, false));
    _tabs->setTabIcon(readyTab, tabIcon(QStringLiteral("check_circle"), color, _hasReady));
    // The tooltip is cleared once no order is ready.
    _tabs->setTabToolTip(readyTab, _hasReady ? QStringLiteral("Orders are ready for pickup") : QString());
}

QWidget *DeliveryScreen::buildOrderList(const std::vector<db::Order> &orders, QWidget *parent)
{
    // This per-tab hint is separate from the board-wide empty state, which is shown only when no
    // orders exist at all.
    if (orders.empty()) {
        auto *none = new EmptyState({.icon = {},
                                     .title = {},
                                     .hint = QStringLiteral("No orders in this category."),
                                     .hintWraps = false},
                                    parent);
        none->setObjectName(QStringLiteral("deliveryNoneInTab"));
        return none;
    }
    // Cards are built as they come into view, from a copy the list keeps.
    auto shown = std::make_shared<const std::vector<db::Order>>(orders);
    return new LazyList(
        int(shown->size()),
        [this, shown](int index, QWidget *column) { return buildDeliveryCard((*shown)[std::size_t(index)], column); },
        ListLook{}, parent);
}

QWidget *DeliveryScreen::buildDeliveryCard(const db::Order &order, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("deliveryCard"));
    // Each card carries its order id as a property, so the card can be matched to its order.
    card->setProperty("orderId", order.id);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    layout->setSpacing(space::xsmall);

    auto *top = new QHBoxLayout;
    auto *title = new ElidedLabel(QStringLiteral("Order ") + order.orderNumber, card);
    title->setObjectName(QStringLiteral("deliveryOrderTitle"));
    title->setFont(Fonts::head(fontSize::subtitle));
    top->addWidget(title, 1);
    top->addWidget(new StatusChip(order.status, card), 0, Qt::AlignVCenter);
    layout->addLayout(top);

    // The name reads "Loading..." until the customers arrive. The label is recorded so that
    // showCustomerNames can fill it in.
    auto *name = new ElidedLabel(customerName(order.customerId), card);
    name->setObjectName(QStringLiteral("deliveryCustomer"));
    name->setFont(textFont(TextRole::bodyStrong));
    layout->addWidget(name);
    _nameLabels.emplace_back(order.customerId, name);

    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(space::xsmall);
    auto *pin = iconLabel(QStringLiteral("location_on"), palette().color(QPalette::PlaceholderText), 16, card);
    addressRow->addWidget(pin, 0, Qt::AlignTop);
    const bool hasAddress = order.deliveryAddress.has_value();
    auto *address = textLabel(hasAddress ? *order.deliveryAddress : QStringLiteral("No address provided"),
                              TextRole::body, TextTone::hint, card);
    address->setObjectName(QStringLiteral("deliveryAddress"));
    address->setWordWrap(true);
    addressRow->addWidget(address, 1);
    layout->addLayout(addressRow);

    auto *divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("deliveryDivider"));
    divider->setFixedHeight(1);
    layout->addSpacing(space::tiny);
    layout->addWidget(divider);
    layout->addSpacing(space::tiny);

    auto *figures = new QHBoxLayout;
    auto *fee = textLabel(QStringLiteral("Delivery Fee: ") + MoneyUtils::format(order.deliveryFee), TextRole::body, card);
    fee->setObjectName(QStringLiteral("deliveryFee"));
    figures->addWidget(fee);
    figures->addStretch(1);
    // An order with no estimated completion date shows the current time as its ETA.
    const QDateTime eta = order.estimatedCompletionDate ? *order.estimatedCompletionDate : Clock::now();
    auto *etaLabel = textLabel(QStringLiteral("ETA: ") + DateUtils::formatShort(eta), TextRole::body, TextTone::hint, card);
    etaLabel->setObjectName(QStringLiteral("deliveryEta"));
    figures->addWidget(etaLabel);
    layout->addLayout(figures);
    layout->addSpacing(space::xsmall);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(space::compact);
    auto *call = new QToolButton(card);
    call->setObjectName(QStringLiteral("callButton"));
    call->setProperty("roundAction", QStringLiteral("green"));
    call->setIcon(materialIcon(QStringLiteral("phone"), Qt::white, iconSize::medium));
    call->setIconSize(QSize(iconSize::medium, iconSize::medium));
    call->setToolTip(QStringLiteral("Call Customer"));
    call->setAccessibleName(QStringLiteral("Call Customer"));
    call->setCursor(Qt::PointingHandCursor);
    // The customer id and the address are captured by value, because the order reference is only
    // valid while the card is being built.
    const QString customerId = order.customerId;
    connect(call, &QToolButton::clicked, this, [this, customerId] { callCustomer(customerId); });
    actions->addWidget(call);

    auto *maps = new QToolButton(card);
    maps->setObjectName(QStringLiteral("mapsButton"));
    maps->setProperty("roundAction", QStringLiteral("blue"));
    maps->setIcon(materialIcon(QStringLiteral("map"), Qt::white, iconSize::medium));
    maps->setIconSize(QSize(iconSize::medium, iconSize::medium));
    maps->setToolTip(QStringLiteral("Open in Maps"));
    maps->setAccessibleName(QStringLiteral("Open in Maps"));
    maps->setCursor(Qt::PointingHandCursor);
    const std::optional<QString> deliveryAddress = order.deliveryAddress;
    connect(maps, &QToolButton::clicked, this, [this, deliveryAddress] { openMaps(deliveryAddress); });
    actions->addWidget(maps);

    const bool isOut = order.status == outForDelivery;
    auto *status = new QPushButton(isOut ? QStringLiteral("Mark Delivered") : QStringLiteral("Out for Delivery"), card);
    status->setObjectName(QStringLiteral("statusButton"));
    status->setProperty("deliveryAction", isOut ? QStringLiteral("deliver") : QStringLiteral("dispatch"));
    status->setFont(Fonts::head(fontSize::body));
    status->setIcon(materialIcon(isOut ? QStringLiteral("check_circle") : QStringLiteral("local_shipping"), Qt::white, iconSize::compact));
    status->setIconSize(QSize(iconSize::compact, iconSize::compact));
    status->setCursor(Qt::PointingHandCursor);
    // The enabled state is decided from the role at build time. An auth change rebuilds the cards,
    // which updates it.
    status->setEnabled(mayChangeStatus(_container.read(authProvider).role));
    // A re-render can delete the card while the status write is still pending. The QPointer lets
    // the coroutine see that the button has gone.
    QPointer<QWidget> statusButton = status;
    connect(status, &QPushButton::clicked, this, [this, order, statusButton] { updateDeliveryStatus(order, statusButton); });
    actions->addWidget(status, 1);
    layout->addLayout(actions);
    return card;
}

QString DeliveryScreen::customerName(const QString &customerId) const
{
    // Until the first successful read, the map is unset. A customer id missing from a read also
    // shows "Loading...".
    if (!_customers)
        return QStringLiteral("Loading...");
    const auto found = _customers->constFind(customerId);
    return found != _customers->cend() ? found->name : QStringLiteral("Loading...");
}

void DeliveryScreen::showCustomerNames()
{
    // Before any read there is nothing to change, because every label already says "Loading...".
    if (!_customers)
        return;
    for (const auto &[customerId, label] : _nameLabels) {
        if (label)
            label->setFullText(customerName(customerId));
    }
}

QCoro::Task<> DeliveryScreen::updateDeliveryStatus(db::Order order, QPointer<QWidget> button)
{
    // The container is taken as a local reference before the await, so the code after resuming
    // does not go through the members of a screen that may have been deleted.
    QPointer<DeliveryScreen> self(this);
    state::ProviderContainer &container = _container;
    const AuthState auth = container.read(authProvider);
    const QString newStatus = nextStatus(order.status);
    const QString personId = auth.currentUser ? auth.currentUser->id : auth.localUserId;
    // The button stays disabled on success because the re-render replaces its card. It is enabled
    // again only after a failure.
    if (button)
        button->setEnabled(false);
    // The notifier lives as long as its holder is listened to.
    state::Subscription keep = container.listen(orderListProvider, [](const auto &) {});
    // The notifier is fetched while the keep subscription holds it, and that subscription lasts
    // until the write finishes.
    OrderListNotifier *notifier = container.notifier(orderListProvider);
    try {
        auto write = notifier->updateStatus(order.id, newStatus, auth.businessId, personId);
        co_await std::move(write);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self) {
            if (button)
                button->setEnabled(true);
            SnackBar::showError(self, QStringLiteral("Failed to update the status: ") + reason, true);
        }
        co_return;
    }
    // The list is invalidated even when the screen is gone, so the next reader gets the new
    // status. While the screen exists, its listener re-renders.
    container.invalidate(deliveryOrdersProvider);
    if (self)
        SnackBar::showSuccess(self, QStringLiteral("Status updated to ") + newStatus, true);
}

QCoro::Task<> DeliveryScreen::callCustomer(QString customerId)
{
    QPointer<DeliveryScreen> self(this);
    state::ProviderContainer &container = _container;
    std::optional<db::Customer> customer;
    try {
        auto read = container.future(customerByIdProvider(customerId));
        customer = co_await std::move(read);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to read the customer: ") + reason);
        co_return;
    }
    // The read may outlast the screen, so nothing is shown once it has been deleted.
    if (!self)
        co_return;
    // A missing customer, or one without a phone number, leaves an empty string, which leads to
    // the warning rather than a dial attempt.
    const QString phone = customer && customer->phone ? *customer->phone : QString();
    if (phone.isEmpty()) {
        SnackBar::showWarning(self, QStringLiteral("No phone number available"));
        co_return;
    }
    QString whyNot;
    // launchUrl fills whyNot when it refuses, and withReason appends that reason to the error.
    if (!launchUrl(container, telLink(phone), &whyNot))
        SnackBar::showError(self, withReason(QStringLiteral("Could not launch dialer for ") + phone, whyNot));
}

void DeliveryScreen::openMaps(const std::optional<QString> &address)
{
    // No link is built for a missing or empty address.
    if (!address || address->isEmpty()) {
        SnackBar::showWarning(this, QStringLiteral("No address available to open in maps"));
        return;
    }
    QString whyNot;
    if (!launchUrl(_container, mapsSearchLink(*address), &whyNot))
        SnackBar::showError(this, withReason(QStringLiteral("Could not open maps"), whyNot));
}

void DeliveryScreen::changeEvent(QEvent *event)
{
    // The base class handles the event first. render runs only once _body exists, because a
    // palette change can arrive while the constructor is still applying the screen style.
    QWidget::changeEvent(event);
    // Icons are drawn in the text colour of the theme shown.
    if (event->type() == QEvent::PaletteChange && _body)
        render();
}

} // namespace qv::ui
