/*
 * Checks that DateUtils writes US English month names and 12-hour times whatever the default
 * locale, and shows UTC instants in local time. The fixture makes German the default before each
 * test and restores the earlier default afterwards.
 */
#include "core/utils/date_utils.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

using qv::DateUtils;

namespace {

class DateUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A German system locale would give "März" and 24-hour clocks.
        _previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(_previous); }

private:
    QLocale _previous;
};

// With no zone given, the value is in local time, so the expected text needs no conversion.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

} // namespace

TEST_F(DateUtilsTest, FormatsInUsEnglishWhateverTheSystemLocale)
{
    // Midnight must read 12:00 AM and noon 12:00 PM, and single-digit days, months and hours keep
    // a leading zero.
    const struct {
        QDateTime when;
        const char *shortText;
        const char *dateTimeText;
    } cases[] = {
        {local(2026, 3, 7, 15, 5), "03/07/2026", "Mar 07, 2026 • 03:05 PM"},
        {local(2026, 3, 7, 0, 0), "03/07/2026", "Mar 07, 2026 • 12:00 AM"},
        {local(2026, 12, 31, 12, 0), "12/31/2026", "Dec 31, 2026 • 12:00 PM"},
        {local(2025, 1, 1, 9, 30), "01/01/2025", "Jan 01, 2025 • 09:30 AM"},
        {local(2024, 10, 15, 23, 59), "10/15/2024", "Oct 15, 2024 • 11:59 PM"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateUtils::formatShort(c.when), QString::fromUtf8(c.shortText));
        EXPECT_EQ(DateUtils::formatDateTime(c.when), QString::fromUtf8(c.dateTimeText));
    }
    EXPECT_EQ(DateUtils::formatShort(QDate(2026, 3, 7)), "03/07/2026");
}

TEST_F(DateUtilsTest, ShowsInstantsInLocalTime)
{
    // Tests run in Asia/Manila (UTC+8).
    const QDateTime utc(QDate(2026, 3, 7), QTime(20, 0), QTimeZone::utc());
    // 20:00 UTC plus 8 hours is 04:00 on the next day, so the date moves from 03/07 to 03/08.
    EXPECT_EQ(DateUtils::formatShort(utc), "03/08/2026");
    EXPECT_EQ(DateUtils::formatDateTime(utc), QString::fromUtf8("Mar 08, 2026 • 04:00 AM"));
}
