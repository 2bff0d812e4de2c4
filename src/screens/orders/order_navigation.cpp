/*
 * Opens an order's page by finding the navigator above the given widget and pushing a new detail
 * screen on it. Does nothing when no navigator is found.
 */
#include "screens/orders/order_navigation.h"

#include "screens/orders/order_detail_screen.h"
#include "widgets/navigator.h"

#include <QPointer>

namespace qv::ui {

namespace {

QCoro::Task<> pushAndWait(Navigator *navigator, QWidget *page, std::function<void()> onClosed)
{
    auto closed = navigator->push(page);
    // Resumes only once the pushed page is popped, so onClosed runs after that page is gone; an
    // empty callback is skipped.
    co_await std::move(closed);
    if (onClosed)
        onClosed();
}

} // namespace

void openOrderDetail(QWidget *context, state::ProviderContainer &container, const QString &orderId,
                     std::function<void()> onClosed)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return;
    auto *page = new OrderDetailScreen(container, orderId, navigator);
    page->setProperty("screenName", QStringLiteral("OrderDetailScreen"));
    pushAndWait(navigator, page, std::move(onClosed));
}

} // namespace qv::ui
