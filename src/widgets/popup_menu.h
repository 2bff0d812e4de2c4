#pragma once

class QMenu;
class QPoint;
class QSize;
class QWidget;

namespace qv::ui {

// Where a menu of `size` opens for `anchor`: under it, its left edge on the
// anchor's, or its right edge on the anchor's where the window ends first,
// and above the anchor where there is no room below; always inside the
// anchor's window as far as the menu fits in it. A narrow window keeps the
// menu in sight instead of letting it run past its edge.
QPoint menuPositionInWindow(const QWidget *anchor, const QSize &size);

// Opens `menu` for `anchor` at menuPositionInWindow.
void popupInWindow(QMenu *menu, const QWidget *anchor);

} // namespace qv::ui
