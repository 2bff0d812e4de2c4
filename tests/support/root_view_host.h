#pragma once

// The program's root view as a user starts it: shown, its splash tapped
// away once the hint is there, the first screen chosen from the sign-in
// state.

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "providers/first_screen_provider.h"
#include "support/await.h"
#include "widgets/navigator.h"

#include <QSize>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qv::test {

// Makes `app` the root view over `container` at `size`, past its splash.
inline void showRootView(std::unique_ptr<ui::QuorvaneApp> &app, state::ProviderContainer &container, QSize size)
{
    ui::QuorvaneAppOptions options;
    options.splashHintDelay = std::chrono::milliseconds(0);
    app = std::make_unique<ui::QuorvaneApp>(container, firstScreenInputProvider, options);
    app->resize(size);
    app->show();
    ASSERT_TRUE(waitUntil([&] {
        auto *splash = qobject_cast<ui::SplashScreen *>(app->navigator()->home());
        return splash && splash->isHintShown();
    }));
    QTest::mouseClick(app->navigator()->home(), Qt::LeftButton);
    ASSERT_FALSE(app->isShowingSplash());
}

} // namespace qv::test
