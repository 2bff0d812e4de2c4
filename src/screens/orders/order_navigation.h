#pragma once

#include "core/state/container.h"

#include <QString>

#include <functional>

class QWidget;

namespace qv::ui {

// Pushes the page of one order above `context`'s page; `onClosed` runs when
// that page is popped (lists reload then). Every screen that opens an order
// goes through here.
void openOrderDetail(QWidget *context, state::ProviderContainer &container, const QString &orderId,
                     std::function<void()> onClosed = {});

} // namespace qv::ui
