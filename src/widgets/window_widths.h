#pragma once

namespace qv::ui {

namespace windowWidth {
// Above it the frame shows its sidebar, and a screen inside it its wide form
// (the order list's "New Order" in the app bar instead of a floating button).
inline constexpr int wideAbove = 600;
} // namespace windowWidth

// The frame's round "New Order" button. On a wide window it stands this far
// from the window's bottom-right corner, and a page of the frame keeps its
// own controls out of that corner (placeFloatingButton in
// widgets/floating_button.h finds it by its object name).
namespace roundButton {
inline constexpr const char *objectName = "newOrderButton";
inline constexpr int size = 56;
inline constexpr int margin = 24;
inline constexpr int cornerReach = size + margin;
} // namespace roundButton

} // namespace qv::ui
