#pragma once

#include <QString>

// Style rules of the delivery board and the unpaid orders list.
namespace qv::ui::delivery_style {

// The rules for one theme, set on the roots of those screens
// (`useScreenStyle`).
QString deliveryStyleSheet(bool dark);

} // namespace qv::ui::delivery_style
