/*
 * Turns a scanned QR code into a screen: it pushes the scanner, awaits its text and looks that
 * text up. It then opens the single order found, lists the orders sharing one printed number on a
 * search page, or shows a snack bar for a customer without orders or for no match.
 */
#include "screens/orders/order_scan.h"

#include "core/utils/error_text.h"
#include "providers/order_lookup.h"
#include "providers/order_provider.h"
#include "screens/orders/order_list_screen.h"
#include "screens/orders/order_navigation.h"
#include "screens/orders/qr_scanner_screen.h"
#include "widgets/style/palette.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace qv::ui {

QCoro::Task<> scanOrderQr(QWidget *context, state::ProviderContainer &container)
{
    // Guards the calling page across the awaits below, since it may be destroyed while the scanner
    // or the lookup is pending; each later use checks it first.
    QPointer<QWidget> page(context);
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto scan = navigator->pushFor<QString>(new QrScannerScreen(false, navigator));
    const std::optional<QString> text = co_await std::move(scan);
    // A cancelled scan (no text) or blank text ends here without a lookup.
    if (!page || !text || text->trimmed().isEmpty())
        co_return;

    OrderScan found;
    try {
        auto lookup = lookupScannedOrder(container, *text);
        found = co_await std::move(lookup);
    } catch (...) {
        // Read inside the handler, where the exception is still current.
        const QString reason = errorText(std::current_exception());
        if (page)
            SnackBar::showError(page, QStringLiteral("Failed to look up the order: ") + reason);
        co_return;
    }
    if (!page)
        co_return;
    if (!found.sameNumber.empty()) {
        // Orders of the same second from two computers share the printed
        // number, each with a suffix given on arrival (not the same on every
        // computer): the orders found holding it are listed, of every
        // branch, under their base.
        state::ProviderContainer *owner = &container;
        QPointer<QWidget> list(page);
        // The callback keeps its own guard on the page and a pointer to the container, so choosing
        // a result after the page is gone does nothing.
        auto *search = new OrderSearchDelegate(container, [list, owner](const QString &orderId) {
            if (list)
                openOrderDetail(list, *owner, orderId);
        });
        search->showFound(found.sameNumberBase, std::move(found.sameNumber));
        if (Navigator *nav = Navigator::of(page))
            nav->push(search);
        else
            delete search;
    } else if (found.order) {
        openOrderDetail(page, container, found.order->id);
    } else if (found.customer) {
        SnackBar::showWarning(page, QStringLiteral("No orders found for ") + found.customer->name + QLatin1Char('.'));
    } else {
        SnackBar::show(page, QStringLiteral("No matching order or customer found."),
                       QColor::fromRgba(colors::redAccent));
    }
}

} // namespace qv::ui
