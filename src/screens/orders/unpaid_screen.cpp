#include "screens/orders/unpaid_screen.h"

#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/customer_provider.h"
#include "providers/order_read_providers.h"
#include "providers/url_launcher_provider.h"
#include "screens/orders/delivery_links.h"
#include "widgets/async_body.h"
#include "widgets/content_button.h"
#include "screens/orders/order_navigation.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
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
    _body = new AsyncBody(this);
    layout->addWidget(_body, 1);

    _subscriptions.push_back(_container.listen(unpaidOrdersProvider, [this](const auto &) { render(); }, true));
}

UnpaidScreen::~UnpaidScreen()
{
    _customerSubscription.close();
    _subscriptions.clear();
}

// The customers of the orders listed, watched, not read once: an unwatched
// read could be disposed while under way, and every card would lose its
// name and phone.
void UnpaidScreen::followCustomers(const std::vector<db::Order> &orders)
{
    QStringList ids = customerIdsOf(orders);
    if (ids == _customerIds && _customerSubscription.active())
        return;
    _customerIds = std::move(ids);
    _customersLoaded = false;
    _following = true;
    _customerSubscription = _container.listen(
        customersOfProvider(_customerIds),
        [this](const state::AsyncValue<std::vector<db::Customer>> &value) { customersChanged(value); }, true);
    _following = false;
}

void UnpaidScreen::customersChanged(const state::AsyncValue<std::vector<db::Customer>> &value)
{
    if (value.isLoading() && !value.hasValue())
        return;
    QHash<QString, db::Customer> byId;
    // A failed read leaves every card a walk-in customer without a phone.
    if (value.hasValue()) {
        for (const db::Customer &c : value.value())
            byId.insert(c.id, c);
    }
    _customers = std::move(byId);
    _customersLoaded = true;
    // Called from render: the list is about to be built.
    if (!_following)
        render();
}

QStringList UnpaidScreen::shownOrderIds() const
{
    return _shownIds;
}

void UnpaidScreen::render()
{
    const auto value = _container.read(unpaidOrdersProvider);
    if (value.hasValue())
        followCustomers(value.value());
    const AsyncBody::Shown shown =
        _body->show(value, AsyncBody::Parts<std::vector<db::Order>>{
                               .error = [this](const QString &message) { return buildError(message); },
                               .empty = [this] { return buildEmpty(); },
                               .entry = [this](const db::Order &order, QWidget *parent) { return buildEntry(order, parent); },
                           });
    _shownIds.clear();
    if (shown == AsyncBody::Shown::content) {
        for (const db::Order &order : value.value())
            _shownIds << order.id;
    }
}

QWidget *UnpaidScreen::buildError(const QString &message)
{
    auto *error = textLabel(QStringLiteral("Error: ") + message, TextRole::body, TextTone::danger, _body);
    error->setObjectName(QStringLiteral("unpaidError"));
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    return centredOnPage(error, _body);
}

QWidget *UnpaidScreen::buildEmpty()
{
    auto *empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("unpaidEmpty"));
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(space::small);
    column->addWidget(iconLabel(QStringLiteral("check_circle_outline"), QColor::fromRgba(colors::green), iconSize::hero,
                                empty),
                      0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("All orders are fully paid!"), TextRole::heading, empty), 0,
                      Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("No outstanding balances."), TextRole::body, TextTone::hint, empty), 0,
                      Qt::AlignHCenter);
    return centredOnPage(empty, _body);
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
    const QString number = order.orderNumber;
    const qint64 amount = order.balance;
    connect(sms, &QToolButton::clicked, this, [this, phone, name, number, amount] { sendSms(phone, name, number, amount); });
    row->addWidget(sms, 0, Qt::AlignVCenter);

    const QString orderId = order.id;
    connect(entry, &QPushButton::clicked, this, [this, orderId] { openOrderDetail(this, _container, orderId); });
    return entry;
}

void UnpaidScreen::sendSms(const std::optional<QString> &phone, const QString &name, const QString &orderNumber,
                           qint64 balance)
{
    if (!phone || phone->isEmpty()) {
        SnackBar::showError(this, QStringLiteral("No phone number available for this customer."));
        return;
    }
    QString whyNot;
    if (!launchUrl(_container, smsLink(*phone, paymentReminderText(name, orderNumber, balance)), &whyNot))
        SnackBar::showError(this, withReason(QStringLiteral("Could not open SMS app."), whyNot));
}

void UnpaidScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _body)
        render();
}

} // namespace qv::ui
