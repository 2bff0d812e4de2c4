// How worked time is written and how a close's seconds are counted.
#include "core/shifts/shift_figures.h"

#include <gtest/gtest.h>

using namespace qv::shifts;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Each row pairs a duration with its text: hours keep counting past 24, leftover seconds are
// dropped rather than rounded, and a negative duration shows as zero. For example, 25 h 3 min
// gives "25:03", 59 min 59 s gives "00:59" and minus 61 min gives "00:00".
TEST(ShiftFiguresTest, WorkedTimeShowsWholeHoursUnwrappedAndMinutes)
{
    const struct {
        seconds worked;
        const char *shown;
    } cases[] = {
        {seconds(0), "00:00"},
        {seconds(59), "00:00"},
        {minutes(59), "00:59"},
        {minutes(59) + seconds(59), "00:59"},
        {hours(2) + minutes(5), "02:05"},
        {hours(25) + minutes(3), "25:03"},
        {hours(100), "100:00"},
        {seconds(-1), "00:00"},
        {-minutes(61), "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workedTimeText(c.worked), QString::fromLatin1(c.shown)) << c.worked.count();
}

TEST(ShiftFiguresTest, ACloseCountsWholeSecondsAndDropsTheFraction)
{
    const QDateTime in(QDate(2026, 3, 4), QTime(8, 0));
    EXPECT_EQ(wholeSecondsBetween(in, in), 0);
    // Anything under a whole second counts as zero.
    EXPECT_EQ(wholeSecondsBetween(in, in.addMSecs(999)), 0);
    // 8 h plus 1.999 s gives 28801: the 999 ms fraction is cut off, not rounded up to 28802.
    EXPECT_EQ(wholeSecondsBetween(in, in.addMSecs(8 * 3600 * 1000 + 1999)), 8 * 3600 + 1);
}
