/*
 * Builds the bottom sheet for one customer and their order history, kept current by listening to
 * the customer-by-id and customer-orders providers, where every change calls render. render copies
 * the provider values into _customer and _orders. The ListPage then builds buildTop (handle,
 * header, stats, QR button and heading) as its first entry, a buildHistoryCard per order, and
 * buildNoOrders when there are none. buildTop, buildHeader and buildStats dereference _customer
 * and _orders without checks, so they need render to have stored both. The menu actions and the
 * card buttons start coroutines that hold the sheet in a QPointer across each await, because the
 * sheet can be dismissed while they wait.
 */
#include "screens/customers/customer_details_sheet.h"

#include "core/constants/enums.h"
#include "core/customers/customer_rules.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "providers/order_provider.h"
#include "screens/customers/customer_form_sheet.h"
#include "screens/customers/customer_qr_dialog.h"
#include "screens/orders/order_navigation.h"
#include "widgets/async_body.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QString longDate(const QDateTime &when)
{
    // Always formatted in US English, whatever the system locale, after conversion to local time:
    // a three-letter month, a two-digit day and a four-digit year.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(when.toLocalTime(), QStringLiteral("MMM dd, yyyy"));
}

// The object name is what style sheets and lookups find the label by; the font comes from the text
// role.
QLabel *plainLabel(const QString &text, TextRole role, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(textFont(role));
    return label;
}

// The stretches on both sides keep the icon and text centred as a pair. The text wraps and is
// selectable with the mouse, so a long address stays readable and a phone number can be copied.
QHBoxLayout *contactRow(const QString &icon, const QString &text, const QString &name, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(space::small);
    row->addStretch(1);
    row->addWidget(iconLabel(icon, QColor::fromRgba(colors::white), iconSize::small, parent));
    auto *label = plainLabel(text, TextRole::body, name, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 0);
    row->addStretch(1);
    return row;
}

// Gives the lowercase key stored in the pill label's "pill" property, which a style sheet can
// match. The return after the switch covers a value outside the enum and falls back to "unpaid".
const char *pillName(PaymentPill pill)
{
    switch (pill) {
    case PaymentPill::paid:
        return "paid";
    case PaymentPill::partial:
        return "partial";
    case PaymentPill::unpaid:
        return "unpaid";
    }
    return "unpaid";
}

// Gives the visible pill text. A value outside the enum gets the empty text.
QString pillText(PaymentPill pill)
{
    switch (pill) {
    case PaymentPill::paid:
        return QStringLiteral("Paid");
    case PaymentPill::partial:
        return QStringLiteral("Partial");
    case PaymentPill::unpaid:
        return QStringLiteral("Unpaid");
    }
    return {};
}

// Uses the signed-in user's id when there is one, otherwise the local user id. The empty result is
// what makes repeatOrder stop.
QString actingUserOf(const AuthState &auth)
{
    return auth.currentUser ? auth.currentUser->id : auth.localUserId;
}

// Gives the saver for the edit form. True means the update finished and the form sheet closes.
// False keeps the form open with what was typed, after this function has shown the error on the
// form itself. The opened values are trimmed to match fields(), which trims too, so an untouched
// field compares equal to what was opened.
QCoro::Task<bool> saveEditOf(state::ProviderContainer *container, QString id, CustomerFields fields,
                             CustomerFields opened, QPointer<QWidget> form)
{
    try {
        // Only what was changed in the form is written and sent: another
        // computer's change of the other fields stands.
        const CustomerValues openedValues{opened.name.trimmed(), opened.phone.trimmed(), opened.address.trimmed()};
        auto saving = container->notifier(customerNotifierProvider)
                          ->updateCustomer(id, fields.name, fields.phone, fields.address, openedValues);
        co_await std::move(saving);
        co_return true;
    } catch (...) {
        // The form may have been dismissed during the await; the QPointer is then null and no
        // snack bar is shown.
        const QString reason = errorText(std::current_exception());
        if (form)
            SnackBar::showError(form, QStringLiteral("Failed to update: ") + reason);
        co_return false;
    }
}

} // namespace

