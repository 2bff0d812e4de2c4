#pragma once

#include "core/state/container.h"
#include "providers/first_screen_provider.h"

#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace qv::ui {

class Navigator;

struct QuorvaneAppOptions {
    // When the splash's "Tap anywhere to start" hint appears.
    std::chrono::milliseconds splashHintDelay{3000};
};

// The root view: applies the chosen theme mode, shows the splash screen
// until it is tapped, then one of the first screens, chosen again on every
// change of `firstScreenSource`. The first screen is the navigator's home,
// so pages pushed above it stay when it changes.
class QuorvaneApp : public QWidget {
    Q_OBJECT
public:
    QuorvaneApp(state::ProviderContainer &container, const state::ProviderBase<FirstScreenInput> &firstScreenSource,
                QuorvaneAppOptions options = {}, QWidget *parent = nullptr);
    explicit QuorvaneApp(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~QuorvaneApp() override;

    state::ProviderContainer &container() const { return _container; }
    Navigator *navigator() const { return _navigator; }
    bool isShowingSplash() const { return _showSplash; }
    // The first screen shown, once the splash is gone.
    std::optional<FirstScreen> currentScreen() const { return _current; }

private:
    void leaveSplash();
    void showFirstScreen();
    QWidget *_buildMainScreen(FirstScreen screen);

    state::ProviderContainer &_container;
    Navigator *_navigator;
    bool _showSplash = true;
    FirstScreenInput _input;
    std::optional<FirstScreen> _current;
    std::vector<state::Subscription> _subscriptions;
};

// The plain page with a centred spinner shown while a sign-in step runs.
class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget *parent = nullptr);
};

} // namespace qv::ui
