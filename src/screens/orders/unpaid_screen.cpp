/*
 * Lists the active branch's unpaid orders as tappable cards, each naming its customer and offering
 * an SMS payment reminder. The constructor gives a ListPage the card and empty-state builders,
 * then re-renders on every change of the unpaid orders. Each render points a customer subscription
 * at the ids of the listed orders and hands the rows to the page. When customers arrive,
 * customersChanged replaces the id-to-customer map and refilters the page so cards are rebuilt
 * with names and phones. `_following` marks a listener call that runs while `listen` is still
 * under way, when render is about to share the rows itself.
 */
#include "screens/orders/unpaid_screen.h"

#include "core/utils/money_utils.h"
#include "providers/customer_provider.h"
#include "providers/order_read_providers.h"
#include "providers/url_launcher_provider.h"
#include "screens/orders/delivery_links.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "screens/orders/order_navigation.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

UnpaidScreen::UnpaidScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("unpaidScreen"));
    useScreenStyle(this, ScreenStyle::delivery);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Unpaid Orders"), true);
    _page = new ListPage<db::Order>(this);
    _page->setParts({
        .card = [this](const db::Order &order, QWidget *parent) { return buildEntry(order, parent); },
        .empty = [this] { return buildEmpty(); },
        .errorName = QStringLiteral("unpaidError"),
        .listName = QStringLiteral("unpaidList"),
    });
    layout->addWidget(_page, 1);

    // Kept in `_subscriptions` so the orders listener lasts exactly as long as the screen.
    _subscriptions.push_back(_container.listen(unpaidOrdersProvider, [this](const auto &) { render(); }, true));
}

UnpaidScreen::~UnpaidScreen()
{
    // Both subscriptions are closed here so that no listener can run against members that are
    // being destroyed.
    _customerSubscription.close();
    _subscriptions.clear();
}

// The customers of the orders listed, watched, not read once: an unwatched
// read could be disposed while under way, and every card would lose its
// name and phone.
void UnpaidScreen::followCustomers(const std::vector<db::Order> &orders)
{
    QStringList ids = customerIdsOf(orders);
    // The id lists are compared element by element, so any change in the ids or their order starts
    // a new customer read.
    if (ids == _customerIds && _customerSubscription.active())
        return;
    _customerIds = std::move(ids);
    // Until the new read arrives, cards keep using the previous map, and `customersLoaded()`
    // reports false.
    _customersLoaded = false;
    // If the listener fires inside `listen`, the map is updated without a refilter, because render
    // shares the rows right afterwards.
    _following = true;
    _customerSubscription = _container.listen(
        customersOfProvider(_customerIds),
        [this](const state::AsyncValue<std::vector<db::Customer>> &value) { customersChanged(value); }, true);
    _following = false;
}

void UnpaidScreen::customersChanged(const state::AsyncValue<std::vector<db::Customer>> &value)
{
    // With no value yet, the previous map and the false loaded flag stay as they are. A reload
    // that still carries its last value goes on and uses that value.
    if (value.isLoading() && !value.hasValue())
        return;
    QHash<QString, db::Customer> byId;
    // A failed read leaves every card a walk-in customer without a phone.
    if (value.hasValue()) {
        for (const db::Customer &c : value.value())
            byId.insert(c.id, c);
    }
    // The map is replaced whole. If a customer id appears twice, the later entry overwrites the
    // earlier one.
    _customers = std::move(byId);
    _customersLoaded = true;
    // Called from render: the list is about to be built.
    if (!_following)
        _page->refilter();
}

QStringList UnpaidScreen::shownOrderIds() const
{
    // The keys come in the page's listing order, including rows whose cards have not been built
    // yet.
    return _page->shownKeys(&db::Order::id);
}

void UnpaidScreen::render()
{
    const auto value = _container.read(unpaidOrdersProvider);
    // When the orders are loading or failed, the customer subscription stays on the previous ids.
    if (value.hasValue())
        followCustomers(value.value());
    const HoldersState state = HoldersState::of(value);
    _page->shareRows(state, value.sharedValue());
}

QWidget *UnpaidScreen::buildEmpty()
{
    auto *empty = new EmptyState({.icon = QStringLiteral("check_circle_outline"),
                                  .title = QStringLiteral("All orders are fully paid!"),
                                  .hint = QStringLiteral("No outstanding balances."),
                                  .iconColor = QColor::fromRgba(colors::green),
                                  .iconSize = iconSize::hero,
                                  .titleWraps = false,
                                  .hintWraps = false,
                                  .spacing = space::small,
                                  .above = 0,
                                  .below = 0});
    empty->setObjectName(QStringLiteral("unpaidEmpty"));
    return centredOnPage(empty, nullptr);
}