// Keeps `container` by reference, so the container must outlive the sheet. `anchor` is kept as a
// QPointer, so its deletion is noticed before it is used.
CustomerDetailsSheet::CustomerDetailsSheet(state::ProviderContainer &container, QString customerId, QWidget *anchor,
                                           QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _customerId(std::move(customerId))
    , _anchor(anchor)
{
    setObjectName(QStringLiteral("customerDetailsSheet"));
    useScreenStyle(this, ScreenStyle::customers);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The page owns the scrolling, the loading, error and empty states, and builds the cards
    // lazily from the parts set below.
    _page = new ListPage<db::Order>(this);
    // The top block is the list's first entry, so the whole sheet scrolls.
    _page->setParts({
        .card = [this](const db::Order &order, QWidget *parent) { return buildHistoryCard(order, parent); },
        .empty = [this] { return buildNoOrders(nullptr); },
        .top = [this](QWidget *parent) { return buildTop(parent); },
        .emptyUnderTop = true,
        .look =
            [](int) {
                // The column count is ignored: the history is always one column with the same
                // margins.
                ListLook look;
                look.margins = QMargins(space::regular, space::small, space::regular, space::xlarge);
                look.spacing = space::medium;
                return look;
            },
        .listName = QStringLiteral("customerDetailsList"),
    });
    column->addWidget(_page);

    // Both subscriptions call render, so a change to either the customer or their orders redraws
    // the sheet. The handles live in _subscriptions, which keeps them active.
    _subscriptions.push_back(_container.listen(
        customerByIdProvider(_customerId), [this](const auto &) { render(); }, true));
    _subscriptions.push_back(_container.listen(
        customerOrdersProvider(_customerId), [this](const auto &) { render(); }, true));
}

CustomerDetailsSheet::~CustomerDetailsSheet()
{
    // Ends the subscriptions before any member is torn down, so a provider change arriving now
    // cannot call render on a half-destroyed sheet.
    _subscriptions.clear();
}

QCoro::Task<> CustomerDetailsSheet::open(QWidget *anchor, state::ProviderContainer &container, QString customerId)
{
    auto *sheet = new CustomerDetailsSheet(container, std::move(customerId), anchor);
    // Integer arithmetic: a window 801 pixels high gives 801 * 85 / 100 = 680.
    sheet->setMinimumHeight(anchor->window()->height() * 85 / 100);
    auto shown = showSheet(anchor, sheet);
    co_await std::move(shown);
}

void CustomerDetailsSheet::render()
{
    // The order of checks matters. A loaded customer that is null wins over everything and shows
    // "Customer not found". Otherwise the orders' state decides, but only once the customer is
    // ready.
    const auto customer = _container.read(customerByIdProvider(_customerId));
    auto orders = _container.read(customerOrdersProvider(_customerId));
    HoldersState state = HoldersState::of(customer);
    // Both caches are cleared so isLoaded turns false and no builder reads a customer that no
    // longer exists.
    if (state.ready() && !customer.value()) {
        _customer.reset();
        _orders.reset();
        auto *missing = new EmptyState(QStringLiteral("Customer not found"), QStringLiteral("person_off"));
        missing->setObjectName(QStringLiteral("customerNotFound"));
        _page->showStatusPage(missing, AsyncBody::Shown::empty);
        return;
    }
    // While the customer is still loading or failed, its own state is passed on and the orders'
    // state is not consulted.
    if (state.ready())
        state = HoldersState::of(orders);
    // Values are stored only when both providers are ready. An error clears them. While loading,
    // the previous values stay, so the sheet keeps showing what it had until fresh data arrive.
    if (state.ready()) {
        _customer = customer.value();
        _orders = orders.value();
    } else if (state.error) {
        _customer.reset();
        _orders.reset();
    }
    _page->shareRows(state, orders.sharedValue());
}

QStringList CustomerDetailsSheet::shownOrderIds() const
{
    // Delegates to the page, which reports the ids of the rows it currently holds.
    return _page->shownKeys(&db::Order::id);
}

// Requires _customer to hold a customer and _orders to be set, because the header and stats read
// them unchecked.
QWidget *CustomerDetailsSheet::buildTop(QWidget *parent)
{
    auto *top = new QWidget(parent);
    auto *column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::regular);
    auto *handle = new QFrame(top);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addWidget(buildHeader(top));
    column->addWidget(buildStats(top));

    auto *qr = new QPushButton(materialIcon(QStringLiteral("qr_code"), palette().color(QPalette::Highlight),
                                            iconSize::compact),
                               QStringLiteral("Show QR Code"), top);
    qr->setObjectName(QStringLiteral("showQrButton"));
    qr->setIconSize(QSize(iconSize::compact, iconSize::compact));
    qr->setFont(textFont(TextRole::bodyStrong));
    qr->setCursor(Qt::PointingHandCursor);
    // The QR handler captures a copy of the customer as of this build, plus a container pointer
    // and a QPointer, so a click after the sheet is gone does nothing.
    const db::Customer customer = **_customer;
    state::ProviderContainer *container = &_container;
    QPointer<CustomerDetailsSheet> self(this);
    connect(qr, &QPushButton::clicked, this, [self, container, customer] {
        if (self)
            CustomerQrDialog::open(self, *container, customer);
    });
    column->addWidget(qr);

    auto *heading = textLabel(QStringLiteral("Order History"), TextRole::heading, top);
    heading->setObjectName(QStringLiteral("orderHistoryHeading"));
    column->addWidget(heading);
    return top;
}

