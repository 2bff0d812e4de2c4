/*
 * Lets the user turn receipt sections on and off and open a preview of the newest order. One table
 * of switch entries drives everything: each entry becomes a row with an icon, a label and a
 * `ToggleSwitch` stored under its key. A click calls `toggle`, which saves the full set of
 * switches through the settings notifier and then re-reads them. The screen listens to the receipt
 * config provider, and `refreshSwitches` copies the stored values onto the switches whenever it
 * changes, except while it is loading. `_previewReceipt` awaits the latest order and pushes a
 * `ReceiptPreviewScreen` for it.
 */
#include "screens/receipts/receipt_settings_screen.h"

#include "widgets/style/theme.h"
#include "core/receipt/receipt_document.h"
#include "providers/receipt_provider.h"
#include "providers/settings_provider.h"
#include "screens/receipts/receipt_preview_screen.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

struct SwitchEntry {
    const char *key;
    const char *label;
    const char *icon;
};

// Each key names a row object as `switchRow_<key>` and a switch as `switch_<key>`, and is the key
// saved in the settings map. The order here is the order of the rows on screen.
constexpr SwitchEntry kSwitches[] = {
    {"showLogo", "Shop Logo", "image"},
    {"showShopName", "Shop Name", "store"},
    {"showContact", "Contact Number", "phone"},
    {"showAddress", "Address", "location_on"},
    {"showService", "Service Details", "cleaning_services"},
    {"showDate", "Date & Time", "calendar_today"},
    {"showType", "Order Type", "local_shipping"},
    {"showLaundryItems", "Laundry Items", "local_laundry_service"},
    {"showAddOns", "Add-ons", "add_shopping_cart"},
    {"showSubtotal", "Subtotal", "calculate"},
    {"showTotal", "Total Amount", "attach_money"},
    {"showPaid", "Amount Paid", "payments"},
    {"showBalance", "Balance", "money_off"},
    {"showClaimStub", "Claim Stub (Bottom Copy)", "qr_code"},
};

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // Being checkable makes a click flip the checked state before `clicked` fires. The switch
    // therefore shows the new value before it is saved.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    return {52, 32};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ThemeColors theme = Theme::colors(Theme::appliedDark());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the 52 by 32 size hint, the track is 48 by 24 with a radius of 12.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    p.setPen(on ? Qt::NoPen : QPen(theme.hint, 2));
    p.setBrush(on ? theme.primary : theme.inputFill);
    p.drawRoundedRect(track, radius, radius);
    // With the 24-high track, the "on" thumb is 16 wide and drawn 4 from the right edge, at x 30.
    // The "off" thumb is 12 wide, drawn at x 8 in hint colour over an outlined track.
    const qreal thumb = on ? track.height() - 8 : track.height() - 12;
    const qreal x = on ? track.right() - 4 - thumb : track.left() + 6;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? theme.onPrimary : theme.hint);
    p.drawEllipse(QRectF(x, track.center().y() - thumb / 2, thumb, thumb));
}

