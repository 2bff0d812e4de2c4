#pragma once

#include <QString>

// Style rules of the reports screen, its detailed table, charts and cash drawer.
namespace qv::ui::reports_style {

// The rules for one theme, set on the screen's root (`useScreenStyle`).
QString reportsStyleSheet(bool dark);

} // namespace qv::ui::reports_style
