#pragma once

class QApplication;

namespace qv::ui {

// What the program sets on its application before its first window: its
// names, the one supported locale, the bundled fonts and the two
// application-wide behaviours (the wheel guard, plain-text labels). The
// benchmarks that open screens set theirs up through it too, so they time
// the screens as the program runs them.
void setUpProgramApplication(QApplication &app);

} // namespace qv::ui