// The menu is parented to its button, so it lives as long as the button does. Edit and delete run
// through the same checks as calling editCustomer or confirmDelete directly.
QWidget *CustomerDetailsSheet::buildHeader(QWidget *parent)
{
    const db::Customer &customer = **_customer;
    auto *header = new QFrame(parent);
    header->setObjectName(QStringLiteral("customerHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(space::regular, space::small, space::small, space::large);
    column->setSpacing(space::small);

    auto *menuRow = new QHBoxLayout;
    menuRow->addStretch(1);
    auto *menuButton = new QToolButton(header);
    menuButton->setObjectName(QStringLiteral("customerMenuButton"));
    menuButton->setIcon(materialIcon(QStringLiteral("more_vert"), QColor::fromRgba(colors::white), iconSize::regular));
    menuButton->setIconSize(QSize(iconSize::regular, iconSize::regular));
    menuButton->setToolTip(QStringLiteral("More"));
    menuButton->setAccessibleName(QStringLiteral("More"));
    menuButton->setCursor(Qt::PointingHandCursor);
    auto *menu = new QMenu(menuButton);
    QAction *edit = menu->addAction(materialIcon(QStringLiteral("edit"), palette().color(QPalette::WindowText), 18),
                                    QStringLiteral("Edit Details"));
    edit->setObjectName(QStringLiteral("editCustomerAction"));
    QAction *remove = menu->addAction(materialIcon(QStringLiteral("delete"), QColor::fromRgba(colors::red), 18),
                                      QStringLiteral("Delete Customer"));
    remove->setObjectName(QStringLiteral("deleteCustomerAction"));
    connect(edit, &QAction::triggered, this, [this] { editCustomer(); });
    connect(remove, &QAction::triggered, this, [this] { confirmDelete(); });
    // Opened by hand, not as the button's own menu, so it stays inside a
    // narrow window.
    connect(menuButton, &QToolButton::clicked, menu, [menu, menuButton] { popupInWindow(menu, menuButton); });
    menuRow->addWidget(menuButton);
    column->addLayout(menuRow);

    auto *avatar = new QLabel(customerInitial(customer.name), header);
    avatar->setObjectName(QStringLiteral("detailsAvatar"));
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(Fonts::head(28));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = plainLabel(customer.name, TextRole::headline, QStringLiteral("detailsName"), header);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    // A missing phone or address and an empty one are treated alike: no contact row is added.
    const QString phone = customer.phone.value_or(QString());
    const QString address = customer.address.value_or(QString());
    if (!phone.isEmpty()) {
        column->addLayout(contactRow(QStringLiteral("phone"), phone, QStringLiteral("detailsPhone"), header));
    }
    if (!address.isEmpty())
        column->addLayout(contactRow(QStringLiteral("location_on"), address, QStringLiteral("detailsAddress"), header));
    return header;
}

QWidget *CustomerDetailsSheet::buildStats(QWidget *parent)
{
    // The figures come from every order in _orders, the whole history, through customerFiguresOf.
    const CustomerFigures figures = customerFiguresOf(*_orders);
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::medium);
    // Each call adds one box with equal stretch, so the three figures share the row's width
    // evenly.
    const auto stat = [&](const QString &value, const QString &caption, TextTone tone, const QString &name) {
        auto *box = new QFrame(row);
        box->setObjectName(QStringLiteral("miniStat"));
        box->setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(space::small, space::medium, space::small, space::medium);
        column->setSpacing(space::hairline);
        auto *figure = textLabel(value, TextRole::money, tone, box);
        figure->setObjectName(name);
        figure->setAlignment(Qt::AlignCenter);
        column->addWidget(figure);
        auto *label = textLabel(caption, TextRole::small, TextTone::hint, box);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        layout->addWidget(box, 1);
    };
    stat(QString::number(figures.orders), QStringLiteral("Orders"), TextTone::primary, QStringLiteral("statOrders"));
    stat(MoneyUtils::format(figures.spent), QStringLiteral("Spent"), TextTone::success, QStringLiteral("statSpent"));
    stat(MoneyUtils::format(figures.unpaid), QStringLiteral("Unpaid"), TextTone::danger, QStringLiteral("statUnpaid"));
    return row;
}

QWidget *CustomerDetailsSheet::buildNoOrders(QWidget *parent)
{
    auto *empty = new EmptyState(QStringLiteral("No previous orders"), QStringLiteral("receipt_long"), parent);
    empty->setObjectName(QStringLiteral("noPreviousOrders"));
    return empty;
}

// Each card stores the order id as the "orderId" property, and clicking it opens that order's
// details.
QWidget *CustomerDetailsSheet::buildHistoryCard(const db::Order &order, QWidget *parent)
{
    auto *card = new ContentButton(parent);
    card->setObjectName(QStringLiteral("orderHistoryCard"));
    card->setProperty("orderId", order.id);
    card->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::regular, space::medium, space::medium, space::medium);
    row->setSpacing(space::medium);

    auto *text = new QVBoxLayout;
    text->setSpacing(space::hairline);
    auto *number = new ElidedLabel(QStringLiteral("Order #") + order.orderNumber, card);
    number->setObjectName(QStringLiteral("historyNumber"));
    number->setFont(textFont(TextRole::bodyStrong));
    text->addWidget(number);
    auto *ordered = textLabel(QStringLiteral("Ordered: ") + longDate(order.createdAt), TextRole::small, TextTone::hint,
                              card);
    ordered->setObjectName(QStringLiteral("historyOrdered"));
    text->addWidget(ordered);
    // The released line is the release date when one is set. Without a date it reads "Pending"
    // unless the order is cancelled; a cancelled order with no release date gets no released line
    // at all.
    QString released;
    if (order.releaseDate)
        released = QStringLiteral("Released: ") + longDate(*order.releaseDate);
    else if (order.status != enumName(OrderStatus::cancelled))
        released = QStringLiteral("Released: Pending");
    if (!released.isEmpty()) {
        auto *line = textLabel(released, TextRole::small, TextTone::hint, card);
        line->setObjectName(QStringLiteral("historyReleased"));
        text->addWidget(line);
    }
    row->addLayout(text, 1);

    auto *figure = new QVBoxLayout;
    figure->setSpacing(space::tiny);
    auto *total = textLabel(MoneyUtils::format(order.totalAmount), TextRole::money, card);
    total->setObjectName(QStringLiteral("historyTotal"));
    total->setAlignment(Qt::AlignRight);
    figure->addWidget(total);
    // paymentPillOf picks paid, partial or unpaid from the order. The label text and the style key
    // both follow from that one value.
    const PaymentPill pill = paymentPillOf(order);
    auto *pillLabel = new QLabel(pillText(pill), card);
    pillLabel->setObjectName(QStringLiteral("paymentPill"));
    pillLabel->setProperty("pill", QString::fromLatin1(pillName(pill)));
    pillLabel->setFont(textFont(TextRole::small));
    figure->addWidget(pillLabel, 0, Qt::AlignRight);
    row->addLayout(figure);

    auto *repeat = new QToolButton(card);
    repeat->setObjectName(QStringLiteral("repeatButton"));
    repeat->setIcon(materialIcon(QStringLiteral("repeat"), palette().color(QPalette::Highlight), iconSize::compact));
    repeat->setIconSize(QSize(iconSize::compact, iconSize::compact));
    repeat->setToolTip(QStringLiteral("Repeat Order"));
    repeat->setAccessibleName(QStringLiteral("Repeat Order"));
    repeat->setCursor(Qt::PointingHandCursor);
    // The lambda captures a copy of the order, so the repeat still has its data after the list is
    // rebuilt.
    connect(repeat, &QToolButton::clicked, this, [this, order] { repeatOrder(order); });
    row->addWidget(repeat, 0, Qt::AlignVCenter);

    const QString orderId = order.id;
    connect(card, &QPushButton::clicked, this, [this, orderId] { openOrder(orderId); });
    return card;
}

