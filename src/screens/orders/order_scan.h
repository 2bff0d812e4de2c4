#pragma once

#include "core/state/container.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace qv::ui {

// The order list's scan button: reads a claim or customer QR code with the
// scanner page and opens the order it names (a customer's current order, or
// the order with that id, number or claim code), lists the orders that
// share a scanned number in the order search, or says why none opened.
// Does nothing once `context` is gone.
QCoro::Task<> scanOrderQr(QWidget *context, state::ProviderContainer &container);

} // namespace qv::ui
