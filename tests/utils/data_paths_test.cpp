/*
 * Checks that an overridden data folder holds both the database file and the preferences file,
 * that generated ids are lower-case version-4 UUIDs which differ between calls, and that the
 * clock's source can be pinned and then reset.
 */
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"
#include "support/temp_data_dir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;

TEST(DataPaths, OverrideFolderHoldsDatabaseAndPreferences)
{
    test::TempDataDir dir;
    EXPECT_EQ(dataDir(), dir.path());
    EXPECT_EQ(databasePath(), dir.filePath("quorvane.sqlite"));
    auto prefs = openPreferences();
    EXPECT_EQ(prefs->fileName(), dir.filePath("preferences.ini"));
}

TEST(Ids, UuidV4IsLowerCaseVersion4)
{
    // The third group must start with 4 and the fourth with 8, 9, a or b; upper-case hex fails.
    const QRegularExpression re("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = Ids::uuidV4();
    EXPECT_TRUE(re.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, Ids::uuidV4());
}

TEST(Clock, SourceCanBePinnedAndRestored)
{
    const QDateTime pinned(QDate(2026, 1, 1), QTime(0, 0, 1));
    Clock::setSource([&] { return pinned; });
    EXPECT_EQ(Clock::now(), pinned);
    Clock::setSource({});
    EXPECT_NE(Clock::now(), pinned);
}