void CustomerDetailsSheet::close()
{
    dismissSheet(this);
}

// The anchor and the container are copied to locals before close(), so nothing used after
// dismissing the sheet is read from it.
void CustomerDetailsSheet::openOrder(const QString &orderId)
{
    QPointer<QWidget> anchor = _anchor;
    state::ProviderContainer &container = _container;
    close();
    if (anchor)
        openOrderDetail(anchor, container, orderId);
}

// Does nothing until the customer is loaded and exists. The customer is copied before any await.
QCoro::Task<> CustomerDetailsSheet::editCustomer()
{
    if (!_customer || !*_customer)
        co_return;
    const db::Customer customer = **_customer;
    QPointer<CustomerDetailsSheet> self(this);
    state::ProviderContainer *container = &_container;
    const QString id = customer.id;
    CustomerFormOptions options{
        .title = QStringLiteral("Edit Customer"),
        .iconName = QStringLiteral("edit"),
        .saveText = QStringLiteral("Update Details"),
        .initial = {customer.name, customer.phone.value_or(QString()), customer.address.value_or(QString())},
    };
    // The saver captures the container, the id and the opened values but not the sheet, so a save
    // still completes after the details sheet has gone.
    CustomerSave save = [container, id, opened = options.initial](CustomerFields fields, QPointer<QWidget> form) {
        return saveEditOf(container, id, std::move(fields), opened, std::move(form));
    };
    auto editing = CustomerFormSheet::open(this, std::move(options), std::move(save));
    const bool saved = co_await std::move(editing);
    // The success message is shown only when the form reports a save and the details sheet still
    // exists.
    if (saved && self)
        SnackBar::showSuccess(self, QStringLiteral("Customer updated successfully"), true);
}

