// The settings menu and the app settings.
#include "frame/frame_fixture.h"

#include "core/utils/data_paths.h"
#include "providers/theme_provider.h"
#include "screens/frame/app_settings_screen.h"
#include "screens/frame/settings_menu_screen.h"

#include <QPushButton>

#include <stdexcept>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture that hosts one screen in a navigator. menu() casts the navigator's home and gives null
// if another screen is home.
class SettingsScreensTest : public FrameTest {
protected:
    SettingsMenuScreen *menu() const { return qobject_cast<SettingsMenuScreen *>(navigator->home()); }
};

} // namespace

TEST_F(SettingsScreensTest, MenuByRoleWithTheRestrictionCard)
{
    // Each case gives a role, the menu titles it should see in order, and whether the restriction
    // card shows. Only owner and manager get Shop Profile and Receipt Settings; an empty role is
    // treated like cashier and delivery.
    struct Case {
        QString role;
        QStringList entries;
        bool restricted;
    };
    const std::vector<Case> cases{
        {"", {"Printer Settings", "App Settings"}, true},
        {"owner", {"Shop Profile", "Receipt Settings", "Printer Settings", "App Settings"}, false},
        {"manager", {"Shop Profile", "Receipt Settings", "Printer Settings", "App Settings"}, false},
        {"cashier", {"Printer Settings", "App Settings"}, true},
        {"delivery", {"Printer Settings", "App Settings"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.toStdString());
        // Every case signs in again and hosts a fresh menu, so no earlier role's menu is checked.
        signInLocal(c.role);
        host(new SettingsMenuScreen(*container));
        EXPECT_EQ(menu()->entryTitles(), c.entries);
        EXPECT_EQ(menu()->restrictionShown(), c.restricted);
        // The label is dereferenced directly, so its text is checked only where the card is
        // expected.
        if (c.restricted) {
            EXPECT_EQ(menu()->findChild<QLabel *>("restrictionText")->text(),
                      "Administrative settings are restricted.\nPlease contact an Owner or Manager.");
        }
    }
}

TEST_F(SettingsScreensTest, OneColumnUpTo600ThenTwoAndEntriesOpenPages)
{
    signInLocal("owner");
    // Hosted at exactly 600 wide, the boundary: 600 still gives one column and 601 gives two.
    host(new SettingsMenuScreen(*container), 600);
    EXPECT_EQ(menu()->columnCount(), 1);
    resizeTo(601);
    EXPECT_EQ(menu()->columnCount(), 2);
    auto *entry = menu()->findChild<QPushButton *>("entryReceiptSettingsScreen");
    ASSERT_TRUE(entry);
    // An entry button keeps a width-to-height ratio of about 3.5, for example 350 by 100, within
    // 0.1.
    EXPECT_NEAR(double(entry->width()) / entry->height(), 3.5, 0.1);

    click(entry);
    // An entry opens its page above the menu. Popping and settling bring the menu back on top
    // before the next entry is clicked.
    EXPECT_EQ(top()->objectName(), "receiptSettingsScreen");
    navigator->pop();
    settle();
    click(menu()->findChild<QPushButton *>("entryAppSettingsScreen"));
    EXPECT_EQ(top()->objectName(), "appSettingsScreen");
}

TEST_F(SettingsScreensTest, ThemeSegmentsFollowAndSetTheMode)
{
    signInLocal("cashier");
    auto *screen = host(new AppSettingsScreen(*container));
    // Looks up segments by object name, with the suffix appended, for example "themeSegmentDark".
    auto segment = [&](const char *name) { return screen->findChild<QPushButton *>(QStringLiteral("themeSegment") + name); };
    const ThemeMode start = container->read(themeModeProvider);
    // The starting mode is not fixed, so the segment expected to be checked is worked out from it.
    EXPECT_TRUE(segment(start == ThemeMode::dark ? "Dark" : start == ThemeMode::light ? "Light" : "System")->isChecked());

    click(segment("Dark"));
    EXPECT_EQ(container->read(themeModeProvider), ThemeMode::dark);
    EXPECT_TRUE(segment("Dark")->isChecked());
    EXPECT_FALSE(segment("Light")->isChecked());
    // Clicking the chosen segment again leaves the mode dark and the segment checked; a segment
    // does not toggle off.
    click(segment("Dark"));
    EXPECT_EQ(container->read(themeModeProvider), ThemeMode::dark);
    EXPECT_TRUE(segment("Dark")->isChecked()) << "the chosen segment stays chosen";

    // Setting the mode through the notifier, without a click, still moves the checked segment, so
    // the screen follows the provider.
    container->notifier(themeModeProvider)->setThemeMode(ThemeMode::system);
    EXPECT_TRUE(segment("System")->isChecked());
    click(segment("Light"));
    EXPECT_EQ(container->read(themeModeProvider), ThemeMode::light);
}

TEST_F(SettingsScreensTest, LinksOpenInTheBrowserOrSayWhyNot)
{
    signInLocal("staff");
    // Each case gives the URL opener the screen calls, the download address, and the snack text
    // expected after each button; empty text means no snack.
    struct Case {
        const char *name;
        std::function<bool(const QUrl &)> opener;
        QString downloadUrl;
        QString downloadMessage;
        QString websiteMessage;
    };
    // Records every address an opener accepted. It is cleared at the start of each case.
    QList<QUrl> opened;
    const std::vector<Case> cases{
        {"opens", [&](const QUrl &url) { opened << url; return true; }, "https://shop.example/download-quorvane.html",
         "", ""},
        {"no browser", [](const QUrl &) { return false; }, "https://shop.example/download-quorvane.html",
         "Could not open the download link.", "Could not open the website."},
        {"fails", [](const QUrl &) -> bool { throw std::runtime_error("launcher crashed"); },
         "https://shop.example/download-quorvane.html", "Error: launcher crashed", "Error: launcher crashed"},
        {"not a web page", [&](const QUrl &url) { opened << url; return true; }, "file:///etc/passwd",
         "Could not open the download link.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The options are passed when the screen is built, so each case hosts a new screen.
        AppSettingsOptions options;
        options.openUrl = c.opener;
        options.downloadUrl = c.downloadUrl;
        options.websiteUrl = "https://shop.example/view/";
        auto *screen = host(new AppSettingsScreen(*container, options));
        EXPECT_EQ(screen->findChild<QLabel *>("websiteAddress")->text(), "https://shop.example/view/");
        click(screen->findChild<QPushButton *>("downloadApkButton"));
        EXPECT_EQ(snack(), c.downloadMessage);
        // The download message is dismissed so that the website check reads only the new snack.
        if (SnackBar *bar = SnackBar::current(navigator.get()))
            bar->dismiss();
        click(screen->findChild<QPushButton *>("websiteButton"));
        EXPECT_EQ(snack(), c.websiteMessage);
        // When the opener accepts, both addresses reach it, download first and then website.
        if (QString(c.name) == "opens")
            EXPECT_EQ(opened, (QList<QUrl>{QUrl(c.downloadUrl), QUrl("https://shop.example/view/")}));
        // A download address that is not a web page is refused before the opener is called, with
        // the same message as when no browser opens. The website still opens.
        if (QString(c.name) == "not a web page")
            EXPECT_EQ(opened, QList<QUrl>{QUrl("https://shop.example/view/")}) << "the file is never handed out";
        // Resetting the navigator removes the hosted screen before the next case.
        navigator.reset();
    }
}

// Runs without the frame fixture, with a TempDataDir alive for the whole test. For the defaults,
// only the path endings are checked.
TEST(AppSettingsAddressesTest, DefaultsKeepThePagePaths)
{
    TempDataDir dir;
    EXPECT_TRUE(configuredDownloadUrl().endsWith("/download-quorvane.html"));
    EXPECT_TRUE(configuredWebsiteUrl().endsWith("/view/"));
    {
        auto prefs = openPreferences();
        prefs->setValue("websiteUrl", "https://laundry.example/view/");
    }
    // A saved websiteUrl replaces the default in full.
    EXPECT_EQ(configuredWebsiteUrl(), "https://laundry.example/view/");
}
