#pragma once

#include <QString>

// Style rules of the backup and restore screen.
namespace qv::ui::backup_style {

// The rules for one theme, set on the screen's root (`useScreenStyle`).
QString backupStyleSheet(bool dark);

} // namespace qv::ui::backup_style
