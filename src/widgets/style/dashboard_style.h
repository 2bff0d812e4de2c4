#pragma once

#include <QString>

// Style rules of the home dashboard and its notifications.
namespace qv::ui::dashboard_style {

// The rules for one theme, set on the screen's root (`useScreenStyle`).
QString dashboardStyleSheet(bool dark);

} // namespace qv::ui::dashboard_style
