/*
 * Builds the settings page: three exclusive theme segments, two buttons that open configured web
 * pages, and an about card. The constructor first fills any option left empty, the link opener
 * from the desktop services and the addresses from preferences, so later code can rely on them.
 * The segments and themeModeProvider are tied both ways: a click writes the mode, and each
 * provider change checks the matching segment. downloadApk and goToWebsite both go through
 * openPage, which lets only http or https addresses with a host reach the opener.
 */
#include "screens/frame/app_settings_screen.h"

#include "core/utils/preference_keys.h"
#include "widgets/style/frame_style.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "providers/theme_provider.h"
#include "widgets/content_button.h"
#include "widgets/text_roles.h"
#include "widgets/app_bar.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Builds the full-width link buttons: bold text, a small coloured icon and a height of at least
// 48; name becomes the object name.
QPushButton *wideButton(const QString &text, const QString &icon, const QColor &iconColor, const char *name,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(materialIcon(icon, iconColor, iconSize::compact));
    button->setIconSize(QSize(iconSize::compact, iconSize::compact));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::head(fontSize::bodyLarge, QFont::Bold));
    button->setMinimumHeight(48);
    return button;
}

} // namespace

QString configuredDownloadUrl()
{
    return preferenceText(preferenceKeys::downloadPageUrl);
}

QString configuredWebsiteUrl()
{
    return preferenceText(preferenceKeys::websiteUrl);
}

