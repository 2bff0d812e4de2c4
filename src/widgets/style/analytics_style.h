#pragma once

#include <QString>

// Style rules of the analytics of the business and of a branch.
namespace qv::ui::analytics_style {

// The rules for one theme, set on the screen's root (`useScreenStyle`).
QString analyticsStyleSheet(bool dark);

} // namespace qv::ui::analytics_style
