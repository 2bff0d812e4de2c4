#pragma once

#include <QString>

// Style rules of the shop profile, its picture menu and the business QR
// dialog.
namespace qv::ui::shop_style {

// The rules for one theme, set on the roots of that screen, its menu and
// its dialog (`useScreenStyle`).
QString shopStyleSheet(bool dark);

} // namespace qv::ui::shop_style
