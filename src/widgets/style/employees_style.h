#pragma once

#include <QString>

// Style rules of the staff screens: the employee list with its chips and
// cards, the add and hours sheets and the manage dialogs (which carry them
// on their own roots).
namespace qv::ui::employees_style {

QString employeesStyleSheet(bool dark);

} // namespace qv::ui::employees_style
