/*
 * Checks two motion helpers. fadeOut always runs its change callback at once. It gives an
 * animation, with a MotionPicture child over the widget, only when motion is on and the widget is
 * shown, and the picture is gone once the fade ends. SlideBox keeps its height at its rows' size
 * hint while open and hides itself and its rows when shut.
 */
#include "support/screen_harness.h"
#include "widgets/motion.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::ui;

TEST(Motion, AFadeIsMadeOnlyWithMotionOnOverAShownWidgetAndTheChangeRunsEitherWay)
{
    const struct {
        bool motion;
        bool shown;
        bool fades;
    } cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.motion << ", shown " << c.shown);
        test::ScopedMotion motion(c.motion);
        QWidget window;
        window.resize(200, 100);
        if (c.shown)
            window.show();
        int changes = 0;
        // The callback runs synchronously in every case. With no fade the result is null and no
        // picture is made.
        QAbstractAnimation *fade = fadeOut(&window, [&] { ++changes; }, 50, QStringLiteral("fade"));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(fade != nullptr, c.fades);
        EXPECT_EQ(window.findChildren<MotionPicture *>().size(), c.fades ? 1 : 0);
        // The picture removes itself when the fade ends, so in every case none is left.
        EXPECT_TRUE(test::waitUntil([&] { return window.findChildren<MotionPicture *>().isEmpty(); }));
    }
}

TEST(Motion, ASlideBoxFollowsItsRowsWhileOpenAndTakesNoRoomWhenShut)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->addWidget(new QLabel(QStringLiteral("first")));
    auto *box = new SlideBox(rows);
    column->addWidget(box);
    column->addStretch(1);
    host.resize(300, 400);
    host.show();
    test::settle();
    // The box starts open and is exactly as tall as its rows.
    EXPECT_EQ(box->height(), rows->sizeHint().height());

    const int oneRow = box->height();
    rowsLayout->addWidget(new QLabel(QStringLiteral("second")));
    // Adding a row grows the box only through events, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return box->height() > oneRow; }));
    EXPECT_EQ(box->height(), rows->sizeHint().height());

    box->setOpen(false);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(rows->isVisible());
    box->setOpen(true);
    test::settle();
    EXPECT_TRUE(rows->isVisible());
    EXPECT_EQ(box->height(), rows->sizeHint().height());
}
