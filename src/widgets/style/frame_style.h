#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QString>

// Style rules of the main frame and the screens around it (the More and
// settings menus, My account, the branch gate). Screens take their colours
// from the palette (widgets/style/palette.h) and select these rules by object
// name or property.
namespace qv::ui::frame {

// The rules of the frame itself (sidebar, bottom bar, new-order button) for
// one theme, set on the frame's root (`useScreenStyle`).
QString frameStyleSheet(bool dark);
// The rules of the More and settings menus, My account and the branch gate,
// set on each of those screens' roots.
QString frameScreensStyleSheet(bool dark);

// An accent by its name ("deepOrange", "teal", ...); the primary colour for
// an unknown name.
QColor accent(const QString &name);

} // namespace qv::ui::frame
