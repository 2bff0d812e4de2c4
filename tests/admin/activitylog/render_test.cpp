// Draws the activity log with long lines and reasons, and its empty page, in
// both themes at 1280, 500 and 360 wide. The pictures go to
// QUORVANE_SHOTS_DIR when it is set.
#include "frame/frame_fixture.h"

#include "screens/admin/activity_log_screen.h"
#include "support/screen_looks.h"
#include "widgets/style/theme.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Fixture for drawing the activity log screen; each shot hosts a fresh screen for every look.
class ActivityLogRenderTest : public FrameTest {
protected:
    void TearDown() override
    {
        // Puts the theme back to `apply(false)` before the base teardown, so a theme left on by
        // `renderScreenLooks` does not carry into the next test.
        Theme::apply(false);
        FrameTest::TearDown();
    }

    // `atEnd`: scrolled down to the footer.
    void shoot(const QString &name, bool atEnd = false)
    {
        // The first lambda hosts a new screen at the look's width and 800 tall. The second reports
        // whether the screen is ready to be drawn, and returns false as soon as a wait or lookup
        // fails.
        renderScreenLooks(
            navigator, name,
            [&](const Look &look) { host(new ActivityLogScreen(*container), look.width, 800); },
            [&] {
                // Waits for the loading spinner to go away, so the picture shows the rows or the
                // empty page rather than the load in progress.
                if (!waitUntil([&] { return !showsSpinner(navigator.get()); }))
                    return false;
                if (atEnd) {
                    // Takes the first scroll area found under the navigator; with none, the footer
                    // shot cannot be taken and readiness fails.
                    auto *scroll = navigator->findChild<QScrollArea *>();
                    if (!scroll)
                        return false;
                    // Setting the scroll bar to its maximum brings the bottom of the list, where
                    // the footer is, into view.
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                }
                return true;
            });
    }
};

TEST_F(ActivityLogRenderTest, LinesAndEmptyPage)
{
    // The returned business id is the one every inserted row is written under.
    const QString business = signInLocal(QStringLiteral("owner"), 1, QStringLiteral("Maria Clara de los Santos-Villanueva"));
    const QDateTime at(QDate(2026, 3, 4), QTime(14, 5));
    // A null reason leaves the row's reason unset, while "" sets it to an empty string, so both
    // cases are drawn.
    const struct {
        const char *action;
        const char *reason;
    } lines[] = {
        {"Created order QV-20260304-0001", nullptr},
        {"Cancelled order QV-20260304-0002 for customer Juan dela Cruz after the customer called the shop", 
         "The customer asked to cancel because the pickup could not be arranged before the weekend"},
        {"Recorded payment of ₱1,250.00 on order QV-20260304-0003", ""},
        {"Deleted expense", "Typed twice"},
        // Long IDs wrap inside the card at 360.
        {"Deleted order 3f9c2a7be4d14c0a9e8b7d6c5a4f3e2d1c0b9a8f of customer c0ffee00-1234-4abc-8def-0123456789ab",
         "Synced row 9b8a7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b was a duplicate"},
    };
    // Each line is dated one minute after the one before: 14:05, 14:06, up to 14:09 for the fifth.
    int minute = 0;
    for (const auto &line : lines) {
        auto row = db::ActivityLogsCompanion::insert(business, userId, QString::fromUtf8(line.action));
        row.date = at.addSecs(60 * minute++);
        if (line.reason)
            row.reason = QString::fromUtf8(line.reason);
        await(database().insert(row));
    }
    // Adds 14 more rows on the day before, from 14:05 at one-minute steps, making 19 rows over two
    // days.
    for (int i = 0; i < 14; ++i) {
        auto row = db::ActivityLogsCompanion::insert(business, userId, QStringLiteral("Updated order %1").arg(i));
        row.date = at.addDays(-1).addSecs(60 * i);
        await(database().insert(row));
    }
    // Drawn at the top of the list.
    shoot(QStringLiteral("activity_log"));
    // The same screen with the list scrolled to its end.
    shoot(QStringLiteral("activity_log_footer"), true);
}

TEST_F(ActivityLogRenderTest, NoLines)
{
    // Nothing is inserted for this sign-in, so the screen shows its empty page.
    signInLocal(QStringLiteral("owner"));
    shoot(QStringLiteral("activity_log_empty"));
}

} // namespace
