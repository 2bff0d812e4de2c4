// Draws the shift screen with no shift, with an open shift and with the
// summary of a close, in both themes at 1280, 500 and 360 wide. The pictures
// go to QUORVANE_SHOTS_DIR when it is set.
#include "shifts/shifts_fixture.h"

#include "widgets/style/theme.h"
#include "support/screen_looks.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class ShiftRenderTest : public ShiftsTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        ShiftsTest::TearDown();
    }

    void shoot(const QString &name, const std::function<bool(ShiftScreen *)> &open)
    {
        ShiftScreen *screen = nullptr;
        renderScreenLooks(
            navigator, name,
            [&](const Look &look) {
                screen = host(new ShiftScreen(*container), look.width, 800);
                EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
            },
            [&] { return open(screen); });
    }
};

TEST_F(ShiftRenderTest, NoShiftOpenShiftAndTheSummary)
{
    signInWith(QStringLiteral("cashier"));
    ScopedClock clock(at(4, 8));
    // Worked time long enough for three-digit hours this month.
    addShift(at(2, 8), at(3, 10, 3)); // 26 h 3 min this week
    addShift(at(1, 0), at(4, 7));     // 79 h, begun before the week
    clock.set(at(4, 15, 42));
    shoot(QStringLiteral("shift_start"), [&](ShiftScreen *) { return driver().shows("startShiftCard"); });

    startAt(at(4, 8), 150050, clock);
    clock.set(at(4, 15, 42));
    shoot(QStringLiteral("shift_open"), [&](ShiftScreen *) { return driver().shows("activeShiftCard"); });

    shoot(QStringLiteral("shift_summary"), [&](ShiftScreen *screen) {
        screen->showSummary(shifts::reconcile(150050, 1234550, 1384500));
        settle();
        return driver().inDialog("shiftDoneButton") != nullptr;
    });
}

} // namespace
