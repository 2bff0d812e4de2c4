/*
 * Builds the customers screen: an app bar with an add action, a search field, a ListPage of
 * customer tiles in one or two columns by width, and a floating add button. It listens to the
 * customer list and to the unpaid amounts per customer. Each change calls render, which stores the
 * unpaid map once both are ready and hands the list to the page. The page's filter keeps only
 * customers matching the search text and calls buildTile for each. Adding opens the form sheet
 * with addOf as its saver, and a tile opens the details sheet. Crossing kWideAbove switches
 * between the bar's add action and the floating button.
 */
#include "screens/customers/customer_list_screen.h"

#include "core/customers/customer_rules.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/customer_provider.h"
#include "screens/customers/customer_details_sheet.h"
#include "screens/customers/customer_form_sheet.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace qv::ui {

namespace {

// The gap between cells in the two-column grid.
constexpr int kGridSpacing = 16;
// The gap between tiles in the one-column list.
constexpr int kListSpacing = 12;
// The add button is one line high: less room under the list than most.
constexpr int kRoomBelow = 80;
// The smallest tile height, used both for each tile and as the grid's minimum cell height.
constexpr int kTileMinHeight = 72;
// A wide grid's cells are 4.2 times as wide as high.
constexpr double kCellRatio = 4.2;

// The business id is read when the save runs, not when the form opens. True closes the form. False
// keeps it open after the error has been shown on the form, if it still exists.
QCoro::Task<bool> addOf(state::ProviderContainer *container, CustomerFields fields, QPointer<QWidget> form)
{
    try {
        const QString businessId = container->read(authProvider).businessId;
        auto adding = container->notifier(customerNotifierProvider)
                          ->addCustomer(businessId, fields.name, fields.phone, fields.address);
        co_await std::move(adding);
        co_return true;
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (form)
            SnackBar::showError(form, QStringLiteral("Failed to add customer: ") + reason);
        co_return false;
    }
}

} // namespace

CustomerListScreen::CustomerListScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("customerListScreen"));
    useScreenStyle(this, ScreenStyle::customers);
    setAutoFillBackground(true);
    // barredPage gives the page's layout and its app bar.
    const auto [layout, bar] = barredPage(this, QStringLiteral("Customers"), asPage);
    _bar = bar;
    _barAdd = bar->addAction(QStringLiteral("add"), QStringLiteral("Add Customer"), [this] { addCustomer(); });
    _barAdd->setObjectName(QStringLiteral("addCustomerBarButton"));
    _barAdd->setText(QStringLiteral("Add Customer"));
    _barAdd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _barAdd->setFont(textFont(TextRole::bodyStrong));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("customerSearchStrip"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(space::regular, space::medium, space::regular, space::small);
    _search = new QLineEdit(strip);
    _search->setObjectName(QStringLiteral("customerSearch"));
    _search->setPlaceholderText(QStringLiteral("Search by name or phone..."));
    _search->setClearButtonEnabled(true);
    _search->addAction(materialIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), iconSize::compact),
                       QLineEdit::LeadingPosition);
    _search->setMinimumHeight(44);
    stripLayout->addWidget(_search);
    layout->addWidget(strip);
    // The filter reads the search field each time it runs, so asking the page to refilter is
    // enough to apply new text.
    connect(_search, &QLineEdit::textChanged, this, [this] { _page->refilter(); });

    _page = new ListPage<db::Customer>(this);
    // More than kWideAbove pixels gives two columns; that width or less gives one.
    _page->setColumnsFor([](int width) { return width > kWideAbove ? 2 : 1; });
    _page->setFilter([this](std::vector<db::Customer> customers) {
        const QString text = _search->text();
        std::erase_if(customers, [&](const db::Customer &customer) { return !customerMatchesSearch(customer, text); });
        return customers;
    });
    _page->setParts({
        .card = [this](const db::Customer &customer,
                       QWidget *parent) { return buildTile(customer, _unpaid.value(customer.id, 0), parent); },
        .empty = [this] { return buildEmpty(); },
        .errorName = QStringLiteral("customerListError"),
        .look =
            [](int columns) {
                ListLook look;
                look.margins = QMargins(space::regular, space::small, space::regular, 0);
                // Only the grid gets a 1200-pixel width cap and the wider spacing; the single
                // column keeps the default maximum width.
                look.maxWidth = columns > 1 ? 1200 : look.maxWidth;
                look.spacing = columns > 1 ? kGridSpacing : kListSpacing;
                return look;
            },
        .grid = gridFromTwoColumns({.spacing = kGridSpacing, .ratio = kCellRatio, .minHeight = kTileMinHeight}),
        .listName = QStringLiteral("customerList"),
    });
    layout->addWidget(_page, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                           QStringLiteral("Add Customer"), this);
    _fab->setObjectName(QStringLiteral("addCustomerFab"));
    _fab->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _fab->setFont(textFont(TextRole::bodyStrong));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { addCustomer(); });

    // Set from the width at construction. resizeEvent corrects it once the real width is known.
    _wide = width() > kWideAbove;
    _barAdd->setVisible(_wide);
    _fab->setVisible(!_wide);
    _page->setFloatingButton(_fab, kRoomBelow);

    _subscriptions.push_back(_container.listen(customerListProvider, [this](const auto &) { render(); }, true));
    _subscriptions.push_back(_container.listen(customerUnpaidProvider, [this](const auto &) { render(); }, true));
}

