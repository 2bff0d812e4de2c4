/*
 * Builds and runs the page that takes a new laundry order, in two stages held in a stacked widget:
 * the form (customer, services, laundry details, add-ons, notes, and a fixed summary bar) and a
 * payment stage added to it later. Provider subscriptions bring in services, stock items,
 * customers, settings, the role and the branches; services and items are each taken once, and when
 * both have come the loading ends and the service rows are made in batches over several turns.
 * Every edit writes into member state or a field and calls _refreshFigures, which prices a fresh
 * inputs() snapshot through orders::priceOrder. Parts out of sight are made by _fill methods that
 * return early once made, so the deferred chain in the constructor and a user's action can each
 * call them first. Continue to Pay checks the branch and the inputs before switching stages, and a
 * blurred saving layer covers the body while a save runs.
 */
#include "screens/orders/new_order_screen.h"

#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/utils/clock.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/customer_provider.h"
#include "providers/inventory_provider.h"
#include "providers/order_provider.h"
#include "providers/settings_provider.h"
#include "screens/frame/nav_entries.h"
#include "screens/orders/new_order_widgets.h"
#include "screens/orders/qr_scanner_screen.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/turns.h"
#include "widgets/number_text.h"
#include "widgets/motion.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// A row that runs `onClick` when pressed anywhere on it.
class TapRow : public QFrame {
public:
    // Keeps the callback for the release handler; the pointing cursor marks the whole row as
    // pressable.
    TapRow(std::function<void()> onClick, QWidget *parent = nullptr)
        : QFrame(parent)
        , _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Fires only for a left-button release that lands inside the row, so a press dragged off the
    // row before release does nothing; an empty callback is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// Unit shown after a service's price in its row, for example "/kg" for per-kg pricing; any other
// pricing code gets no suffix.
QString priceSuffix(const QString &pricingType)
{
    if (pricingType == codes::pricingType::perItem)
        return QStringLiteral("/item");
    if (pricingType == codes::pricingType::perLoad)
        return QStringLiteral("/load");
    if (pricingType == codes::pricingType::perKg)
        return QStringLiteral("/kg");
    return {};
}

// A per-kg service's toggle: a green check while chosen, a plus otherwise.
QString serviceToggleIcon(bool chosen)
{
    return chosen ? QStringLiteral("check_circle") : QStringLiteral("add_circle_outline");
}

// Green for a chosen per-kg service, the primary colour otherwise; paired with serviceToggleIcon
// wherever a toggle is drawn or redrawn.
QRgb serviceToggleColor(bool chosen)
{
    return chosen ? colors::green : colors::primary;
}

// Only owners and managers count; the answer decides whether the empty services card offers an Add
// Service button or tells the clerk to ask a manager.
bool canManageServices(const QString &role)
{
    const UserRole r = roleOf(role);
    return r == UserRole::owner || r == UserRole::manager;
}

} // namespace

NewOrderScreen::NewOrderScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("newOrderScreen"));
    useScreenStyle(this, ScreenStyle::newOrder);
    setAutoFillBackground(true);
    // Default estimated completion is 48 hours from the app clock; the notes card shows it once
    // its date label is made.
    _estimatedCompletion = Clock::now().addSecs(48 * 3600);

    const BarredPage barred = barredPage(this, QStringLiteral("New Order"), true);
    auto *layout = barred.column;
    _appBar = barred.bar;
    _appBar->setTone(AppBar::Tone::black);
    // On the payment stage the arrow goes back to the form, keeping every field.
    connect(_appBar, &AppBar::backRequested, this, [this] {
        if (_isPaymentStage)
            _setStage(false);
        else if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });

    auto *bodyHost = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the form built here; the payment stage is appended later by _ensurePaymentStage
    // and is always index 1, which _setStage and _polishPaymentStage rely on.
    _stages = new QStackedWidget(bodyHost);
    _stages->setObjectName(QStringLiteral("newOrderStages"));
    _stages->addWidget(_buildOrderScreen());
    bodyLayout->addWidget(_stages);
    // What is out of sight at first (the laundry card's contents, the
    // delivery fields and suggestion list, the shut notes, the payment stage)
    // is made after the form shows, each in a turn of its own, then the
    // stage's style worked out a few turns more, so neither the opening nor
    // those turns nor the one that shows the stage holds the counter long;
    // or at once if asked for sooner.
    inTurnOfItsOwn(this, [this] {
        _fillLaundryBody();
        _refreshLaundry();
        inTurnOfItsOwn(this, [this] {
            _fillDeliveryFields();
            _fillSuggestionBox();
            inTurnOfItsOwn(this, [this] {
                _fillNotesBody();
                inTurnOfItsOwn(this, [this] {
                    _ensurePaymentStage();
                    inTurnOfItsOwn(this, [this] { _polishPaymentStage(0); });
                });
            });
        });
    });
    // The body takes all spare height under the bar, so the form's scroll area and bottom summary
    // fill the page.
    layout->addWidget(bodyHost, 1);

    // Over the body while a save runs, so nothing can be changed meanwhile.
    _savingLayer = new QWidget(bodyHost);
    _savingLayer->setObjectName(QStringLiteral("newOrderSavingLayer"));
    _savingLayer->setAttribute(Qt::WA_StyledBackground, true);
    auto *savingLayout = new QVBoxLayout(_savingLayer);
    auto *savingCard = new QFrame(_savingLayer);
    savingCard->setObjectName(QStringLiteral("newOrderSavingCard"));
    auto *savingCardLayout = new QVBoxLayout(savingCard);
    savingCardLayout->setContentsMargins(space::xxlarge, space::xlarge, space::xxlarge, space::xlarge);
    savingCardLayout->addWidget(new Spinner(savingCard), 0, Qt::AlignCenter);
    auto *savingText = new QLabel(QStringLiteral("Saving Order..."), savingCard);
    savingText->setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
    savingCardLayout->addWidget(savingText, 0, Qt::AlignCenter);
    savingLayout->addWidget(savingCard, 0, Qt::AlignCenter);
    _savingLayer->hide();
    // The saving layer is a child of bodyHost but not in its layout, so nothing sizes it; the
    // filter keeps it matching bodyHost on every resize.
    bodyHost->installEventFilter(this);

    // Started only after the form exists, because the callbacks write into its widgets.
    _startLoading();
    // The summary bar exists by now, so its count and total are filled before any value comes in.
    _refreshFigures();
}

NewOrderScreen::~NewOrderScreen() = default;

