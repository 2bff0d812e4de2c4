/*
 * Tests of SwipeCard's pointer handling: synthetic mouse and context-menu events are sent straight
 * to the card, and QSignalSpy counts how often it emits tapped, longPressed and swiped. The cases
 * check that a tap and a drag past a quarter of the width each give one signal and that a drag
 * short of that gives none. They also check that the "swiping" property is true only while a drag
 * is past its first 12 pixels, and that the right button counts as a swipe only when swiping is
 * enabled.
 */
#include "widgets/swipe_card.h"

#include "support/await.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv::ui;
using qv::test::waitUntil;

namespace {

constexpr int kWidth = 400;

// Sends one mouse event at (x, 20) in card coordinates; a release reports no buttons held, while a
// move reports no changed button but the button still held, as during a real drag.
void mouse(QWidget *card, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(x, 20);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, card->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(card, &event);
}

struct Counts {
    int tapped = 0;
    int longPressed = 0;
    int swiped = 0;
};

// A card 400 wide and 60 high with spies attached at construction, so every signal the card emits
// during a case is counted.
struct Card {
    Card(bool pressable, bool swipeEnabled)
        : card(0)
        , tapped(&card, &SwipeCard::tapped)
        , longPressed(&card, &SwipeCard::longPressed)
        , swiped(&card, &SwipeCard::swiped)
    {
        card.setPressable(pressable);
        card.setSwipeEnabled(swipeEnabled);
        card.resize(kWidth, 60);
    }
    // A snapshot of the three spy counts, compared field by field with a case's expectation.
    Counts counts() const { return {int(tapped.count()), int(longPressed.count()), int(swiped.count())}; }

    SwipeCard card;
    QSignalSpy tapped;
    QSignalSpy longPressed;
    QSignalSpy swiped;
};

} // namespace

TEST(SwipeCard, APressADragAndTheRightButtonEachGiveOneSignal)
{
    struct Case {
        const char *what;
        bool pressable;
        bool swipeEnabled;
        int dragTo;  // where the pointer is let go, from a press at 380
        Counts expected;
    };
    // A quarter of 400 is 100: a release at 270 (110 to the left) swipes, one at 340 (40) springs
    // back, and one at 370 (10) stays inside the 12-pixel start and is still a tap.
    const Case cases[] = {
        {"a tap", true, true, 380, {1, 0, 0}},
        {"a swipe past a quarter of the width", true, true, 380 - kWidth / 4 - 10, {0, 0, 1}},
        {"a swipe let go short of a quarter springs back", true, true, 380 - 40, {0, 0, 0}},
        {"a move within the swipe's start is still a tap", true, true, 380 - 10, {1, 0, 0}},
        {"without the swipe a drag is a tap", true, false, 380 - kWidth / 4 - 10, {1, 0, 0}},
        {"a card that is not pressable lets the press through", false, false, 380, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Card card(c.pressable, c.swipeEnabled);
        mouse(&card.card, QEvent::MouseButtonPress, 380);
        bool swiping = false;
        // Moves left in 5-pixel steps from the press at 380 to the release point, noting whether
        // the card ever took its swiping state.
        for (int x = 380; x >= c.dragTo; x -= 5) {
            mouse(&card.card, QEvent::MouseMove, x);
            swiping = swiping || card.card.property("swiping").toBool();
        }
        mouse(&card.card, QEvent::MouseButtonRelease, c.dragTo);
        const Counts got = card.counts();
        EXPECT_EQ(got.tapped, c.expected.tapped);
        EXPECT_EQ(got.longPressed, c.expected.longPressed);
        EXPECT_EQ(got.swiped, c.expected.swiped);
        // The swiping look must show exactly when swiping is enabled and the drag went beyond 12
        // pixels, and must be gone after the release.
        EXPECT_EQ(swiping, c.swipeEnabled && 380 - c.dragTo > 12) << "the swiping look shows while swiped";
        EXPECT_FALSE(card.card.property("swiping").toBool()) << "springs back";
    }
}

TEST(SwipeCard, AHeldPressIsALongPressAndNoTap)
{
    Card card(true, true);
    mouse(&card.card, QEvent::MouseButtonPress, 200);
    // The press is held without moving until the long press fires; waitUntil polls for it.
    ASSERT_TRUE(waitUntil([&] { return card.longPressed.count() == 1; }));
    // A drag after the long press is no swipe.
    mouse(&card.card, QEvent::MouseMove, 200 - kWidth / 2);
    mouse(&card.card, QEvent::MouseButtonRelease, 200 - kWidth / 2);
    EXPECT_EQ(card.tapped.count(), 0);
    EXPECT_EQ(card.swiped.count(), 0);
}

TEST(SwipeCard, TheRightButtonStandsInForTheSwipeOnlyWhereThereIsOne)
{
    for (const bool swipeEnabled : {true, false}) {
        SCOPED_TRACE(swipeEnabled);
        Card card(true, swipeEnabled);
        // A context-menu event from the mouse, as the right button sends, at the middle of the
        // card.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 20));
        QApplication::sendEvent(&card.card, &event);
        EXPECT_EQ(card.swiped.count(), swipeEnabled ? 1 : 0);
        EXPECT_EQ(card.tapped.count(), 0);
    }
}
