#pragma once

#include "core/state/container.h"

#include <QString>

namespace qv {

enum class ThemeMode { light, dark, system };

// "light", "dark" or "system", as stored under "themeMode".
QString themeModeName(ThemeMode mode);
// A stored value: "system" and "dark" as named, anything else (a missing
// value, other case) is light.
ThemeMode themeModeFromStored(const QString &stored);

// Whether a mode shows the dark theme; "system" follows `platformDark`, the
// platform's own palette before any theme was applied.
bool themeModeIsDark(ThemeMode mode, bool platformDark);

// The theme mode the user chose, kept in the preferences under "themeMode".
class ThemeModeNotifier : public state::StateNotifier<ThemeMode> {
public:
    // Starts light, then takes the stored mode.
    ThemeModeNotifier();

    // Applies the mode at once, then stores it.
    void setThemeMode(ThemeMode mode);
};

extern const state::NotifierProvider<ThemeModeNotifier> themeModeProvider;

} // namespace qv
