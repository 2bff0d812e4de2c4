/*
 * Builds the printer settings page and runs a test print of the newest order. The constructor lays
 * out three fixed parts in one column: a status card showing `_status`, a card explaining that
 * printing goes through the system print dialog, and a button that starts `_testPrint`.
 * `_testPrint` is a coroutine. It awaits the latest order from the provider container, sends that
 * order's full receipt to the printer service, and reports the result in a snack bar. A `QPointer`
 * to the screen is checked after each wait, so no snack bar is shown on a screen that has been
 * destroyed in the meantime.
 */
#include "screens/receipts/printer_settings_screen.h"

#include "providers/print_dialog_provider.h"
#include "widgets/style/theme.h"
#include "providers/receipt_provider.h"
#include "widgets/app_bar.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/print_support.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

PrinterSettingsScreen::PrinterSettingsScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("printerSettingsScreen"));
    useScreenStyle(this, ScreenStyle::receipts);
    // The info icon takes the primary colour of the theme currently applied. The status badge
    // instead uses the fixed palette green, so it looks the same in light and dark themes.
    const QColor primary = Theme::colors(Theme::appliedDark()).primary;
    const QColor green = QColor::fromRgba(colors::green);
    const auto [outer, bar] = barredPage(this, QStringLiteral("Printer Settings"), true);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *status = new QFrame;
    status->setObjectName(QStringLiteral("printerStatusCard"));
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(space::large, space::large, space::large, space::large);
    statusLayout->setSpacing(space::regular);
    auto *badge = new QLabel;
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialIconPixmap(QStringLiteral("print"), green, iconSize::large, devicePixelRatioF()));
    badge->setObjectName(QStringLiteral("printerStatusBadge"));
    statusLayout->addWidget(badge);
    auto *statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(space::tiny);
    QLabel *statusTitle = textLabel(QStringLiteral("Printer Status"), TextRole::subtitle);
    // The label is filled once from `_status` when the page is built. `statusText()` returns the
    // field, and nothing here changes the label afterwards.
    QLabel *statusLabel = textLabel(_status, TextRole::body, TextTone::success);
    statusLabel->setObjectName(QStringLiteral("printerStatusText"));
    for (QLabel *line : {statusTitle, statusLabel}) {
        line->setWordWrap(true);
        statusTexts->addWidget(line);
    }
    statusLayout->addLayout(statusTexts, 1);
    layout->addWidget(status);
    layout->addSpacing(space::xlarge);

    auto *info = new QFrame;
    info->setObjectName(QStringLiteral("printerInfoCard"));
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    infoLayout->setSpacing(0);
    auto *infoIcon = new QLabel;
    infoIcon->setPixmap(materialIconPixmap(QStringLiteral("local_printshop"), primary, iconSize::huge, devicePixelRatioF()));
    infoIcon->setAlignment(Qt::AlignCenter);
    infoIcon->setObjectName(QStringLiteral("printerInfoIcon"));
    infoLayout->addWidget(infoIcon);
    infoLayout->addSpacing(space::medium);
    QLabel *infoTitle = textLabel(QStringLiteral("Web & Desktop Printing"), TextRole::subtitle);
    QLabel *infoText = textLabel(QStringLiteral("On this platform, receipts are generated as high-quality PDFs and printed "
                                                "via the system's native print dialog. No Bluetooth setup is required."),
                                 TextRole::body, TextTone::hint);
    infoText->setFont(Fonts::sub(fontSize::caption));
    for (QLabel *line : {infoTitle, infoText}) {
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter);
    }
    infoLayout->addWidget(infoTitle);
    infoLayout->addSpacing(space::small);
    infoLayout->addWidget(infoText);
    layout->addWidget(info);
    layout->addSpacing(space::xlarge);

    // The `QPointer` turns null when the screen is destroyed, so a press that arrives after that
    // does nothing. The returned task is not awaited; it runs on its own.
    QPointer<PrinterSettingsScreen> self(this);
    auto *button = new SecondaryButton(QStringLiteral("Print Test Receipt"), QStringLiteral("print"), [self] {
        if (self)
            self->_testPrint();
    });
    button->setObjectName(QStringLiteral("printTestReceiptButton"));
    layout->addWidget(button);

    // The column is handed to `centredPageScroll` with 600 and the xlarge spacing. It is added
    // with stretch 1 so it takes the height left under the bar.
    outer->addWidget(centredPageScroll(column, 600, space::xlarge), 1);
}

QCoro::Task<> PrinterSettingsScreen::_testPrint()
{
    // The pointer is taken before the first suspension, because the screen may be closed while the
    // order read or the print is still pending.
    QPointer<PrinterSettingsScreen> self(this);
    try {
        auto reading = _container.future(latestOrderProvider);
        const std::optional<db::Order> order = co_await std::move(reading);
        // An empty optional means there is no order to print, so the user is asked to create one
        // and nothing reaches the printer.
        if (!order) {
            if (self)
                SnackBar::show(this, QStringLiteral("Create an order first to test print"));
            co_return;
        }
        PrinterService printer = printerServiceFor(_container);
        // The order is printed by id in full mode, the same call the receipt preview uses.
        auto printing = printer.printReceipt(order->id, PrintMode::full);
        const PrintOutcome outcome = co_await std::move(printing);
        // The print can take as long as the dialog stays open, so the screen is checked again
        // before any snack bar is shown.
        if (!self)
            co_return;
        // Only `printed` counts as success. Every other outcome is shown through
        // `printOutcomeText` with an empty second argument.
        if (outcome == PrintOutcome::printed)
            SnackBar::showSuccess(this, QStringLiteral("Test print sent"), true);
        else
            SnackBar::show(this, printOutcomeText(outcome, {}));
    } catch (const std::exception &e) {
        // An exception from either await lands here, and its UTF-8 message is appended to "Print
        // failed: ".
        if (self)
            SnackBar::show(this, QStringLiteral("Print failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv::ui
