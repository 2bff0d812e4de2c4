/*
 * Tests the theme-mode provider: how a stored preference string maps to a mode when a container
 * loads it, that setting a mode notifies listeners and then writes the preference so a fresh
 * container reads it back, and how a mode combined with the platform's darkness gives a dark flag.
 * Each test runs in a temporary data folder, and the preferences store is opened anew at each use.
 */
#include "core/utils/data_paths.h"
#include "providers/theme_provider.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

using namespace qv;

class ThemeModeTest : public test::DataDirTest {
protected:
    void store(const QVariant &value)
    {
        // An invalid QVariant removes the key, so the "nothing stored" case is really absent from
        // storage; sync flushes the write so the container created next can read it.
        auto preferences = openPreferences();
        if (value.isValid())
            preferences->setValue("themeMode", value);
        else
            preferences->remove("themeMode");
        preferences->sync();
    }
};

TEST_F(ThemeModeTest, LoadsTheStoredModeExactlyOrLight)
{
    // Matching is exact and case-sensitive: a missing value, "Dark" and an unknown name all fall
    // back to light.
    const struct {
        QVariant stored;
        ThemeMode expected;
    } cases[] = {
        {QVariant(), ThemeMode::light},
        {"light", ThemeMode::light},
        {"dark", ThemeMode::dark},
        {"system", ThemeMode::system},
        {"Dark", ThemeMode::light},
        {"purple", ThemeMode::light},
    };
    for (const auto &c : cases) {
        store(c.stored);
        // A fresh container per case makes the provider load the value just stored, rather than
        // reuse a cached one.
        state::ProviderContainer container;
        EXPECT_EQ(container.read(themeModeProvider), c.expected) << c.stored.toString().toStdString();
    }
}

TEST_F(ThemeModeTest, SetThemeModeAppliesThenStores)
{
    state::ProviderContainer container;
    std::vector<ThemeMode> seen;
    auto subscription = container.listen(themeModeProvider, [&](ThemeMode mode) { seen.push_back(mode); });
    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::dark);
    // Exactly one change reaches the listener, and it arrives during the setThemeMode call itself.
    EXPECT_EQ(seen, std::vector<ThemeMode>{ThemeMode::dark});
    EXPECT_EQ(openPreferences()->value("themeMode").toString(), "dark");

    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::system);
    EXPECT_EQ(openPreferences()->value("themeMode").toString(), "system");
    // A second container reads only the stored preference, so it shows what a restart would load.
    state::ProviderContainer restarted;
    EXPECT_EQ(restarted.read(themeModeProvider), ThemeMode::system);
}

TEST(ThemeModeIsDark, SystemFollowsThePlatformTheOthersAreFixed)
{
    // Only system follows the platform flag; light and dark ignore it, as the first two rows show
    // with opposite platform values.
    const struct {
        ThemeMode mode;
        bool platformDark;
        bool dark;
    } cases[] = {
        {ThemeMode::light, true, false}, {ThemeMode::dark, false, true},
        {ThemeMode::system, true, true}, {ThemeMode::system, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(themeModeIsDark(c.mode, c.platformDark), c.dark) << themeModeName(c.mode).toStdString();
}
