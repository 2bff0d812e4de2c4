#pragma once

#include <QString>

// Style rules of the branch management screen, its cards and dialogs.
namespace qv::ui::branches_style {

// The rules for one theme, set on the roots of that screen and its dialogs
// (`useScreenStyle`).
QString branchesStyleSheet(bool dark);

} // namespace qv::ui::branches_style