// Does nothing until the customer is loaded and exists. The customer is copied before the dialog,
// because the sheet can change or vanish while the dialog waits.
QCoro::Task<> CustomerDetailsSheet::confirmDelete()
{
    if (!_customer || !*_customer)
        co_return;
    const db::Customer customer = **_customer;
    QPointer<CustomerDetailsSheet> self(this);
    ConfirmOptions options{.confirmText = QStringLiteral("Delete"), .cancelText = QStringLiteral("Cancel"),
                           .destructive = true};
    auto asking = confirmDialog(this, QStringLiteral("Delete Customer?"),
                                QStringLiteral("Are you sure you want to delete ") + customer.name
                                    + QStringLiteral("? This cannot be undone."),
                                options);
    const std::optional<bool> answer = co_await std::move(asking);
    // Stops when the sheet is gone, when the dialog gave no answer, or when the answer was Cancel.
    if (!self || !answer || !*answer)
        co_return;
    QPointer<QWidget> anchor = self->_anchor;
    state::ProviderContainer *container = &self->_container;
    // The sheet is closed before the delete is awaited. Both outcomes are therefore reported on
    // the anchor, which is checked because it may have gone too.
    self->close();
    try {
        auto removing = container->notifier(customerNotifierProvider)->deleteCustomer(customer.id);
        co_await std::move(removing);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (anchor)
            SnackBar::showError(anchor, QStringLiteral("Failed to delete: ") + reason);
        co_return;
    }
    if (anchor)
        SnackBar::showSuccess(anchor, QStringLiteral("Customer deleted successfully"));
}

// Takes the order by value so it survives the awaits. The auth state is read once at the start,
// and its business id is used for the new order even after the dialogs.
QCoro::Task<> CustomerDetailsSheet::repeatOrder(db::Order order)
{
    QPointer<CustomerDetailsSheet> self(this);
    state::ProviderContainer *container = &_container;
    const AuthState auth = container->read(authProvider);
    const QString userId = actingUserOf(auth);
    // With no acting user there is nothing to create; the method returns without a message.
    if (userId.isEmpty())
        co_return;
    // Told before asking: with no branch the repeat would be refused anyway.
    auto checking = settledNewOrderBranchRefusal(*container);
    const std::optional<QString> refusal = co_await std::move(checking);
    if (!self)
        co_return;
    // A refusal is shown as an error on the sheet, and no confirmation is asked.
    if (refusal) {
        SnackBar::showError(self, *refusal, true);
        co_return;
    }
    ConfirmOptions options{.confirmText = QStringLiteral("Create"), .cancelText = QStringLiteral("Cancel")};
    // The prompt shows the old order's total, for example "This will create a new order for"
    // followed by the formatted totalAmount.
    auto asking = confirmDialog(this, QStringLiteral("Repeat Previous Order?"),
                                QStringLiteral("This will create a new order for ") + MoneyUtils::format(order.totalAmount)
                                    + QStringLiteral(". You can adjust the payment on the next screen."),
                                options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || !answer || !*answer)
        co_return;
    // The writer is disposed once nothing listens to it: keep it while it writes.
    state::Subscription keep = container->listen(orderListProvider, [](const auto &) {}, false);
    try {
        auto repeating = container->notifier(orderListProvider)->createQuickRepeatOrder(order, auth.businessId, userId);
        co_await std::move(repeating);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        // On failure the sheet stays open and the error is shown on it, if it still exists.
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to repeat order: ") + reason, true);
        co_return;
    }
    if (!self)
        co_return;
    // On success the sheet closes and the message is shown on the anchor, read before closing.
    QPointer<QWidget> anchor = self->_anchor;
    self->close();
    if (anchor)
        SnackBar::showSuccess(anchor, QStringLiteral("Order repeated successfully"), true);
}

} // namespace qv::ui
