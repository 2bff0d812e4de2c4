#pragma once

#include <QString>

// Style rules of the new-order screen, its sheets and dialogs.
namespace qv::ui::new_order_style {

// The rules for one theme, set on the screen's root and on its sheets and
// dialogs (`useScreenStyle`).
QString newOrderStyleSheet(bool dark);

} // namespace qv::ui::new_order_style
