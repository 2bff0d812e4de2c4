#pragma once

#include <QString>

// Style rules of the new-order screen, its sheets and dialogs.
namespace qv::ui::new_order_style {

// The rules for one theme, appended to the application's style sheet.
QString newOrderStyleSheet(bool dark);

} // namespace qv::ui::new_order_style
