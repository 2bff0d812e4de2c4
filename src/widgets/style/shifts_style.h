#pragma once

#include <QString>

// Style rules of the shift screen and its summary dialog.
namespace qv::ui::shifts_style {

// The rules for one theme, set on the screen's root and on the dialog's card
// (`useScreenStyle`).
QString shiftsStyleSheet(bool dark);

} // namespace qv::ui::shifts_style