// Reacts only to resizes of the saving layer's parent and passes every event on unchanged.
bool NewOrderScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && _savingLayer && watched == _savingLayer->parentWidget())
        _savingLayer->setGeometry(_savingLayer->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// --- loading ---------------------------------------------------------------

void NewOrderScreen::_startLoading()
{
    // Each callback checks this guard, so a value delivered after the screen is gone does nothing.
    QPointer<NewOrderScreen> self(this);
    // The lists are read once: the first settled value is kept.
    _servicesSubscription = _container.listen(
        activeServicesProvider,
        [self](const state::AsyncValue<std::vector<db::ShopService>> &value) {
            // A value counts only when it has data and is not still loading; _servicesReady then
            // blocks every later value, so the list stays fixed while the page is open.
            if (self && !self->_servicesReady && value.hasValue() && !value.isLoading())
                self->_servicesLoaded(value.value());
        },
        true);
    _itemsSubscription = _container.listen(
        inventoryListProvider,
        [self](const state::AsyncValue<std::vector<db::InventoryItem>> &value) {
            if (self && !self->_itemsReady && value.hasValue() && !value.isLoading())
                self->_itemsLoaded(value.value());
        },
        true);
    _customersSubscription = _container.listen(
        customerListProvider,
        [self](const state::AsyncValue<std::vector<db::Customer>> &value) {
            // Customers are followed for the whole life of the page, each value replacing the list
            // that name suggestions are matched against; values still loading are taken too.
            if (self && value.hasValue())
                self->_customers = value.sharedValue();
        },
        true);
    // Followed so the tax rate and the wallet images are at hand.
    _settingsSubscription = _container.listen(
        shopSettingsProvider,
        [self](const auto &) {
            if (self)
                self->_refreshFigures();
        },
        true);
    // The role decides only what the card says when no service is offered.
    _authSubscription = _container.listen(
        authProvider,
        [self](const AuthState &) {
            // Reruns the services card only when loading has ended and the list is empty, the one
            // case where the role changes what it shows.
            if (self && !self->_isLoading && self->_services.empty())
                self->_refreshServices();
        },
        false);
    // Keeps the order writer alive while the page is open.
    _ordersSubscription = _container.listen(orderListProvider, [](const auto &) {}, false);
    // Followed so the order has a branch to go to; when it has none the clerk
    // is told as the page opens, before a sale is half taken.
    _branchesSubscription = _container.listen(
        branchListProvider,
        [self](const state::AsyncValue<std::vector<db::Branch>> &value) {
            // Only the first settled branch list is checked; _branchesKnown blocks the rest.
            if (!self || !value.hasValue() || value.isLoading() || self->_branchesKnown)
                return;
            self->_branchesKnown = true;
            // The refusal is shown from a queued call, outside the listener, and the guard is
            // checked again since the screen may be gone by then.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (!self)
                        return;
                    if (const auto refusal = self->_branchRefusal())
                        self->_showError(*refusal);
                },
                Qt::QueuedConnection);
        },
        true);
}

void NewOrderScreen::_servicesLoaded(std::vector<db::ShopService> services)
{
    // The list is stored as given; unlike items, nothing is filtered out here.
    _servicesReady = true;
    _services = std::move(services);
    _finishLoading();
}

void NewOrderScreen::_itemsLoaded(const std::vector<db::InventoryItem> &items)
{
    _itemsReady = true;
    _inventoryItems.clear();
    // Only items with stock above zero that are not deleted are offered; an item with quantity 0
    // never reaches the add-on list.
    for (const auto &item : items) {
        if (item.currentQty > 0 && !item.isDeleted)
            _inventoryItems.push_back(item);
    }
    _finishLoading();
}

void NewOrderScreen::_finishLoading()
{
    // Whichever of the two lists arrives second finishes the loading; the first one returns here.
    if (!_servicesReady || !_itemsReady)
        return;
    _isLoading = false;
    // The two subscriptions are closed from a queued call because this runs inside one of their
    // own listener calls.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _servicesSubscription.close();
            _itemsSubscription.close();
        },
        Qt::QueuedConnection);
    // The add-ons card is refreshed now that the stock list is known.
    _refreshAddOns();
    // The rows are made in a turn of their own, not in the one that brought
    // the lists, which may also lay out and draw the form.
    inTurnOfItsOwn(this, [this] { _refreshServices(); });
}

// --- figures ---------------------------------------------------------------

orders::OrderInputs NewOrderScreen::inputs() const
{
    // Snapshot of everything pricing needs. Controls not yet made fall back to what they would
    // first hold: weight "1" and bags "1", as _fillLaundryBody sets them, and empty text for the
    // rest.
    orders::OrderInputs in;
    for (const auto &s : _services)
        in.services.push_back(orders::PricedService::from(s));
    in.selectedServices = _selectedServices;
    // A single weight line, carrying the category currently picked.
    in.weightLines.push_back({_weightCtrl ? _weightCtrl->text() : QStringLiteral("1"), _category});
    for (const auto &item : _inventoryItems)
        in.addOnItems.push_back(orders::PricedAddOn::from(item));
    in.selectedAddOns = _selectedAddOns;
    in.orderType = _orderType;
    in.deliveryFee = _deliveryFeeCtrl ? _deliveryFeeCtrl->text() : QString();
    in.discount = _discountCtrl ? _discountCtrl->text() : QString();
    in.discountType = _discountType;
    in.adjustment = _adjustmentCtrl ? _adjustmentCtrl->text() : QString();
    in.amountReceived = _amountReceivedCtrl ? _amountReceivedCtrl->text() : QString();
    in.bags = _bagsCtrl ? _bagsCtrl->text() : QStringLiteral("1");
    in.customerName = _customerNameCtrl ? _customerNameCtrl->text() : QString();
    in.address = _addressCtrl ? _addressCtrl->text() : QString();
    const auto settings = _container.read(shopSettingsProvider);
    // Without a loaded settings value no tax is charged.
    in.taxRate = settings.hasValue() ? orders::effectiveTaxRate(settings.value()) : 0.0;
    return in;
}

// Priced afresh on every call from a new snapshot; nothing is cached.
orders::OrderFigures NewOrderScreen::figures() const
{
    return orders::priceOrder(inputs());
}

void NewOrderScreen::_refreshFigures()
{
    // Does nothing until the summary bar's total label exists, so edits made while the page is
    // still being built are not priced yet.
    if (!_summaryTotal)
        return;
    _refreshSummary();
    _refreshPayment();
}

