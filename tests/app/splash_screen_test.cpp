/*
 * Checks that SplashScreen's start callback runs only on a tap that comes after its hint. The
 * hint's delay is the optional second constructor argument, which defaults to three seconds. A
 * click on a child label counts as a tap on the screen.
 */
#include "app/splash_screen.h"
#include "support/await.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv::ui;
using namespace std::chrono_literals;

TEST(SplashScreen, TapsBeforeTheHintDoNothing)
{
    int starts = 0;
    SplashScreen splash([&] { ++starts; }); // the hint comes after 3 seconds
    splash.resize(800, 600);
    splash.show();
    QCoreApplication::processEvents();
    // Neither a click nor the Space key starts anything before the hint.
    QTest::mouseClick(&splash, Qt::LeftButton);
    QTest::keyClick(&splash, Qt::Key_Space);
    EXPECT_FALSE(splash.isHintShown());
    EXPECT_EQ(starts, 0);
}

TEST(SplashScreen, FirstTapAfterTheHintStarts)
{
    int starts = 0;
    // A 20 ms hint delay keeps the wait short.
    SplashScreen splash([&] { ++starts; }, 20ms);
    splash.resize(800, 600);
    splash.show();
    ASSERT_TRUE(qv::test::waitUntil([&] { return splash.isHintShown(); }));
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_EQ(starts, 1);
}

TEST(SplashScreen, AnyPointOfTheScreenIsTheTapTarget)
{
    int starts = 0;
    SplashScreen splash([&] { ++starts; }, 0ms);
    splash.resize(800, 600);
    splash.show();
    ASSERT_TRUE(qv::test::waitUntil([&] { return splash.isHintShown(); }));

    auto *title = splash.findChild<QLabel *>("splashTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Quorvane");
    // Clicking the title, a child label, still starts.
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(splash.findChild<QLabel *>("splashHintText")->text(), "Tap anywhere to start");
    EXPECT_EQ(splash.findChild<QLabel *>("splashSubtitle")->text(), "Offline Laundry Management");
    EXPECT_EQ(splash.findChild<QLabel *>("splashCredit")->text(), "by Hollenby");
}

