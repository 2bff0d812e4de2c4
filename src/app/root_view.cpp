/*
 * Builds the root view: a navigator whose home is first the splash and later the screen chosen
 * from the latest first-screen input. One listen passes the theme mode to applyThemeFaded; another
 * stores each input and, once the splash is gone, swaps the home page only when the chosen screen
 * changes. A desktop theme watch reapplies the theme while the mode is system.
 */
#include "app/root_view.h"

#include "app/splash_screen.h"
#include "providers/theme_provider.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_motion.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/offline_login_screen.h"
#include "screens/frame/branch_gate_screen.h"
#include "screens/signin/data_file_problem_screen.h"
#include "screens/frame/dashboard_screen.h"
#include "widgets/navigator.h"
#include "widgets/spinner.h"

#include <QVBoxLayout>

namespace qv::ui {

LoadingPage::LoadingPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
}

// Delegates with the program's own first-screen provider and default options; the other
// constructor lets a caller supply a different source, as a benchmark might.
QuorvaneApp::QuorvaneApp(state::ProviderContainer &container, QWidget *parent)
    : QuorvaneApp(container, firstScreenInputProvider, {}, parent)
{
}

QuorvaneApp::QuorvaneApp(state::ProviderContainer &container,
                         const state::ProviderBase<FirstScreenInput> &firstScreenSource, QuorvaneAppOptions options,
                         QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _navigator(new Navigator(this))
{
    setObjectName(QStringLiteral("quorvaneApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);

    // The theme first, so the splash is drawn in it; a later change fades in.
    _subscriptions.push_back(_container.listen(
        themeModeProvider,
        [this](ThemeMode mode) { applyThemeFaded(themeModeIsDark(mode, Theme::platformDark()), window()); }, true));
    // "system" follows the desktop when its theme changes while the program runs.
    new DesktopThemeWatch(
        [this] {
            const bool platformDark = Theme::readPlatformDark();
            if (_container.read(themeModeProvider) == ThemeMode::system)
                applyThemeFaded(platformDark, window());
        },
        this);

    // Watching the first-screen input from the start lets the sign-in state
    // settle while the splash shows.
    _subscriptions.push_back(_container.listen(
        firstScreenSource,
        [this](const FirstScreenInput &input) {
            // The input is stored even while the splash shows, so leaveSplash later chooses from
            // the latest one.
            _input = input;
            if (!_showSplash)
                showFirstScreen();
        },
        true));

    // The splash stays home until its callback runs leaveSplash.
    _navigator->setHome(new SplashScreen([this] { leaveSplash(); }, options.splashHintDelay));
}

QuorvaneApp::~QuorvaneApp()
{
    // Ending the listens here, while every member and child is still whole, keeps a late callback
    // from reaching a partly destroyed view.
    _subscriptions.clear();
}

void QuorvaneApp::leaveSplash()
{
    // A repeat call returns at once, so only the first leave shows the first screen.
    if (!_showSplash)
        return;
    _showSplash = false;
    showFirstScreen();
}

void QuorvaneApp::showFirstScreen()
{
    const FirstScreen next = chooseFirstScreen(_input);
    // The same screen stays, with its state, when only other fields changed.
    if (_current == next)
        return;
    _current = next;
    // Each change of screen builds a new page; e.g. going from login to mainFrame gives a fresh
    // DashboardScreen.
    QWidget *page = _buildMainScreen(next);
    _navigator->setHome(page);
    // Nothing shown above it could work on such a file.
    if (next == FirstScreen::dataFileProblem)
        _navigator->popToHome();
    // Focus goes to the new page so keys reach it at once.
    page->setFocus();
}

QWidget *QuorvaneApp::_buildMainScreen(FirstScreen screen)
{
    // Every page is parented to the navigator.
    switch (screen) {
    case FirstScreen::loading:
        return new LoadingPage(_navigator);
    case FirstScreen::offlineLogin:
        return new OfflineLoginScreen(_container, _navigator);
    case FirstScreen::login:
        return new LoginScreen(_container, _navigator);
    case FirstScreen::branchGate:
        return new BranchGateScreen(_container, _navigator);
    case FirstScreen::mainFrame:
        return new DashboardScreen(_container, {}, _navigator);
    case FirstScreen::dataFileProblem:
        return new DataFileProblemScreen(_container, _navigator);
    }
    // Reached only for a value outside the enumeration; it falls back to the loading page.
    return new LoadingPage(_navigator);
}

} // namespace qv::ui