CustomerListScreen::~CustomerListScreen()
{
    _subscriptions.clear();
}

void CustomerListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons are toggled only when the width actually crosses kWideAbove, not on every
    // resize.
    const bool wide = width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _barAdd->setVisible(_wide);
        _fab->setVisible(!_wide);
    }
}

void CustomerListScreen::render()
{
    const auto customers = _container.read(customerListProvider);
    const auto unpaid = _container.read(customerUnpaidProvider);
    // The two providers are judged together: the list is shown as ready only when both the
    // customers and the unpaid amounts are ready.
    const HoldersState state = HoldersState::of(customers, unpaid);
    // The unpaid map is replaced only when both are ready; otherwise the previous map stays in
    // use.
    if (state.ready())
        _unpaid = unpaid.value();
    _page->shareRows(state, customers.sharedValue());
}

QStringList CustomerListScreen::shownCustomerIds() const
{
    return _page->shownKeys(&db::Customer::id);
}

QWidget *CustomerListScreen::buildTile(const db::Customer &customer, qint64 unpaid, QWidget *parent)
{
    auto *tile = new ContentButton(parent);
    tile->setObjectName(QStringLiteral("customerTile"));
    tile->setProperty("customerId", customer.id);
    // The "owes" property lets the style sheet mark tiles whose unpaid amount is above zero.
    tile->setProperty("owes", unpaid > 0);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(kTileMinHeight);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(space::regular, space::medium, space::medium, space::medium);
    row->setSpacing(space::medium);

    auto *avatar = new QLabel(customerInitials(customer.name), tile);
    avatar->setObjectName(QStringLiteral("customerAvatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(textFont(TextRole::subtitle));
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(space::hairline);
    // The two lines stay together in the middle of a tall grid cell.
    text->addStretch(1);
    auto *name = new ElidedLabel(customer.name, tile);
    name->setObjectName(QStringLiteral("customerName"));
    name->setFont(textFont(TextRole::subtitle));
    text->addWidget(name);
    // A missing phone, or one of only spaces, shows "No phone number".
    const bool hasPhone = customer.phone.has_value() && !customer.phone->trimmed().isEmpty();
    auto *phone = new ElidedLabel(hasPhone ? *customer.phone : QStringLiteral("No phone number"), tile);
    phone->setObjectName(QStringLiteral("customerPhone"));
    phone->setFont(textFont(TextRole::small));
    setTextTone(phone, TextTone::hint);
    text->addWidget(phone);
    text->addStretch(1);
    row->addLayout(text, 1);

    // An unpaid amount takes the place of the last order date. With nothing owed and no last order
    // date, neither label is shown.
    if (unpaid > 0) {
        auto *pill = new QLabel(MoneyUtils::format(unpaid), tile);
        pill->setObjectName(QStringLiteral("customerUnpaidPill"));
        pill->setFont(textFont(TextRole::small));
        row->addWidget(pill, 0, Qt::AlignVCenter);
    } else if (customer.lastOrderDate) {
        auto *date = textLabel(DateUtils::formatShort(*customer.lastOrderDate), TextRole::small, TextTone::hint, tile);
        date->setObjectName(QStringLiteral("customerLastOrder"));
        row->addWidget(date, 0, Qt::AlignVCenter);
    }
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), palette().color(QPalette::PlaceholderText),
                             iconSize::regular, tile),
                   0, Qt::AlignVCenter);

    const QString id = customer.id;
    connect(tile, &QPushButton::clicked, this, [this, id] { openCustomer(id); });
    return tile;
}

QWidget *CustomerListScreen::buildEmpty()
{
    auto *empty = new EmptyState(QStringLiteral("No customers found"), QStringLiteral("person_search"));
    empty->setObjectName(QStringLiteral("noCustomersFound"));
    return empty;
}

QCoro::Task<> CustomerListScreen::addCustomer()
{
    QPointer<CustomerListScreen> self(this);
    state::ProviderContainer *container = &_container;
    CustomerFormOptions options{
        .title = QStringLiteral("Add New Customer"),
        .iconName = QStringLiteral("person_add"),
        .saveText = QStringLiteral("Save Customer"),
    };
    // The saver captures only the container, so it does not depend on the screen still existing.
    CustomerSave save = [container](CustomerFields fields, QPointer<QWidget> form) {
        return addOf(container, std::move(fields), std::move(form));
    };
    auto adding = CustomerFormSheet::open(this, std::move(options), std::move(save));
    const bool saved = co_await std::move(adding);
    if (saved && self)
        SnackBar::showSuccess(self, QStringLiteral("Customer added successfully"), true);
}

QCoro::Task<> CustomerListScreen::openCustomer(QString customerId)
{
    // The screen is passed as the anchor, so orders opened from the details sheet are opened from
    // this screen.
    auto showing = CustomerDetailsSheet::open(this, _container, std::move(customerId));
    co_await std::move(showing);
}

} // namespace qv::ui
