#pragma once

namespace qv::ui::windowWidth {

// Above it the frame shows its sidebar, and a screen inside it its wide form
// (the order list's "New Order" in the app bar instead of a floating button).
inline constexpr int wideAbove = 600;

} // namespace qv::ui::windowWidth
