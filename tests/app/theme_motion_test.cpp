/*
 * Checks the root view's theme switching. A mode change applies the new palette at once and starts
 * a 200 ms animation named themeFade. Meanwhile a MotionPicture child covers the window, lets
 * mouse events through, and shows the old look until it is removed. The fixture installs a
 * platform palette source that answers light or dark from platformIsDark, and desktopTurns flips
 * that flag and sends the window a ThemeChange event. A last test checks that reading the
 * platform's darkness ignores the palette Theme::apply has set.
 */
#include "app/root_view.h"
#include "providers/theme_provider.h"
#include "support/screen_harness.h"
#include "support/temp_data_dir.h"
#include "widgets/motion.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QWindow>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

QPalette paletteOf(bool dark)
{
    return Theme::palette(dark);
}

// The root view over a stand-in sign-in state, shown, with the platform's
// palette under the test's control.
class ThemeMotionTest : public test::DataDirTest {
protected:
    // The applied theme is saved first so TearDown can restore it. The palette source is installed
    // before the app is built, so the app's first reading of the platform already goes through
    // platformIsDark.
    void SetUp() override
    {
        wasDark = Theme::appliedDark();
        Theme::setPlatformPaletteSource([this] { return paletteOf(platformIsDark); });
        app = std::make_unique<QuorvaneApp>(container, signIn, QuorvaneAppOptions{.splashHintDelay = 0ms});
        app->resize(900, 700);
        app->show();
        test::settle();
    }
    void TearDown() override
    {
        // The app goes before the palette source is removed, since the source lambda captures this
        // fixture and the app may still read through it while being destroyed.
        app.reset();
        Theme::setPlatformPaletteSource({});
        Theme::apply(wasDark);
    }

    void setMode(ThemeMode mode) { container.notifier(themeModeProvider)->setThemeMode(mode); }

    // What the platform does when the desktop's theme changes.
    void desktopTurns(bool dark)
    {
        // The flag has to change before the event is sent, because the window reads the platform
        // palette through the installed source while handling ThemeChange.
        platformIsDark = dark;
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(app->windowHandle(), &change);
    }

    // Only a running fade counts. A finished animation may still sit among the children under the
    // same name, so a plain findChild could return a stale one. The result is nullptr when no fade
    // is in progress.
    QAbstractAnimation *themeFade() const
    {
        for (QAbstractAnimation *a : app->findChildren<QAbstractAnimation *>("themeFade"))
            if (a->state() == QAbstractAnimation::Running)
                return a;
        return nullptr;
    }

    bool platformIsDark = false;
    bool wasDark = false;
    state::ProviderContainer container;
    state::StateProvider<FirstScreenInput> signIn{"signIn", [](state::Ref) { return FirstScreenInput{}; }};
    std::unique_ptr<QuorvaneApp> app;
};

} // namespace

TEST_F(ThemeMotionTest, AThemeChangeFadesTheOldLookOutOverTheNewOne)
{
    test::ScopedMotion motion;
    setMode(ThemeMode::light);
    // Light is set and its fade is allowed to finish first, so the loop's first step, to dark, is
    // a real change with a fresh fade to inspect.
    test::settleAnimations(app.get());
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const bool dark = mode == ThemeMode::dark;
        SCOPED_TRACE(dark ? "to dark" : "to light");
        setMode(mode);
        EXPECT_EQ(Theme::appliedDark(), dark) << "the widgets take the theme at once";
        QAbstractAnimation *fade = themeFade();
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->totalDuration(), 200);
        auto *picture = app->findChild<MotionPicture *>();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->geometry(), app->rect()) << "the old look covers the whole window";
        EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Each pass waits until the snapshot is gone, so the next pass's findChild cannot pick up
        // the previous one.
        EXPECT_TRUE(test::waitUntil([&] { return app->findChildren<MotionPicture *>().isEmpty(); }));
    }

    // The same mode again changes nothing, so nothing fades.
    setMode(ThemeMode::light);
    // Light is already applied after the loop, so the repeated setMode must leave no running fade.
    EXPECT_EQ(themeFade(), nullptr);
}

TEST_F(ThemeMotionTest, SystemFollowsTheDesktopWhileTheProgramRuns)
{
    // In system mode the shown theme equals the desktop's. In light or dark mode the desktop has
    // no effect, as the last two rows show: light with a dark desktop shows light, and dark with a
    // light desktop shows dark.
    const struct {
        ThemeMode mode;
        bool desktopDark;
        bool shownDark;
    } cases[] = {
        {ThemeMode::system, true, true},
        {ThemeMode::system, false, false},
        {ThemeMode::light, true, false},
        {ThemeMode::dark, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(themeModeName(c.mode).toStdString() + (c.desktopDark ? ", desktop dark" : ", desktop light"));
        // Start from the other side of the desktop, then turn it.
        desktopTurns(!c.desktopDark);
        test::settle();
        setMode(c.mode);
        desktopTurns(c.desktopDark);
        test::settle();
        EXPECT_EQ(Theme::appliedDark(), c.shownDark);
        // platformDark reports the desktop in every mode, even when the fixed light or dark mode
        // overrides it on screen.
        EXPECT_EQ(Theme::platformDark(), c.desktopDark);
    }
}

TEST(PlatformPalette, IsReadUnderWhateverThemeIsApplied)
{
    // The applied theme is restored at the end, because Theme::apply changes application-wide
    // state that later tests share.
    const bool wasDark = Theme::appliedDark();
    Theme::apply(false);
    // The platform is read once under the light theme, and that reading is the reference the dark
    // and light passes below must match.
    const bool platform = Theme::readPlatformDark();
    for (const bool dark : {true, false}) {
        Theme::apply(dark);
        EXPECT_EQ(Theme::readPlatformDark(), platform) << "the platform's, not the applied theme's";
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::palette(dark).color(QPalette::Window))
            << "the applied theme stays";
    }
    Theme::apply(wasDark);
}
