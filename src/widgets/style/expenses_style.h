#pragma once

#include <QString>

// Style rules of the expenses screen, its add sheet, options sheet and
// dialogs.
namespace qv::ui::expenses_style {

// The rules for one theme, set on the roots of those screens and sheets
// (`useScreenStyle`).
QString expensesStyleSheet(bool dark);

} // namespace qv::ui::expenses_style