std::pair<QDate, QDate> NewOrderScreen::completionRange(const QDateTime &now)
{
    // The pickable span runs from today's date to the date 30 days on, for example day 1 through
    // day 31 of a 31-day month.
    return {now.date(), now.date().addDays(30)};
}

// --- form stage ------------------------------------------------------------

QWidget *NewOrderScreen::_buildOrderScreen()
{
    auto *page = new QWidget(_stages);
    page->setObjectName(QStringLiteral("newOrderFormStage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    // The column holding the cards scrolls; the summary bar below stays fixed under it.
    auto *column = new QWidget;
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(space::regular);
    pageLayout->addWidget(centredPageScroll(column, 800, 16, page), 1);
    cards->addWidget(_buildCustomerCard(column));
    cards->addWidget(_buildServicesCard(column));
    cards->addWidget(_buildLaundryDetailsCard(column));
    cards->addWidget(_buildAddOnsCard(column));
    cards->addWidget(_buildCollapsibleNotesCard(column));
    pageLayout->addWidget(_buildFixedBottomSummary(page));

    // Run once all cards exist: the laundry card is hidden while nothing is chosen, and the notes
    // card starts shut.
    _refreshLaundry();
    _refreshAddOns();
    _refreshNotes();
    return page;
}

FormCard *NewOrderScreen::_buildCustomerCard(QWidget *parent)
{
    auto *card = new FormCard(QStringLiteral("Customer Details"), QStringLiteral("person"), parent);
    card->setObjectName(QStringLiteral("customerCard"));
    auto *body = card->body();

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(space::small);
    _customerNameCtrl = new AppInput(QStringLiteral("Customer Name *"), card);
    _customerNameCtrl->setObjectName(QStringLiteral("customerNameField"));
    nameRow->addWidget(_customerNameCtrl, 1);
    auto *scan = roundIconButton(QStringLiteral("qr_code_scanner"), colors::primary, iconSize::regular,
                                 QStringLiteral("scanCustomerQrButton"), card);
    scan->setProperty("outlined", true);
    scan->setFixedSize(52, 52);
    scan->setToolTip(QStringLiteral("Scan Customer QR"));
    nameRow->addWidget(scan, 0, Qt::AlignVCenter);
    body->addLayout(nameRow);
    connect(scan, &QToolButton::clicked, this, [this] { _scanCustomerQr(); });
    // textEdited fires only for the user's typing, not for setText, so filling the name from a
    // picked customer keeps the pick.
    connect(_customerNameCtrl->lineEdit(), &QLineEdit::textEdited, this, &NewOrderScreen::_onNameEdited);

    // Hidden until a name is typed: its list is made then, or in a later turn.
    _suggestionBox = new QFrame(card);
    _suggestionBox->setObjectName(QStringLiteral("customerSuggestions"));
    auto *boxLayout = new QVBoxLayout(_suggestionBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The same 150 limit that _refreshSuggestions sizes the box against.
    _suggestionBox->setMaximumHeight(150);
    _suggestionBox->hide();
    body->addWidget(_suggestionBox);

    _phoneCtrl = new AppInput(QStringLiteral("Phone"), card);
    _phoneCtrl->setObjectName(QStringLiteral("phoneField"));
    _phoneCtrl->setKeyboardType(InputKind::phone);
    body->addWidget(_phoneCtrl);

    body->addWidget(textLabel(QStringLiteral("Order Type"), TextRole::label, card));
    auto *type = new SegmentedChoice({{codes::orderType::walkin, QStringLiteral("Walk-in")},
                                      {codes::orderType::pickup, QStringLiteral("Pickup")},
                                      {codes::orderType::delivery, QStringLiteral("Delivery")}},
                                     _orderType, card);
    type->setObjectName(QStringLiteral("orderTypeChoice"));
    body->addWidget(type);

    // Hidden until Delivery is chosen: the two fields are made then, or in a
    // later turn.
    _deliveryFields = new QWidget(card);
    auto *delivery = new QVBoxLayout(_deliveryFields);
    delivery->setContentsMargins(0, 0, 0, 0);
    delivery->setSpacing(space::medium);
    _deliveryFields->setVisible(false);
    body->addWidget(_deliveryFields);
    // Switching away hides the two fields and keeps what they hold.
    connect(type, &SegmentedChoice::valueChanged, this, [this](const QString &value) {
        _orderType = value;
        // The fields are made on demand before being shown, in case the deferred chain has not
        // reached them yet.
        if (value == codes::orderType::delivery)
            _fillDeliveryFields();
        _deliveryFields->setVisible(value == codes::orderType::delivery);
        _refreshFigures();
    });
    return card;
}

// Returns at once when the address field exists; may be called from the deferred chain, a change
// of order type or a picked customer, whichever comes first.
void NewOrderScreen::_fillDeliveryFields()
{
    if (_addressCtrl)
        return;
    auto *delivery = static_cast<QVBoxLayout *>(_deliveryFields->layout());
    _addressCtrl = new AppInput(QStringLiteral("Delivery Address *"), _deliveryFields);
    _addressCtrl->setObjectName(QStringLiteral("deliveryAddressField"));
    _deliveryFeeCtrl = new AppInput(QStringLiteral("Delivery Fee"), _deliveryFields);
    _deliveryFeeCtrl->setObjectName(QStringLiteral("deliveryFeeField"));
    _deliveryFeeCtrl->setKeyboardType(InputKind::decimal);
    keepNumberText(_deliveryFeeCtrl->lineEdit());
    delivery->addWidget(_addressCtrl);
    delivery->addWidget(_deliveryFeeCtrl);
    // Run after both fields are added so tabbing moves through them in order.
    keepInTabOrder(_deliveryFields);
    // A minus sign is refused under the field as it is typed, and never counted.
    _deliveryFeeCtrl->setValidator(orders::unsignedAmountRefusal);
    // Every change is checked under the field and repriced, so the total follows each keystroke.
    connect(_deliveryFeeCtrl, &AppInput::textChanged, this, [this] {
        _deliveryFeeCtrl->validate();
        _refreshFigures();
    });
}

// Made once; _suggestionList being set marks it as made.
void NewOrderScreen::_fillSuggestionBox()
{
    if (_suggestionList)
        return;
    _suggestionList = new CustomerSuggestionList(_suggestionBox);
    _suggestionBox->layout()->addWidget(_suggestionList);
    connect(_suggestionList, &CustomerSuggestionList::chosen, this,
            [this](const db::Customer &customer) { _selectCustomer(db::Customer(customer)); });
    keepInTabOrder(_suggestionBox);
}

// Matches are taken from the latest customer list the listener brought in.
void NewOrderScreen::_onNameEdited(const QString &text)
{
    // A typed name is no longer the picked customer.
    _pickedCustomerId.reset();
    _suggestions = CustomerMatches::of(_customers, text);
    _refreshSuggestions();
}

void NewOrderScreen::_refreshSuggestions()
{
    // The list may not be made yet if the user types before the deferred chain gets to it.
    _fillSuggestionBox();
    // Every match is in the list; only the rows in view are painted.
    _suggestionList->setMatches(_suggestions);
    _suggestionBox->setVisible(!_suggestions.empty());
    if (!_suggestions.empty()) {
        // At most 150 high; fewer rows take only their room. Past the rows
        // that fill 150, more change nothing.
        constexpr int most = 150;
        _suggestionBox->ensurePolished();
        const int frame = 2 * static_cast<QFrame *>(_suggestionBox)->frameWidth();
        const int filling = most / std::max(_suggestionList->rowHeight(), 1) + 1;
        const int rows = int(std::min<size_t>(_suggestions.size(), size_t(filling)));
        _suggestionBox->setFixedHeight(std::min(most, _suggestionList->heightFor(rows) + frame));
    }
}

// Fills name, phone and address from the customer, then records its id as the pick; missing phone
// or address become empty text.
void NewOrderScreen::_selectCustomer(const db::Customer &customer)
{
    _customerNameCtrl->setText(customer.name);
    _phoneCtrl->setText(customer.phone.value_or(QString()));
    // The address field is made even when the order type is not Delivery, so the address is kept,
    // hidden, for a later switch.
    _fillDeliveryFields();
    _addressCtrl->setText(customer.address.value_or(QString()));
    _pickedCustomerId = customer.id;
    _suggestions = {};
    // Later, from a queued call: the list is still handling the click.
    QMetaObject::invokeMethod(this, [this] { _refreshSuggestions(); }, Qt::QueuedConnection);
    // Hidden now, so the box disappears at once while the list refresh waits for the queued call.
    _suggestionBox->hide();
    // Clearing focus moves the cursor off the name field.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Repriced, since the filled address feeds the order inputs.
    _refreshFigures();
}

// A coroutine: it pushes the scanner and waits for its result, and the screen may be closed
// meanwhile, so the guard is checked after the wait and only it is used from then on.
QCoro::Task<> NewOrderScreen::_scanCustomerQr()
{
    QPointer<NewOrderScreen> self(this);
    Navigator *nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto scan = nav->pushFor<QString>(new QrScannerScreen(false, nav));
    const std::optional<QString> text = co_await scan;
    // A cancelled scan or one that reads only blanks leaves the form as it was.
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
    const QString name = text->trimmed();
    self->_customerNameCtrl->setText(name);
    // setText does not emit textEdited, so the edit path is run by hand: the pick is cleared and
    // matching customers are suggested for the scanned name.
    self->_onNameEdited(name);
}

FormCard *NewOrderScreen::_buildServicesCard(QWidget *parent)
{
    auto *card = new FormCard(QStringLiteral("Services"), QStringLiteral("cleaning_services"), parent);
    card->setObjectName(QStringLiteral("servicesCard"));
    // The body holds whatever _refreshServices puts there: a spinner, the empty message, or
    // batches of rows.
    _servicesBody = new QWidget(card);
    auto *layout = new QVBoxLayout(_servicesBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    card->body()->addWidget(_servicesBody);
    _refreshServices();
    return card;
}

// Clears the body and rebuilds it for the current state. The row count is reset to 0, so a batch
// queued by an earlier build finds its start no longer matches and stops.
void NewOrderScreen::_refreshServices()
{
    if (!_servicesBody)
        return;
    auto *layout = static_cast<QVBoxLayout *>(_servicesBody->layout());
    clearLayout(layout);
    _serviceRowsMade = 0;
    if (_isLoading) {
        auto *spinner = new Spinner(_servicesBody);
        spinner->setObjectName(QStringLiteral("servicesSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    if (_services.empty()) {
        // The role is read as the card is built; the auth listener calls this again if it changes
        // while the list is empty.
        const bool manager = canManageServices(_container.read(authProvider).role);
        auto *text = textLabel(
            manager ? QStringLiteral("No services available for this branch. Please add a service to continue.")
                    : QStringLiteral("No services available for this branch. Please ask a manager to add services."),
            TextRole::body, TextTone::hint, _servicesBody);
        text->setObjectName(QStringLiteral("noServicesText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        if (manager) {
            layout->addSpacing(space::medium);
            auto *add = new PrimaryButton(QStringLiteral("Add Service"), _servicesBody);
            add->setObjectName(QStringLiteral("addServiceButton"));
            add->setIconName(QStringLiteral("add"));
            add->setOnPressed([this] { pushScreen(this, QStringLiteral("ServicesScreen"), _container); });
            layout->addWidget(add);
        }
        return;
    }
    _addServiceRows(0);
}

// Example: in a 600-pixel window the first batch is 600 / 40 = 15 rows; in a 200-pixel window the
// floor of 8 applies. With 20 services and 15 a screen, rows 0 to 14 come now and rows 15 to 19 a
// turn later.
void NewOrderScreen::_addServiceRows(int from)
{
    if (from != _serviceRowsMade)
        return; // the rows were made anew meanwhile
    // As many rows as the window could show first, so they appear together;
    // those further down follow a turn at a time.
    constexpr int kLowestRow = 40;
    const int screenful = std::max(8, window()->height() / kLowestRow);
    const int to = std::min(int(_services.size()), from + screenful);
    // Made in a box that shows once they are all in: a row shown by itself
    // would lay the whole form out again.
    auto *batch = new QWidget(_servicesBody);
    auto *rows = new QVBoxLayout(batch);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = from; i < to; ++i)
        _addServiceRow(_services[size_t(i)], i, batch);
    _servicesBody->layout()->addWidget(batch);
    // The count is advanced before the next batch is queued, so that batch passes the check at the
    // top.
    _serviceRowsMade = to;
    keepInTabOrder(_servicesBody);
    // Each later batch is made in a turn of its own until the list is used up.
    if (to < int(_services.size()))
        inTurnOfItsOwn(this, [this, to] { _addServiceRows(to); });
}

void NewOrderScreen::_addServiceRow(const db::ShopService &service, int index, QWidget *batch)
{
    auto *row = new QFrame(batch);
    row->setObjectName(QStringLiteral("serviceRow_") + service.id);
    // Odd rows are shaded and even rows plain, by the service's place in the full list rather than
    // in its batch.
    row->setProperty("newOrderServiceRow", index % 2 == 1 ? "shaded" : "plain");
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(space::compact, space::small, space::xsmall, space::small);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    auto *name = new QLabel(service.name, row);
    name->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    name->setWordWrap(true);
    texts->addWidget(name);
    auto *price = textLabel(MoneyUtils::format(service.price) + priceSuffix(service.pricingType), TextRole::body,
                            TextTone::hint, row);
    price->setWordWrap(true);
    price->setFont(Fonts::sub(fontSize::caption));
    texts->addWidget(price);
    rowLayout->addLayout(texts, 1);

    // The quantity comes from the current choice, so a rebuilt row shows what was already picked.
    const qint64 qty = _selectedServices.quantity(service.id);
    const QString id = service.id;
    // A per-kg service is either in the order or not, so it gets a toggle between 0 and 1; every
    // other pricing type gets a quantity stepper.
    if (service.pricingType == codes::pricingType::perKg) {
        const bool chosen = qty > 0;
        auto *toggle = roundIconButton(serviceToggleIcon(chosen), serviceToggleColor(chosen), 32,
                                       QStringLiteral("serviceToggle_") + id, row);
        toggle->setProperty("chosen", chosen);
        connect(toggle, &QToolButton::clicked, this, [this, id] {
            _setServiceQuantity(id, _selectedServices.contains(id) ? 0 : 1);
        });
        rowLayout->addWidget(toggle);
    } else {
        auto *stepper = new QtyStepper(qty, row);
        stepper->setObjectName(QStringLiteral("serviceStepper_") + id);
        // Stepper buttons go through _setServiceQuantity, which also redraws a toggle; typed
        // numbers go through _typeServiceQuantity, which leaves the row alone.
        connect(stepper, &QtyStepper::quantityChanged, this, [this, id](qint64 q) { _setServiceQuantity(id, q); });
        connect(stepper, &QtyStepper::quantityTyped, this, [this, id](qint64 q) { _typeServiceQuantity(id, q); });
        rowLayout->addWidget(stepper);
    }
    batch->layout()->addWidget(row);
}

void NewOrderScreen::_showServiceChoice(const QString &serviceId)
{
    // A stepper shows its own number; a toggle is redrawn here.
    auto *toggle = _servicesBody->findChild<QToolButton *>(QStringLiteral("serviceToggle_") + serviceId);
    if (!toggle)
        return;
    const bool chosen = _selectedServices.contains(serviceId);
    toggle->setIcon(materialIcon(serviceToggleIcon(chosen), QColor::fromRgba(serviceToggleColor(chosen)), 32));
    toggle->setProperty("chosen", chosen);
    // Unpolish then polish makes the style sheet pick up the changed "chosen" property.
    toggle->style()->unpolish(toggle);
    toggle->style()->polish(toggle);
}

void NewOrderScreen::_typeServiceQuantity(const QString &serviceId, qint64 quantity)
{
    // Charged at once; the card is left as it is, its box being typed into.
    _selectedServices.set(serviceId, quantity);
    // The laundry card follows the choice: shown once something is chosen, with its weight part
    // only for per-kg services.
    _refreshLaundry();
    _refreshFigures();
}

void NewOrderScreen::_setServiceQuantity(const QString &serviceId, qint64 quantity)
{
    _selectedServices.set(serviceId, quantity);
    // Only this service's row changes; the pressed control stays in place.
    _showServiceChoice(serviceId);
    _refreshLaundry();
    _refreshFigures();
}

// The card starts empty; _refreshLaundry fills and shows it once a service is chosen.
FormCard *NewOrderScreen::_buildLaundryDetailsCard(QWidget *parent)
{
    _laundryCard = new FormCard(QStringLiteral("Laundry Details"), QStringLiteral("scale"), parent);
    _laundryCard->setObjectName(QStringLiteral("laundryCard"));
    // Hidden until a service is chosen: what it holds is made then, or in a
    // later turn.
    return _laundryCard;
}

// Made once; _weightSection being set marks the body as made, and the weight and bag fields start
// at "1", the same defaults inputs() uses before they exist.
void NewOrderScreen::_fillLaundryBody()
{
    if (_weightSection)
        return;
    auto *body = _laundryCard->body();

    _weightSection = new QWidget(_laundryCard);
    auto *weight = new QVBoxLayout(_weightSection);
    weight->setContentsMargins(0, 0, 0, 0);
    weight->setSpacing(space::compact);
    weight->addWidget(textLabel(QStringLiteral("Weight (kg) *"), TextRole::label, _weightSection));
    auto *weightRow = new QHBoxLayout;
    weightRow->setSpacing(space::small);
    _weightCtrl = new QLineEdit(QStringLiteral("1"), _weightSection);
    _weightCtrl->setObjectName(QStringLiteral("weightField"));
    keepNumberText(_weightCtrl);
    _weightCtrl->setProperty("large", true);
    _weightCtrl->setAlignment(Qt::AlignCenter);
    _weightCtrl->setFont(Fonts::head(fontSize::headingLarge, QFont::Bold));
    _weightCtrl->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _weightCtrl->setMinimumHeight(56);
    auto *minus = new QToolButton(_weightSection);
    minus->setObjectName(QStringLiteral("weightMinusButton"));
    minus->setProperty("weightStep", QStringLiteral("minus"));
    minus->setIcon(materialIcon(QStringLiteral("remove"), QColor::fromRgba(colors::red), iconSize::large));
    minus->setIconSize(QSize(iconSize::large, iconSize::large));
    minus->setFixedSize(56, 56);
    auto *plus = new QToolButton(_weightSection);
    plus->setObjectName(QStringLiteral("weightPlusButton"));
    plus->setProperty("weightStep", QStringLiteral("plus"));
    plus->setIcon(materialIcon(QStringLiteral("add"), QColor::fromRgba(colors::primary), iconSize::large));
    plus->setIconSize(QSize(iconSize::large, iconSize::large));
    plus->setFixedSize(56, 56);
    weightRow->addWidget(_weightCtrl, 1);
    weightRow->addWidget(minus);
    weightRow->addWidget(plus);
    weight->addLayout(weightRow);
    // Any change to the weight text reprices, including the setText from the step buttons below.
    connect(_weightCtrl, &QLineEdit::textChanged, this, [this] { _refreshFigures(); });
    connect(minus, &QToolButton::clicked, this,
            [this] { _weightCtrl->setText(orders::stepWeightText(_weightCtrl->text(), -1)); });
    connect(plus, &QToolButton::clicked, this,
            [this] { _weightCtrl->setText(orders::stepWeightText(_weightCtrl->text(), 1)); });

    weight->addWidget(textLabel(QStringLiteral("Category"), TextRole::label, _weightSection));
    _categoryCtrl = new QComboBox(_weightSection);
    _categoryCtrl->setObjectName(QStringLiteral("categoryField"));
    for (const auto &entry : EnumTraits<LaundryCategory>::entries)
        _categoryCtrl->addItem(QString::fromUtf8(entry.label), QString::fromLatin1(entry.name));
    // Selects the stored category; if its code is not among the entries, findData gives -1 and
    // nothing is selected.
    _categoryCtrl->setCurrentIndex(_categoryCtrl->findData(_category));
    connect(_categoryCtrl, &QComboBox::currentIndexChanged, this,
            [this](int) { _category = _categoryCtrl->currentData().toString(); });
    weight->addWidget(_categoryCtrl);
    body->addWidget(_weightSection);

    body->addWidget(textLabel(QStringLiteral("Number of Bags"), TextRole::label, _laundryCard));
    auto *bagsRow = new QHBoxLayout;
    bagsRow->setSpacing(space::xsmall);
    auto *bagsMinus = roundIconButton(QStringLiteral("remove_circle"), colors::red, iconSize::xlarge,
                                      QStringLiteral("bagsMinusButton"), _laundryCard);
    _bagsCtrl = new QLineEdit(QStringLiteral("1"), _laundryCard);
    _bagsCtrl->setObjectName(QStringLiteral("bagsField"));
    _bagsCtrl->setFixedWidth(64);
    _bagsCtrl->setAlignment(Qt::AlignCenter);
    _bagsCtrl->setInputMethodHints(Qt::ImhDigitsOnly);
    keepWholeNumber(_bagsCtrl);
    auto *bagsPlus = roundIconButton(QStringLiteral("add_circle"), colors::primary, iconSize::xlarge,
                                     QStringLiteral("bagsPlusButton"), _laundryCard);
    bagsRow->addWidget(bagsMinus);
    bagsRow->addWidget(_bagsCtrl);
    bagsRow->addWidget(bagsPlus);
    bagsRow->addStretch(1);
    body->addLayout(bagsRow);
    // Bag count changes reprice as they are typed or stepped.
    connect(_bagsCtrl, &QLineEdit::textChanged, this, [this] { _refreshFigures(); });
    connect(bagsMinus, &QToolButton::clicked, this,
            [this] { _bagsCtrl->setText(orders::stepBagsText(_bagsCtrl->text(), -1)); });
    connect(bagsPlus, &QToolButton::clicked, this,
            [this] { _bagsCtrl->setText(orders::stepBagsText(_bagsCtrl->text(), 1)); });
    // Fixes the tab order across the weight, category and bag controls just made.
    keepInTabOrder(_laundryCard);
}

// The card is shown only while some service is chosen, and its body is made the first time that
// happens.
void NewOrderScreen::_refreshLaundry()
{
    if (!_laundryCard)
        return;
    if (!_selectedServices.isEmpty())
        _fillLaundryBody();
    _laundryCard->setVisible(!_selectedServices.isEmpty());
    // Before the body is made there is no weight section to show or hide.
    if (!_weightSection)
        return;
    bool perKg = false;
    // The weight section shows if any chosen service is per-kg: chosen {an item-priced service, a
    // per-kg one} shows it, and ids missing from the service list never count.
    for (const auto &[id, qty] : _selectedServices.entries()) {
        for (const auto &s : _services)
            perKg = perKg || (s.id == id && s.pricingType == codes::pricingType::perKg);
    }
    _weightSection->setVisible(perKg);
}

QWidget *NewOrderScreen::_buildCollapsibleNotesCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    _notesCard = card;
    card->setObjectName(QStringLiteral("notesCard"));
    card->setProperty("newOrderCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::regular, space::xsmall, space::small, space::xsmall);
    layout->setSpacing(space::small);

    // The body is made before the first toggle, so opening the card early still has something to
    // show.
    auto *header = new TapRow([this] {
        _fillNotesBody();
        _notesExpanded = !_notesExpanded;
        _refreshNotes();
    });
    header->setObjectName(QStringLiteral("notesHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, space::xsmall, 0, space::xsmall);
    auto *icon = new QLabel(header);
    icon->setPixmap(materialIconPixmap(QStringLiteral("notes"), QColor::fromRgba(colors::primary), iconSize::medium));
    auto *title = new QLabel(QStringLiteral("Notes & Priority"), header);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setFont(Fonts::head(fontSize::subtitleLarge, QFont::Bold));
    _notesArrow = new QToolButton(header);
    // Clicks pass through the arrow to the header row, so the whole header toggles.
    _notesArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(icon);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(_notesArrow);
    layout->addWidget(header);

    // Shut at start: what it holds is made a turn after the form shows, or
    // when it is opened sooner.
    _notesBody = new QWidget(card);
    auto *body = new QVBoxLayout(_notesBody);
    body->setContentsMargins(0, 0, space::small, space::compact);
    body->setSpacing(space::medium);
    // The slide box holds the body and shows or hides it as the card opens and shuts.
    _notesSlide = new SlideBox(_notesBody, card);
    _notesSlide->setObjectName(QStringLiteral("notesSlide"));
    layout->addWidget(_notesSlide);
    return card;
}

// Made once; _notesCtrl being set marks the body as made.
void NewOrderScreen::_fillNotesBody()
{
    if (_notesCtrl)
        return;
    auto *body = static_cast<QVBoxLayout *>(_notesBody->layout());
    body->addWidget(textLabel(QStringLiteral("Priority"), TextRole::label, _notesBody));
    auto *priority = new SegmentedChoice({{codes::priority::normal, QStringLiteral("Normal")},
                                          {codes::priority::express, QStringLiteral("Express")},
                                          {codes::priority::urgent, QStringLiteral("Urgent")}},
                                         _priority, _notesBody);
    priority->setObjectName(QStringLiteral("priorityChoice"));
    // Priority is only stored here; it does not change the figures.
    connect(priority, &SegmentedChoice::valueChanged, this, [this](const QString &v) { _priority = v; });
    body->addWidget(priority);

    auto *completion = new TapRow([this] { _pickCompletionDate(); });
    completion->setObjectName(QStringLiteral("completionRow"));
    completion->setProperty("newOrderOutlined", true);
    auto *completionRow = new QHBoxLayout(completion);
    completionRow->setContentsMargins(space::medium, space::compact, space::medium, space::compact);
    auto *completionTexts = new QVBoxLayout;
    completionTexts->setSpacing(space::hairline);
    auto *completionHint = textLabel(QStringLiteral("Estimated Completion"), TextRole::body, TextTone::hint, completion);
    completionHint->setWordWrap(true);
    completionTexts->addWidget(completionHint);
    _completionText = new QLabel(completion);
    _completionText->setObjectName(QStringLiteral("completionText"));
    _completionText->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    completionTexts->addWidget(_completionText);
    completionRow->addLayout(completionTexts, 1);
    auto *calendar = new QLabel(completion);
    calendar->setPixmap(materialIconPixmap(QStringLiteral("calendar_today"), QColor::fromRgba(colors::primary), iconSize::medium));
    completionRow->addWidget(calendar);
    body->addWidget(completion);

    _notesCtrl = new AppInput(QStringLiteral("Special Instructions"), _notesBody);
    _notesCtrl->setObjectName(QStringLiteral("notesField"));
    _notesCtrl->setMaxLines(2);
    body->addWidget(_notesCtrl);
    keepInTabOrder(_notesCard);
    // Run now so the completion label shows the date and the slide box matches the stored open
    // state.
    _refreshNotes();
}

void NewOrderScreen::_refreshNotes()
{
    if (!_notesBody)
        return;
    // The open state is pushed to the slide box, then the card's "open" property is re-polished so
    // the style sheet follows it.
    _notesSlide->setOpen(_notesExpanded);
    _notesCard->setProperty("open", _notesExpanded);
    _notesCard->style()->unpolish(_notesCard);
    _notesCard->style()->polish(_notesCard);
    _notesArrow->setIcon(materialIcon(_notesExpanded ? QStringLiteral("keyboard_arrow_up")
                                                     : QStringLiteral("keyboard_arrow_down"),
                                      QColor::fromRgba(colors::grey), 24));
    // The date label exists only once the body is made. The English locale and fixed pattern keep
    // the month name the same whatever the system locale is.
    if (_completionText)
        _completionText->setText(
            QLocale(QLocale::English).toString(_estimatedCompletion, QStringLiteral("MMM dd, yyyy")));
}

// --- summary bar -----------------------------------------------------------

QWidget *NewOrderScreen::_buildFixedBottomSummary(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    keepSnackBarsClear(bar);
    bar->setObjectName(QStringLiteral("newOrderSummary"));
    auto *outer = new QHBoxLayout(bar);
    outer->setContentsMargins(space::medium, 0, space::medium, space::medium);
    auto *card = new QFrame(bar);
    card->setObjectName(QStringLiteral("newOrderSummaryCard"));
    // The card grows to at most 800 wide; its stretch of 1000 against two stretches of 1 lets it
    // take nearly all spare width, then the stretches centre it.
    card->setMaximumWidth(800);
    outer->addStretch(1);
    outer->addWidget(card, 1000);
    outer->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(space::regular, space::small, space::regular, space::mediumLarge);
    layout->setSpacing(space::small);

    // Each tap flips the summary between shut and open and redraws it.
    auto *header = new TapRow([this] {
        _summaryExpanded = !_summaryExpanded;
        _refreshSummary();
    });
    header->setObjectName(QStringLiteral("summaryHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, space::tiny, 0, space::tiny);
    auto *bag = new QLabel(header);
    bag->setPixmap(materialIconPixmap(QStringLiteral("shopping_bag"), QColor::fromRgba(colors::primary), iconSize::medium));
    _summaryCount = new QLabel(header);
    _summaryCount->setObjectName(QStringLiteral("summaryCount"));
    _summaryCount->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    _summaryTotal = new QLabel(header);
    _summaryTotal->setObjectName(QStringLiteral("summaryTotal"));
    _summaryTotal->setProperty("newOrderText", QStringLiteral("primary"));
    _summaryTotal->setFont(Fonts::head(fontSize::heading, QFont::Bold));
    _summaryArrow = new QToolButton(header);
    _summaryArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(bag);
    headerRow->addWidget(_summaryCount, 1);
    headerRow->addWidget(_summaryTotal);
    headerRow->addWidget(_summaryArrow);
    layout->addWidget(header);

    _summaryRows = new QWidget(card);
    _summaryRows->setObjectName(QStringLiteral("summaryRows"));
    auto *rows = new QVBoxLayout(_summaryRows);
    rows->setContentsMargins(0, 0, 0, space::tiny);
    rows->setSpacing(space::tiny);
    _summarySlide = new SlideBox(_summaryRows, card);
    _summarySlide->setObjectName(QStringLiteral("summarySlide"));
    layout->addWidget(_summarySlide);

    // Pressing only moves to payment when _validateOrder passes.
    auto *pay = new PrimaryButton(QStringLiteral("Continue to Pay"), card);
    pay->setObjectName(QStringLiteral("continueToPayButton"));
    pay->setIconName(QStringLiteral("payment"));
    pay->setOnPressed([this] { _continueToPay(); });
    layout->addWidget(pay);
    return bar;
}

namespace {

// Adds one label/amount line. The amount label is named key + "Value", for example "taxValue";
// bold lines use size 16 instead of 14.
void addSummaryRow(QVBoxLayout *rows, const QString &key, const QString &label, const QString &amount,
                   bool isBold = false)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *left = new QLabel(label, row);
    left->setProperty("newOrderText", QStringLiteral("hint"));
    left->setFont(Fonts::sub(isBold ? 16 : 14, isBold ? QFont::Bold : QFont::Normal));
    auto *right = new QLabel(amount, row);
    right->setObjectName(key + QStringLiteral("Value"));
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->setFont(Fonts::sub(isBold ? 16 : 14, isBold ? QFont::Bold : QFont::Normal));
    line->addWidget(left, 1);
    line->addWidget(right);
    rows->addWidget(row);
}

} // namespace

void NewOrderScreen::_refreshSummary()
{
    const orders::OrderFigures f = figures();
    // The header counts chosen services and chosen add-ons together.
    const int count = _selectedServices.count() + _selectedAddOns.count();
    _summaryCount->setText(QString::number(count) + QStringLiteral(" Items"));
    _summaryTotal->setText(MoneyUtils::format(f.total));
    _summaryArrow->setIcon(materialIcon(_summaryExpanded ? QStringLiteral("keyboard_arrow_up")
                                                         : QStringLiteral("keyboard_arrow_down"),
                                        QColor::fromRgba(colors::grey), 24));
    auto *rows = static_cast<QVBoxLayout *>(_summaryRows->layout());
    // Shutting keeps the rows while they slide away.
    _summarySlide->setOpen(_summaryExpanded);
    if (!_summaryExpanded) {
        // While shutting, the rows stay until the slide has finished; if nothing is sliding they
        // are cleared at once.
        if (!_summarySlide->slide())
            clearLayout(rows);
        return;
    }
    // While open, the rows are rebuilt from the fresh figures on every refresh.
    clearLayout(rows);
    addSummaryRow(rows, QStringLiteral("servicesSubtotal"), QStringLiteral("Services Subtotal"),
                  MoneyUtils::format(f.servicesTotal));
    // Optional lines appear only for amounts above zero; services subtotal, subtotal and total
    // always show.
    if (f.addOnTotal > 0)
        addSummaryRow(rows, QStringLiteral("addOnsTotal"), QStringLiteral("Add-ons Total"), MoneyUtils::format(f.addOnTotal));
    // Weight shows in kilograms to one decimal, for example 2.5 kg.
    if (f.totalWeightMg > 0)
        addSummaryRow(rows, QStringLiteral("totalWeight"), QStringLiteral("Total Weight"),
                      QString::number(f.totalWeightKg(), 'f', 1) + QStringLiteral(" kg"));
    if (f.deliveryFee > 0)
        addSummaryRow(rows, QStringLiteral("deliveryFee"), QStringLiteral("Delivery Fee"), MoneyUtils::format(f.deliveryFee));
    addSummaryRow(rows, QStringLiteral("subtotal"), QStringLiteral("Subtotal"), MoneyUtils::format(f.subtotal));
    if (f.discountAmount > 0)
        addSummaryRow(rows, QStringLiteral("discount"), QStringLiteral("Discount"),
                      QStringLiteral("- ") + MoneyUtils::format(f.discountAmount));
    if (f.taxAmount > 0)
        addSummaryRow(rows, QStringLiteral("tax"), QStringLiteral("Tax"), MoneyUtils::format(f.taxAmount));
    auto *divider = new QFrame;
    divider->setProperty("divider", true);
    rows->addWidget(divider);
    addSummaryRow(rows, QStringLiteral("totalAmount"), QStringLiteral("Total Amount"), MoneyUtils::format(f.total), true);
}

void NewOrderScreen::_continueToPay()
{
    if (_validateOrder())
        _setStage(true);
}

std::optional<QString> NewOrderScreen::_branchRefusal() const
{
    return newOrderBranchRefusal(_container);
}

// Checks run in order and stop at the first failure, which is shown as an error snack bar.
bool NewOrderScreen::_validateOrder()
{
    // Before anything is paid: a sale with no branch to go to is not taken.
    if (const auto refusal = _branchRefusal()) {
        _showError(*refusal);
        return false;
    }
    // Validating the fee field shows its message under the field as well as in the snack bar.
    if (_deliveryFeeCtrl)
        _deliveryFeeCtrl->validate();
    if (const auto failure = orders::firstFailedCheck(inputs())) {
        _showError(*failure);
        return false;
    }
    return true;
}

void NewOrderScreen::_showError(const QString &message)
{
    SnackBar::showError(this, message, true);
}

// Returns if _completeButton is set, which marks the payment stage as built; called from the
// deferred chain and again before showing the stage.
void NewOrderScreen::_ensurePaymentStage()
{
    if (_completeButton)
        return;
    _stages->addWidget(_buildPaymentScreen());
    _refreshPayment();
}

// Works through the built payment stage's widgets from the given index, polishing as many as fit
// in 12 ms a turn; for example 300 widgets at 100 per slice take three turns. It stops once the
// stage is shown, and does nothing if the stage is not built yet.
void NewOrderScreen::_polishPaymentStage(int from)
{
    QWidget *stage = _stages->widget(1);
    if (!stage || _isPaymentStage)
        return;
    // A slice of the widgets a turn; what is left when the stage shows is
    // polished as it shows.
    constexpr qint64 kSliceMs = 12;
    const QList<QWidget *> widgets = stage->findChildren<QWidget *>();
    QElapsedTimer slice;
    slice.start();
    int next = from;
    while (next < widgets.size() && slice.elapsed() < kSliceMs)
        widgets[next++]->ensurePolished();
    if (next < widgets.size())
        inTurnOfItsOwn(this, [this, next] { _polishPaymentStage(next); });
}

void NewOrderScreen::_setStage(bool payment)
{
    // Built on demand if the clerk reaches payment before the deferred chain does.
    if (payment)
        _ensurePaymentStage();
    _isPaymentStage = payment;
    _appBar->setTitle(payment ? QStringLiteral("Payment & Discount") : QStringLiteral("New Order"));
    // The stage changes at once; the old one's picture fades out over it.
    fadeOut(_stages, [this, payment] { _stages->setCurrentIndex(payment ? 1 : 0); }, motion::stageFadeMs,
            QStringLiteral("stageFade"));
    // Repriced so the stage being shown has current figures.
    _refreshFigures();
}

// Shows or hides the saving layer and blurs the stages behind it; the complete button's loading
// state follows too, if the payment stage exists.
void NewOrderScreen::_setSaving(bool saving)
{
    _isSaving = saving;
    if (_completeButton)
        _completeButton->setLoading(saving);
    // Sized here as well, since the layer may not have been fitted by a resize yet.
    _savingLayer->setGeometry(_savingLayer->parentWidget()->rect());
    _savingLayer->setVisible(saving);
    // The body shows blurred behind the darkened layer.
    if (saving) {
        // A new blur is made for each save; installing nullptr afterwards removes it, and Qt
        // deletes a widget's replaced effect.
        auto *blur = new QGraphicsBlurEffect(_stages);
        blur->setObjectName(QStringLiteral("savingBlur"));
        blur->setBlurRadius(8);
        blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        _stages->setGraphicsEffect(blur);
        // Raised so the layer sits above the stages and takes the clicks.
        _savingLayer->raise();
    } else {
        _stages->setGraphicsEffect(nullptr);
    }
}

} // namespace qv::ui
