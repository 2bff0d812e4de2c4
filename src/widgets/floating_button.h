#pragma once

class QWidget;

namespace qv::ui {

// Puts a page's floating button (a child of the page) in the page's
// bottom-right corner: `right` from the page's right edge and above `floor`
// (a y in the page; the page's bottom when negative). Where the frame's round
// "New Order" button is shown over that corner, the page's button stands
// above it, so neither covers the other.
void placeFloatingButton(QWidget *button, int floor = -1, int right = -1);

// Puts the frame's round "New Order" button (a child of the frame): in the
// frame's bottom-right corner, or centred on the top edge of a bottom bar
// that starts at `barTop` (when not negative).
void placeRoundButton(QWidget *button, int barTop = -1);

} // namespace qv::ui