ReceiptSettingsScreen::ReceiptSettingsScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("receiptSettingsScreen"));
    useScreenStyle(this, ScreenStyle::receipts);
    const ThemeColors theme = Theme::colors(Theme::appliedDark());
    const auto [outer, bar] = barredPage(this, QStringLiteral("Receipt Settings"), true);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("receiptSwitchCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(space::regular, space::small, space::medium, space::small);
    cardLayout->setSpacing(0);
    for (const SwitchEntry &entry : kSwitches) {
        const QString key = QLatin1String(entry.key);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("switchRow_") + key);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, space::xsmall, 0, space::xsmall);
        rowLayout->setSpacing(space::mediumLarge);
        auto *icon = new QLabel;
        // Icons take the primary colour of the theme applied when the screen is built.
        icon->setPixmap(materialIconPixmap(QLatin1String(entry.icon), theme.primary, iconSize::medium, devicePixelRatioF()));
        rowLayout->addWidget(icon);
        auto *text = new QLabel(QLatin1String(entry.label));
        text->setFont(textFont(TextRole::bodyStrong));
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("switchLabel"));
        rowLayout->addWidget(text, 1);
        auto *toggle = new ToggleSwitch;
        toggle->setObjectName(QStringLiteral("switch_") + key);
        toggle->setAccessibleName(QLatin1String(entry.label));
        rowLayout->addWidget(toggle);
        QPointer<ReceiptSettingsScreen> self(this);
        // The key is captured by value, so each switch reports its own key. The `QPointer` check
        // drops clicks that arrive after the screen is gone.
        connect(toggle, &QAbstractButton::clicked, this, [self, key](bool checked) {
            if (self)
                self->toggle(key, checked);
        });
        _switches.insert(key, toggle);
        cardLayout->addWidget(row);
    }
    layout->addWidget(card);
    layout->addSpacing(space::xlarge);
    auto *preview = new PrimaryButton(QStringLiteral("Preview Receipt"));
    preview->setObjectName(QStringLiteral("previewReceiptButton"));
    preview->setIconName(QStringLiteral("visibility"));
    QPointer<ReceiptSettingsScreen> self(this);
    preview->setOnPressed([self] {
        if (self)
            self->_previewReceipt();
    });
    layout->addWidget(preview);

    outer->addWidget(centredPageScroll(column, 600, space::regular), 1);

    // Every config change, including the one caused by saving a switch, copies the stored values
    // back onto all switches.
    _subscriptions.push_back(_container.listen(receiptConfigProvider, [self](const auto &) {
        if (self)
            self->refreshSwitches();
    }));
    refreshSwitches();
}

ReceiptSettingsScreen::~ReceiptSettingsScreen() = default;

QMap<QString, std::optional<bool>> ReceiptSettingsScreen::_getToggles() const
{
    const auto config = _container.read(receiptConfigProvider);
    const std::optional<db::ShopSetting> row = config.hasValue() ? config.value() : std::nullopt;
    QMap<QString, std::optional<bool>> toggles;
    for (const SwitchEntry &entry : kSwitches) {
        const QString key = QLatin1String(entry.key);
        // With no settings row (not loaded or absent), every key maps to `true`. Otherwise each
        // value comes from `switchValue` on the row.
        toggles.insert(key, row ? std::optional<bool>(receipt::switchValue(*row, key)) : std::optional<bool>(true));
    }
    return toggles;
}

ToggleSwitch *ReceiptSettingsScreen::switchFor(const QString &key) const
{
    return _switches.value(key);
}

void ReceiptSettingsScreen::refreshSwitches()
{
    // While the row is read again the switches keep what the user set.
    if (_container.read(receiptConfigProvider).isLoading())
        return;
    const auto toggles = _getToggles();
    for (auto it = _switches.cbegin(); it != _switches.cend(); ++it) {
        const std::optional<bool> value = toggles.value(it.key());
        // Every key in `_switches` is present in `toggles`, so the `true` fallback is only a
        // default.
        it.value()->setChecked(value.value_or(true));
    }
}

QCoro::Task<> ReceiptSettingsScreen::toggle(QString key, bool value)
{
    QPointer<ReceiptSettingsScreen> self(this);
    // The whole map is rebuilt from what is stored, and only the clicked key is overridden. The
    // notifier therefore always receives every switch, not just the changed one.
    QMap<QString, std::optional<bool>> toggles = _getToggles();
    toggles.insert(key, value);
    SettingsNotifier *notifier = _container.notifier(settingsNotifierProvider);
    auto saving = notifier->updateReceiptSettings(toggles);
    // The awaited save must finish before the refresh, so the refresh reads the stored result and
    // not the value still pending.
    co_await std::move(saving);
    // Without a settings row nothing was written: show what is stored.
    if (self)
        self->refreshSwitches();
}

QCoro::Task<> ReceiptSettingsScreen::_previewReceipt()
{
    QPointer<ReceiptSettingsScreen> self(this);
    std::optional<db::Order> order;
    try {
        auto reading = _container.future(latestOrderProvider);
        // This reads the same latest-order provider as the printer test print. An empty result
        // means no order exists yet.
        order = co_await std::move(reading);
    } catch (...) {
        co_return; // a failing look-up shows nothing
    }
    if (!self)
        co_return;
    if (!order) {
        SnackBar::showWarning(this, QStringLiteral("Create an order first to preview the receipt."));
        co_return;
    }
    if (auto *navigator = Navigator::of(this))
        navigator->push(new ReceiptPreviewScreen(_container, order->id, navigator));
}

} // namespace qv::ui