AppSettingsScreen::AppSettingsScreen(state::ProviderContainer &container, AppSettingsOptions options, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _options(std::move(options))
    , _modes(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("appSettingsScreen"));
    useScreenStyle(this, ScreenStyle::frameScreens);
    setAutoFillBackground(true);
    // Defaults are filled here, so a caller sets only what it replaces; an empty address means the
    // configured one.
    if (!_options.openUrl)
        _options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (_options.downloadUrl.isEmpty())
        _options.downloadUrl = configuredDownloadUrl();
    if (_options.websiteUrl.isEmpty())
        _options.websiteUrl = configuredWebsiteUrl();

    QVBoxLayout *root = barredPage(this, QStringLiteral("App Settings"), true).column;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::medium);
    // The content is centred in a scroll page no wider than 600.
    root->addWidget(centredPageScroll(content, 600, QMargins(space::regular, space::xlarge, space::regular, space::xlarge)), 1);

    // Appearance.
    column->addWidget(textLabel(QStringLiteral("Appearance"), TextRole::caption, TextTone::hint, content));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The three arrays line up by index: mode with label, icon and place. Each segment's group id
    // is the mode's integer value, which the click and listen handlers turn back into a mode.
    const std::pair<ThemeMode, const char *> modes[] = {
        {ThemeMode::system, "System"}, {ThemeMode::light, "Light"}, {ThemeMode::dark, "Dark"}};
    const char *icons[] = {"brightness_auto", "light_mode", "dark_mode"};
    const char *places[] = {"first", "middle", "last"};
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(QString::fromLatin1(modes[i].second), content);
        segment->setObjectName(QStringLiteral("themeSegment") + QString::fromLatin1(modes[i].second));
        segment->setProperty("segment", places[i]);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        const QString icon = QString::fromLatin1(icons[i]);
        // The icon is redrawn in the theme's primary colour on each theme change.
        followTheme(segment, [segment, icon](const ThemeColors &c) {
            segment->setIcon(materialIcon(icon, c.primary, iconSize::small));
        });
        segment->setFont(textFont(TextRole::body));
        _modes->addButton(segment, int(modes[i].first));
        segments->addWidget(segment, 1);
    }
    _modes->setExclusive(true);
    column->addLayout(segments);
    connect(_modes, &QButtonGroup::idClicked, this, [this](int id) {
        const auto mode = ThemeMode(id);
        // The segment already chosen changes nothing.
        if (_container.read(themeModeProvider) != mode)
            _container.notifier(themeModeProvider)->setThemeMode(mode);
    });
    // Checking the current mode's segment unchecks the others, as the group is exclusive;
    // setChecked does not emit idClicked, so this never writes the mode back. A mode with no
    // segment leaves the checks as they were.
    _subscriptions.push_back(_container.listen(
        themeModeProvider,
        [this](ThemeMode mode) {
            if (QAbstractButton *button = _modes->button(int(mode)))
                button->setChecked(true);
        },
        true));

    // Downloads and links.
    column->addSpacing(space::medium);
    column->addWidget(textLabel(QStringLiteral("Downloads & Links"), TextRole::caption, TextTone::hint, content));
    auto *download = wideButton(QStringLiteral("Download APK (Android Only)"), QStringLiteral("android"), Qt::white,
                                "downloadApkButton", content);
    connect(download, &QPushButton::clicked, this, [this] { downloadApk(); });
    column->addWidget(download);
    auto *website = wideButton(QStringLiteral("Go to Website"), QStringLiteral("language"),
                               QColor::fromRgba(colors::seed), "websiteButton", content);
    connect(website, &QPushButton::clicked, this, [this] { goToWebsite(); });
    column->addWidget(website);
    // Shows the effective website address, after the default was filled, and lets it be selected
    // and copied.
    auto *address = new QLabel(_options.websiteUrl, content);
    address->setObjectName(QStringLiteral("websiteAddress"));
    address->setAlignment(Qt::AlignCenter);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->setFont(Fonts::sub(fontSize::caption));
    column->addWidget(address);

    // About.
    column->addSpacing(space::medium);
    column->addWidget(textLabel(QStringLiteral("About"), TextRole::caption, TextTone::hint, content));
    auto *about = new QFrame(content);
    about->setObjectName(QStringLiteral("aboutTile"));
    about->setProperty("frameCard", true);
    auto *aboutRow = new QHBoxLayout(about);
    aboutRow->setContentsMargins(space::regular, space::mediumLarge, space::regular, space::mediumLarge);
    aboutRow->setSpacing(space::regular);
    aboutRow->addWidget(iconLabel(QStringLiteral("info"), QColor::fromRgba(colors::seed), iconSize::large, about));
    auto *aboutText = new QVBoxLayout;
    aboutText->setSpacing(space::hairline);
    auto *version = new QLabel(QStringLiteral("Quorvane v4.2.10"), about);
    version->setObjectName(QStringLiteral("aboutTitle"));
    version->setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("Offline Laundry Shop POS & Management System"), about);
    subtitle->setProperty("hintText", true);
    subtitle->setWordWrap(true);
    subtitle->setFont(Fonts::sub(fontSize::caption));
    aboutText->addWidget(version);
    aboutText->addWidget(subtitle);
    aboutRow->addLayout(aboutText, 1);
    column->addWidget(about);
    // The closing stretch keeps the sections at the top when the page is taller than they are.
    column->addStretch(1);
}

AppSettingsScreen::~AppSettingsScreen()
{
    // The subscriptions go first, while the members their callbacks use still exist.
    _subscriptions.clear();
}

void AppSettingsScreen::downloadApk()
{
    openPage(_options.downloadUrl, QStringLiteral("Could not open the download link."));
}

void AppSettingsScreen::goToWebsite()
{
    openPage(_options.websiteUrl, QStringLiteral("Could not open the website."));
}

void AppSettingsScreen::openPage(const QString &address, const QString &failure)
{
    try {
        // Only web pages: a configured address never starts another kind of program.
        const QUrl url(address, QUrl::StrictMode);
        const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
        if (!url.isValid() || !web || url.host().isEmpty() || !_options.openUrl(url))
            SnackBar::showError(this, failure);
    } catch (const std::exception &e) {
        // Anything thrown as std::exception, by parsing or by the opener, shows its text after
        // "Error: ".
        SnackBar::showError(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv::ui