QWidget *UnpaidScreen::buildEntry(const db::Order &order, QWidget *parent)
{
    auto *entry = new ContentButton(parent);
    entry->setObjectName(QStringLiteral("unpaidEntry"));
    entry->setProperty("orderId", order.id);
    entry->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(space::regular, space::medium, space::small, space::medium);
    row->setSpacing(space::medium);

    // An id missing from the map shows as a walk-in customer with no phone. This happens before
    // customers load, after a failed read, or for an unknown customer.
    const auto found = _customers.constFind(order.customerId);
    const bool known = found != _customers.cend();
    const QString name = known ? found->name : QStringLiteral("Walk-in Customer");
    const std::optional<QString> phone = known ? found->phone : std::nullopt;

    auto *text = new QVBoxLayout;
    text->setSpacing(space::hairline);
    auto *title = new ElidedLabel(name, entry);
    title->setObjectName(QStringLiteral("unpaidCustomer"));
    title->setFont(textFont(TextRole::bodyStrong));
    text->addWidget(title);
    // A fixed US-English locale keeps the month abbreviation independent of the system language.
    // The timestamp is converted to local time first, giving text such as "Mar 05".
    const QString created = QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(order.createdAt.toLocalTime(), QStringLiteral("MMM dd"));
    auto *subtitle = new ElidedLabel(order.orderNumber + QStringLiteral(" • ") + created, entry);
    subtitle->setObjectName(QStringLiteral("unpaidSubtitle"));
    setTextTone(subtitle, TextTone::hint);
    text->addWidget(subtitle);
    row->addLayout(text, 1);

    auto *figure = new QVBoxLayout;
    figure->setSpacing(0);
    auto *balance = textLabel(MoneyUtils::format(order.balance), TextRole::money, TextTone::danger, entry);
    balance->setObjectName(QStringLiteral("unpaidBalance"));
    balance->setFont(Fonts::head(fontSize::bodyLarge));
    balance->setAlignment(Qt::AlignRight);
    figure->addWidget(balance);
    auto *caption = textLabel(QStringLiteral("Balance"), TextRole::small, TextTone::hint, entry);
    caption->setFont(Fonts::sub(fontSize::micro));
    caption->setAlignment(Qt::AlignRight);
    figure->addWidget(caption);
    row->addLayout(figure);

    auto *sms = new QToolButton(entry);
    sms->setObjectName(QStringLiteral("smsButton"));
    sms->setIcon(materialIcon(QStringLiteral("sms"), QColor::fromRgba(colors::blue), iconSize::regular));
    sms->setIconSize(QSize(iconSize::regular, iconSize::regular));
    sms->setToolTip(QStringLiteral("Send SMS Reminder"));
    sms->setAccessibleName(QStringLiteral("Send SMS Reminder"));
    sms->setCursor(Qt::PointingHandCursor);
    // Copies are captured because the `order` reference is not guaranteed to outlive the card's
    // buttons.
    const QString number = order.orderNumber;
    const qint64 amount = order.balance;
    connect(sms, &QToolButton::clicked, this, [this, phone, name, number, amount] { sendSms(phone, name, number, amount); });
    row->addWidget(sms, 0, Qt::AlignVCenter);

    const QString orderId = order.id;
    // Only the id is captured, so the detail screen works from the order as it is when tapped, not
    // from this card's copy.
    connect(entry, &QPushButton::clicked, this, [this, orderId] { openOrderDetail(this, _container, orderId); });
    return entry;
}

void UnpaidScreen::sendSms(const std::optional<QString> &phone, const QString &name, const QString &orderNumber,
                           qint64 balance)
{
    // A missing phone and an empty one are treated alike: an error is shown and no SMS app is
    // opened.
    if (!phone || phone->isEmpty()) {
        SnackBar::showError(this, QStringLiteral("No phone number available for this customer."));
        return;
    }
    QString whyNot;
    // If the launch fails, the reason that launchUrl gives is added to the error message.
    if (!launchUrl(_container, smsLink(*phone, paymentReminderText(name, orderNumber, balance)), &whyNot))
        SnackBar::showError(this, withReason(QStringLiteral("Could not open SMS app."), whyNot));
}

} // namespace qv::ui
