#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QString>

// Style rules of the main frame and the screens around it (the More and
// settings menus, My account, the branch gate). Screens take their colours
// from the palette (widgets/style/palette.h) and select these rules by object
// name or property.
namespace qv::ui::frame {

// The style rules of these screens for one theme, appended to the
// application's style sheet.
QString frameStyleSheet(bool dark);

// An accent by its name ("deepOrange", "teal", ...); the primary colour for
// an unknown name.
QColor accent(const QString &name);

} // namespace qv::ui::frame
