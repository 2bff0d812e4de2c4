/*
 * Converts theme modes to and from their stored names and decides whether a mode is dark. The
 * notifier loads the mode from the preferences when it is created and writes it back on every
 * change.
 */
#include "providers/theme_provider.h"

#include "core/utils/data_paths.h"
#include "core/utils/preference_keys.h"

namespace qv {

QString themeModeName(ThemeMode mode)
{
    // Light breaks to the final return, which also covers any value outside the enum.
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        break;
    }
    return QStringLiteral("light");
}

ThemeMode themeModeFromStored(const QString &stored)
{
    // Matching is exact, so "Dark" or "SYSTEM" become light.
    if (stored == QLatin1String("system"))
        return ThemeMode::system;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::light;
}

bool themeModeIsDark(ThemeMode mode, bool platformDark)
{
    switch (mode) {
    case ThemeMode::light:
        return false;
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        break;
    }
    // Only system reaches this line. Example: system with platformDark true is dark.
    return platformDark;
}

ThemeModeNotifier::ThemeModeNotifier()
    : state::StateNotifier<ThemeMode>(ThemeMode::light)
{
    // The preferences file is small and local: read it at once, so the first
    // picture already has the chosen theme.
    const auto preferences = openPreferences();
    // The default value is used when nothing is stored, and then goes through the same mapping as
    // a stored text.
    setState(themeModeFromStored(preferences->value(preferenceKeys::themeMode.key(), preferenceKeys::themeMode.defaultValue()).toString()));
}

void ThemeModeNotifier::setThemeMode(ThemeMode mode)
{
    setState(mode);
    const auto preferences = openPreferences();
    preferences->setValue(preferenceKeys::themeMode.key(), themeModeName(mode));
    // Writes the preferences to disk now, so the choice survives even if the program stops soon
    // after.
    preferences->sync();
}

// Kept alive, so the preferences are read once per container.
const state::NotifierProvider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider", [](state::Ref) { return std::make_unique<ThemeModeNotifier>(); }, state::Lifetime::KeepAlive};

} // namespace qv
