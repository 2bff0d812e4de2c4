#pragma once

#include <QString>

// Style rules of the customer list, the customer details sheet and the
// customer QR dialog.
namespace qv::ui::customers_style {

// The rules for one theme, set on the roots of those screens and sheets
// (`useScreenStyle`).
QString customersStyleSheet(bool dark);

} // namespace qv::ui::customers_style
