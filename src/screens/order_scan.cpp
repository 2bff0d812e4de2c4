/*
 * Completes at once without using its context or provider container.
 */
#include "screens/order_scan.h"

#include <QWidget>

namespace qv::ui {

QCoro::Task<> scanOrderQr(QWidget *context, state::ProviderContainer &container)
{
    Q_UNUSED(context);
    Q_UNUSED(container);
    co_return;
}

} // namespace qv::ui
